// Runs SQL on an in-memory DuckDB database for a process that speaks JSON
// lines: each line on standard input is a JSON string holding one statement;
// each answer is one line on standard output, {"rows": [[...], ...]} with the
// rows of a query ([] for a statement that returns none) or {"error": "..."}.
//
//   NODE_PATH=NODE_MODULES node duckdb_bridge.js
//
// NODE_MODULES holds the npm package @duckdb/node-api. The first line it
// writes is {"version": "..."} once connected, or {"error": "..."}. Numbers
// are written with all their digits (BIGINT and DECIMAL values included), so
// that the reader can compare them exactly. It stops at the end of its input.
'use strict';

const readline = require('readline');

function value(v) {
  if (v === null || v === undefined) return 'null';
  if (typeof v === 'string') return JSON.stringify(v);
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  if (typeof v === 'bigint') return v.toString();
  if (typeof v === 'number') return Number.isFinite(v) ? String(v) : JSON.stringify(String(v));
  if (v.constructor && v.constructor.name === 'DuckDBDecimalValue') return v.toString();
  return JSON.stringify(String(v));
}

async function main() {
  let con, version;
  try {
    const duckdb = require('@duckdb/node-api');
    const instance = await duckdb.DuckDBInstance.create(':memory:');
    con = await instance.connect();
    version = (await con.runAndReadAll('SELECT version()')).getRows()[0][0];
  } catch (e) {
    process.stdout.write(JSON.stringify({ error: String(e && e.message || e) }) + '\n');
    process.exitCode = 1;
    return;
  }
  process.stdout.write(JSON.stringify({ version: 'DuckDB ' + version }) + '\n');
  const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
  for await (const line of lines) {
    if (!line.trim()) continue;
    let answer;
    try {
      const reader = await con.runAndReadAll(JSON.parse(line));
      const rows = reader.getRows().map(row => '[' + row.map(value).join(', ') + ']');
      answer = '{"rows": [' + rows.join(', ') + ']}';
    } catch (e) {
      answer = JSON.stringify({ error: String(e && e.message || e) });
    }
    process.stdout.write(answer + '\n');
  }
}

main();
