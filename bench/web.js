// The measurements of bench/web: node bench/web.js RELSQL WEB_DIR CORPUS.
"use strict";

const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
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
    nativeMs();
    const native = median(Array.from({ length: 7 }, nativeMs));
    const statements = corpus.split(";").length - 1;
    line("page ready, opened from disk (median of 5)", `${median(ready).toFixed(0)} ms`, "1000 ms", median(ready) <= 1000);
    line("files of build/web", `${(bytes / 1024).toFixed(0)} KB`, "2048 KB", bytes <= 2 * 1024 * 1024);
    line(`${statements} statements in the page (median of 7)`, `${page.toFixed(1)} ms`);
    line(`the same, native ${path.basename(relsqlBinary)} (median of 7)`, `${native.toFixed(1)} ms`);
    line("in the page against native", `${(page / native).toFixed(2)}x`, "3x", page <= 3 * native);
  } finally {
    await browser.close();
  }
}

main();
