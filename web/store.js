// What the page keeps for the next visit, in IndexedDB, which holds a
// dataset of any size the browser allows (localStorage takes about 5 MB,
// as text): per document, its text ({statements, dialect}) and its
// dataset ({name, bytes, script}, null for the built-in one), under
// "DOCUMENT:text" and "DOCUMENT:data". The user's own document is "own";
// each share link opened is a document of its own, so that opening one
// overwrites nothing of the user's.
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

  // The page kept its text and its dataset in localStorage before: they
  // become the own document's when it has none yet.
  async function ownFromLocalStorage() {
    try {
      const text = JSON.parse(localStorage.getItem("relsql.playground"));
      const kept = JSON.parse(localStorage.getItem("relsql.playground.dataset"));
      if (!text) return null;
      return { text, data: kept && { name: kept.name, bytes: null, script: kept.script } };
    } catch {
      return null;
    }
  }

  // {text, data} kept for a document, or null.
  async function load(document) {
    const [text, kept] = await Promise.all([get(`${document}:text`), get(`${document}:data`)]);
    if (text) return { text, data: kept ?? null };
    return document === "own" ? ownFromLocalStorage() : null;
  }

  return {
    load,
    saveText: (document, text) => put(`${document}:text`, text),
    saveData: (document, kept) => put(`${document}:data`, kept),
  };
})();
