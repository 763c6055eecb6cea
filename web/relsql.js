// relsql in the page, for the playground and for anyone who embeds it:
//
//   await relsql.ready;
//   const t = relsql.translate("(S#): S;", "postgresql");
//   t.sql         the script, as the command line writes it
//   t.statements  each statement's value, as --format=json writes it
//
// A third argument, rows of relsql.tablesQuery run on a database, has the
// statements' names checked against its tables, as --schema does. The
// statements are translated again only when first read, so that asking for
// the script alone costs one translation.
"use strict";

const relsql = (() => {
  let module = null;
  const ready = relsqlModule().then((loaded) => {
    module = loaded;
  });
  const decoder = new TextDecoder();

  function loadedModule() {
    if (!module) throw new Error("relsql is not loaded yet: await relsql.ready");
    return module;
  }

  // text: a string, or a file's bytes (a Uint8Array).
  function translate(text, dialect = "oracle", tables = null) {
    const m = loadedModule();
    if (!m.isDialect(dialect)) throw new RangeError(`unknown dialect '${dialect}'`);
    const sql = decoder.decode(m.script(text, dialect, tables));
    let statements = null;
    return {
      sql,
      get statements() {
        statements ??= m.statements(text, dialect, tables).split("\n").filter((line) => line).map((line) => JSON.parse(line));
        return statements;
      },
    };
  }

  return {
    ready,
    translate,
    isKeyword: (word) => loadedModule().isKeyword(word),
    get tablesQuery() {
      return loadedModule().tablesQuery();
    },
  };
})();
