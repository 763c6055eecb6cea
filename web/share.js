// Share links: the statements, the dialect and the user's own dataset (its
// SQL script) as JSON, compressed (deflate) into the address's fragment,
// "#share=...". A dataset that would make the fragment longer than
// longestFragment is left out, and the link says so. A page opened with a
// link keeps it as a document of its own (store.js).
"use strict";

const share = (() => {
  const prefix = "#share=";
  const longestFragment = 16000;

  async function deflate(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream("deflate-raw"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    return new Response(stream).text();
  }

  function base64url(bytes) {
    let binary = "";
    for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
  }

  function fromBase64url(text) {
    const binary = atob(text.replaceAll("-", "+").replaceAll("_", "/"));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  // state: {statements, dialect, dataset (a script, or null for the
  // built-in one), datasetName}; tooLarge: the dataset is known to be too
  // large already. Gives {fragment, datasetLeftOut}; a link without its
  // dataset says so (datasetLeftOut), for its recipient to be told.
  async function fragmentOf(state, tooLarge = false) {
    const fragment = prefix + base64url(await deflate(JSON.stringify(state)));
    if (!tooLarge && (state.dataset === null || fragment.length <= longestFragment)) return { fragment, datasetLeftOut: false };
    const without = prefix + base64url(await deflate(JSON.stringify({ ...state, dataset: null, datasetLeftOut: true })));
    return { fragment: without, datasetLeftOut: true };
  }

  // The state a fragment holds; null when it holds none.
  async function stateOf(fragment) {
    if (!fragment.startsWith(prefix)) return null;
    return JSON.parse(await inflate(fromBase64url(fragment.slice(prefix.length))));
  }

  // The key of a link's document: a hash (FNV-1a) of its fragment.
  function documentOf(fragment) {
    let h = 0x811c9dc5;
    for (let k = 0; k < fragment.length; ++k) h = Math.imul(h ^ fragment.charCodeAt(k), 0x01000193) >>> 0;
    return `link:${h.toString(36)}:${fragment.length}`;
  }

  return { fragmentOf, stateOf, documentOf, isLink: (fragment) => fragment.startsWith(prefix), longestFragment };
})();
