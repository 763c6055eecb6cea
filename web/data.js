// The database the statements run on, in sql.js: the suppliers-and-parts
// database built in, or the user's own, made from files read from disk
// (SQL scripts, an SQLite database file, CSV files: nothing leaves the
// machine). It gives its tables, as rows of relsql's tables query for the
// checks, and as an SQL script for a share link.
//
// The user's files are read and made into a database in a worker, the
// rows of a CSV file in one transaction, so that the page answers while a
// large file loads and shows how far it is; the worker hands the
// database's bytes back. A page opened from disk may start no worker from
// a file, so the worker's script is made in the page: sql.js's
// initSqlJs (whose text holds its wasm, and which keeps its promise in
// initSqlJsPromise) and loadFiles below.
"use strict";

const data = (() => {
  let SQL = null;
  const ready = initSqlJs().then((loaded) => {
    SQL = loaded;
  });

  // A dataset: {name, db, script, size, notes}, and bytes, its database's,
  // until the page keeps them; script is the SQL that
  // makes it when it was made of scripts alone, else null (the built-in
  // one, which every page has, and the others, whose script is dumped when
  // a link asks for it); size is its database's bytes, for the link to
  // tell when it cannot hold it; notes are what its loading found amiss.
  function builtin() {
    const db = new SQL.Database();
    db.exec(document.getElementById("suppliers-sql").textContent);
    return { name: "suppliers and parts (examples/suppliers.sql)", db, script: null, size: 0, notes: [], builtin: true };
  }

  function fromScript(name, script) {
    const db = new SQL.Database();
    db.exec(script);
    return { name, db, script, size: script.length, notes: [] };
  }

  // A dataset kept by the page (store.js): its database's bytes, or the
  // script of a link's.
  function fromKept(kept) {
    if (!kept.bytes) return fromScript(kept.name, kept.script);
    return { name: kept.name, db: new SQL.Database(kept.bytes), script: kept.script, size: kept.bytes.length, notes: [] };
  }

  // What the worker runs: post({files: [File]}) answers with
  // {progress: text} as it goes, then {bytes, script, notes} or {error}.
  function loadFiles() {
    const sqliteHeader = "SQLite format 3\0";
    const databaseName = /\.(db|sqlite3?)$/i;
    let lastProgress = 0;

    function progress(text, force = false) {
      const now = Date.now();
      if (!force && now - lastProgress < 100) return;
      lastProgress = now;
      postMessage({ progress: text });
    }

    const quoteName = (name) => `"${name.replaceAll('"', '""')}"`;

    // CSV by RFC 4180: fields in double quotes may hold commas, quotes ("")
    // and line feeds. Each row with the line it starts on; empty lines are
    // no rows.
    function csvRows(text, fileName) {
      const rows = [];
      let row = [], field = "", quoted = false, line = 1, rowLine = 1;
      const endRow = () => {
        row.push(field);
        if (row.length > 1 || row[0] !== "") rows.push({ fields: row, line: rowLine });
        row = [], field = "", rowLine = line;
      };
      for (let k = 0; k < text.length; ++k) {
        const c = text[k];
        if (c === "\n") ++line;
        if (quoted) {
          if (c === '"' && text[k + 1] === '"') field += text[++k];
          else if (c === '"') quoted = false;
          else field += c;
        } else if (c === '"') quoted = true;
        else if (c === ",") row.push(field), field = "";
        else if (c === "\n" || c === "\r") {
          if (c === "\r" && text[k + 1] === "\n") ++k, ++line;
          else if (c === "\r") ++line;
          endRow();
        } else field += c;
        if ((k & 0xffff) === 0) progress(`Reading ${fileName}: ${Math.round((50 * k) / text.length)}%`);
      }
      if (field !== "" || row.length) endRow();
      return rows;
    }

    // A column's type: INTEGER or REAL when every value is one, else TEXT.
    function columnType(rows, k) {
      let integers = true, numbers = true, present = false;
      for (const { fields } of rows) {
        const v = fields[k] ?? "";
        if (v === "") continue;
        present = true;
        integers &&= /^[+-]?\d+$/.test(v);
        numbers &&= v.trim() !== "" && Number.isFinite(Number(v));
        if (!numbers) break;
      }
      return !present ? "TEXT" : integers ? "INTEGER" : numbers ? "REAL" : "TEXT";
    }

    // A row of another length than the header's is loaded, as the header
    // says, and noted: the first few of each file, then how many more.
    function raggedNotes(fileName, width, rows) {
      const notes = [];
      const ragged = rows.filter((r) => r.fields.length !== width);
      for (const r of ragged.slice(0, 5)) {
        const n = r.fields.length, d = Math.abs(n - width);
        const what = n > width ? (d === 1 ? "the last is dropped" : `the last ${d} are dropped`)
          : d === 1 ? "the missing cell is NULL" : `the missing ${d} cells are NULL`;
        notes.push(`${fileName} line ${r.line}: ${n} field${n === 1 ? "" : "s"}, where the header has ${width}: ${what}`);
      }
      if (ragged.length > 5) notes.push(`${fileName}: ${ragged.length - 5} more rows have another number of fields than the header`);
      return notes;
    }

    // A CSV file as a table named after the file, its first row the
    // columns' names; an empty field is NULL. One transaction holds its rows.
    function addCsvTable(db, fileName, text) {
      const [header, ...rows] = csvRows(text, fileName);
      if (!header) throw new Error(`${fileName}: no header row`);
      const names = header.fields;
      const types = names.map((_, k) => columnType(rows, k));
      const table = quoteName(fileName.replace(/\.csv$/i, ""));
      db.exec(`CREATE TABLE ${table} (${names.map((h, k) => `${quoteName(h)} ${types[k]}`).join(", ")})`);
      const insert = db.prepare(`INSERT INTO ${table} VALUES (${names.map(() => "?").join(", ")})`);
      db.exec("BEGIN");
      try {
        rows.forEach((r, n) => {
          insert.run(names.map((_, k) => {
            const v = r.fields[k] ?? "";
            return v === "" ? null : types[k] === "TEXT" ? v : Number(v);
          }));
          if ((n & 0x3ff) === 0) progress(`Loading ${fileName}: ${50 + Math.round((50 * n) / rows.length)}%`);
        });
        db.exec("COMMIT");
      } finally {
        insert.free();
      }
      return raggedNotes(fileName, names.length, rows);
    }

    const isDatabase = (bytes) => new TextDecoder().decode(bytes.subarray(0, sqliteHeader.length)) === sqliteHeader;

    function text(f) {
      try {
        return new TextDecoder("utf-8", { fatal: true }).decode(f.bytes);
      } catch {
        throw new Error(`${f.name} is neither text (an SQL script or CSV) nor an SQLite database`);
      }
    }

    // A database file is the start, the scripts run on it in order, and
    // each CSV file becomes a table.
    async function load(files) {
      const read = [];
      for (const f of files) {
        progress(`Reading ${f.name}`, true);
        read.push({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
      }
      for (const f of read)
        if (databaseName.test(f.name) && !isDatabase(f.bytes)) throw new Error(`${f.name} is not an SQLite database: it does not begin as one does`);
      const bases = read.filter((f) => isDatabase(f.bytes));
      if (bases.length > 1) throw new Error(`only one SQLite database at a time: ${bases.map((f) => f.name).join(", ")}`);
      const SQL = await initSqlJs();
      const db = bases.length ? new SQL.Database(bases[0].bytes) : new SQL.Database();
      const notes = [];
      try {
        for (const f of read.filter((f) => f !== bases[0])) {
          if (/\.csv$/i.test(f.name)) {
            notes.push(...addCsvTable(db, f.name, text(f)));
            continue;
          }
          progress(`Running ${f.name}`, true);
          try {
            db.exec(text(f));
          } catch (e) {
            throw new Error(`${f.name}: ${e.message}`);
          }
        }
        progress("Keeping the database", true);
        const onlyScripts = read.every((f) => /\.sql$/i.test(f.name));
        return { bytes: db.export(), script: onlyScripts ? read.map(text).join("\n") : null, notes };
      } finally {
        db.close();
      }
    }

    onmessage = async ({ data: { files } }) => {
      try {
        const loaded = await load(files);
        postMessage(loaded, [loaded.bytes.buffer]);
      } catch (e) {
        postMessage({ error: e.message });
      }
    };
  }

  let workerScript = null;

  // Files chosen by the user, made into a dataset in a worker; onProgress
  // is given what it is doing.
  function fromFiles(files, onProgress) {
    workerScript ??= URL.createObjectURL(new Blob([`var initSqlJsPromise;\nvar initSqlJs = ${initSqlJs};\n(${loadFiles})();\n`],
      { type: "text/javascript" }));
    const worker = new Worker(workerScript);
    return new Promise((resolve, reject) => {
      worker.onmessage = ({ data: answer }) => {
        if (answer.progress) return onProgress(answer.progress);
        worker.terminate();
        if (answer.error) return reject(new Error(answer.error));
        const db = new SQL.Database(answer.bytes.slice());  // the bytes are kept as well (store.js)
        try {
          tableRows(db);  // a view whose columns SQLite cannot tell fails here, while the last dataset stands
        } catch (e) {
          db.close();
          return reject(e);
        }
        resolve({ name: [...files].map((f) => f.name).join(", "), db, script: answer.script, bytes: answer.bytes,
                  size: answer.bytes.length, notes: answer.notes });
      };
      worker.onerror = (event) => {
        worker.terminate();
        reject(new Error(event.message));
      };
      worker.postMessage({ files: [...files] });
    });
  }

  const quoteName = (name) => `"${name.replaceAll('"', '""')}"`;
  const quoteSql = (text) => `'${text.replaceAll("'", "''")}'`;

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

  // The script of a dataset for a share link: null for the built-in one.
  const scriptOf = (dataset) => (dataset.builtin ? null : dataset.script ?? dump(dataset.db));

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

  return { ready, builtin, fromScript, fromKept, fromFiles, scriptOf, tableRows, run };
})();
