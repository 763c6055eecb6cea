// relsql's module for the page against the native binary, byte for byte,
// in one dialect: for each input, the script (relsql --dialect=D < INPUT)
// and the statements' values (--format=json), without tables and checked
// against the tables of a database (--schema=SETUP; the module gets the
// rows of relsql's tables query run on it in sql.js); and which words it
// calls keywords in each notation.
//
//   node module_test.js RELSQL WEB_DIR DIALECT SETUP.sql INPUT...
//
// NODE_PATH must hold sql.js. Prints a line per difference and a count;
// exits 1 when anything differs.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const { moduleAndDatabase } = require("./module_and_database.js");

const [relsqlBinary, webDir, dialect, setup, ...inputs] = process.argv.slice(2);

function native(input, options) {
  return execFileSync(relsqlBinary, [`--dialect=${dialect}`, ...options], { input, stdio: ["pipe", "pipe", "ignore"] });
}

// The first place where two byte strings differ, shown around it.
function difference(expected, actual) {
  let k = 0;
  while (k < expected.length && k < actual.length && expected[k] === actual[k]) ++k;
  const around = (b) => JSON.stringify(Buffer.from(b).subarray(Math.max(0, k - 40), k + 40).toString("latin1"));
  return `at byte ${k}: expected ${around(expected)}, got ${around(actual)}`;
}

async function main() {
  const { module, tables } = await moduleAndDatabase(webDir, setup);
  let compared = 0, failed = 0;
  const compare = (what, expected, actual) => {
    ++compared;
    if (Buffer.compare(Buffer.from(expected), Buffer.from(actual)) === 0) return;
    ++failed;
    console.log(`${what} differs ${difference(expected, actual)}`);
  };
  // The editor's keywords are the language's: all upper or all lower case;
  // the textbook notation's are the words of its operators, in any case.
  for (const [word, notation, keyword] of [["JOIN", "keywords", true], ["join", "keywords", true], ["Join", "keywords", false],
    ["DivideBy", "keywords", false], ["S", "keywords", false], ["sigma", "keywords", false],
    ["sigma", "textbook", true], ["Natural", "textbook", true], ["SEMI", "textbook", true], ["or", "textbook", true],
    ["REST", "textbook", false], ["S", "textbook", false], ["sig", "textbook", false]])
    compare(`isKeyword("${word}", "${notation}")`, String(keyword), String(module.isKeyword(word, notation)));
  for (const input of inputs) {
    const bytes = fs.readFileSync(input);
    for (const [rows, options, name] of [[null, [], ""], [tables, [`--schema=${setup}`], " with tables"]]) {
      compare(`${input}${name}: the script`, native(bytes, options), module.script(bytes, dialect, "keywords", rows));
      compare(`${input}${name}: the statements`, native(bytes, [...options, "--format=json"]),
              Buffer.from(module.statements(bytes, dialect, "keywords", rows)));
    }
  }
  console.log(`${dialect}: ${compared - failed} of ${compared} outputs the same as the binary's`);
  process.exitCode = failed || compared === 0 ? 1 : 0;
}

main();
