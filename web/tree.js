// A statement's operator tree as SVG, from its value's tree: a box per
// node with its operator's textbook symbol and its fields, names or
// condition, its operands below it from left to right. Each subtree keeps to a band of its own width, so
// no two boxes overlap. Clicking a box marks the node's text in the editor.
"use strict";

const trees = (() => {
  const svgNS = "http://www.w3.org/2000/svg";
  const font = "13px monospace";
  const padding = 8, boxHeight = 24, gapX = 14, gapY = 26, margin = 4;
  const longest = 48;  // characters of a label; the rest is in its tooltip
  // By the "op" of --format=json's nodes.
  const symbols = {
    restriction: "σ", projection: "π", join: "⨝", product: "×", union: "∪", intersect: "∩", minus: "−", division: "÷",
    "natural join": "⨝", "left join": "⟕", "right join": "⟖", "full join": "⟗", "left semijoin": "⋉", "right semijoin": "⋊",
    antijoin: "▷", rename: "ρ", grouping: "γ", assignment: "←",
  };
  const measurer = document.createElement("canvas").getContext("2d");
  measurer.font = font;

  // A grouping's items: its keys, then after ";" its aggregates.
  function groupingItems({ items = [], keys = 0 }) {
    const aggregates = items.slice(keys).join(", ");
    return keys ? `${items.slice(0, keys).join(", ")}${aggregates && `; ${aggregates}`}` : aggregates;
  }

  function label(node) {
    const parts = node.op === "relation" ? [node.name]
      : node.op === "assignment" ? [node.name, symbols.assignment]
      : node.op === "grouping" ? [symbols.grouping, groupingItems(node)]
      : [symbols[node.op] ?? node.op, node.name, node.items?.join(", "), node.condition];
    if (node.alias) parts.push(node.alias);
    return parts.filter(Boolean).join(" ");
  }

  // The box of a node and the band of its subtree.
  function measure(node) {
    const full = label(node);
    const text = full.length > longest ? `${full.slice(0, longest - 1)}…` : full;
    const width = measurer.measureText(text).width + 2 * padding;
    const children = node.children.map(measure);
    const childrenBand = children.reduce((sum, c) => sum + c.band, 0) + gapX * Math.max(0, children.length - 1);
    return { node, full, text, width, children, childrenBand, band: Math.max(width, childrenBand) };
  }

  // Places a subtree in the band from left on, its box centred over it.
  function place(box, left, depth, boxes) {
    box.x = left + (box.band - box.width) / 2;
    box.y = margin + depth * (boxHeight + gapY);
    boxes.push(box);
    let x = left + (box.band - box.childrenBand) / 2;
    for (const child of box.children) {
      place(child, x, depth + 1, boxes);
      x += child.band + gapX;
    }
  }

  function element(name, attributes, ...children) {
    const e = document.createElementNS(svgNS, name);
    for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
    e.append(...children);
    return e;
  }

  function edge(parent, child) {
    return element("line", {
      x1: parent.x + parent.width / 2, y1: parent.y + boxHeight,
      x2: child.x + child.width / 2, y2: child.y, class: "edge",
    });
  }

  function nodeGroup(box, onSelect) {
    const n = box.node;
    const g = element("g", { class: `node ${n.op.replaceAll(" ", "-")}`, tabindex: "0" },
      element("title", {}, box.full),
      element("rect", { x: box.x, y: box.y, width: box.width, height: boxHeight, rx: 4 }),
      element("text", { x: box.x + padding, y: box.y + boxHeight / 2 }, box.text));
    const choose = () => onSelect(n.line, n.column, n.end_line, n.end_column);
    g.addEventListener("click", choose);
    // Enter's key press would go on to the editor, which choose() focuses,
    // and replace the marked text: it is taken here.
    g.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      choose();
    });
    return g;
  }

  // onSelect(line, column, endLine, endColumn) for a clicked node.
  function draw(tree, onSelect) {
    const root = measure(tree);
    const boxes = [];
    place(root, margin, 0, boxes);
    const depth = Math.max(...boxes.map((b) => b.y)) + boxHeight + margin;
    const svg = element("svg", { "aria-label": "Operator tree", class: "tree",
      width: root.band + 2 * margin, height: depth, viewBox: `0 0 ${root.band + 2 * margin} ${depth}` });
    for (const box of boxes) for (const child of box.children) svg.append(edge(box, child));
    for (const box of boxes) svg.append(nodeGroup(box, onSelect));
    return svg;
  }

  return { draw };
})();
