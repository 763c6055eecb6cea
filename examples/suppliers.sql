-- The suppliers-and-parts database of the examples (examples/suppliers.ra):
-- suppliers S, parts P, and shipments SP of a quantity of a part by a
-- supplier.
--
-- S1 and S4 each ship every part, so the division has an answer; S1 ships
-- P5 and P6 in only 100 units, so once the shipments are restricted to more
-- than 100 units, S4 alone ships them all. S5 ships nothing.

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
  ('P4', 'Screw', 'Red',   14.0, 'London'),
  ('P5', 'Cam',   'Blue',  12.0, 'Paris'),
  ('P6', 'Cog',   'Red',   19.0, 'London');

CREATE TABLE SP (S# VARCHAR(3) REFERENCES S, P# VARCHAR(3) REFERENCES P, QTY INT,
                 PRIMARY KEY (S#, P#));
INSERT INTO SP VALUES
  ('S1', 'P1', 300), ('S1', 'P2', 200), ('S1', 'P3', 400),
  ('S1', 'P4', 200), ('S1', 'P5', 100), ('S1', 'P6', 100),
  ('S2', 'P1', 300), ('S2', 'P2', 400),
  ('S3', 'P2', 200),
  ('S4', 'P1', 200), ('S4', 'P2', 200), ('S4', 'P3', 300),
  ('S4', 'P4', 300), ('S4', 'P5', 400), ('S4', 'P6', 200);
