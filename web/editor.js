// The statements' editor: a textarea over a copy of its text in which the
// keywords, names, numbers, strings and comments are coloured and the
// problems underlined, with line numbers beside it. A problem's message
// shows when the pointer rests on its mark.
"use strict";

const editor = (() => {
  const area = document.getElementById("statements");
  const highlight = document.querySelector(".editor .highlight");
  const gutter = document.querySelector(".editor .gutter");
  // A comment (unterminated to the end), a string, a name or number, blanks,
  // or any other character.
  const tokenPattern = /\/\*[\s\S]*?(?:\*\/|$)|'[^'\n]*'?|[A-Za-z0-9.][A-Za-z0-9.#]*|\s+|[^]/gu;
  const tokenAt = new RegExp(tokenPattern.source, "uy");
  let marks = [];  // {start, end, severity, title}, by offsets in the text

  function tokenClass(token) {
    if (token.startsWith("/*")) return "comment";
    if (token.startsWith("'")) return "string";
    if (/^[0-9.]+$/.test(token)) return "number";
    if (/^[A-Za-z]/.test(token)) return relsql.isKeyword(token) ? "keyword" : "name";
    return "";
  }

  // The offset in text of a place as relsql counts it: lines from 1, and
  // columns from 1 in characters (code points, not UTF-16 units).
  function offsetOf(text, line, column) {
    let at = 0;
    for (let l = 1; l < line; ++l) {
      const feed = text.indexOf("\n", at);
      if (feed < 0) return text.length;
      at = feed + 1;
    }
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

  // The text's tokens as spans, cut where marks start and end.
  function pieces(text) {
    const nodes = [];
    const cuts = marks.flatMap((m) => [m.start, m.end]);
    const lineEndsAt = (offset) => marks.filter((m) => m.start === m.end && m.start === offset).map(lineEndMark);
    for (const match of text.matchAll(tokenPattern)) {
      const className = tokenClass(match[0]);
      const end = match.index + match[0].length;
      const points = [match.index, ...cuts.filter((c) => c > match.index && c < end), end];
      for (let k = 0; k + 1 < points.length; ++k) {
        nodes.push(...lineEndsAt(points[k]));
        const mark = marks.find((m) => m.start <= points[k] && points[k] < m.end);
        nodes.push(piece(text.slice(points[k], points[k + 1]), className, mark));
      }
    }
    nodes.push(...lineEndsAt(text.length));
    return nodes;
  }

  function render() {
    const text = area.value;
    highlight.replaceChildren(...pieces(text), "\n");
    const lines = text.split("\n").length;
    gutter.textContent = Array.from({ length: lines }, (_, k) => k + 1).join("\n") + "\n";
    followScroll();
  }

  function followScroll() {
    highlight.scrollTop = gutter.scrollTop = area.scrollTop;
    highlight.scrollLeft = area.scrollLeft;
  }

  // problems: {line, column, severity, message, hints}.
  function setProblems(problems) {
    const text = area.value;
    marks = problems.map((p) => ({
      ...markAt(text, p.line, p.column),
      severity: p.severity,
      title: [p.message, ...p.hints].join("\n"),
    }));
    render();
  }

  // Marks the text from one place to another and brings it into view.
  function select(line, column, endLine = line, endColumn = column) {
    const text = area.value;
    area.focus();
    area.setSelectionRange(offsetOf(text, line, column), offsetOf(text, endLine, endColumn));
    const lineHeight = parseFloat(getComputedStyle(area).lineHeight);
    const top = (line - 1) * lineHeight;
    if (top < area.scrollTop || top > area.scrollTop + area.clientHeight - lineHeight) area.scrollTop = Math.max(0, top - area.clientHeight / 3);
    followScroll();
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

  area.addEventListener("scroll", followScroll);
  area.addEventListener("mousemove", showMessageAt);

  return { area, text: () => area.value, setText, setProblems, select, render };
})();
