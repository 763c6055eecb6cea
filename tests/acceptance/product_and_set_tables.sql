-- Small tables for the acceptance cases of products and set operators; the
-- cases run on examples/suppliers.sql with these tables added.
--
-- The rows are chosen so that a wrong answer shows:
--   * no column name occurs in two of R, T and U, so their products need no
--     qualified names;
--   * X, Y and Z overlap so that every grouping of two set operators gives
--     its own rows; the rows with K=6 agree on K but not on V;
--   * W and N make set operations with products: W has the columns of
--     R TIMES U and holds two of its rows, (1 a 100) and (2 b 200), and one
--     that no product makes, (4 d 100); N shares E=100 with U, so R TIMES U
--     and R TIMES N overlap in the rows with E=100. Then a difference taken
--     the other way round, or a set operation grouped the other way, gives
--     other rows.

-- Products: no column name occurs in two of these tables.
CREATE TABLE R (A INT, B VARCHAR(3));
INSERT INTO R VALUES (1, 'a'), (2, 'b'), (3, 'c');
CREATE TABLE T (C INT, D VARCHAR(3));
INSERT INTO T VALUES (10, 'x'), (20, 'y');
CREATE TABLE U (E INT);
INSERT INTO U VALUES (100), (200);

-- Set operators: three union-compatible tables.
CREATE TABLE X (K INT, V VARCHAR(3));
INSERT INTO X VALUES (1, 'p'), (2, 'q'), (3, 'r'), (6, 'u');
CREATE TABLE Y (K INT, V VARCHAR(3));
INSERT INTO Y VALUES (2, 'q'), (4, 's'), (6, 'v');
CREATE TABLE Z (K INT, V VARCHAR(3));
INSERT INTO Z VALUES (3, 'r'), (4, 's'), (5, 't'), (6, 'u');

-- Set operators on products: W is union-compatible with R TIMES U and
-- R TIMES N.
CREATE TABLE W (A INT, B VARCHAR(3), E INT);
INSERT INTO W VALUES (1, 'a', 100), (2, 'b', 200), (4, 'd', 100);
CREATE TABLE N (E INT);
INSERT INTO N VALUES (100), (300);

-- Fields named as values are (tests/acceptance/plain_cases.txt): SQLite
-- gives a derived table's column named TRUE or FALSE another name. K 1
-- pairs with both TRUE values, K 2 with one, so a divisor read as the value
-- TRUE (one row) would let K 2 through.
CREATE TABLE KW (K INT, "TRUE" INT, "FALSE" INT);
INSERT INTO KW VALUES (1, 1, 5), (1, 2, 6), (2, 1, 5);

-- A relation named by a reserved word.
CREATE TABLE "ORDER" (K INT, STATE VARCHAR(5));
INSERT INTO "ORDER" VALUES (1, 'new'), (2, 'paid'), (3, 'sent');
