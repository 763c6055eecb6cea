// The measurements of bench/web: node bench/web.js RELSQL WEB_DIR CORPUS.
"use strict";

const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const [relsqlBinary, webDir, corpusFile] = process.argv.slice(2);
const corpus = fs.readFileSync(corpusFile, "utf8");
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeMs() {
  const input = fs.openSync(corpusFile, "r");
  const started = process.hrtime.bigint();
  spawnSync(relsqlBinary, [], { stdio: [input, "ignore", "ignore"] });
  fs.closeSync(input);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

async function readyMs(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  const ms = await page.evaluate(() => performance.getEntriesByName("relsql-ready")[0].startTime);
  await context.close();
  return ms;
}

async function inPageMs(browser, url, runs) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  return page.evaluate((text, n) => {
    relsql.translate(text);  // once before, as the native runs find their file in the page cache
    const times = [];
    for (let k = 0; k < n; ++k) {
      const started = performance.now();
      relsql.translate(text).sql;
      times.push(performance.now() - started);
    }
    return times;
  }, corpus, runs);
}

// The time from a key's press to the frame that shows it, at the end of
// the corpus's first `lines` lines after a Run, for each of `keys` keys
// typed 60 ms apart (before the check that a pause of 200 ms sets off).
async function keyMs(browser, url, lines, keys) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  const text = corpus.split("\n").slice(0, lines).join("\n") + "\n";
  await page.$eval("#statements", (t, value) => {
    t.value = value;
    t.dispatchEvent(new Event("input"));
  }, text);
  await page.click("#run");
  await page.$eval("#statements", (t) => {
    t.focus();
    t.setSelectionRange(t.value.length, t.value.length);
    window.keyTimes = [];
    t.addEventListener("keydown", (event) => {
      requestAnimationFrame(() => setTimeout(() => window.keyTimes.push(performance.now() - event.timeStamp)));
    });
  });
  for (let k = 0; k < keys; ++k) {
    await page.keyboard.press("x");
    await new Promise((done) => setTimeout(done, 60));
  }
  const times = await page.evaluate(() => window.keyTimes);
  // The check after the pause: relsql's translation of the whole text in
  // a worker, and the problems drawn.
  const check = await page.evaluate(async () => {
    const started = performance.now();
    await check();
    return performance.now() - started;
  });
  await page.close();
  return { key: median(times), check };
}

// A Run of the whole corpus, from the click to the frame that shows it.
async function runMs(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  await page.$eval("#statements", (t, value) => {
    t.value = value;
    t.dispatchEvent(new Event("input"));
  }, corpus);
  const ms = await page.evaluate(async () => {
    const started = performance.now();
    document.getElementById("run").click();
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    return performance.now() - started;
  });
  await page.close();
  return ms;
}

// A CSV file of about `megabytes` MB: an id, a text and a real number a row.
function csvFile(megabytes) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "relsql-bench-")), "READINGS.csv");
  const rows = ["ID,STATION,VALUE"];
  let bytes = 0;
  for (let k = 0; bytes < megabytes * 1024 * 1024; ++k) {
    const row = `${k},station ${k % 997} on the ${["north", "south", "east", "west"][k % 4]} side,${(k % 10007) / 10}`;
    rows.push(row);
    bytes += row.length + 1;
  }
  fs.writeFileSync(file, rows.join("\n") + "\n");
  return { file, rows: rows.length - 1 };
}

// From the file's choosing to the dataset in place, and the longest time
// the page did not answer in between.
async function loadMs(browser, url, file) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  await page.evaluate(() => {
    window.longest = 0;
    new PerformanceObserver((list) => list.getEntries().forEach((e) => (window.longest = Math.max(window.longest, e.duration))))
      .observe({ type: "longtask" });
  });
  const input = await page.$("input[type=file]");
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForFunction(() => /^(Loaded|Could not)/.test(document.getElementById("message").textContent), { timeout: 300000, polling: 50 });
  const ms = Date.now() - started;
  const said = await page.$eval("#message", (m) => m.textContent);
  const longest = await page.evaluate(() => window.longest);
  await context.close();
  if (!said.startsWith("Loaded")) throw new Error(said);
  return { ms, longest };
}

// A figure, and its budget with whether it is met where it has one.
function line(name, figure, budget = null, met = true) {
  const judged = budget === null ? "" : `   budget ${budget.padEnd(8)} ${met ? "met" : "NOT MET"}`;
  console.log(`${name.padEnd(44)} ${figure.padStart(10)}${judged}`);
}

async function main() {
  const url = pathToFileURL(path.resolve(webDir, "index.html")).href;
  const bytes = fs.readdirSync(webDir).reduce((sum, f) => sum + fs.statSync(path.join(webDir, f)).size, 0);
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
  try {
    const ready = [];
    for (let k = 0; k < 5; ++k) ready.push(await readyMs(browser, url));
    const page = median(await inPageMs(browser, url, 7));
    const short = await keyMs(browser, url, 3, 15);
    const long = await keyMs(browser, url, 2000, 15);
    const longest = await keyMs(browser, url, 10000, 15);
    const runs = [];
    for (let k = 0; k < 3; ++k) runs.push(await runMs(browser, url));
    const csv = csvFile(20);
    const load = await loadMs(browser, url, csv.file);
    fs.rmSync(path.dirname(csv.file), { recursive: true });
    nativeMs();
    const native = median(Array.from({ length: 7 }, nativeMs));
    const statements = corpus.split(";").length - 1;
    line("page ready, opened from disk (median of 5)", `${median(ready).toFixed(0)} ms`, "1000 ms", median(ready) <= 1000);
    line("files of build/web", `${(bytes / 1024).toFixed(0)} KB`, "2048 KB", bytes <= 2 * 1024 * 1024);
    line(`${statements} statements in the page (median of 7)`, `${page.toFixed(1)} ms`);
    line(`the same, native ${path.basename(relsqlBinary)} (median of 7)`, `${native.toFixed(1)} ms`);
    line("in the page against native", `${(page / native).toFixed(2)}x`, "3x", page <= 3 * native);
    line(`a Run of the ${statements} statements (median of 3)`, `${(median(runs) / 1000).toFixed(1)} s`, "2 s", median(runs) <= 2000);
    line("a key at 3 lines, after a Run (median of 15)", `${short.key.toFixed(1)} ms`);
    line("a key at 2,000 lines, after a Run (median of 15)", `${long.key.toFixed(1)} ms`, "50 ms", long.key <= 50);
    line("a key at 2,000 lines against 3 lines", `${(long.key / short.key).toFixed(2)}x`, "10x", long.key <= 10 * short.key);
    line("a key at 10,000 lines, after a Run (median of 15)", `${longest.key.toFixed(1)} ms`, "100 ms", longest.key <= 100);
    line("the check after a pause, at 2,000 lines (a worker's)", `${long.check.toFixed(0)} ms`);
    line("the check after a pause, at 10,000 lines (a worker's)", `${longest.check.toFixed(0)} ms`);
    line(`a 20 MB CSV of ${csv.rows} rows loaded`, `${(load.ms / 1000).toFixed(1)} s`, "10 s", load.ms <= 10000);
    line("the longest the page did not answer meanwhile", `${load.longest.toFixed(0)} ms`, "200 ms", load.longest <= 200);
  } finally {
    await browser.close();
  }
}

main();
