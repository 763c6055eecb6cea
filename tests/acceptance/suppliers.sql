-- The database the acceptance cases run on: suppliers and parts, projects,
-- and a few small tables for products and set operators.
--
-- The rows are chosen so that a wrong answer shows:
--   * S1 supplies every part, S2 to S4 supply some, S5 supplies none;
--   * S1 and S4 supply both Paris parts (P2, P5); S1 supplies P5 only at
--     QTY 100, so a QTY>100 restriction of the dividend drops S1;
--   * in SPJ, S1 and S2 supply both blue parts (P3, P5) to both Athens
--     projects (J3, J4); S3 and S4 each miss one project, S5 both;
--   * X, Y and Z overlap so that every grouping of two set operators gives
--     its own rows; the rows with K=6 agree on K but not on V.

CREATE TABLE S (S# VARCHAR(3) PRIMARY KEY, SNAME VARCHAR(10), STATUS INT, CITY VARCHAR(10));
INSERT INTO S VALUES
  ('S1', 'Smith', 20, 'London'),
  ('S2', 'Jones', 10, 'Paris'),
  ('S3', 'Blake', 30, 'Paris'),
  ('S4', 'Clark', 20, 'London'),
  ('S5', 'Adams', 30, 'Athens');

CREATE TABLE P (P# VARCHAR(3) PRIMARY KEY, PNAME VARCHAR(10), COLOR VARCHAR(10),
                WEIGHT DECIMAL(4,1), CITY VARCHAR(10));
INSERT INTO P VALUES
  ('P1', 'Nut',   'Red',   12.0, 'London'),
  ('P2', 'Bolt',  'Green', 17.0, 'Paris'),
  ('P3', 'Screw', 'Blue',  17.0, 'Oslo'),
  ('P4', 'Screw', 'Red',   14.5, 'London'),
  ('P5', 'Cam',   'Blue',  12.0, 'Paris'),
  ('P6', 'Cog',   'Red',   19.0, 'London');

CREATE TABLE SP (S# VARCHAR(3), P# VARCHAR(3), QTY INT, PRIMARY KEY (S#, P#));
INSERT INTO SP VALUES
  ('S1', 'P1', 300), ('S1', 'P2', 200), ('S1', 'P3', 400),
  ('S1', 'P4', 200), ('S1', 'P5', 100), ('S1', 'P6', 100),
  ('S2', 'P1', 300), ('S2', 'P2', 400),
  ('S3', 'P2', 200),
  ('S4', 'P2', 250), ('S4', 'P4', 300), ('S4', 'P5', 400);

CREATE TABLE J (J# VARCHAR(3) PRIMARY KEY, JNAME VARCHAR(10), CITY VARCHAR(10));
INSERT INTO J VALUES
  ('J1', 'Sorter',  'Paris'),
  ('J2', 'Display', 'Rome'),
  ('J3', 'OCR',     'Athens'),
  ('J4', 'Console', 'Athens');

CREATE TABLE SPJ (S# VARCHAR(3), P# VARCHAR(3), J# VARCHAR(3), PRIMARY KEY (S#, P#, J#));
INSERT INTO SPJ VALUES
  ('S1', 'P3', 'J3'), ('S1', 'P5', 'J3'), ('S1', 'P3', 'J4'), ('S1', 'P5', 'J4'),
  ('S1', 'P3', 'J2'), ('S1', 'P5', 'J2'), ('S1', 'P6', 'J4'),
  ('S2', 'P3', 'J3'), ('S2', 'P5', 'J3'), ('S2', 'P3', 'J4'), ('S2', 'P5', 'J4'),
  ('S2', 'P1', 'J1'),
  ('S3', 'P3', 'J1'), ('S3', 'P5', 'J1'), ('S3', 'P3', 'J3'), ('S3', 'P5', 'J3'),
  ('S4', 'P3', 'J4'), ('S4', 'P5', 'J4'), ('S4', 'P5', 'J3'), ('S4', 'P1', 'J3'),
  ('S4', 'P6', 'J4'),
  ('S5', 'P5', 'J2'), ('S5', 'P3', 'J2'), ('S5', 'P6', 'J4');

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
