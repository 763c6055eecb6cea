// The page in headless Chromium (puppeteer-core), opened from disk
// (file://) and served over http on 127.0.0.1: every check runs in a fresh
// browser context at both places, and after each one no request may have
// left the page's folder and no error may have reached the console.
//
//   node page_test.js RELSQL WEB_DIR TESTS_WEB_DIR EXAMPLE.ra SUPPLIERS.sql
//
// RELSQL, the native binary, gives the expected rows, SQL and trees.
// NODE_PATH must hold puppeteer-core and sql.js; CHROMIUM names the browser
// (default /usr/bin/chromium). Prints a line per check; exits 1 when one
// failed.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");
const initSqlJs = require("sql.js");

const [relsqlBinary, webDir, testsDir, exampleFile, suppliersFile] = process.argv.slice(2).map((p) => path.resolve(p));
const example = fs.readFileSync(exampleFile, "utf8");
const dialects = ["oracle", "standard", "postgresql", "sqlite", "mysql", "duckdb"];

// What the binary writes; with --run a statement that fails makes its status 1.
function native(options, input = example) {
  const result = spawnSync(relsqlBinary, options, { input, stdio: ["pipe", "pipe", "ignore"] });
  assert.ok(result.status === 0 || result.status === 1, `relsql ${options.join(" ")} exited with ${result.status}`);
  return result.stdout.toString();
}
// The page's stable surface, by role and name.
const surface = {
  statements: "::-p-aria([name='Statements'][role='textbox'])",
  run: "::-p-aria([name='Run'][role='button'])",
  share: "::-p-aria([name='Share'][role='button'])",
  dialect: "::-p-aria([name='Dialect'][role='combobox'])",
  problems: "::-p-aria([name='Problems'][role='list']) > li",
  trees: "::-p-aria([name='Operator tree'])",
};
const jsonLines = (text) => text.split("\n").filter((l) => l).map((l) => JSON.parse(l));
const sortedRows = (rows) => rows.map((r) => JSON.stringify(r.map(String))).sort();

// A static server of the page's folder, on 127.0.0.1 only.
function serve(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const file = path.join(folder, decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A page at url in a context of its own; what it requests and what errors
// it logs are added to watched.
async function openPage(browser, url, watched) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const w = { requests: [], errors: [] };
  watched.push(w);
  page.on("request", (r) => w.requests.push(r.url()));
  page.on("console", (m) => m.type() === "error" && w.errors.push(m.text()));
  page.on("pageerror", (e) => w.errors.push(e.message));
  // What the page puts on the clipboard, which the tests may not read, is
  // kept in window.copied too.
  await page.evaluateOnNewDocument(() => {
    const write = navigator.clipboard.writeText.bind(navigator.clipboard);
    window.copied = [];
    navigator.clipboard.writeText = (text) => window.copied.push(text) && write(text);
  });
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  return page;
}

async function typeStatements(page, text) {
  await page.click(surface.statements);
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

async function runWithCtrlEnter(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Control");
}

// Each statement's card: its SQL, its result's rows, its tree's boxes.
function cards(page) {
  return page.$$eval(".results article.statement", (articles) => articles.map((a) => ({
    line: Number(a.dataset.line),
    sql: a.querySelector(".sql pre")?.textContent ?? null,
    rows: [...a.querySelectorAll("tbody tr")].map((tr) => [...tr.cells].map((td) => td.textContent)),
    count: a.querySelector(".count")?.textContent ?? null,
    error: a.querySelector(".engine-error")?.textContent ?? null,
  })));
}

const tables = (page) => page.$$eval("#tables li", (items) => items.map((li) => li.textContent));

async function chooseFiles(page, files) {
  const input = await page.$("input[type=file]");
  await input.uploadFile(...files);
  await page.waitForFunction((name) => document.getElementById("dataset-name").textContent === name, {},
    files.map((f) => path.basename(f)).join(", "));
}

const checks = {
  async "the example's statements give the rows relsql --run gives"({ open, url }) {
    const page = await open(url);
    const expected = jsonLines(native([`--run=${suppliersFile}`, "--format=json", "-q"]));
    const shown = await cards(page);
    assert.deepEqual(shown.map((c) => c.line), expected.map((e) => e.line));
    for (const [k, e] of expected.entries()) {
      assert.deepEqual(sortedRows(shown[k].rows), sortedRows(e.rows), `rows of line ${e.line}`);
      assert.equal(shown[k].count, e.rows.length === 1 ? "(1 row)" : `(${e.rows.length} rows)`);
    }
  },

  async "a mistake is listed and underlined at its line and column, with its message on hover; SQLite's error at its statement"({ open, url }) {
    const page = await open(url);
    await typeStatements(page, "(S#): S;\nS JOIN;\n");
    await runWithCtrlEnter(page);
    const expected = jsonLines(native(["--format=json", "-q"], "(S#): S;\nS JOIN;\n"))[1].diagnostics[0];
    const problems = await page.$$eval(surface.problems, (items) => items.map((li) => li.textContent));
    assert.deepEqual(problems, [`${expected.line}:${expected.column} error: ${expected.message}`]);
    const mark = await page.$eval(".highlight .mark.error", (m) => {
      const before = document.createRange();
      before.setStart(m.parentNode, 0);
      before.setEndBefore(m);
      const lines = before.toString().split("\n");
      return { line: lines.length, column: [...lines.at(-1)].length + 1, text: m.textContent };
    });
    assert.deepEqual(mark, { line: 2, column: 7, text: ";" });
    // The check that typing set off may draw the marks again at any time:
    // the mark's place is read in one step.
    const box = await page.$eval(".highlight .mark.error", (m) => {
      const r = m.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await page.$eval(surface.statements, (t) => t.title), expected.message);
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    assert.equal(await page.$eval(surface.statements, (t) => t.value), "(S#): S;\nS JOIN;\n", "the statements are kept across reloads");
    // SQLite takes no more than 500 operands of a UNION.
    const union = `${Array(501).fill("(S#): S").join(" UNION ")};\n`;
    // Run at once after an edit: the check the edit set off must not take
    // SQLite's error away when it comes.
    await page.$eval(surface.statements, (t, text) => {
      t.value = text;
      t.dispatchEvent(new Event("input"));
    }, union);
    await page.click(surface.run);
    await new Promise((done) => setTimeout(done, 400));
    const [engine] = jsonLines(native([`--run=${suppliersFile}`, "--format=json", "-q"], union));
    assert.match(engine.error, /^<stdin>:1:1: error: sqlite: too many terms in compound SELECT$/);
    assert.equal((await cards(page))[0].error, "SQLite: too many terms in compound SELECT");
    assert.deepEqual(await page.$$eval(surface.problems, (items) => items.map((li) => li.textContent)),
      ["1:1 error: SQLite: too many terms in compound SELECT"]);
  },

  async "the dialect changes the SQL, which is the command line's"({ open, url }) {
    const page = await open(url);
    for (const dialect of dialects) {
      await page.select(surface.dialect, dialect);
      const expected = jsonLines(native([`--dialect=${dialect}`, "--format=json", "-q"]));
      assert.deepEqual((await cards(page)).map((c) => c.sql), expected.map((e) => (e.sql === null ? null : `${e.sql};`)), dialect);
      const script = await page.evaluate((text, d) => relsql.translate(text, d).sql, example, dialect);
      assert.equal(script, native([`--dialect=${dialect}`]), `relsql.translate(text, "${dialect}").sql`);
    }
    await page.click(".results article.statement .sql button");
    assert.equal(await page.evaluate(() => window.copied.at(-1)), (await cards(page))[0].sql, "Copy puts the SQL on the clipboard");
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    assert.equal(await page.$eval(surface.dialect, (s) => s.value), "duckdb", "the dialect is kept across reloads");
  },

  async "each tree is drawn without overlaps, and a click on a node marks its text"({ open, url }) {
    const page = await open(url);
    const expected = jsonLines(native(["--format=json", "-q"]));
    const nodes = (tree) => (tree ? 1 + tree.children.reduce((n, c) => n + nodes(c), 0) : 0);
    const drawn = await page.$$eval(surface.trees, (svgs) => svgs.map((svg) =>
      [...svg.querySelectorAll("g.node rect")].map((r) => { const b = r.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height]; })));
    assert.deepEqual(drawn.map((boxes) => boxes.length), expected.map((e) => nodes(e.tree)));
    for (const boxes of drawn)
      for (const [i, a] of boxes.entries())
        for (const b of boxes.slice(i + 1))
          assert.ok(a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1], `boxes ${a} and ${b} overlap`);
    const roots = await page.$$(`${surface.trees} g.node:first-of-type`);
    for (const [k, root] of roots.entries()) {
      await root.click();
      const selected = await page.$eval(surface.statements, (t) => t.value.slice(t.selectionStart, t.selectionEnd));
      assert.equal(selected, expected[k].ra.replace(/;$/, ""), `the text of line ${expected[k].line}'s root`);
    }
  },

  async "a user's .sql dataset loads, its tables are listed, it is kept across reloads, and a share link restores statements, dialect and data"({ open, url }) {
    const page = await open(url);
    const dataset = path.join(testsDir, "library.sql");
    await chooseFiles(page, [dataset]);
    assert.deepEqual(await tables(page), [
      "AUTHOR AID INTEGER, ANAME TEXT, BORN INT",
      'BOOK BID INTEGER, TITLE VARCHAR(40), AID INT, PRICE REAL, ISBN# TEXT',
    ]);
    const statements = "(TITLE, ANAME, PRICE): BOOK JOIN AUTHOR WHERE BOOK.AID = AUTHOR.AID;\n(ANAME, BORN): AUTHOR;\n(TITLE): S;\n";
    await typeStatements(page, statements);
    await page.select(surface.dialect, "mysql");
    const before = await cards(page);
    assert.deepEqual(sortedRows(before[1].rows), sortedRows([["Austen", "1775"], ["Tolstoy", "1828"], ["Anonymous", ""]]));
    assert.deepEqual(sortedRows(before[0].rows).slice(0, 1), ['["Beowulf","Anonymous","5.0"]']);
    const expectedProblem = jsonLines(native([`--schema=${dataset}`, "--format=json", "-q"], statements))[2].diagnostics[0];
    const problems = await page.$$eval(surface.problems, (items) => items.map((li) => li.textContent));
    assert.ok(problems.some((p) => p.startsWith(`${expectedProblem.line}:${expectedProblem.column} error: ${expectedProblem.message}`)), "(TITLE): S is checked against the dataset");
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    assert.deepEqual(await cards(page), before, "the statements, the dialect and the dataset are kept across reloads");
    await page.click(surface.share);
    await page.waitForFunction(() => location.hash.startsWith("#share="));
    const link = await page.evaluate(() => location.href);
    assert.equal(await page.evaluate(() => window.copied.at(-1)), link, "the link is on the clipboard");
    const opened = await open(link);
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), statements);
    assert.equal(await opened.$eval(surface.dialect, (s) => s.value), "mysql");
    assert.deepEqual(await tables(opened), await tables(page));
    assert.deepEqual(await cards(opened), before);
  },

  async "a database file, CSV files and a script load as one, a script that fails leaves the dataset before, and too large a dataset is left out of the link with a message"({ open, url }) {
    const page = await open(url);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsql-page-"));
    const [database, big] = [path.join(folder, "library.db"), path.join(folder, "big.sql")];
    const SQL = await initSqlJs();
    const db = new SQL.Database();
    db.exec(fs.readFileSync(path.join(testsDir, "library.sql"), "utf8"));
    fs.writeFileSync(database, db.export());
    const rows = Array.from({ length: 4000 }, (_, k) => `(${k}, '${(k * 2654435761 % 4294967296).toString(36)}${k}')`);
    fs.writeFileSync(big, `CREATE TABLE BIG (N INT, CODE TEXT);\nINSERT INTO BIG VALUES ${rows.join(", ")};\n`);
    const broken = path.join(folder, "broken.sql");
    fs.writeFileSync(broken, "CREATE TABLE T (A INT);\nCREATE VIEW V AS SELECT A FROM T;\nDROP TABLE T;\n");
    const suppliers = await tables(page);
    await (await page.$("input[type=file]")).uploadFile(broken);
    await page.waitForFunction(() => document.querySelector("[role=status]").textContent.startsWith("Could not load"));
    assert.equal(await page.$eval("[role=status]", (s) => s.textContent), "Could not load the files: no such table: main.T");
    assert.deepEqual(await tables(page), suppliers, "the dataset before stands");
    await page.click(surface.run);
    assert.equal((await cards(page))[0].count, "(5 rows)", "and the statements run on it");
    await chooseFiles(page, [path.join(testsDir, "cities.csv"), database, big]);
    fs.rmSync(folder, { recursive: true });
    assert.deepEqual((await tables(page)).map((t) => t.split(" ")[0]), ["AUTHOR", "BIG", "BOOK", "cities"]);
    assert.ok((await tables(page)).includes("cities CITY TEXT, COUNTRY TEXT, PEOPLE INTEGER, AREA REAL"));
    await typeStatements(page, "(CITY, AREA): REST(cities) WHERE PEOPLE > 700000;\n(ANAME): AUTHOR;\n");
    await page.click(surface.run);
    const [cities, authors] = await cards(page);
    assert.deepEqual(sortedRows(cities.rows), sortedRows([["London", "1572.0"], ["Oslo", "454.0"], ["Paris", "105.4"]]));
    assert.deepEqual(sortedRows(authors.rows), sortedRows([["Austen"], ["Tolstoy"], ["Anonymous"]]));
    await page.click(surface.share);
    await page.waitForFunction(() => location.hash.startsWith("#share="));
    assert.match(await page.$eval("[role=status]", (s) => s.textContent), /dataset is left out/);
    const opened = await open(await page.evaluate(() => location.href));
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), "(CITY, AREA): REST(cities) WHERE PEOPLE > 700000;\n(ANAME): AUTHOR;\n");
    assert.deepEqual((await tables(opened)).map((t) => t.split(" ")[0]), ["J", "P", "S", "SP", "SPJ"]);
  },
};

async function main() {
  const server = await serve(webDir);
  const places = {
    "file://": pathToFileURL(path.join(webDir, "index.html")).href,
    "http://": `http://127.0.0.1:${server.address().port}/index.html`,
  };
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
  let failed = 0;
  try {
    for (const [place, url] of Object.entries(places)) {
      const folder = url.slice(0, url.lastIndexOf("/") + 1);
      for (const [name, check] of Object.entries(checks)) {
        const watched = [];
        try {
          await check({ open: (u) => openPage(browser, u, watched), url });
          for (const w of watched) {
            // A data: URL is the page's own content (the wasm inlined in a script).
            const outside = w.requests.filter((r) => !r.startsWith(folder) && !r.startsWith("data:"));
            assert.deepEqual(outside, [], "requests outside the folder");
            assert.deepEqual(w.errors, [], "console errors");
          }
          console.log(`ok: ${place} ${name}`);
        } catch (e) {
          ++failed;
          console.log(`FAILED: ${place} ${name}\n  ${e.message.replaceAll("\n", "\n  ")}`);
        } finally {
          for (const context of browser.browserContexts()) if (context !== browser.defaultBrowserContext()) await context.close();
        }
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${2 * Object.keys(checks).length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main();
