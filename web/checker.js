// The check that typing sets off, in a worker: relsql's module gives the
// statements' values there, so that a key typed while a long text is
// checked is drawn at once (10,000 lines take some 100 ms to translate).
// A page opened from disk may start no worker from a file, so the
// worker's script is made in the page, of relsql_web.js's factory (whose
// text holds its wasm, and which reads _scriptDir about it).
"use strict";

const checker = (() => {
  let worker = null;
  let latest = 0;
  const waiting = new Map();

  function translateInWorker() {
    const loaded = relsqlModule();
    onmessage = async ({ data: { id, text, dialect, notation, rows } }) => {
      postMessage({ id, lines: (await loaded).statements(text, dialect, notation, rows) });
    };
  }

  function start() {
    const script = `var _scriptDir;\nvar relsqlModule = ${relsqlModule};\n(${translateInWorker})();\n`;
    worker = new Worker(URL.createObjectURL(new Blob([script], { type: "text/javascript" })));
    worker.onmessage = ({ data: { id, lines } }) => {
      waiting.get(id)?.(lines);
      waiting.delete(id);
    };
  }

  const parse = (lines) => lines.split("\n").filter((line) => line).map((line) => JSON.parse(line));

  // The statements' values of text in dialect and notation against rows of
  // relsql's tables query, as relsql.translate(...).statements gives them;
  // null when a later check, or cancel(), came before they did.
  function statements(text, dialect, notation, rows) {
    worker ?? start();
    const id = ++latest;
    return new Promise((resolve) => {
      waiting.set(id, (lines) => resolve(id === latest ? parse(lines) : null));
      worker.postMessage({ id, text, dialect, notation, rows });
    });
  }

  // The checks asked for so far are to give nothing: a Run took their place.
  function cancel() {
    ++latest;
  }

  return { statements, cancel };
})();
