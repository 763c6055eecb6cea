// Share links: the statements, the dialect and the user's own dataset (its
// SQL script) as JSON, compressed (deflate) into the address's fragment,
// "#share=...". A dataset that would make the fragment longer than
// longestFragment is left out, and the link says so.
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

  // state: {statements, dialect, dataset (a script, or null)}. Gives
  // {fragment, datasetLeftOut}.
  async function fragmentOf(state) {
    const fragment = prefix + base64url(await deflate(JSON.stringify(state)));
    if (state.dataset === null || fragment.length <= longestFragment) return { fragment, datasetLeftOut: false };
    const without = prefix + base64url(await deflate(JSON.stringify({ ...state, dataset: null })));
    return { fragment: without, datasetLeftOut: true };
  }

  // The state a fragment holds; null when it holds none.
  async function stateOf(fragment) {
    if (!fragment.startsWith(prefix)) return null;
    return JSON.parse(await inflate(fromBase64url(fragment.slice(prefix.length))));
  }

  return { fragmentOf, stateOf, longestFragment };
})();
