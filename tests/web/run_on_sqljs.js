#!/usr/bin/env node
// relsql --run=SETUP.sql --format=json as the page does it: the statements
// on standard input translated for sqlite by relsql's module, checked
// against SETUP's tables, and run on sql.js. Writes an object a line, with
// the statement's line, text, SQL, and its columns and rows, or its error;
// exits 1 when a statement failed. tests/acceptance/acceptance.py
// --through-run runs its cases through it.
//
// RELSQL_WEB names the folder of relsql_web.js; NODE_PATH must hold sql.js.
"use strict";

const fs = require("node:fs");
const { moduleAndDatabase } = require("./module_and_database.js");

const setup = process.argv.find((a) => a.startsWith("--run="))?.slice("--run=".length);
if (!setup || !process.argv.includes("--format=json")) {
  console.error("usage: run_on_sqljs.js --run=SETUP.sql --format=json < STATEMENTS");
  process.exit(2);
}

function answer(db, statement) {
  const { line, ra, sql } = statement;
  const errors = statement.diagnostics.filter((d) => d.severity === "error");
  if (sql === null) return { line, ra, error: errors.map((d) => `${d.line}:${d.column}: ${d.message}`).join("; ") || "no SQL" };
  try {
    const [result] = db.exec(sql);
    return { line, ra, sql, columns: result?.columns ?? [], rows: result?.values ?? [] };
  } catch (e) {
    return { line, ra, sql, error: e.message };
  }
}

async function main() {
  const { module, db, tables } = await moduleAndDatabase(process.env.RELSQL_WEB, setup);
  const lines = module.statements(fs.readFileSync(0), "sqlite", "keywords", tables).split("\n").filter((l) => l);
  let failed = false;
  for (const line of lines) {
    const a = answer(db, JSON.parse(line));
    failed ||= "error" in a;
    process.stdout.write(`${JSON.stringify(a)}\n`);
  }
  process.exitCode = failed ? 1 : 0;
}

main();
