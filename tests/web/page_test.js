// The page in headless Chromium (puppeteer-core), opened from disk
// (file://) and served over http on 127.0.0.1: every check runs in a fresh
// browser context at both places, and after each one no request may have
// left the page's folder and no error may have reached the console.
//
//   node page_test.js RELSQL WEB_DIR TESTS_WEB_DIR EXAMPLE.ra SUPPLIERS.sql
//
// RELSQL, the native binary, gives the expected rows, SQL and trees.
// NODE_PATH must hold puppeteer-core and sql.js; CHROMIUM names the browser
// (default /usr/bin/chromium); RELSQL_CHECK, when set, runs only the checks
// whose names hold it. Prints a line per check; exits 1 when one failed.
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
  notation: "::-p-aria([name='Notation'][role='combobox'])",
  symbols: "::-p-aria([name='Symbols'][role='toolbar'])",
  problems: "::-p-aria([name='Problems'][role='list']) > li",
  trees: "::-p-aria([name='Operator tree'])",
  results: "::-p-aria([name='Results'])",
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
// A page at url in a context of its own, or in context (a tab beside
// others, which share its storage); beforeLoad(...beforeLoadArgs) runs in
// the page before its scripts; a playground is waited for until it is ready.
async function openPage(browser, url, watched, { context = null, beforeLoad = null, beforeLoadArgs = [], playground = true } = {}) {
  const page = await (context ?? (await browser.createBrowserContext())).newPage();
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
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  await page.goto(url);
  if (playground) await page.waitForSelector("body[data-ready]");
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

// Share's link, from the field it is shown in.
async function shareLink(page) {
  await page.click(surface.share);
  const field = await page.waitForSelector("::-p-aria([name='Link'])", { visible: true });
  return field.evaluate((f) => f.value);
}

const tables = (page) => page.$$eval("#tables li", (items) => items.map((li) => li.textContent));

async function chooseFiles(page, files) {
  const input = await page.$("input[type=file]");
  await input.uploadFile(...files);
  await page.waitForFunction((name) => document.getElementById("dataset-name").textContent === name, {},
    files.map((f) => path.basename(f)).join(", "));
}

// Before the page's scripts: the notation each call of relsql's module is
// given is kept in window.notations, as [call, notation]: script and
// statements in the page, and "check" for what is posted to the checking
// worker (whose script is the factory's text, left as it is).
function watchNotations() {
  window.notations = [];
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message?.text !== undefined) window.notations.push(["check", message.notation]);
    return post.call(this, message, ...rest);
  };
  let factory;
  Object.defineProperty(window, "relsqlModule", {
    configurable: true,
    get: () => factory,
    set: (made) => {
      factory = () => made().then((module) => {
        for (const name of ["script", "statements"]) {
          const call = module[name];
          module[name] = (text, dialect, notation, rows) => (window.notations.push([name, notation]), call(text, dialect, notation, rows));
        }
        return module;
      });
      factory.toString = () => made.toString();
    },
  });
}

// The editor's text, and its selection shown as "[...]".
const editorState = (page) => page.$eval(surface.statements, (t) =>
  `${t.value.slice(0, t.selectionStart)}[${t.value.slice(t.selectionStart, t.selectionEnd)}]${t.value.slice(t.selectionEnd)}`);

async function undo(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("z");
  await page.keyboard.up("Control");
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
      // The page translates against its tables, whose keys spare DISTINCT.
      const expected = jsonLines(native([`--dialect=${dialect}`, `--schema=${suppliersFile}`, "--format=json", "-q"]));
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
    const link = await shareLink(page);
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
    const link = await shareLink(page);
    assert.match(await page.$eval("[role=status]", (s) => s.textContent), /dataset is left out/);
    const opened = await open(link);
    assert.match(await opened.$eval("[role=status]", (s) => s.textContent), /^The link came without its dataset \(cities\.csv, library\.db, big\.sql\)/,
      "its recipient is told");
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), "(CITY, AREA): REST(cities) WHERE PEOPLE > 700000;\n(ANAME): AUTHOR;\n");
    assert.deepEqual((await tables(opened)).map((t) => t.split(" ")[0]), ["J", "P", "S", "SP", "SPJ"]);
  },
  async "a tree node, clicked or given Enter, marks its text and changes neither the statements nor the page's scroll"({ open, url }) {
    const page = await open(url);
    const text = "(S#, P#): SP DIVIDEBY (P#): P;\n";
    await typeStatements(page, text);
    await runWithCtrlEnter(page);
    const node = await page.waitForSelector(`${surface.trees} g.node ::-p-text(π S#, P#)`);
    await node.evaluate((n) => n.closest("g.node").focus());
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval(surface.statements, (t) => t.value), text, "Enter on a node leaves the text");
    assert.equal(await page.$eval(surface.statements, (t) => t.value.slice(t.selectionStart, t.selectionEnd)), "(S#, P#): SP");
    // A page longer than the window, scrolled down to the last tree.
    await page.setViewport({ width: 1000, height: 400 });
    await typeStatements(page, Array(8).fill(text).join(""));
    await runWithCtrlEnter(page);
    const last = (await page.$$(`${surface.trees} g.node`)).at(-1);
    await last.scrollIntoView();
    const scrolled = await page.evaluate(() => window.scrollY);
    assert.ok(scrolled > 200, "the page is scrolled down");
    await last.click();
    assert.equal(await page.evaluate(() => window.scrollY), scrolled, "a click on a node keeps the page where it is");
  },

  async "a share link opens as its own document: the opener's own statements and dataset stay one step away, and the link's edits survive a reload"({ open, url }) {
    const sender = await open(url);
    await chooseFiles(sender, [path.join(testsDir, "library.sql")]);
    await typeStatements(sender, "(ANAME): AUTHOR;\n");
    const link = await shareLink(sender);

    const own = await open(url);
    await typeStatements(own, "(SNAME): S;\n");
    const context = own.browserContext();
    const opened = await open(link, { context });
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), "(ANAME): AUTHOR;\n");
    assert.deepEqual((await tables(opened)).map((t) => t.split(" ")[0]), ["AUTHOR", "BOOK"]);
    await opened.type(surface.statements, "(TITLE): BOOK;\n");
    await new Promise((done) => setTimeout(done, 300));
    await opened.reload();
    await opened.waitForSelector("body[data-ready]");
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), "(ANAME): AUTHOR;\n(TITLE): BOOK;\n", "the link's edits are kept on reload");
    // The user's own work, in a new tab and one step away in the link's.
    const again = await open(url, { context });
    assert.equal(await again.$eval(surface.statements, (t) => t.value), "(SNAME): S;\n", "opening the link left the user's statements");
    assert.deepEqual((await tables(again)).map((t) => t.split(" ")[0]), ["J", "P", "S", "SP", "SPJ"], "and their dataset");
    await opened.bringToFront();
    await Promise.all([opened.waitForNavigation(), opened.click("::-p-aria([name='Back to your own statements'])")]);
    await opened.waitForSelector("body[data-ready]");
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), "(SNAME): S;\n");
    assert.equal(await opened.evaluate(() => location.hash), "");
  },

  async "a dataset past localStorage's few megabytes is kept across reloads, and one that cannot be kept is said so"({ open, url }) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsql-page-"));
    const large = path.join(folder, "LARGE.csv");
    const rows = Array.from({ length: 120000 }, (_, k) => `${k},${(k * 2654435761 % 4294967296).toString(36).padEnd(40, "x")}`);
    fs.writeFileSync(large, `N,CODE\n${rows.join("\n")}\n`);
    const page = await open(url);
    await chooseFiles(page, [large]);
    await typeStatements(page, "(CODE): REST(LARGE) WHERE N = 119999;\n");
    await runWithCtrlEnter(page);
    await new Promise((done) => setTimeout(done, 300));
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    assert.deepEqual((await tables(page)).map((t) => t.split(" ")[0]), ["LARGE"], "the dataset is kept");
    assert.deepEqual((await cards(page))[0].rows, [[rows.at(-1).split(",")[1]]]);
    // A browser that refuses to keep it.
    const refusing = await open(url, { beforeLoad: () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (JSON.stringify(value ?? null, (k, v) => (v instanceof Uint8Array ? "bytes" : v)).includes("bytes")) throw new DOMException("The quota is exceeded.", "QuotaExceededError");
        return put.call(this, value, key);
      };
    } });
    await chooseFiles(refusing, [large]);
    fs.rmSync(folder, { recursive: true });
    await refusing.waitForFunction(() => /not be kept/.test(document.querySelector("[role=status]").textContent));
  },

  async "10,000 lines: the editor shows the text about the caret and the marks at the end"({ open, url }) {
    const page = await open(url);
    const lines = Array.from({ length: 9999 }, (_, k) => `(S#, SNAME): REST(S) WHERE STATUS > ${k % 40};`);
    const text = `${lines.join("\n")}\nS JOIN;\n`;
    await page.$eval(surface.statements, (t, value) => {
      t.value = value;
      t.dispatchEvent(new Event("input"));
    }, text);
    await page.click(surface.run);
    await page.$eval(surface.statements, (t) => {
      t.focus();
      t.setSelectionRange(t.value.length, t.value.length);
      t.scrollTop = t.scrollHeight;
      t.dispatchEvent(new Event("scroll"));
    });
    await page.keyboard.type("S;");
    await page.waitForFunction(() => document.querySelector(".highlight").textContent.includes("S JOIN;\nS;"));
    assert.ok(await page.$eval(".highlight", (h) => h.textContent.includes("STATUS > 38;")), "the lines before the last are drawn");
    await page.waitForFunction(() => [...document.querySelectorAll(".highlight .mark.error")].some((m) => m.textContent === ";"));
    assert.ok(await page.$eval(".gutter", (g) => g.textContent.includes("10001")), "the last line's number is shown");
  },

  async "a Run of many statements draws their cards and problems as the page comes to them, and a long result its first rows"({ open, url }) {
    const page = await open(url);
    const text = Array.from({ length: 250 }, (_, k) => `(S#): REST(S) WHERE STATUS > ${k % 30};`).join("\n") + "\nS TIMES P TIMES J TIMES SP;\n" +
      Array(300).fill("(S#): NOPE;").join("\n") + "\n";
    await page.$eval(surface.statements, (t, value) => {
      t.value = value;
      t.dispatchEvent(new Event("input"));
    }, text);
    await page.click(surface.run);
    for (let k = 0; k < 20 && (await page.$$(".results article.statement")).length < 551; ++k) {
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await new Promise((done) => setTimeout(done, 100));
    }
    const shown = await cards(page);
    assert.deepEqual(shown.map((c) => c.line), Array.from({ length: 551 }, (_, k) => k + 1));
    for (let k = 0; k < 10 && (await page.$$(surface.problems)).length < 300; ++k) {
      await page.$eval("#problems", (list) => list.lastElementChild.scrollIntoView());
      await new Promise((done) => setTimeout(done, 100));
    }
    const [nope] = jsonLines(native([`--schema=${suppliersFile}`, "--format=json", "-q"], "(S#): NOPE;\n"))[0].diagnostics;
    const problems = await page.$$eval(surface.problems, (items) => items.map((li) => li.textContent));
    assert.deepEqual(problems, Array.from({ length: 300 }, (_, k) => `${252 + k}:${nope.column} error: ${nope.message}${nope.hints.join("")}`));
    const [expected] = jsonLines(native([`--run=${suppliersFile}`, "--format=json", "-q"], "(S#): REST(S) WHERE STATUS > 20;\n"));
    assert.deepEqual(sortedRows(shown[200].rows), sortedRows(expected.rows), "the rows of a card drawn late");
    const [product] = jsonLines(native([`--run=${suppliersFile}`, "--format=json", "-q"], "S TIMES P TIMES J TIMES SP;\n"));
    assert.equal(shown[250].count, `(${product.rows.length} rows, the first 1000 shown)`);
    assert.equal(shown[250].rows.length, 1000);
  },

  async "a CSV loads in a worker in one go, with progress, and its rows are there"({ open, url }) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsql-page-"));
    const file = path.join(folder, "MEASURE.csv");
    const rows = Array.from({ length: 100000 }, (_, k) => `${k},station ${k % 97},${(k % 1000) / 10}`);
    fs.writeFileSync(file, `N,STATION,VALUE\n${rows.join("\n")}\n`);
    const page = await open(url);
    await page.evaluate(() => {
      window.said = [];
      new MutationObserver(() => window.said.push(document.querySelector("[role=status]").textContent))
        .observe(document.querySelector("[role=status]"), { childList: true, characterData: true, subtree: true });
      window.longest = 0;
      new PerformanceObserver((list) => list.getEntries().forEach((e) => (window.longest = Math.max(window.longest, e.duration))))
        .observe({ type: "longtask" });
    });
    await chooseFiles(page, [file]);
    fs.rmSync(folder, { recursive: true });
    const said = await page.evaluate(() => window.said);
    assert.ok(said.some((s) => /MEASURE\.csv.*\d+%/.test(s)), `progress is shown: ${said.join(" | ")}`);
    assert.ok(await page.evaluate(() => window.longest) < 250, "the page answers while the rows load");
    assert.deepEqual(await tables(page), ["MEASURE N INTEGER, STATION TEXT, VALUE REAL"]);
    await typeStatements(page, "(N, VALUE): REST(MEASURE) WHERE N = 99999;\n");
    await runWithCtrlEnter(page);
    assert.deepEqual((await cards(page))[0].rows, [["99999", "99.9"]]);
  },

  async "load messages: a file that is no SQLite database, ragged CSV rows, names the language cannot write"({ open, url }) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsql-page-"));
    const write = (name, content) => (fs.writeFileSync(path.join(folder, name), content), path.join(folder, name));
    const notDatabase = write("notes.db", Buffer.from([0xff, 0xfe, 0x00, 0x41, 0x42, 0x9c]));
    const ragged = write("ragged.csv", "A,B,C\n1,2,3\n4,5,6,7\n8,9\n");
    const names = write("students_2024.csv", 'ID,first name,Straße,"GRADE"\n1,Ann,Hauptstraße 1,5\n');
    const page = await open(url);
    await (await page.$("input[type=file]")).uploadFile(notDatabase);
    await page.waitForFunction(() => document.querySelector("[role=status]").textContent.startsWith("Could not load"));
    assert.match(await page.$eval("[role=status]", (s) => s.textContent), /^Could not load the files: notes\.db is not an SQLite database/);
    await chooseFiles(page, [ragged]);
    const notes = () => page.$$eval("::-p-aria([name='Notes on the data'][role='list']) > li", (items) => items.map((li) => li.textContent));
    assert.deepEqual(await notes(), [
      "ragged.csv line 3: 4 fields, where the header has 3: the last is dropped",
      "ragged.csv line 4: 2 fields, where the header has 3: the missing cell is NULL",
    ]);
    await chooseFiles(page, [names]);
    fs.rmSync(folder, { recursive: true });
    const said = await notes();
    assert.equal(said.length, 3, said.join(" | "));
    assert.match(said[0], /^The table students_2024 cannot be named in a statement/);
    assert.match(said[1], /^The column students_2024\."first name" cannot be named in a statement/);
    assert.match(said[2], /^The column students_2024\.Straße cannot be named in a statement/);
    assert.match(await page.$eval("[role=status]", (s) => s.textContent), /3 notes/);
  },

  async "results are marked stale once the text changes, and a statement with an error shows its message"({ open, url }) {
    const page = await open(url);
    await typeStatements(page, "(S#): S;\nS JOIN;\n");
    await runWithCtrlEnter(page);
    const [, broken] = await page.$$(".results article.statement");
    assert.match(await broken.evaluate((a) => a.textContent), /error: unexpected ';'; expected a name or '\('/);
    const stale = () => page.$eval(surface.results, (r) => r.getAttribute("aria-description") ?? "");
    assert.equal(await stale(), "");
    await page.keyboard.type("(SNAME): S;\nS UNION;\n");
    assert.match(await stale(), /changed since/);
    assert.ok(await page.$eval(surface.results, (r) => r.classList.contains("stale")));
    // The check that a pause in typing sets off lists the new problem.
    await page.waitForFunction(() => [...document.querySelectorAll("#problems li")].some((li) => li.textContent.startsWith("4:8 error:")));
    await runWithCtrlEnter(page);
    assert.equal(await stale(), "");
  },

  async "on a phone's width the page stacks, and a wide table scrolls in its own box"({ open, url }) {
    const page = await open(url);
    await page.setViewport({ width: 390, height: 844 });
    await typeStatements(page, "S TIMES P TIMES J;\n");
    await runWithCtrlEnter(page);
    const layout = await page.evaluate(() => {
      const table = document.querySelector(".results table");
      let box = table.parentElement;
      while (box && getComputedStyle(box).overflowX !== "auto") box = box.parentElement;
      return {
        pageWidth: document.documentElement.scrollWidth,
        editor: document.getElementById("statements").getBoundingClientRect().width,
        tableWidth: table.getBoundingClientRect().width,
        box: box && { scrollWidth: box.scrollWidth, clientWidth: box.clientWidth, right: box.getBoundingClientRect().right },
      };
    });
    assert.ok(layout.pageWidth <= 390, `the page is ${layout.pageWidth} px wide`);
    assert.ok(layout.editor >= 300, `the editor is ${layout.editor} px wide`);
    assert.ok(layout.tableWidth > 390 && layout.box && layout.box.scrollWidth > layout.box.clientWidth && layout.box.right <= 390,
      `the table scrolls in its box: ${JSON.stringify(layout)}`);
  },

  async "every problem is shown and reached by keyboard, and the editor shows its focus"({ open, url }) {
    const page = await open(url);
    const text = "S JOIN;\n(S#): S WHERE;\nREST(S) WHERE;\n(A): ;\nS UNION;\nS MINUS;\n";
    await typeStatements(page, text);
    const ring = await page.$eval(surface.statements, (t) => {
      for (let e = t; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        if ((s.outlineStyle !== "none" && parseFloat(s.outlineWidth) > 0) || s.boxShadow !== "none") return true;
      }
      return false;
    });
    assert.ok(ring, "a focus ring about the editor");
    await runWithCtrlEnter(page);
    const shown = await page.$$eval(surface.problems, (items) => items.map((li) => {
      const list = li.parentElement.getBoundingClientRect(), r = li.getBoundingClientRect();
      return r.top >= list.top && r.bottom <= list.bottom + 0.5;
    }));
    assert.ok(shown.length >= 6 && shown.every(Boolean), `each problem is within the list: ${shown}`);
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement.closest("#problems li")?.querySelector(".place")?.textContent);
    assert.equal(focused, "1:7", "Tab from the editor reaches the first problem");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval(surface.statements, (t) => t.value), text, "Enter on a problem leaves the text");
    const place = await page.$eval(surface.statements, (t) => t.value.slice(0, t.selectionStart).split("\n").length);
    assert.equal(place, 2, "and puts the caret at its line");
  },

  async "the help shows the language at a glance and opens the guide, from the page's folder"({ open, url, folder }) {
    const page = await open(url);
    await page.click("::-p-aria([name='Help'][role='button'])");
    const help = await page.waitForSelector("::-p-aria([name='The language at a glance'])", { visible: true });
    const text = await help.evaluate((h) => h.textContent);
    for (const word of ["REST", "WHERE", "JOIN", "TIMES", "DIVIDEBY", "UNION", "INTERSECT", "MINUS", "/*"]) assert.ok(text.includes(word), word);
    // The textbook notation's symbols, a row each from relsql's table.
    const rows = await help.$$eval("::-p-aria([name='The textbook notation']) ~ table tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    const table = await page.evaluate(() => relsql.symbols());
    assert.deepEqual(rows, table.map((s) => [[s.symbol, ...s.also.split(" ").filter(Boolean)].join(" "), s.meaning, s.ascii, s.backslash]));
    assert.ok(rows.some((r) => r.join("|") === "σ|selection|sigma|\\sigma") && rows.some((r) => r[0] === "− ∖ - minus"), JSON.stringify(rows));
    const guide = await help.$eval("::-p-aria([name='The language guide'])", (a) => a.href);
    assert.ok(guide.startsWith(folder), guide);
    const opened = await open(guide, { playground: false });
    assert.equal(await opened.$eval("h1", (h) => h.textContent), "The relsql language");
    await opened.click("a[href='#10-division']");
    assert.ok(await opened.$eval("#\\31 0-division", (h) => h.getBoundingClientRect().top < 50), "the contents' links lead to their sections");
  },

  async "the notation is chosen beside the dialect, reaches the module in the page and in the checking worker, and is kept across reloads and in share links"({ open, url }) {
    const page = await open(url, { beforeLoad: watchNotations });
    assert.equal(await page.$eval(surface.notation, (s) => s.value), "keywords");
    assert.ok(await page.$eval("#symbols", (t) => t.hidden), "no symbols for the keyword language");
    const asked = () => page.evaluate(() => window.notations.splice(0));
    assert.deepEqual(new Set((await asked()).map(([, n]) => n)), new Set(["keywords"]));
    await page.select(surface.notation, "textbook");
    assert.ok(!(await page.$eval(surface.symbols, (t) => t.hidden)), "the symbols' row shows for the textbook notation");
    assert.deepEqual(new Set((await asked()).map(([call, n]) => `${call} ${n}`)), new Set(["script textbook", "statements textbook"]));
    const text = "π SNAME (σ CITY = 'Paris' (S));\n";
    await typeStatements(page, text);
    await page.waitForFunction(() => window.notations.some(([call]) => call === "check"));
    assert.deepEqual(new Set((await asked()).map(([call, n]) => `${call} ${n}`)), new Set(["check textbook"]));
    // What the page shows is the module's translation in that notation.
    await runWithCtrlEnter(page);
    const expected = await page.evaluate((t) => relsql.translate(t, "oracle", "textbook").statements, text);
    assert.deepEqual((await cards(page)).map((c) => c.sql), expected.map((e) => (e.sql === null ? null : `${e.sql};`)));
    await page.select(surface.dialect, "sqlite");
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    assert.equal(await page.$eval(surface.notation, (s) => s.value), "textbook", "the notation is kept across reloads");
    assert.ok(!(await page.$eval(surface.symbols, (t) => t.hidden)));
    const opened = await open(await shareLink(page), { beforeLoad: watchNotations });
    assert.equal(await opened.$eval(surface.notation, (s) => s.value), "textbook", "a share link holds the notation");
    assert.equal(await opened.$eval(surface.dialect, (s) => s.value), "sqlite");
    assert.equal(await opened.$eval(surface.statements, (t) => t.value), text);
    assert.ok((await opened.evaluate(() => window.notations)).every(([, n]) => n === "textbook"));
    // An embedder's calls of before: (text, dialect) and (text, dialect, tables).
    const calls = await page.evaluate((t) => {
      const rows = [["S", "CITY", "TEXT", "CREATE TABLE S (CITY TEXT)"]];
      const ofName = (s) => s.statements[0].diagnostics.map((d) => d.message).join();
      return [relsql.translate(t, "sqlite").sql === relsql.translate(t, "sqlite", "keywords").sql,
        ofName(relsql.translate(t, "sqlite", rows)) === ofName(relsql.translate(t, "sqlite", "keywords", rows)),
        ofName(relsql.translate(t, "sqlite", rows)) !== ofName(relsql.translate(t, "sqlite")),
        (() => { try { relsql.translate(t, "sqlite", "greek"); } catch (e) { return e.message; } })()];
    }, "(SNAME): S;\n");
    assert.deepEqual(calls, [true, true, true, "unknown notation 'greek'"]);
    // Text kept before there were notations, or in one the page does not know.
    for (const notation of [undefined, "greek"]) {
      const kept = await open(url, { beforeLoad: (n) => localStorage.setItem("relsql.playground",
        JSON.stringify({ statements: "(S#): S;\n", dialect: "sqlite", notation: n })), beforeLoadArgs: [notation] });
      assert.equal(await kept.$eval(surface.notation, (s) => s.value), "keywords", `kept notation ${notation}`);
      assert.equal((await cards(kept))[0].count, "(5 rows)");
    }
  },

  async "the textbook notation's symbol buttons write at the caret, with their names in the tooltip; backslash names become symbols as typed; undo takes either back"({ open, url }) {
    const page = await open(url);
    await page.select(surface.notation, "textbook");
    const table = await page.evaluate(() => relsql.symbols());
    const buttons = await page.$$eval(`${surface.symbols} button`, (bs) => bs.map((b) => ({ text: b.textContent, title: b.title })));
    assert.deepEqual(buttons.map((b) => b.text), table.map((s) => s.symbol), "a button per symbol of relsql's table, in its order");
    const join = buttons[table.findIndex((s) => s.backslash === "\\bowtie")];
    assert.equal(join.title, "natural join; with _{condition}, a theta join\nASCII: natural join\ntyped: \\bowtie\nalso: ⋈ join");
    await typeStatements(page, "S  SP;");
    await page.$eval(surface.statements, (t) => t.setSelectionRange(2, 2));
    await page.click(`${surface.symbols} ::-p-text(⨝)`);
    assert.equal(await editorState(page), "S ⨝[] SP;", "the symbol is written at the caret, which stays in the editor");
    await page.$eval(surface.statements, (t) => t.setSelectionRange(4, 6));
    await page.click(`${surface.symbols} button:first-child`);
    assert.equal(await editorState(page), "S ⨝ σ[];", "in place of the selection");
    await undo(page);
    assert.equal(await page.$eval(surface.statements, (t) => t.value), "S ⨝ SP;", "undo takes the symbol back");

    await typeStatements(page, "\\pi SNAME (\\sigma CITY \\neq 'Paris'\n(S \\bowtie_{S.S# = SP.S#} SP \\ltimes\tP \\nosuch \\sigmax));");
    assert.equal(await page.$eval(surface.statements, (t) => t.value),
      "π SNAME (σ CITY ≠ 'Paris'\n(S ⨝_{S.S# = SP.S#} SP ⋉\tP \\nosuch \\sigmax));",
      "a name and a blank, a line feed, a bracket, \"_\" or a tab becomes its symbol; a name the table lacks stays");
    await page.keyboard.type(" \\cup");
    assert.match(await editorState(page), / \\cup\[\]$/, "a name not yet ended stays");
    await page.keyboard.type("(");
    assert.match(await editorState(page), / ∪\(\[\]$/, "and becomes its symbol once ended, the caret after what ended it");
    await undo(page);
    assert.ok((await page.$eval(surface.statements, (t) => t.value)).endsWith(" \\cup("), "undo takes the symbol back, leaving what was typed");
    await undo(page);
    assert.ok((await page.$eval(surface.statements, (t) => t.value)).endsWith("\\sigmax)); \\cup"), "and then the character typed");
    await page.select(surface.notation, "keywords");
    await typeStatements(page, "(S#): S /* \\sigma */;");
    assert.equal(await page.$eval(surface.statements, (t) => t.value), "(S#): S /* \\sigma */;", "the keyword language keeps backslash names");
  },

  async "the editor colours the chosen notation's symbols and words"({ open, url }) {
    const page = await open(url);
    const text = "π SNAME (σ CITY = 'Paris' (S natural join SP)) -- REST's /* a note\nREST(S) WHERE sigma /* x */;";
    // Each coloured piece as "class:text", without the problems' marks.
    const colours = () => page.$$eval(".highlight span", (spans) => spans
      .map((s) => [s.className.replace(/\s*\bmark\b.*$/, ""), s.textContent]).filter(([c]) => c).map(([c, t]) => `${c}:${t}`));
    await typeStatements(page, text);
    await page.select(surface.notation, "textbook");
    assert.deepEqual(await colours(), ["operator:π", "name:SNAME", "operator:σ", "name:CITY", "operator:=", "string:'Paris'", "name:S",
      "keyword:natural", "keyword:join", "name:SP", "comment:-- REST's /* a note", "name:REST", "name:S", "name:WHERE", "keyword:sigma",
      "comment:/* x */"]);
    await page.select(surface.notation, "keywords");
    assert.deepEqual(await colours(), ["name:SNAME", "name:CITY", "string:'Paris'", "name:S", "name:natural", "keyword:join", "name:SP",
      "keyword:REST", "string:'s /* a note", "keyword:REST", "name:S", "keyword:WHERE", "name:sigma", "comment:/* x */"]);
  },

  async "trees draw the textbook notation's operators with their symbols, conditions, items and names"({ open, url }) {
    const page = await open(url);
    const at = { line: 1, column: 1, end_line: 1, end_column: 2, fields: [] };
    const node = (op, more, ...children) => ({ op, ...at, ...more, children });
    const relation = (name) => node("relation", { name });
    const tree = node("assignment", { name: "T" },
      node("union", {},
        node("grouping", { items: ["P#", "sum(QTY) → TOTAL", "count(*) → N"], keys: 1 },
          node("left join", { condition: "SP.P# = P.P#" }, relation("SP"), relation("P"))),
        node("minus", {},
          node("grouping", { items: ["count(*) → N"], keys: 0 },
            node("rename", { name: "X", items: ["SNAME → NAME"] }, node("antijoin", {}, relation("S"), relation("SP")))),
          node("intersect", {},
            node("projection", { items: ["S#"] }, node("natural join", {}, relation("S"), relation("SPJ"))),
            node("division", {}, node("left semijoin", {}, relation("S"), relation("J")),
              node("product", {}, node("full join", {}, relation("P"), relation("J")), node("right join", { condition: "J.J# = S.J#" }, relation("J"), relation("S"))))))));
    const drawn = await page.evaluate((t) => {
      const svg = trees.draw(t, () => {});
      document.body.append(svg);
      return [...svg.querySelectorAll("g.node")].map((g) => `${g.getAttribute("class")}: ${g.querySelector("text").textContent}`);
    }, tree);
    assert.deepEqual(drawn, [
      "node assignment: T ←", "node union: ∪", "node grouping: γ P#; sum(QTY) → TOTAL, count(*) → N", "node left-join: ⟕ SP.P# = P.P#",
      "node relation: SP", "node relation: P", "node minus: −", "node grouping: γ count(*) → N", "node rename: ρ X SNAME → NAME",
      "node antijoin: ▷", "node relation: S", "node relation: SP", "node intersect: ∩", "node projection: π S#", "node natural-join: ⨝",
      "node relation: S", "node relation: SPJ", "node division: ÷", "node left-semijoin: ⋉", "node relation: S", "node relation: J",
      "node product: ×", "node full-join: ⟗", "node relation: P", "node relation: J", "node right-join: ⟖ J.J# = S.J#",
      "node relation: J", "node relation: S",
    ]);
  },

  async "the chosen dialect's SQL that its engine would refuse is warned of, from the tables and the tree"({ open, url }) {
    const page = await open(url);
    const text = "(S#, SNAME): S TIMES (S#): SP;\n(S#, SNAME): S TIMES (QTY): SP;\n(SNAME): S TIMES (QTY): SP;\n((S#, SNAME): S) TIMES ((S#): SP);\n" +
      "(J#): J TIMES (P#, CITY): P TIMES (CITY): S;\n";
    await typeStatements(page, text);
    await runWithCtrlEnter(page);
    const problems = () => page.$$eval(surface.problems, (items) => items.map((li) => li.textContent));
    assert.deepEqual(await problems(), [
      "1:2 warning: oracle: S# is a column of both S and SP, which the SQL names without its table: the engine refuses it as ambiguous",
      "2:2 warning: oracle: S# is a column of both S and SP, which the SQL names without its table: the engine refuses it as ambiguous",
      "5:20 warning: oracle: CITY is a column of J, P and S, which the SQL names without its table: the engine refuses it as ambiguous",
    ]);
    await page.select(surface.dialect, "postgresql");
    assert.deepEqual(await problems(), []);
  },

};

async function main() {
  const server = await serve(webDir);
  const places = {
    "file://": pathToFileURL(path.join(webDir, "index.html")).href,
    "http://": `http://127.0.0.1:${server.address().port}/index.html`,
  };
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
  let failed = 0, passed = 0;
  try {
    for (const [place, url] of Object.entries(places)) {
      const folder = url.slice(0, url.lastIndexOf("/") + 1);
      for (const [name, check] of Object.entries(checks).filter(([n]) => n.includes(process.env.RELSQL_CHECK ?? ""))) {
        const watched = [];
        try {
          await check({ open: (u, options) => openPage(browser, u, watched, options), url, folder });
          for (const w of watched) {
            // A data: URL is the page's own content (the wasm inlined in a
            // script), and so is a blob: URL (the loading worker's script).
            const outside = w.requests.filter((r) => !r.startsWith(folder) && !r.startsWith("data:") && !r.startsWith("blob:"));
            assert.deepEqual(outside, [], "requests outside the folder");
            assert.deepEqual(w.errors, [], "console errors");
          }
          ++passed;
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
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main();
