// Writes the language guide (docs/language.md) as a page of its own,
// guide.html, for the playground's help to link to: a page opened from
// disk can read no other file, so the guide is made HTML when the page is
// built. marked (npm, from build/node) reads the Markdown: GitHub's
// tables, fenced code and inline markup are more than a few lines of our
// own would read right; the headings get GitHub's ids, which the guide's
// contents link to.
//
//   node guide.js LANGUAGE.md GUIDE.html
"use strict";

const fs = require("node:fs");
const { Marked } = require("marked");

const [source, target] = process.argv.slice(2);

// GitHub's id of a heading: lower case, without punctuation but "-",
// blanks as "-".
const slug = (text) => text.toLowerCase().replace(/[^\p{L}\p{N}\s-]/gu, "").replace(/\s/g, "-");

const marked = new Marked({
  renderer: {
    heading({ tokens, depth, text }) {
      return `<h${depth} id="${slug(text.replace(/<[^>]*>|`/g, ""))}">${this.parser.parseInline(tokens)}</h${depth}>\n`;
    },
  },
});

const page = `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>The relsql language</title>
<link rel="icon" href="data:,">
<style>
  body { font: 15px/1.5 system-ui, sans-serif; color: #1f2328; max-width: 52em; margin: 0 auto; padding: 8px 16px 48px; }
  pre, code { font: 13px/1.5 monospace; }
  pre { background: #f6f8fa; padding: 8px 12px; border-radius: 4px; overflow-x: auto; }
  code { background: #f6f8fa; padding: 0 3px; border-radius: 3px; }
  pre code { padding: 0; }
  table { border-collapse: collapse; display: block; overflow-x: auto; }
  th, td { border: 1px solid #d0d7de; padding: 2px 8px; text-align: left; vertical-align: top; }
  a { color: #0969da; }
</style>
</head>
<body>
<p><a href="index.html">← The playground</a></p>
${marked.parse(fs.readFileSync(source, "utf8"))}</body>
</html>
`;
fs.writeFileSync(target, page);
