// relsql in the page, for the playground and for anyone who embeds it:
//
//   await relsql.ready;
//   const t = relsql.translate("(S#): S;", "postgresql");
//   t.sql         the script, as the command line writes it
//   t.statements  each statement's value, as --format=json writes it
//
// The notation may come third: relsql.translate("π S# (S);", "sqlite",
// "textbook") ("keywords", the default, or "textbook"). Rows of
// relsql.tablesQuery run on a database, after the dialect or after the
// notation, have the statements' names checked against its tables, as
// --schema does. The statements are translated again only when first
// read, so that asking for the script alone costs one translation.
// relsql.symbols() lists the textbook notation's symbols: {symbol,
// backslash, ascii, meaning, also}.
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

  // text: a string, or a file's bytes (a Uint8Array). translate(text,
  // dialect, tables) stays as it was before notations came.
  function translate(text, dialect = "oracle", ...rest) {
    const [notation, tables] = typeof rest[0] === "string" ? [rest[0], rest[1] ?? null] : ["keywords", rest[0] ?? null];
    const m = loadedModule();
    if (!m.isDialect(dialect)) throw new RangeError(`unknown dialect '${dialect}'`);
    if (!m.isNotation(notation)) throw new RangeError(`unknown notation '${notation}'`);
    const sql = decoder.decode(m.script(text, dialect, notation, tables));
    let statements = null;
    return {
      sql,
      get statements() {
        statements ??= m.statements(text, dialect, notation, tables).split("\n").filter((line) => line).map((line) => JSON.parse(line));
        return statements;
      },
    };
  }

  return {
    ready,
    translate,
    isKeyword: (word, notation = "keywords") => loadedModule().isKeyword(word, notation),
    symbols: () => loadedModule().symbols(),
    get tablesQuery() {
      return loadedModule().tablesQuery();
    },
  };
})();
