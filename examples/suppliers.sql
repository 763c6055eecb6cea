-- The suppliers-and-parts database: suppliers S, parts P, shipments SP of a
-- quantity of a part by a supplier, projects J, and shipments SPJ of a part
-- by a supplier to a project. The example (examples/suppliers.ra, run by
-- examples/run-on-h2) runs on it, and so do the acceptance cases
-- (tests/acceptance/), which add the small tables of
-- tests/acceptance/product_and_set_tables.sql. The names with "#" are quoted,
-- as standard SQL and SQLite need them; they stand for the same upper-case
-- names in every engine.
--
-- The rows are chosen so that a wrong answer shows:
--   * S1 and S2 ship every part, S3 and S4 some, S5 none, so a division
--     differs from the list of suppliers who ship anything;
--   * S1 ships P5 and P6 in only 100 units, so once the shipments are
--     restricted to more than 100 units, S2 alone ships every part, and S2
--     and S4 every Paris part (P2, P5);
--   * of the London suppliers, S1 ships every London part (P1, P4, P6) and
--     S4 only P4;
--   * shipments of 200, 250 and 300 units show which bounds of a range on
--     QTY are inclusive; P4, which weighs 14.5, does so for WEIGHT;
--   * in SPJ, S1 and S2 supply both blue parts (P3, P5) to both Athens
--     projects (J3, J4); S3 and S4 each miss one project, S5 both.

CREATE TABLE S ("S#" VARCHAR(3) PRIMARY KEY, SNAME VARCHAR(10), STATUS INT, CITY VARCHAR(10));
INSERT INTO S VALUES
  ('S1', 'Smith', 20, 'London'),
  ('S2', 'Jones', 10, 'Paris'),
  ('S3', 'Blake', 30, 'Paris'),
  ('S4', 'Clark', 20, 'London'),
  ('S5', 'Adams', 30, 'Athens');

CREATE TABLE P ("P#" VARCHAR(3) PRIMARY KEY, PNAME VARCHAR(10), COLOR VARCHAR(10),
                WEIGHT DECIMAL(4,1), CITY VARCHAR(10));
INSERT INTO P VALUES
  ('P1', 'Nut',   'Red',   12.0, 'London'),
  ('P2', 'Bolt',  'Green', 17.0, 'Paris'),
  ('P3', 'Screw', 'Blue',  17.0, 'Oslo'),
  ('P4', 'Screw', 'Red',   14.5, 'London'),
  ('P5', 'Cam',   'Blue',  12.0, 'Paris'),
  ('P6', 'Cog',   'Red',   19.0, 'London');

CREATE TABLE SP ("S#" VARCHAR(3) REFERENCES S, "P#" VARCHAR(3) REFERENCES P, QTY INT,
                 PRIMARY KEY ("S#", "P#"));
INSERT INTO SP VALUES
  ('S1', 'P1', 300), ('S1', 'P2', 200), ('S1', 'P3', 400),
  ('S1', 'P4', 200), ('S1', 'P5', 100), ('S1', 'P6', 100),
  ('S2', 'P1', 300), ('S2', 'P2', 400), ('S2', 'P3', 200),
  ('S2', 'P4', 200), ('S2', 'P5', 300), ('S2', 'P6', 400),
  ('S3', 'P2', 200),
  ('S4', 'P2', 250), ('S4', 'P4', 300), ('S4', 'P5', 400);

CREATE TABLE J ("J#" VARCHAR(3) PRIMARY KEY, JNAME VARCHAR(10), CITY VARCHAR(10));
INSERT INTO J VALUES
  ('J1', 'Sorter',  'Paris'),
  ('J2', 'Display', 'Rome'),
  ('J3', 'OCR',     'Athens'),
  ('J4', 'Console', 'Athens');

CREATE TABLE SPJ ("S#" VARCHAR(3) REFERENCES S, "P#" VARCHAR(3) REFERENCES P,
                  "J#" VARCHAR(3) REFERENCES J, PRIMARY KEY ("S#", "P#", "J#"));
INSERT INTO SPJ VALUES
  ('S1', 'P3', 'J3'), ('S1', 'P5', 'J3'), ('S1', 'P3', 'J4'), ('S1', 'P5', 'J4'),
  ('S1', 'P3', 'J2'), ('S1', 'P5', 'J2'), ('S1', 'P6', 'J4'),
  ('S2', 'P3', 'J3'), ('S2', 'P5', 'J3'), ('S2', 'P3', 'J4'), ('S2', 'P5', 'J4'),
  ('S2', 'P1', 'J1'),
  ('S3', 'P3', 'J1'), ('S3', 'P5', 'J1'), ('S3', 'P3', 'J3'), ('S3', 'P5', 'J3'),
  ('S4', 'P3', 'J4'), ('S4', 'P5', 'J4'), ('S4', 'P5', 'J3'), ('S4', 'P1', 'J3'),
  ('S4', 'P6', 'J4'),
  ('S5', 'P5', 'J2'), ('S5', 'P3', 'J2'), ('S5', 'P6', 'J4');
