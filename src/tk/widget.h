#pragma once
// Tk's widgets as C++ objects. Every widget command goes through Interp::call, one Tcl value per
// word, so texts reach Tk exactly as given.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace tk {

// A list of option words, as the widget command takes them: {"-text", name, "-width", 10}.
using Options = std::vector<Obj>;

// One Tk window by its path. The object that creates a widget owns it: destroying the object
// destroys the window (when it still exists) and every command the widget registered. Neither
// copyable nor movable.
class Widget {
 public:
  // Refers to an existing window without owning it (the main window ".", say).
  Widget(Interp& interp, std::string path);
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  Interp& interp() const { return *interp_; }
  const std::string& path() const { return path_; }

  // Runs a subcommand of the widget's own command: call({"insert", "end", text}).
  Obj call(const std::vector<Obj>& words);
  // Sets options; reads one option.
  void configure(const Options& options);
  Obj cget(std::string_view option);
  // Geometry managers.
  void pack(const Options& options = {});
  void place(const Options& options);
  // Binds `event` to `handler`, which gets the values of the % `codes` in order ("%x", "%W").
  // Replaces an earlier binding of the same event on this widget.
  void bind(std::string_view event, std::function<void(const Args&)> handler,
            const std::vector<std::string>& codes = {});
  // Themed state flags: state("disabled"), state("!disabled"), instate("selected").
  void state(std::string_view spec);
  bool instate(std::string_view spec);
  // `winfo <what> path` as an integer (width, height, rootx, rooty, reqwidth, ...).
  long long winfo(std::string_view what);
  bool exists();
  void focus();
  // Destroys the Tk window now; the object stays as a shell.
  void destroy();

  // Registers a command that lives as long as this widget and returns its name.
  std::string own_command(Callback callback);
  // Sets an option that takes a command (-command, -validatecommand, -xscrollcommand).
  void set_callback(std::string_view option, Callback callback);

 protected:
  // Creates a new child window of `parent` with the Tk command `kind` ("ttk::label").
  Widget(Widget& parent, std::string_view kind, const Options& options);

 private:
  Interp* interp_;
  std::string path_;
  bool owned_;
  std::vector<Command> commands_;
};

// The widget kinds the program uses. Each takes its parent and creation options; like every
// widget, none of them can be copied or moved.
// The kinds that hold other widgets also take a parent of their own kind, so that a class
// derived from one can make children of the same kind with *this (which would otherwise pick
// the deleted copy constructor).
class Frame : public Widget {
 public:
  Frame(Widget& parent, const Options& options = {}) : Widget(parent, "ttk::frame", options) {}
  Frame(Frame& parent, const Options& options = {}) : Widget(parent, "ttk::frame", options) {}
};

class LabelFrame : public Widget {
 public:
  LabelFrame(Widget& parent, const Options& options = {})
      : Widget(parent, "ttk::labelframe", options) {}
  LabelFrame(LabelFrame& parent, const Options& options = {})
      : Widget(parent, "ttk::labelframe", options) {}
};

class Label : public Widget {
 public:
  Label(Widget& parent, const Options& options = {}) : Widget(parent, "ttk::label", options) {}
};

class Button : public Widget {
 public:
  Button(Widget& parent, const Options& options = {}) : Widget(parent, "ttk::button", options) {}
  // Runs `fn` when the button is pressed (-command).
  void set_command(std::function<void()> fn) { set_callback("-command", action(std::move(fn))); }
  // Presses the button as a click would.
  void invoke() { call({"invoke"}); }
};

class Entry : public Widget {
 public:
  Entry(Widget& parent, const Options& options = {}) : Widget(parent, "ttk::entry", options) {}
  std::string get() { return call({"get"}).str(); }
  void insert(const Obj& index, const Obj& text) { call({"insert", index, text}); }
  void erase(const Obj& first, const Obj& last) { call({"delete", first, last}); }
};

class Combobox : public Widget {
 public:
  Combobox(Widget& parent, const Options& options = {})
      : Widget(parent, "ttk::combobox", options) {}
  std::string get() { return call({"get"}).str(); }
  void set(const Obj& text) { call({"set", text}); }
  // Selects the list entry `index` as a choice from the drop-down list would.
  void current(int index) { call({"current", index}); }
};

class Checkbutton : public Widget {
 public:
  Checkbutton(Widget& parent, const Options& options = {})
      : Widget(parent, "ttk::checkbutton", options) {}
  void set_command(std::function<void()> fn) { set_callback("-command", action(std::move(fn))); }
  // Toggles the button and runs its command, as a click would.
  void invoke() { call({"invoke"}); }
  bool selected() { return instate("selected"); }
};

class Scale : public Widget {
 public:
  Scale(Widget& parent, const Options& options = {}) : Widget(parent, "ttk::scale", options) {}
  double get() { return call({"get"}).as_double(); }
  void set(double value) { call({"set", value}); }
};

class Treeview : public Widget {
 public:
  Treeview(Widget& parent, const Options& options = {})
      : Widget(parent, "ttk::treeview", options) {}
};

// A canvas; the program uses it only to scroll a frame shown as one of its window items.
class Canvas : public Widget {
 public:
  Canvas(Widget& parent, const Options& options = {}) : Widget(parent, "canvas", options) {}
};

class Scrollbar : public Widget {
 public:
  Scrollbar(Widget& parent, const Options& options = {})
      : Widget(parent, "ttk::scrollbar", options) {}
};

// A new top-level window, child of `parent` in the window hierarchy.
class Toplevel : public Widget {
 public:
  Toplevel(Widget& parent, const Options& options = {}) : Widget(parent, "toplevel", options) {}
  Toplevel(Toplevel& parent, const Options& options = {}) : Widget(parent, "toplevel", options) {}
};

class Menu : public Widget {
 public:
  Menu(Widget& parent, const Options& options = {}) : Widget(parent, "menu", options) {}
};

// The main window "."; not owned (Tk destroys it when the user closes it).
class Root : public Widget {
 public:
  explicit Root(Interp& interp) : Widget(interp, ".") {}
};

}  // namespace tk
