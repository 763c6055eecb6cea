-- Tables for statements_that_run.ra: R and T share the fields A# and B,
-- G has a field named by digits, SP and P are the suppliers' parts.
CREATE TABLE R ("A#" INT, B VARCHAR(3), N INT);
CREATE TABLE T ("A#" INT, B VARCHAR(3), C INT);
CREATE TABLE "U#" ("C#" INT);
CREATE TABLE V (E INT, M INT, D INT, L INT);
CREATE TABLE G ("1" INT, A INT, CITY VARCHAR(10));
CREATE TABLE SP ("S#" VARCHAR(5), "P#" VARCHAR(5), QTY INT);
CREATE TABLE P ("P#" VARCHAR(5), COLOR VARCHAR(10));
