-- Tables with keys, for the random statements (random_rows.py): relsql
-- leaves out a DISTINCT over a key, and a division's test for NULL on a
-- column declared NOT NULL, when it is given the tables (--schema).
--
-- The rows are chosen so that a wrong answer shows:
--   * KU's K is its primary key, declared NOT NULL (SQLite's primary key
--     holds NULL otherwise); U is UNIQUE but NULL in four rows, two of
--     which agree on V, so (U, V): KU holds a row twice unless it is
--     DISTINCT, and the NULL rows' K meet all of X's and KP's, so a
--     division by them that lets NULL through gives a row too many;
--   * KP's key is (K, E), and A is UNIQUE and NOT NULL: each of (K, E) and
--     (A) is a key, K alone and E alone are not;
--   * K, E and A are the columns of X, Y, Z, U, N, R and W too, so that
--     joins, products and divisions meet them.
CREATE TABLE KU (K INT NOT NULL PRIMARY KEY, U INT UNIQUE, V VARCHAR(3) NOT NULL);
INSERT INTO KU VALUES (1, NULL, 'p'), (2, NULL, 'q'), (3, NULL, 'q'), (4, 10, 's'), (5, 20, 't'), (6, NULL, 'u');
CREATE TABLE KP (K INT NOT NULL, E INT NOT NULL, A INT NOT NULL UNIQUE, PRIMARY KEY (K, E));
INSERT INTO KP VALUES (1, 100, 1), (1, 200, 2), (2, 100, 3), (6, 300, 4);
