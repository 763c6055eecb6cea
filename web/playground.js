// The playground: the statements are translated as they are typed (their
// problems listed and underlined) and run on the dataset with Run or
// Ctrl-Enter; each statement shows its SQL in the chosen dialect, its
// result and its operator tree. The statements are read in the chosen
// notation: keywords, or textbook, with a row of its symbols' buttons. The
// statements, the dialect, the notation and the user's own dataset are
// kept (store.js); a share link opens as a document of its own, kept apart
// from the user's, which stays one step away.
"use strict";

const page = {
  dialect: document.getElementById("dialect"),
  notation: document.getElementById("notation"),
  symbols: document.getElementById("symbols"),
  symbolsHelp: document.querySelector("#symbols-help tbody"),
  run: document.getElementById("run"),
  share: document.getElementById("share"),
  message: document.getElementById("message"),
  problems: document.getElementById("problems"),
  results: document.querySelector(".results"),
  tables: document.getElementById("tables"),
  datasetName: document.getElementById("dataset-name"),
  builtin: document.getElementById("builtin"),
  open: document.getElementById("open"),
  notes: document.getElementById("notes"),
  help: document.getElementById("help"),
  helpButton: document.getElementById("help-button"),
  link: document.getElementById("link"),
  linkDocument: document.getElementById("link-document"),
  own: document.getElementById("own"),
};
let dataset = null;
// The document the page shows: "own", or a share link's (store.js).
let documentKey = "own";

function element(name, attributes = {}, ...children) {
  const e = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  e.append(...children);
  return e;
}

// Replaces a parent's children with many nodes: spread as arguments, a
// few hundred thousand would overflow the stack.
function replaceChildren(parent, nodes) {
  const fragment = document.createDocumentFragment();
  for (const node of nodes) fragment.append(node);
  parent.replaceChildren(fragment);
}

// A drawer of a list a batch at a time: (parent, items, draw, end) draws
// the first `size` items into parent, and the next batch each time end
// (an element after parent) comes near the view, so that 10,000
// statements or their 6,000 problems cost a few hundred nodes until they
// are looked at. Each drawer forgets its last list when given a new one.
function batches(size) {
  let observer = null;
  return (parent, items, draw, end) => {
    observer?.disconnect();
    let next = 0;
    const more = () => {
      const fragment = document.createDocumentFragment();
      for (const item of items.slice(next, next + size)) fragment.append(draw(item));
      parent.append(fragment);
      next += size;
    };
    more();
    if (next >= items.length) return;
    // Observed anew after each batch, end tells again whether it is still
    // near the view.
    observer = new IntersectionObserver(([seen]) => {
      if (!seen.isIntersecting) return;
      more();
      observer.unobserve(end);
      if (next < items.length) observer.observe(end);
    }, { rootMargin: "1000px" });
    observer.observe(end);
  };
}
const drawCards = batches(100);
const drawProblems = batches(200);
const problemsEnd = element("div", { class: "more" });
page.problems.after(problemsEnd);

function say(text) {
  page.message.textContent = text;
}

// What is kept for the next visit: the statements, the dialect and the
// notation, and the dataset, each time it changes.
function save() {
  try {
    store.saveText(documentKey, { statements: editor.text(), dialect: page.dialect.value, notation: page.notation.value });
  } catch (e) {
    say(`The statements could not be kept in this browser: ${e.message}`);
  }
}

// A dataset that cannot be kept is said so, in its notes, and the
// built-in one is kept in its place, not the one before, which the
// statements may not be about.
async function saveDataset(next) {
  const kept = next.builtin ? null : { name: next.name, bytes: next.bytes ?? null, script: next.script };
  delete next.bytes;
  try {
    await store.saveData(documentKey, kept);
  } catch (e) {
    await store.saveData(documentKey, null).catch(() => {});
    if (dataset !== next) return;
    dataset.notes.push(`The dataset could not be kept in this browser (${e?.message ?? e}): the page opens with the built-in one next time`);
    showNotes();
    say(`${page.message.textContent} The dataset could not be kept in this browser.`);
  }
}

// A name the statements cannot write: a name is letters, digits, "." and
// "#", and neither a number nor a keyword.
function unwritable(name) {
  if (relsql.isKeyword(name)) return `${name} is a keyword`;
  if (/^(\d+\.?\d*|\.\d+)$/.test(name)) return "it reads as a number";
  return /^[A-Za-z0-9.][A-Za-z0-9.#]*$/u.test(name) ? null : 'names are written with the letters A to Z, digits, "." and "#"';
}

function nameNotes(rows) {
  const shown = (name) => (/[\s"]/.test(name) ? `"${name.replaceAll('"', '""')}"` : name);
  const notes = [];
  for (const [table, columns] of Map.groupBy(rows, ([t]) => t)) {
    const why = unwritable(table);
    if (why) notes.push(`The table ${shown(table)} cannot be named in a statement: ${why}`);
    for (const [, column] of columns) {
      const whyColumn = unwritable(column);
      if (whyColumn) notes.push(`The column ${shown(table)}.${shown(column)} cannot be named in a statement: ${whyColumn}`);
    }
  }
  return notes;
}

function showNotes() {
  page.notes.replaceChildren(...dataset.notes.map((n) => element("li", {}, n)));
}

function showTables() {
  page.datasetName.textContent = dataset.name;
  const byTable = Map.groupBy(dataset.rows, ([table]) => table);
  page.tables.replaceChildren(...[...byTable].map(([table, columns]) =>
    element("li", {}, element("strong", {}, table), " ",
      element("span", { class: "columns" }, columns.map(([, column, type]) => (type ? `${column} ${type}` : column)).join(", ")))));
}

// keep: whether the dataset is new to the document, to be kept.
function useDataset(next, keep = true) {
  dataset?.db.close();
  dataset = next;
  dataset.rows = data.tableRows(dataset.db);
  dataset.notes = [...dataset.notes, ...nameNotes(dataset.rows)];
  showTables();
  showNotes();
  if (keep) saveDataset(dataset);
  else delete dataset.bytes;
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
  page.problems.replaceChildren();
  drawProblems(page.problems, problems, problemItem, problemsEnd);
  editor.setProblems(problems);
}

function translation(dialect) {
  return relsql.translate(editor.text(), dialect, page.notation.value, dataset.rows);
}

// A statement's problems: relsql's, and what the dialect's engine would
// refuse (refusals.js).
const problemsOf = (statement, dialect) => [...statement.diagnostics, ...refusals.of(statement, dialect, dataset.rows)];

// Translating as the user types: the problems only, in a worker
// (checker.js); a check whose text, dialect, notation or dataset changed
// before it came is dropped.
async function check() {
  const dialect = page.dialect.value, notation = page.notation.value, text = editor.text(), checked = dataset;
  const statements = await checker.statements(text, dialect, notation, checked.rows);
  if (!statements || text !== editor.text() || dialect !== page.dialect.value || notation !== page.notation.value ||
      checked !== dataset) return;
  showProblems(statements.flatMap((s) => problemsOf(s, dialect)).sort(inOrder));
}

function copyButton(text) {
  const button = element("button", { type: "button", class: "copy" }, "Copy");
  button.addEventListener("click", () =>
    navigator.clipboard.writeText(text).then(() => say("Copied."), () => say("The clipboard cannot be written here.")));
  return button;
}

// A result's first rows: a table of a million would take the page down.
const rowsShown = 1000;

function resultTable(result) {
  const head = element("tr", {}, ...result.columns.map((c) => element("th", {}, c)));
  const rows = result.rows.slice(0, rowsShown).map((r) => element("tr", {}, ...r.map((v, k) => element("td", result.numeric[k] ? { class: "number" } : {}, v))));
  const n = result.rows.length;
  const count = n === 1 ? "(1 row)" : n > rowsShown ? `(${n} rows, the first ${rowsShown} shown)` : `(${n} rows)`;
  return [element("table", {}, element("thead", {}, head), element("tbody", {}, ...rows)), element("p", { class: "count" }, count)];
}

// A statement's card: its text, SQL, problems, result or error (of its
// translation for SQLite, which runs), and operator tree.
function statementCard({ shown, result, problems }) {
  const card = element("article", { class: "statement", "data-line": shown.line },
    element("h3", {}, `line ${shown.line}`), element("pre", { class: "ra" }, shown.ra));
  if (shown.sql !== null) card.append(element("div", { class: "sql" }, element("pre", {}, `${shown.sql};`), copyButton(`${shown.sql};`)));
  card.append(...problems.map((d) => element("p", { class: `diagnostic ${d.severity}` }, `${d.line}:${d.column} ${d.severity}: ${d.message}`)));
  const body = element("div", { class: "body" });
  if (result?.error) body.append(element("p", { class: "engine-error" }, `SQLite: ${result.error}`));
  else if (result) body.append(element("div", {}, ...resultTable(result)));
  if (shown.tree) body.append(element("div", { class: "tree-box" }, trees.draw(shown.tree, editor.select)));
  card.append(body);
  return card;
}

function showCards(script, entries) {
  const cards = element("div", { class: "cards" });
  const end = element("div", { class: "more" });
  replaceChildren(page.results, [script, cards, end]);
  drawCards(cards, entries, statementCard, end);
}

const inOrder = (a, b) => a.line - b.line || a.column - b.column;

// The check typing sets off, 200 ms after the last key; a run, which
// lists its own problems and SQLite's errors, takes its place.
let pendingCheck = 0;

function run() {
  clearTimeout(pendingCheck);
  checker.cancel();
  save();
  const dialect = page.dialect.value;
  const shown = translation(dialect);
  const ran = dialect === "sqlite" ? shown : translation("sqlite");
  const problems = [];
  // Each statement runs now, for SQLite's errors to be listed; its card
  // is drawn when it comes near the view.
  const entries = shown.statements.map((s, k) => {
    const own = problemsOf(s, dialect);
    for (const p of own) problems.push(p);
    const result = ran.statements[k].sql === null ? null : data.run(dataset.db, ran.statements[k].sql);
    if (result?.error) problems.push({ severity: "error", line: s.line, column: s.column, message: `SQLite: ${result.error}`, hints: [] });
    return { shown: s, result, problems: own };
  });
  const script = element("details", { class: "script" }, element("summary", {}, "Script"), element("pre", {}, shown.sql), copyButton(shown.sql));
  showCards(script, entries);
  markStale(false);
  showProblems(problems.sort(inOrder));
}

// The results of the last Run, once the text has changed since.
function markStale(stale) {
  page.results.classList.toggle("stale", stale);
  if (stale) page.results.setAttribute("aria-description", "The statements have changed since these results: Run (Ctrl-Enter) brings them up to date.");
  else page.results.removeAttribute("aria-description");
}

// A dataset larger than this is not dumped for a link: its script could
// not be held in a link's fragment.
const largestSharedDataset = 1 << 20;

// The link goes on the clipboard and in a field beside Share; the address
// stays the page's, so that this document stays the one it shows.
async function shareLink() {
  const tooLarge = dataset.size > largestSharedDataset;
  const state = { statements: editor.text(), dialect: page.dialect.value, notation: page.notation.value,
    dataset: tooLarge ? null : data.scriptOf(dataset), datasetName: dataset.name };
  const { fragment, datasetLeftOut } = await share.fragmentOf(state, tooLarge);
  const link = location.href.split("#")[0] + fragment;
  page.link.value = link;
  page.link.hidden = false;
  const note = datasetLeftOut ? ` The dataset is left out: it makes the link longer than ${share.longestFragment} characters; its recipient is told so.` : "";
  try {
    await navigator.clipboard.writeText(link);
    say(`The link is on the clipboard.${note}`);
  } catch {
    say(`The link is beside Share.${note}`);
  }
}

async function openFiles() {
  if (!page.open.files.length) return;
  const notes = (n) => (n ? ` ${n === 1 ? "1 note" : `${n} notes`} on the data, below.` : "");
  try {
    useDataset(await data.fromFiles(page.open.files, say));
    say(`Loaded ${dataset.name}.${notes(dataset.notes.length)}`);
    run();
  } catch (e) {
    say(`Could not load the files: ${e.message}`);
  }
  page.open.value = "";
}

// The document the address names: a share link's, opened anew unless
// this tab opened it before (a reload keeps its edits), or the user's own.
function documentOfAddress() {
  if (!share.isLink(location.hash)) return { key: "own", fresh: false };
  const key = share.documentOf(location.hash);
  const opened = JSON.parse(sessionStorage.getItem("relsql.opened") ?? "[]");
  if (opened.includes(key)) return { key, fresh: false };
  sessionStorage.setItem("relsql.opened", JSON.stringify([...opened, key]));
  return { key, fresh: true };
}

const example = () => ({ text: { statements: document.getElementById("example-statements").textContent, dialect: "oracle", notation: "keywords" }, dataset: null });

// A link's state: its text and its dataset, made from its script.
async function linkState() {
  let shared = null;
  try {
    shared = await share.stateOf(location.hash);
  } catch {
    say("The link's fragment could not be read.");
    return example();
  }
  const text = { statements: shared.statements, dialect: shared.dialect, notation: shared.notation };
  if (shared.datasetLeftOut) say(`The link came without its dataset${shared.datasetName ? ` (${shared.datasetName})` : ""}, too large for a link: its statements run on the built-in one.`);
  if (!shared.dataset) return { text, dataset: null, keep: true };
  try {
    return { text, dataset: data.fromScript(shared.datasetName ?? "the shared dataset", shared.dataset), keep: true };
  } catch (e) {
    say(`The dataset could not be made (${e.message}); the built-in one stands in for it.`);
    return { text, dataset: null, keep: true };
  }
}

// What the page starts with: a link opened anew, else what its document
// kept, else the example on the built-in dataset.
async function startingState(fresh) {
  if (fresh) return linkState();
  const kept = await store.load(documentKey).catch(() => null);
  if (!kept) return share.isLink(location.hash) ? linkState() : example();
  try {
    return { text: kept.text, dataset: kept.data && data.fromKept(kept.data) };
  } catch (e) {
    say(`The kept dataset could not be opened (${e.message}); the built-in one stands in for it.`);
    return { text: kept.text, dataset: null };
  }
}

// The textbook notation's symbols: a button each above the editor, which
// writes it at the caret, and a row each in the help, from relsql's table.
function showSymbols() {
  for (const s of relsql.symbols()) {
    const title = [s.meaning, s.ascii && `ASCII: ${s.ascii}`, s.backslash && `typed: ${s.backslash}`, s.also && `also: ${s.also}`];
    const button = element("button", { type: "button", title: title.filter(Boolean).join("\n") }, s.symbol);
    // The editor keeps the focus and its selection.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => editor.insert(s.symbol));
    page.symbols.append(button);
    const written = [s.symbol, ...s.also.split(" ").filter(Boolean)].join(" ");
    page.symbolsHelp.append(element("tr", {}, element("td", {}, element("code", {}, written)), element("td", {}, s.meaning),
      element("td", {}, element("code", {}, s.ascii)), element("td", {}, element("code", {}, s.backslash))));
  }
}

// The notation chosen, or kept: the editor's colours and the symbols' row.
// A kept one the page does not know (or none, kept before there were
// notations) is the keyword language.
function useNotation(notation) {
  page.notation.value = notation;
  if (!page.notation.value) page.notation.value = "keywords";
  editor.setNotation(page.notation.value);
  page.symbols.hidden = page.notation.value !== "textbook";
}

function listen() {
  editor.area.addEventListener("input", () => {
    editor.render();
    save();
    markStale(page.results.childElementCount > 0);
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
  page.notation.addEventListener("change", () => {
    useNotation(page.notation.value);
    run();
  });
  page.share.addEventListener("click", shareLink);
  page.helpButton.addEventListener("click", () => {
    page.help.hidden = !page.help.hidden;
    page.helpButton.setAttribute("aria-expanded", String(!page.help.hidden));
  });
  page.open.addEventListener("change", openFiles);
  page.builtin.addEventListener("click", () => {
    useDataset(data.builtin());
    run();
  });
}

async function start() {
  await Promise.all([relsql.ready, data.ready]);
  const address = documentOfAddress();
  documentKey = address.key;
  if (documentKey !== "own") {
    page.own.href = location.href.split("#")[0];
    page.linkDocument.hidden = false;
  }
  const state = await startingState(address.fresh);
  useDataset(state.dataset ?? data.builtin(), state.keep ?? false);
  page.dialect.value = state.text.dialect;
  showSymbols();
  useNotation(state.text.notation);
  editor.setText(state.text.statements);
  if (state.keep) save();
  listen();
  run();
  performance.mark("relsql-ready");
  document.body.dataset.ready = "";
}

start();
