-- Tables declared as SQLite lets them be: columns without a type, names
-- in brackets and in quotes.
CREATE TABLE T (A, B TEXT);
CREATE TABLE [Cities] ([Name] TEXT);
CREATE TABLE "Towns" ("Name" TEXT);
CREATE TABLE U (CITY TEXT);
