/*
 * Turns method calls into Tcl commands: some start with the widget's path (call, configure,
 * state), others are Tk commands that take the path as an argument (pack, bind, winfo). Callbacks
 * become Command objects kept in commands_, and Tk is given just their names. Those commands
 * therefore last until the widget object is destroyed, even if its window goes earlier.
 */
#include "tk/widget.h"

#include <utility>

namespace tk {

namespace {

// The main window's path is itself the separator: a child w1 of "." is ".w1", and a child w2 of
// that is ".w1.w2".
std::string child_path(Widget& parent, std::string_view name) {
  return parent.path() == "." ? "." + std::string(name) : parent.path() + "." + std::string(name);
}

std::vector<Obj> words_of(std::initializer_list<Obj> head, const Options& tail) {
  std::vector<Obj> words(head);
  words.insert(words.end(), tail.begin(), tail.end());
  return words;
}

}  // namespace

Widget::Widget(Interp& interp, std::string path)
    : interp_(&interp), path_(std::move(path)), owned_(false) {}

Widget::Widget(Widget& parent, std::string_view kind, const Options& options)
    : interp_(&parent.interp()),
      path_(child_path(parent, parent.interp().unique_name("w"))),
      owned_(true) {
  // If Tk refuses the command, the exception leaves the constructor and ~Widget does not run, so
  // no destroy is sent for a window that was not made.
  interp_->call(words_of({Obj(kind), Obj(path_)}, options));
}

// The window goes first; commands_ is destroyed after this body, so the window does not outlast
// the commands it refers to.
Widget::~Widget() {
  if (owned_) {
    try {
      if (exists()) interp_->call({"destroy", path_});
    } catch (...) {
      // The window is going away with its parent; nothing to undo.
    }
  }
}

Obj Widget::call(const std::vector<Obj>& words) {
  std::vector<Obj> full;
  full.reserve(words.size() + 1);
  full.emplace_back(path_);
  full.insert(full.end(), words.begin(), words.end());
  return interp_->call(full);
}

void Widget::configure(const Options& options) { call(words_of({Obj("configure")}, options)); }

Obj Widget::cget(std::string_view option) { return call({"cget", Obj(option)}); }

void Widget::pack(const Options& options) {
  interp_->call(words_of({Obj("pack"), Obj(path_)}, options));
}

void Widget::place(const Options& options) {
  interp_->call(words_of({Obj("place"), Obj(path_)}, options));
}

void Widget::bind(std::string_view event, std::function<void(const Args&)> handler,
                  const std::vector<std::string>& codes) {
  // The wrapper gives the handler the result a Callback must have. With codes {"%x", "%y"} the
  // script is the command's name followed by " %x %y", and the handler finds x in args[0] and y in
  // args[1].
  std::string script = own_command([handler = std::move(handler)](const Args& args) {
    handler(args);
    return Obj();
  });
  // The script holds only our command's name and % codes; Tk substitutes the codes' values
  // as separate, quoted words.
  for (const std::string& code : codes) script += " " + code;
  interp_->call({"bind", path_, Obj(event), Obj(script)});
}

void Widget::state(std::string_view spec) { call({"state", Obj(spec)}); }

bool Widget::instate(std::string_view spec) { return call({"instate", Obj(spec)}).as_bool(); }

long long Widget::winfo(std::string_view what) {
  return interp_->call({"winfo", Obj(what), path_}).as_int();
}

bool Widget::exists() {
  // The main window is tested first because Tk's commands such as winfo stop working once it is
  // destroyed.
  return interp_->main_window_exists() && interp_->call({"winfo", "exists", path_}).as_bool();
}

void Widget::focus() { interp_->call({"focus", path_}); }

void Widget::destroy() {
  if (exists()) interp_->call({"destroy", path_});
}

std::string Widget::own_command(Callback callback) {
  commands_.emplace_back(*interp_, std::move(callback));
  // Returned as a copy, since a later registration may move the vector's elements.
  return commands_.back().name();
}

void Widget::set_callback(std::string_view option, Callback callback) {
  std::string name = own_command(std::move(callback));
  configure({Obj(option), Obj(name)});
}

}  // namespace tk
