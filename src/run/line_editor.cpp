#include "run/line_editor.h"

#include "run/libraries.h"
#include "report/report.h"
#include "text/symbols.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace relsql {

namespace {

const edit_library& loaded_edit() {
  std::string error;
  const edit_library* edit = load_edit(error);
  if (!edit) throw fatal_error(error.substr(0, error.size() - 1));
  return *edit;
}

// libedit reads and shows the line through the C library's multibyte
// conversions, which in the "C" locale relsql starts in drop every
// character past ASCII ('Zürich', σ). Statements are UTF-8: the line is
// read as UTF-8, in the user's locale when it is UTF-8, else in C.UTF-8.
// LC_CTYPE alone, so that numbers print as before.
editline* utf8_editline(const edit_library& edit) {
  if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  return edit.el_init("relsql", stdin, stderr, stderr);
}

// Tab: the backslash name just before the cursor ("\sigma") becomes its
// symbol (σ), as the textbook notation writes it; anywhere else Tab rings
// the bell, as libedit's unbound key does.
unsigned char backslash_name_to_symbol(editline* el, int) {
  const edit_library& edit = loaded_edit();
  const LineInfo* line = edit.el_line(el);
  const char* start = line->cursor;
  while (start != line->buffer && lexical::is_letter(start[-1])) --start;
  if (start == line->buffer || start[-1] != '\\') return CC_ERROR;
  std::string_view symbol = symbol_of_backslash_name(std::string_view(start - 1, line->cursor));
  if (symbol.empty()) return CC_ERROR;
  edit.el_deletestr(el, static_cast<int>(line->cursor - start + 1));
  edit.el_insertstr(el, std::string(symbol).c_str());
  return CC_REFRESH;
}

}  // namespace

LineEditor::LineEditor(std::function<command_outcome(std::string_view)> command, std::function<void()> drop,
                       std::function<std::string(std::string_view)> history_form)
    : edit_(&loaded_edit()), el_(utf8_editline(*edit_)), history_(edit_->history_init()),
      command_(std::move(command)), drop_(std::move(drop)), history_form_(std::move(history_form)) {
  HistEvent event;
  edit_->history(history_, &event, H_SETSIZE, 1000);
  edit_->history(history_, &event, H_SETUNIQUE, 1);
  if (const char* home = std::getenv("HOME"); home && *home) {
    history_file_ = std::string(home) + "/.relsql_history";
    edit_->history(history_, &event, H_LOAD, history_file_.c_str());
  }
  edit_->el_set(el_, EL_CLIENTDATA, this);
  edit_->el_set(el_, EL_PROMPT, &LineEditor::prompt);
  edit_->el_set(el_, EL_EDITOR, "emacs");
  // A Ctrl-D typed while a statement runs reaches the editor as NUL: the
  // terminal is in canonical mode then and keeps its end of file as a NUL
  // byte. It means Ctrl-D here too.
  edit_->el_set(el_, EL_BIND, "^@", "em-delete-or-list", nullptr);
  edit_->el_set(el_, EL_HIST, edit_->history, history_);
  // Added through the wide call, which keeps the names given; the narrow
  // one keeps copies that el_end never frees.
  edit_->el_wset(el_, EL_ADDFN, L"relsql-symbol", L"turn the backslash name before the cursor into its symbol",
                 &backslash_name_to_symbol);
  edit_->el_set(el_, EL_BIND, "^I", "relsql-symbol", nullptr);
  edit_->el_set(el_, EL_SIGNAL, 1);  // the terminal is restored when a signal comes
  edit_->el_source(el_, nullptr);    // the user's ~/.editrc
}

LineEditor::~LineEditor() {
  std::fputc('\n', stderr);  // the line of the prompt that Ctrl-D ended
  edit_->el_end(el_);
  edit_->history_end(history_);
}

char* LineEditor::prompt(editline* el) {
  void* data = nullptr;
  loaded_edit().el_get(el, EL_CLIENTDATA, &data);
  auto* self = static_cast<LineEditor*>(data);
  return (self->progress_.complete() ? self->first_prompt_ : self->more_prompt_).data();
}

void LineEditor::name_prompt(std::string_view name) {
  std::string shown = name.empty() ? std::string("relsql") : std::string(name);
  first_prompt_ = shown + "> ";
  more_prompt_ = std::string(shown.size() > 3 ? shown.size() - 3 : 0, ' ') + "...> ";
}

bool LineEditor::read_line(std::string& line) {
  for (;;) {
    bool from_queue = !queued_.empty();
    if (from_queue) {  // a line of what a command handed back
      std::size_t end = queued_.find('\n') + 1;
      line = queued_.substr(0, end);
      queued_.erase(0, end);
    } else if (!read_raw(line)) {
      return false;
    }
    std::size_t first = line.find_first_not_of(" \t\r\n");
    if (command_ && progress_.complete() && first != std::string::npos && line[first] == '.') {
      if (!from_queue) {
        std::string entry = line.substr(0, line.size() - 1);
        remember(history_form_ ? history_form_(entry) : entry);
      }
      command_outcome outcome = command_(line);
      if (!outcome.go_on) return false;
      queued_.insert(0, outcome.input);
      continue;
    }
    // The end marker of a statement Ctrl-C dropped is no line of the user's.
    bool dropped = line[0] == '\0';
    if (first != std::string::npos && !from_queue && !dropped) statement_ += line;
    progress_.read(line);
    if (progress_.complete() && !statement_.empty()) {  // the history holds statements, not lines
      statement_.pop_back();  // its last line feed
      remember(statement_);
      statement_.clear();
    }
    return true;
  }
}

void LineEditor::remember(const std::string& entry) {
  HistEvent event;
  edit_->history(history_, &event, H_ENTER, entry.c_str());
  if (!history_file_.empty()) edit_->history(history_, &event, H_SAVE, history_file_.c_str());
}

// The next line as typed, with its line feed; false at Ctrl-D.
bool LineEditor::read_raw(std::string& line) {
  for (;;) {
    int count = 0;
    const char* text = edit_->el_gets(el_, &count);
    if (text && count > 0) {
      line.assign(text, static_cast<std::size_t>(count));
      if (line.back() != '\n') line += '\n';
      break;
    }
    if (count < 0 && errno == EINTR) {  // Ctrl-C: the line is dropped, and the statement it continues
      std::fputc('\n', stderr);
      if (drop_ && !progress_.complete()) {
        drop_();
        progress_ = {.line_comments = true};
        statement_.clear();
        line.assign(1, '\0');
        line += '\n';
        return true;
      }
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace relsql
