-- Tables for the cases of schema_cases.txt whose names are declared in
-- quotes, in mixed case: PostgreSQL and H2 fold the case of a name written
-- without quotes, and find these only in quotes, spelled as declared.
CREATE TABLE "Emp" ("Name" VARCHAR(10), "Dept" INT, SAL INT);
INSERT INTO "Emp" VALUES ('Ann', 1, 100);
INSERT INTO "Emp" VALUES ('Bob', 2, 200);
INSERT INTO "Emp" VALUES ('Cy', 1, 300);
CREATE TABLE dept (dno INT, "DName" VARCHAR(10));
INSERT INTO dept VALUES (1, 'Sales');
INSERT INTO dept VALUES (2, 'Research');
