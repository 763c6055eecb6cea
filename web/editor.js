// The statements' editor: a textarea over a copy of its text in which the
// keywords, names, numbers, strings and comments are coloured and the
// problems underlined, with line numbers beside it. A problem's message
// shows when the pointer rests on its mark. In the textbook notation its
// symbols and words are coloured too, and a backslash name typed
// ("\sigma" and a blank) becomes its symbol (σ), an edit of its own that
// undo takes back.
//
// Only the lines in view (and a few about them) are drawn, in a layer
// moved with the textarea's scroll, so that a key costs the same at 3
// lines as at 10,000: the text's line starts are found again on each
// change (one pass of indexOf), its tokens only for the lines drawn. The
// textarea keeps the browser's own editing, selection, undo and
// accessibility; an editor component from npm (CodeMirror's is made of ES
// modules) would need a bundler to load from a page opened from disk.
"use strict";

const editor = (() => {
  const area = document.getElementById("statements");
  const highlight = document.querySelector(".editor .highlight");
  const gutter = document.querySelector(".editor .gutter");
  const lines = highlight.appendChild(document.createElement("div"));
  const numbers = gutter.appendChild(document.createElement("div"));
  // A comment (unterminated to the end), a string, a name or number, blanks,
  // or any other character; the textbook notation has comments of "--" to
  // the end of the line too.
  const patterns = {
    keywords: /\/\*[\s\S]*?(?:\*\/|$)|'[^'\n]*'?|[A-Za-z0-9.][A-Za-z0-9.#]*|\s+|[^]/gu,
    textbook: /\/\*[\s\S]*?(?:\*\/|$)|--[^\n]*|'[^'\n]*'?|[A-Za-z0-9.][A-Za-z0-9.#]*|\s+|[^]/gu,
  };
  // The only tokens that a line's start can fall within: comments of /* */
  // span lines, strings and -- comments do not but may hold "/*".
  const spanningPatterns = { keywords: /\/\*[\s\S]*?(?:\*\/|$)|'[^'\n]*'?/g, textbook: /\/\*[\s\S]*?(?:\*\/|$)|--[^\n]*|'[^'\n]*'?/g };
  let notation = "keywords";
  let tokenPattern = patterns.keywords;
  let tokenAt = new RegExp(tokenPattern.source, "uy");
  let spanning = spanningPatterns.keywords;
  // The textbook notation's symbols, from relsql's table once it is
  // loaded: each character read as an operator, and each backslash name's
  // symbol.
  let table = null;
  function symbolTable() {
    if (table) return table;
    const operators = new Set(), ofName = new Map();
    for (const s of relsql.symbols()) {
      for (const c of [s.symbol, ...s.also.split(" ").filter(Boolean)]) operators.add(c);
      if (s.backslash) ofName.set(s.backslash, s.symbol);
    }
    return (table = { operators, ofName });
  }
  const beyond = 20;  // lines drawn above and below the view
  let marks = [];  // {start, end, severity, title}, by offsets in the text, in order
  let starts = [0];  // the offset of each line's start
  let drawn = { first: -1, last: -1, text: null };

  function tokenClass(token) {
    if (token.startsWith("/*") || (notation === "textbook" && token.startsWith("--"))) return "comment";
    if (token.startsWith("'")) return "string";
    if (/^[0-9.]+$/.test(token)) return "number";
    if (/^[A-Za-z]/.test(token)) return relsql.isKeyword(token, notation) ? "keyword" : "name";
    if (notation === "textbook" && symbolTable().operators.has(token)) return "operator";
    return "";
  }

  function lineStarts(text) {
    const found = [0];
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) found.push(at + 1);
    return found;
  }

  // The offset in text of a place as relsql counts it: lines from 1, and
  // columns from 1 in characters (code points, not UTF-16 units).
  function offsetOf(text, line, column) {
    if (line > starts.length) return text.length;
    let at = starts[line - 1];
    for (let c = 1; c < column && at < text.length && text[at] !== "\n"; ++c) at += text.codePointAt(at) > 0xffff ? 2 : 1;
    return at;
  }

  // A problem's mark spans the token at its place, within its line; at a
  // line's end it is one blank wide.
  function markAt(text, line, column) {
    const start = offsetOf(text, line, column);
    tokenAt.lastIndex = start;
    const token = tokenAt.exec(text)?.[0] ?? "";
    const feed = token.indexOf("\n");
    return { start, end: start + (feed < 0 ? token.length : feed) };
  }

  function piece(text, className, mark) {
    if (!className && !mark) return document.createTextNode(text);
    const span = document.createElement("span");
    span.className = [className, mark && `mark ${mark.severity}`].filter(Boolean).join(" ");
    span.textContent = text;
    if (mark) span.dataset.title = mark.title;
    return span;
  }

  function lineEndMark(mark) {
    const span = piece(" ", "", mark);
    span.classList.add("line-end");
    return span;
  }

  // Where the tokens of the text from offset on are to be read from: the
  // start of a comment that offset falls within, else offset itself.
  function tokensFrom(text, offset) {
    spanning.lastIndex = 0;
    for (let m = spanning.exec(text); m && m.index < offset; m = spanning.exec(text))
      if (m.index + m[0].length > offset) return m[0].startsWith("/*") ? m.index : offset;
    return offset;
  }

  // The tokens of text from start to end as spans, cut where marks start
  // and end.
  function pieces(text, start, end) {
    const nodes = [];
    const shown = marks.filter((m) => m.end >= start && m.start <= end);
    const cuts = shown.flatMap((m) => [m.start, m.end]);
    const lineEndsAt = (offset) => shown.filter((m) => m.start === m.end && m.start === offset).map(lineEndMark);
    const tokens = new RegExp(tokenPattern.source, "gu");
    tokens.lastIndex = tokensFrom(text, start);
    for (let match = tokens.exec(text); match && match.index < end; match = tokens.exec(text)) {
      const className = tokenClass(match[0]);
      const from = Math.max(match.index, start), to = Math.min(match.index + match[0].length, end);
      const points = [from, ...cuts.filter((c) => c > from && c < to), to];
      for (let k = 0; k + 1 < points.length; ++k) {
        nodes.push(...lineEndsAt(points[k]));
        const mark = shown.find((m) => m.start <= points[k] && points[k] < m.end);
        nodes.push(piece(text.slice(points[k], points[k + 1]), className, mark));
      }
    }
    nodes.push(...lineEndsAt(end));
    return nodes;
  }

  const lineHeight = () => parseFloat(getComputedStyle(area).lineHeight);

  // Draws the lines about the view when the text, the marks or the lines
  // in view changed; moves them with the scroll.
  function draw(force = false) {
    const text = area.value;
    const height = lineHeight();
    const top = Math.floor(area.scrollTop / height);
    const bottom = Math.ceil((area.scrollTop + area.clientHeight) / height);
    if (force || text !== drawn.text || top < drawn.first || bottom > drawn.last) {
      const first = Math.max(0, top - beyond), last = Math.min(starts.length, bottom + beyond);
      const end = last < starts.length ? starts[last] - 1 : text.length;
      lines.replaceChildren(...pieces(text, starts[first], end), "\n");
      numbers.textContent = Array.from({ length: last - first }, (_, k) => first + k + 1).join("\n") + "\n";
      gutter.style.minWidth = `${String(starts.length).length + 1}ch`;
      drawn = { first, last: last === starts.length ? Infinity : last, text };
    }
    const y = drawn.first * height - area.scrollTop;
    lines.style.transform = `translate(${-area.scrollLeft}px, ${y}px)`;
    numbers.style.transform = `translateY(${y}px)`;
  }

  function render() {
    starts = lineStarts(area.value);
    draw(true);
  }

  // problems: {line, column, severity, message, hints}.
  function setProblems(problems) {
    const text = area.value;
    marks = problems.map((p) => ({
      ...markAt(text, p.line, p.column),
      severity: p.severity,
      title: [p.message, ...p.hints].join("\n"),
    }));
    draw(true);
  }

  // Marks the text from one place to another and brings it into view in
  // the editor, leaving the page's scroll as it is.
  function select(line, column, endLine = line, endColumn = column) {
    const text = area.value;
    area.focus({ preventScroll: true });
    area.setSelectionRange(offsetOf(text, line, column), offsetOf(text, endLine, endColumn));
    const height = lineHeight();
    const top = (line - 1) * height;
    if (top < area.scrollTop || top > area.scrollTop + area.clientHeight - height) area.scrollTop = Math.max(0, top - area.clientHeight / 3);
    draw();
  }

  // The textarea lies over the marks: the one under the pointer lends its
  // message to the textarea's tooltip.
  function showMessageAt(event) {
    const under = [...highlight.querySelectorAll(".mark")].find((mark) => {
      const r = mark.getBoundingClientRect();
      return event.clientX >= r.left && event.clientX <= r.right && event.clientY >= r.top && event.clientY <= r.bottom;
    });
    area.title = under ? under.dataset.title : "";
  }

  function setText(text) {
    area.value = text;
    marks = [];
    render();
  }

  function setNotation(name) {
    notation = name;
    tokenPattern = patterns[name];
    tokenAt = new RegExp(tokenPattern.source, "uy");
    spanning = spanningPatterns[name];
    draw(true);
  }

  // Puts text in place of the selection as typing does, so that undo
  // takes it back; where the browser cannot, as an edit undo does not know.
  function insert(text) {
    area.focus({ preventScroll: true });
    if (document.execCommand("insertText", false, text)) return;
    area.setRangeText(text, area.selectionStart, area.selectionEnd, "end");
    area.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: text }));
  }

  // In the textbook notation, a backslash name just before a character
  // typed that is no letter becomes its symbol; an unknown name stays.
  function symbolForBackslashName(event) {
    if (notation !== "textbook") return;
    const typed = event.inputType === "insertLineBreak" ? "\n" : event.inputType === "insertText" ? event.data : null;
    if (!typed || /^\p{L}/u.test(typed) || area.selectionStart !== area.selectionEnd) return;
    const end = area.selectionStart - typed.length;
    const name = /\\[A-Za-z]+$/.exec(area.value.slice(Math.max(0, end - 32), end))?.[0];
    const symbol = name && symbolTable().ofName.get(name);
    if (!symbol) return;
    area.setSelectionRange(end - name.length, end);
    insert(symbol);
    const after = end - name.length + symbol.length + typed.length;
    area.setSelectionRange(after, after);
  }

  area.addEventListener("input", symbolForBackslashName);
  area.addEventListener("scroll", () => draw());
  area.addEventListener("mousemove", showMessageAt);
  new ResizeObserver(() => draw()).observe(area);

  return { area, text: () => area.value, setText, setProblems, select, render, setNotation, insert };
})();
