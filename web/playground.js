// The playground: the statements are translated as they are typed (their
// problems listed and underlined) and run on the dataset with Run or
// Ctrl-Enter; each statement shows its SQL in the chosen dialect, its
// result and its operator tree. The statements, the dialect and the user's
// own dataset are kept in localStorage; a share link brings its own.
"use strict";

const page = {
  dialect: document.getElementById("dialect"),
  run: document.getElementById("run"),
  share: document.getElementById("share"),
  message: document.getElementById("message"),
  problems: document.getElementById("problems"),
  results: document.querySelector(".results"),
  tables: document.getElementById("tables"),
  datasetName: document.getElementById("dataset-name"),
  builtin: document.getElementById("builtin"),
  open: document.getElementById("open"),
};
const saved = "relsql.playground";
const savedDataset = "relsql.playground.dataset";
let dataset = null;

function element(name, attributes = {}, ...children) {
  const e = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  e.append(...children);
  return e;
}

function say(text) {
  page.message.textContent = text;
}

// What is kept for the next visit: the statements and the dialect, and
// the user's own dataset unless it is too large for localStorage.
function save() {
  localStorage.setItem(saved, JSON.stringify({ statements: editor.text(), dialect: page.dialect.value }));
}

function saveDataset() {
  try {
    localStorage.setItem(savedDataset, JSON.stringify({ name: dataset.name, script: dataset.script }));
  } catch {
    localStorage.removeItem(savedDataset);
  }
}

function savedState() {
  try {
    const state = JSON.parse(localStorage.getItem(saved));
    const kept = JSON.parse(localStorage.getItem(savedDataset));
    return state && { ...state, dataset: kept?.script ?? null, datasetName: kept?.name };
  } catch {
    return null;
  }
}

function showTables() {
  page.datasetName.textContent = dataset.name;
  const byTable = Map.groupBy(data.tableRows(dataset.db), ([table]) => table);
  page.tables.replaceChildren(...[...byTable].map(([table, columns]) =>
    element("li", {}, element("strong", {}, table), " ",
      element("span", { class: "columns" }, columns.map(([, column, type]) => (type ? `${column} ${type}` : column)).join(", ")))));
}

function useDataset(next) {
  dataset?.db.close();
  dataset = next;
  saveDataset();
  showTables();
}

// A problem of a statement's value, or of the database at a statement.
// A button, so that the keyboard reaches it; Enter is taken on its way
// down, lest its key press go on to the editor that select() focuses.
function problemItem(p) {
  const button = element("button", { type: "button" },
    element("span", { class: "place" }, `${p.line}:${p.column}`), " ",
    element("span", { class: "severity" }, `${p.severity}:`), " ", p.message,
    ...p.hints.map((h) => element("span", { class: "hint" }, h)));
  button.addEventListener("click", () => editor.select(p.line, p.column));
  button.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    editor.select(p.line, p.column);
  });
  return element("li", { class: p.severity }, button);
}

function showProblems(problems) {
  page.problems.replaceChildren(...problems.map(problemItem));
  editor.setProblems(problems);
}

function translation(dialect) {
  return relsql.translate(editor.text(), dialect, data.tableRows(dataset.db));
}

// Translating as the user types: the problems only.
function check() {
  save();
  showProblems(translation(page.dialect.value).statements.flatMap((s) => s.diagnostics));
}

function copyButton(text) {
  const button = element("button", { type: "button", class: "copy" }, "Copy");
  button.addEventListener("click", () =>
    navigator.clipboard.writeText(text).then(() => say("Copied."), () => say("The clipboard cannot be written here.")));
  return button;
}

function resultTable(result) {
  const head = element("tr", {}, ...result.columns.map((c) => element("th", {}, c)));
  const rows = result.rows.map((r) => element("tr", {}, ...r.map((v, k) => element("td", result.numeric[k] ? { class: "number" } : {}, v))));
  const count = result.rows.length === 1 ? "(1 row)" : `(${result.rows.length} rows)`;
  return [element("table", {}, element("thead", {}, head), element("tbody", {}, ...rows)), element("p", { class: "count" }, count)];
}

// A statement's card: its text, SQL, result or error, and operator tree;
// ran is its translation for SQLite, which runs.
function statementCard(shown, ran) {
  const card = element("article", { class: "statement", "data-line": shown.line },
    element("h3", {}, `line ${shown.line}`), element("pre", { class: "ra" }, shown.ra));
  if (shown.sql !== null) card.append(element("div", { class: "sql" }, element("pre", {}, `${shown.sql};`), copyButton(`${shown.sql};`)));
  const result = ran.sql === null ? null : data.run(dataset.db, ran.sql);
  const body = element("div", { class: "body" });
  if (result?.error) body.append(element("p", { class: "engine-error" }, `SQLite: ${result.error}`));
  else if (result) body.append(element("div", {}, ...resultTable(result)));
  if (shown.tree) body.append(element("div", { class: "tree-box" }, trees.draw(shown.tree, editor.select)));
  card.append(body);
  return { card, error: result?.error };
}

// The check typing sets off, 200 ms after the last key; a run, which
// lists its own problems and SQLite's errors, takes its place.
let pendingCheck = 0;

function run() {
  clearTimeout(pendingCheck);
  save();
  const dialect = page.dialect.value;
  const shown = translation(dialect);
  const ran = dialect === "sqlite" ? shown : translation("sqlite");
  const problems = shown.statements.flatMap((s) => s.diagnostics);
  const cards = [];
  shown.statements.forEach((s, k) => {
    const { card, error } = statementCard(s, ran.statements[k]);
    cards.push(card);
    if (error) problems.push({ severity: "error", line: s.line, column: s.column, message: `SQLite: ${error}`, hints: [] });
  });
  const script = element("details", { class: "script" }, element("summary", {}, "Script"), element("pre", {}, shown.sql), copyButton(shown.sql));
  page.results.replaceChildren(script, ...cards);
  showProblems(problems.sort((a, b) => a.line - b.line || a.column - b.column));
}

async function shareLink() {
  const state = { statements: editor.text(), dialect: page.dialect.value, dataset: dataset.script };
  const { fragment, datasetLeftOut } = await share.fragmentOf(state);
  history.replaceState(null, "", fragment);
  const note = datasetLeftOut ? ` The dataset is left out: it makes the link longer than ${share.longestFragment} characters.` : "";
  try {
    await navigator.clipboard.writeText(location.href);
    say(`The link is in the address bar and on the clipboard.${note}`);
  } catch {
    say(`The link is in the address bar.${note}`);
  }
}

async function openFiles() {
  if (!page.open.files.length) return;
  try {
    useDataset(await data.fromFiles(page.open.files));
    say(`Loaded ${dataset.name}.`);
    run();
  } catch (e) {
    say(`Could not load the files: ${e.message}`);
  }
  page.open.value = "";
}

// What the page starts with: a share link's state, else what was kept,
// else the example on the built-in dataset.
async function startingState() {
  try {
    const shared = await share.stateOf(location.hash);
    if (shared) return shared;
  } catch {
    say("The link's fragment could not be read.");
  }
  return savedState() ?? { statements: document.getElementById("example-statements").textContent, dialect: "oracle", dataset: null };
}

function startingDataset(state) {
  if (!state.dataset) return data.builtin();
  try {
    return data.fromScript(state.datasetName ?? "the shared dataset", state.dataset);
  } catch (e) {
    say(`The dataset could not be made (${e.message}); the built-in one stands in for it.`);
    return data.builtin();
  }
}

function listen() {
  editor.area.addEventListener("input", () => {
    editor.render();
    clearTimeout(pendingCheck);
    pendingCheck = setTimeout(check, 200);
  });
  editor.area.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      run();
    }
  });
  page.run.addEventListener("click", run);
  page.dialect.addEventListener("change", run);
  page.share.addEventListener("click", shareLink);
  page.open.addEventListener("change", openFiles);
  page.builtin.addEventListener("click", () => {
    useDataset(data.builtin());
    run();
  });
}

async function start() {
  await Promise.all([relsql.ready, data.ready]);
  const state = await startingState();
  useDataset(startingDataset(state));
  page.dialect.value = state.dialect;
  editor.setText(state.statements);
  listen();
  run();
  performance.mark("relsql-ready");
  document.body.dataset.ready = "";
}

start();
