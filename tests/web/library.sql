-- A small dataset of its own for the page's tests: books and their authors,
-- with a NULL, a real number and a name that needs quotes.
CREATE TABLE AUTHOR (AID INTEGER PRIMARY KEY, ANAME TEXT, BORN INT);
INSERT INTO AUTHOR VALUES (1, 'Austen', 1775), (2, 'Tolstoy', 1828), (3, 'Anonymous', NULL);
CREATE TABLE BOOK (BID INTEGER PRIMARY KEY, TITLE VARCHAR(40), AID INT, PRICE REAL, "ISBN#" TEXT);
INSERT INTO BOOK VALUES
  (10, 'Emma', 1, 7.5, '978-0141439587'),
  (11, 'Persuasion', 1, 6.25, NULL),
  (12, 'War and Peace', 2, 12.0, '978-0199232765'),
  (13, 'Beowulf', 3, 5.0, NULL);
