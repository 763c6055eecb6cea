// What the chosen dialect's engine would refuse of a statement's SQL,
// though SQLite, which the page runs, takes the sqlite dialect's: told
// from the statement's tree and the dataset's tables, as warnings.
//
// The oracle script writes a product of projections of relations as one
// select over the relations ("(S#, SNAME): S TIMES (S#): SP" is "Select
// distinct S#,SNAME,S# from S cross join SP"), its fields without their
// table: a field that more than one of those relations has is ambiguous
// there, and Oracle refuses it. A product in brackets, or of anything
// else, becomes derived tables of their own, which are not at risk.
"use strict";

const refusals = (() => {
  const nameChar = "A-Za-z0-9.#";

  // The place (line, column) of a node's text in its statement's, and the
  // text from there on.
  function placeIn(statement, node) {
    const lines = statement.ra.split("\n");
    const k = node.line - statement.line;
    const column = k === 0 ? node.column - statement.column : node.column - 1;
    const before = [...lines.slice(0, k).map((l) => l + "\n"), [...(lines[k] ?? "")].slice(0, column).join("")].join("");
    return { before, after: statement.ra.slice(before.length) };
  }

  // A node that stands in brackets of its own: "(" just before its text.
  const inBrackets = (statement, node) => /\(\s*$/.test(placeIn(statement, node).before);

  const isProjectedRelation = (statement, node) =>
    node.op === "projection" && node.children[0]?.op === "relation" && !inBrackets(statement, node);

  // The projections a product written as one select is made of, or null
  // when it is not written so.
  function foldedProjections(statement, node) {
    if (node.op !== "product" || node.children.length !== 2) return null;
    const [left, right] = node.children;
    const leftParts = isProjectedRelation(statement, left) ? [left]
      : left.op === "product" && !inBrackets(statement, left) ? foldedProjections(statement, left) : null;
    return leftParts && isProjectedRelation(statement, right) ? [...leftParts, right] : null;
  }

  // The column an item of a projection reads, without its table: null when
  // it is qualified ("S.S#") or no name ("S# X" reads S#).
  function unqualifiedColumn(item) {
    const name = item.trim().split(/\s+/)[0];
    return new RegExp(`^[${nameChar}]+$`).test(name) && !name.includes(".") ? name : null;
  }

  // Where an item stands in its projection's text.
  function itemPlace(statement, projection, item) {
    const { before, after } = placeIn(statement, projection);
    const escaped = item.replace(/[.#]/g, "\\$&");
    const at = after.search(new RegExp(`(?<![${nameChar}])${escaped}(?![${nameChar}])`));
    const upTo = (before + after.slice(0, Math.max(0, at))).split("\n");
    return { line: statement.line + upTo.length - 1, column: (upTo.length === 1 ? statement.column : 1) + [...upTo.at(-1)].length };
  }

  const listed = (names) => (names.length === 2 ? `both ${names[0]} and ${names[1]}` : `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`);

  function ambiguousFields(statement, projections, columnsOf) {
    const relations = projections.map((p) => p.children[0].name);
    const warnings = [];
    const told = new Set();
    for (const projection of projections) {
      for (const item of projection.items) {
        const column = unqualifiedColumn(item);
        if (!column || told.has(column.toUpperCase())) continue;
        const having = relations.filter((r) => columnsOf.get(r.toUpperCase())?.has(column.toUpperCase()));
        if (having.length < 2) continue;
        told.add(column.toUpperCase());
        warnings.push({
          severity: "warning", ...itemPlace(statement, projection, column), hints: [],
          message: `oracle: ${column} is a column of ${listed(having)}, which the SQL names without its table: the engine refuses it as ambiguous`,
        });
      }
    }
    return warnings;
  }

  function nodes(tree) {
    return tree ? [tree, ...tree.children.flatMap(nodes)] : [];
  }

  // The warnings of a statement's value (as --format=json writes it) in a
  // dialect, against the rows of relsql's tables query.
  function of(statement, dialect, rows) {
    if (dialect !== "oracle" || !statement.tree) return [];
    const columnsOf = new Map();
    for (const [table, column] of rows) {
      const key = table.toUpperCase();
      if (!columnsOf.has(key)) columnsOf.set(key, new Set());
      columnsOf.get(key).add(column.toUpperCase());
    }
    const warnings = [];
    const inner = new Set();  // products within a folded one, whose projections it tells of
    for (const node of nodes(statement.tree)) {
      if (inner.has(node)) continue;
      const projections = foldedProjections(statement, node);
      if (!projections) continue;
      nodes(node).forEach((n) => inner.add(n));
      warnings.push(...ambiguousFields(statement, projections, columnsOf));
    }
    return warnings;
  }

  return { of };
})();
