/*
 * Generates keyboard, clipboard and focus events for Tk widgets and processes them before
 * returning. Text is typed by turning each character into a keysym and pressing that key, which
 * moves the focus only when another widget holds it. Errors raised in handlers are kept in a Tcl
 * list that the tests can read.
 */
#include "support/keys.h"

#include <stdexcept>

namespace support {

namespace {

// The X keysym of one typed character.
std::string keysym_of(char c) {
  // Digits and ASCII letters are their own keysyms; punctuation needs the names below.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return std::string(1, c);
  }
  switch (c) {
    case '-':
      return "minus";
    case '+':
      return "plus";
    case ' ':
      return "space";
    case '.':
      return "period";
    case ',':
      return "comma";
    case '_':
      return "underscore";
  }
  // An unlisted character fails loudly, as skipping it would leave the field with other text than
  // the test typed.
  throw std::invalid_argument(std::string("no keysym for '") + c + "'");
}

}  // namespace

void pump(tk::Interp& interp) { interp.update(); }

void focus(tk::Widget& widget) {
  widget.interp().call({"focus", "-force", widget.path()});
  pump(widget.interp());
}

void press_key(tk::Widget& widget, std::string_view keysym) {
  tk::Interp& interp = widget.interp();
  // Focus is forced just when it is elsewhere, so typing "12" does not focus the field again
  // before the second key.
  if (interp.call({"focus"}).str() != widget.path()) focus(widget);
  interp.call({"event", "generate", widget.path(), "<KeyPress>", "-keysym", tk::Obj(keysym)});
  interp.call({"event", "generate", widget.path(), "<KeyRelease>", "-keysym", tk::Obj(keysym)});
  pump(interp);
}

void type_text(tk::Widget& widget, std::string_view text) {
  for (char c : text) press_key(widget, keysym_of(c));
}

void paste(tk::Widget& widget, std::string_view text) {
  tk::Interp& interp = widget.interp();
  if (interp.call({"focus"}).str() != widget.path()) focus(widget);
  interp.call({"clipboard", "clear"});
  // The "--" ends the options, so that text such as "-5" is taken as data.
  interp.call({"clipboard", "append", "--", tk::Obj(text)});
  interp.call({"event", "generate", widget.path(), "<<Paste>>"});
  pump(interp);
}

void move_focus_to(tk::Widget& other) { focus(other); }

void collect_background_errors(tk::Interp& interp) {
  // Also empties the list, so a second call starts afresh. It has to run before
  // background_errors(), which reads this variable.
  interp.eval(
      "set ::support_errors {}; proc bgerror {message} { lappend ::support_errors $message }");
}

std::vector<std::string> background_errors(tk::Interp& interp) {
  std::vector<std::string> errors;
  for (const tk::Obj& error : interp.get_var("support_errors").elements()) {
    errors.push_back(error.str());
  }
  return errors;
}

}  // namespace support
