// What the page keeps for the next visit, per document: its text
// ({statements, dialect}) in localStorage, written at once with each key,
// so that a reload just after one finds it; its dataset ({name, bytes,
// script}, null for the built-in one) in IndexedDB, which holds one of any
// size the browser allows (localStorage takes about 5 MB, as text), under
// "DOCUMENT:data". The user's own document is "own", whose text is where
// the page kept it before; each share link opened is a document of its
// own, so that opening one overwrites nothing of the user's.
"use strict";

const store = (() => {
  const opened = new Promise((resolve, reject) => {
    const request = indexedDB.open("relsql.playground", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("kept");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  // A request on the store, as a promise of its result; a transaction
  // that fails (the quota) rejects it too.
  async function request(mode, call) {
    const db = await opened;
    return new Promise((resolve, reject) => {
      const transaction = db.transaction("kept", mode);
      const r = call(transaction.objectStore("kept"));
      transaction.oncomplete = () => resolve(r.result);
      transaction.onerror = transaction.onabort = () => reject(transaction.error ?? r.error);
    });
  }

  const get = (key) => request("readonly", (s) => s.get(key));
  const put = (key, value) => request("readwrite", (s) => s.put(value, key));

  const textKey = (document) => (document === "own" ? "relsql.playground" : `relsql.playground.${document}`);

  function readJson(key) {
    try {
      return JSON.parse(localStorage.getItem(key));
    } catch {
      return null;
    }
  }

  // The page kept the own document's dataset in localStorage before, as
  // its script: it stands until one is kept in IndexedDB.
  function formerOwnData() {
    const kept = readJson("relsql.playground.dataset");
    return kept && { name: kept.name, bytes: null, script: kept.script };
  }

  // {text, data} kept for a document, or null.
  async function load(document) {
    const text = readJson(textKey(document));
    if (!text) return null;
    const kept = await get(`${document}:data`).catch(() => null);  // no IndexedDB: the text alone
    return { text, data: kept === undefined && document === "own" ? formerOwnData() : kept ?? null };
  }

  return {
    load,
    // Throws when localStorage is full.
    saveText: (document, text) => localStorage.setItem(textKey(document), JSON.stringify(text)),
    saveData: (document, kept) => put(`${document}:data`, kept),
  };
})();
