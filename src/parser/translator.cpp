// The library's translator (relsql/relsql.h): an input and the statement
// reader over it.
#include <stdexcept>
#include <unistd.h>

#include "parser/statements.h"
#include "relsql/relsql.h"
#include "sqlgen/dialect.h"
#include "text/notation.h"

namespace relsql {

namespace {

// The name is looked up with find_dialect, and a null result becomes an exception that quotes the
// unknown name and lists the known ones, so callers always get a usable reference.
const sql_dialect& dialect_of(const translation_options& options) {
  const sql_dialect* d = find_dialect(options.dialect);
  if (!d) throw std::invalid_argument("unknown dialect " + std::string(options.dialect) + "; the dialects are " + dialect_names());
  return *d;
}

// True for "textbook", false for "keywords"; any other name, the empty one included, throws with
// the list of notations.
bool reads_textbook(const translation_options& options) {
  if (options.notation == "keywords") return false;
  if (options.notation == "textbook") return true;
  throw std::invalid_argument("unknown notation " + std::string(options.notation) + "; the notations are " +
                              std::string(notation_names));
}

}  // namespace

// The order of the members matters: they are initialised as declared, so text and name exist
// before in views them, and in exists before reader is built on it. The translator holds the whole
// through a unique_ptr, so moving a translator leaves these objects at their addresses and the
// views stay good.
struct translator::parts {
  std::string text, name;  // the input of of_text and its name, which in views
  Input in;
  statement_reader reader;

  using options = translation_options;
  // Inside the initialisers, text and name mean the members, which have already taken over the
  // parameters t and n; in must view the members, since the parameters end with the constructor.
  parts(const options& o, std::string t, std::string n)
      : text(std::move(t)), name(std::move(n)), in(std::string_view(text), name), reader(in, dialect_of(o), o.tables, reads_textbook(o)) {}
  // No text is held here or in the two constructors below: text and name stay empty, and in gets
  // its input from the files, the descriptor or the callback.
  parts(const options& o, std::vector<std::string> paths, std::function<void(std::string_view)> file_error)
      : in(std::move(paths), std::move(file_error), o.each_line), reader(in, dialect_of(o), o.tables, reads_textbook(o)) {}
  parts(const options& o, int fd) : in(fd), reader(in, dialect_of(o), o.tables, reads_textbook(o)) {}
  parts(const options& o, std::function<bool(std::string&)> read_line)
      : in(std::move(read_line)), reader(in, dialect_of(o), o.tables, reads_textbook(o)) {}
};


// The options for diagnostics are set on the finished reader, before a caller can ask for the
// first statement, so they hold from the first report on.
translator::translator(std::unique_ptr<parts> p, const translation_options& options) : parts_(std::move(p)) {
  parts_->reader.diagnostics().show_source(options.show_source);
  parts_->reader.diagnostics().use_colour(options.colour);
  parts_->reader.diagnostics().limit_errors(options.error_limit);
}
// The moves and the destructor are defaulted here, after parts is defined, because unique_ptr
// needs the complete type to delete it.
translator::translator(translator&&) noexcept = default;
translator& translator::operator=(translator&&) noexcept = default;
translator::~translator() = default;

translator translator::of_text(std::string text, const translation_options& options, std::string name) {
  return translator(std::make_unique<parts>(options, std::move(text), std::move(name)), options);
}

translator translator::of_files(std::vector<std::string> paths, const translation_options& options) {
  // In parts, in is initialised from the paths before the reader's arguments call these same
  // checks, so they are made here first and their results dropped.
  dialect_of(options);  // an unknown dialect or notation throws before any file is opened
  reads_textbook(options);
  std::function<void(std::string_view)> file_error = options.file_error;
  // Calling an empty std::function would throw, so a caller who gave no file_error gets one that
  // writes the line to standard error.
  if (!file_error)
    file_error = [](std::string_view line) {
      Output err(STDERR_FILENO);
      err.write(line);
    };
  return translator(std::make_unique<parts>(options, std::move(paths), std::move(file_error)), options);
}

translator translator::of_descriptor(int fd, const translation_options& options) {
  return translator(std::make_unique<parts>(options, fd), options);
}

translator translator::of_lines(std::function<bool(std::string&)> read_line, const translation_options& options) {
  return translator(std::make_unique<parts>(options, std::move(read_line)), options);
}

bool translator::next(statement_value& s) { return parts_->reader.next(s); }
std::string translator::trailing() { return parts_->reader.trailing(); }

std::string translator::take_diagnostics() {
  // The text is copied into a string of its own before the reader forgets it; a later call thus
  // does not return the same lines again.
  std::string lines(parts_->reader.diagnostic_text());
  parts_->reader.forget_diagnostics();
  return lines;
}

void translator::drop_statement() { parts_->reader.drop_current(); }

void translator::report_error(const source_position& at, std::string_view message) {
  parts_->reader.error(at, message);
}

int translator::errors() const { return parts_->reader.errors(); }
bool translator::at_terminal() const { return parts_->in.is_terminal(); }
bool translator::failed_files() const { return parts_->in.failed_files(); }

}  // namespace relsql
