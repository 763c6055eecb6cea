// The database the statements run on, in sql.js: the suppliers-and-parts
// database built in, or the user's own, made from files read from disk
// (SQL scripts, an SQLite database file, CSV files: nothing leaves the
// machine). It gives its tables, as rows of relsql's tables query for the
// checks, and as an SQL script for a share link.
"use strict";

const data = (() => {
  let SQL = null;
  const ready = initSqlJs().then((loaded) => {
    SQL = loaded;
  });
  const sqliteHeader = "SQLite format 3\0";

  // A dataset: {name, db, script}; script is the SQL that makes it, null for
  // the built-in one, which every page has.
  function builtin() {
    const db = new SQL.Database();
    db.exec(document.getElementById("suppliers-sql").textContent);
    return { name: "suppliers and parts (examples/suppliers.sql)", db, script: null };
  }

  function fromScript(name, script) {
    const db = new SQL.Database();
    db.exec(script);
    return { name, db, script };
  }

  const quoteName = (name) => `"${name.replaceAll('"', '""')}"`;

  // CSV by RFC 4180: fields in double quotes may hold commas, quotes ("")
  // and line feeds.
  function csvRows(text) {
    const rows = [];
    let row = [], field = "", quoted = false;
    for (let k = 0; k < text.length; ++k) {
      const c = text[k];
      if (quoted) {
        if (c === '"' && text[k + 1] === '"') field += text[++k];
        else if (c === '"') quoted = false;
        else field += c;
      } else if (c === '"') quoted = true;
      else if (c === ",") row.push(field), field = "";
      else if (c === "\n" || c === "\r") {
        if (c === "\r" && text[k + 1] === "\n") ++k;
        row.push(field), rows.push(row), row = [], field = "";
      } else field += c;
    }
    if (field !== "" || row.length) row.push(field), rows.push(row);
    return rows;
  }

  // A column's type: INTEGER or REAL when every value is one, else TEXT.
  function columnType(values) {
    const present = values.filter((v) => v !== "");
    if (present.length && present.every((v) => /^[+-]?\d+$/.test(v))) return "INTEGER";
    if (present.length && present.every((v) => v.trim() !== "" && Number.isFinite(Number(v)))) return "REAL";
    return "TEXT";
  }

  // A CSV file as a table named after the file, its first row the columns'
  // names; an empty field is NULL.
  function addCsvTable(db, fileName, text) {
    const [header, ...rows] = csvRows(text);
    if (!header) throw new Error(`${fileName}: no header row`);
    const types = header.map((_, k) => columnType(rows.map((r) => r[k] ?? "")));
    const table = quoteName(fileName.replace(/\.csv$/i, ""));
    db.exec(`CREATE TABLE ${table} (${header.map((h, k) => `${quoteName(h)} ${types[k]}`).join(", ")})`);
    const insert = db.prepare(`INSERT INTO ${table} VALUES (${header.map(() => "?").join(", ")})`);
    try {
      for (const r of rows) {
        insert.run(header.map((_, k) => {
          const v = r[k] ?? "";
          return v === "" ? null : types[k] === "TEXT" ? v : Number(v);
        }));
      }
    } finally {
      insert.free();
    }
  }

  // The script that makes a database's tables and views with their rows.
  function dump(db) {
    const lines = [];
    const [objects] = db.exec("SELECT name, type, sql FROM sqlite_schema WHERE type IN ('table', 'view') " +
                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'view', rowid");
    for (const [name, type, sql] of objects?.values ?? []) {
      lines.push(`${sql};`);
      if (type === "view") continue;
      const [columns] = db.exec(`SELECT name FROM pragma_table_info(${quoteSql(name)})`);
      const literals = columns.values.map(([column]) => `quote(${quoteName(column)})`).join(" || ', ' || ");
      const [rows] = db.exec(`SELECT ${literals} FROM ${quoteName(name)}`);
      for (const [values] of rows?.values ?? []) lines.push(`INSERT INTO ${quoteName(name)} VALUES (${values});`);
    }
    return lines.join("\n") + "\n";
  }

  const quoteSql = (text) => `'${text.replaceAll("'", "''")}'`;

  const isDatabaseFile = (bytes) => new TextDecoder().decode(bytes.subarray(0, sqliteHeader.length)) === sqliteHeader;

  // Files chosen by the user: a database file is the start, the scripts
  // run on it in order, and each CSV file becomes a table.
  async function fromFiles(files) {
    const read = await Promise.all([...files].map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
    const base = read.find((f) => isDatabaseFile(f.bytes));
    const db = base ? new SQL.Database(base.bytes) : new SQL.Database();
    try {
      for (const f of read.filter((f) => f !== base)) {
        const text = new TextDecoder().decode(f.bytes);
        if (/\.csv$/i.test(f.name)) addCsvTable(db, f.name, text);
        else db.exec(text);
      }
      tableRows(db);  // a view whose columns SQLite cannot tell fails here, while the last dataset stands
    } catch (e) {
      db.close();
      throw e;
    }
    const name = read.map((f) => f.name).join(", ");
    const onlyScripts = read.every((f) => /\.sql$/i.test(f.name));
    const script = onlyScripts ? read.map((f) => new TextDecoder().decode(f.bytes)).join("\n") : dump(db);
    return { name, db, script };
  }

  // The rows of relsql's tables query: [[table, column, declared type,
  // create statement], ...].
  function tableRows(db) {
    const [result] = db.exec(relsql.tablesQuery);
    return result?.values ?? [];
  }

  // A value as the command line shows it: NULL as an empty cell, a real
  // number as SQLite writes it (%!.15g: 2.0, 0.1), blobs as their bytes.
  function cellText(value) {
    if (value === null) return "";
    if (typeof value === "bigint") return String(value);
    if (typeof value === "number") {
      const text = String(Number(value.toPrecision(15)));
      return /^-?\d+$/.test(text) ? `${text}.0` : text;
    }
    if (value instanceof Uint8Array) return new TextDecoder().decode(value);
    return value;
  }

  // Runs one query: {columns, rows (texts), numeric (per column)} or {error}.
  function run(db, sql) {
    let statement = null;
    try {
      statement = db.prepare(sql);
      const columns = statement.getColumnNames();
      const rows = [];
      const numeric = columns.map(() => false);
      while (statement.step()) {
        const values = statement.get(null, { useBigInt: true });
        values.forEach((v, k) => (numeric[k] ||= typeof v === "number" || typeof v === "bigint"));
        rows.push(values.map(cellText));
      }
      return { columns, rows, numeric };
    } catch (e) {
      return { error: e.message };
    } finally {
      statement?.free();
    }
  }

  return { ready, builtin, fromScript, fromFiles, tableRows, run };
})();
