// What the tests that call relsql's module from Node.js start from: the
// module of WEB_DIR, and a database of sql.js made by the script SETUP
// with the rows of relsql's tables query on it.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const initSqlJs = require("sql.js");

async function moduleAndDatabase(webDir, setup) {
  const module = await require(path.resolve(webDir, "relsql_web.js"))();
  const db = new (await initSqlJs()).Database();
  db.exec(fs.readFileSync(setup, "utf8"));
  const [tables] = db.exec(module.tablesQuery());
  return { module, db, tables: tables.values };
}

module.exports = { moduleAndDatabase };
