#pragma once
// The Tcl interpreter with Tk, and C++ callables as Tcl commands.

#include <tcl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/error.h"
#include "tk/obj.h"

namespace tk {

// The words a Tcl command was called with, without the command's own name.
using Args = std::vector<Obj>;
// A C++ callable run as a Tcl command; its result becomes the command's result.
using Callback = std::function<Obj(const Args&)>;

// The program's one Tcl interpreter with Tk loaded. Neither copyable nor movable: widgets and
// commands refer to it for their whole life.
class Interp {
 public:
  // Creates the interpreter and loads Tcl's and Tk's script libraries; the window class is
  // taken from `app_name`. Throws tk::Error when Tcl or Tk cannot start (no display, say).
  explicit Interp(std::string_view app_name = "ferrowyn");
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Runs one command with one Tcl value per word and returns its result; throws tk::Error with
  // the interpreter's message on failure. This is the only way data reaches Tcl.
  Obj call(const std::vector<Obj>& words);
  Obj call(std::initializer_list<Obj> words) { return call(std::vector<Obj>(words)); }
  // Runs a literal script written in the program's source (never data).
  Obj eval(std::string_view script);

  // Reads and writes a global variable.
  Obj get_var(std::string_view name);
  void set_var(std::string_view name, const Obj& value);

  // A name for a new command or widget, unique in this interpreter: prefix + number.
  std::string unique_name(std::string_view prefix);

  // Processes every pending event and redraw (`update`), or only idle tasks.
  void update();
  void update_idletasks();
  // Handles one event; with `wait` blocks until there is one. Returns whether one was handled.
  bool do_one_event(bool wait);
  // Runs the event loop until the main window is destroyed.
  void main_loop();
  // Whether the main window "." still exists.
  bool main_window_exists();

  Tcl_Interp* raw() const { return interp_; }

 private:
  Tcl_Interp* interp_;
  long long counter_ = 0;
  // Writes background errors to standard error instead of Tk's error dialog.
  std::unique_ptr<class Command> background_errors_;
};

// A Tcl command backed by a C++ callable; deleting the object deletes the command. Movable,
// not copyable. Exceptions thrown by the callable end the command with TCL_ERROR and the
// exception's text, so they never unwind through Tcl.
class Command {
 public:
  // Registers `callback` under a fresh name starting with `prefix`.
  Command(Interp& interp, Callback callback, std::string_view prefix = "::ferrowyn::cmd");
  // Registers `callback` under exactly `name` (replacing any command of that name).
  static Command named(Interp& interp, std::string name, Callback callback);
  Command(Command&& other) noexcept;
  Command& operator=(Command&& other) noexcept;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  // The command's fully qualified name, to put in a widget option or a binding script.
  const std::string& name() const { return name_; }

 private:
  Command(Interp& interp, std::string name, Callback callback, int);
  void reset();

  Interp* interp_;
  std::string name_;
  Tcl_Command token_ = nullptr;
  std::shared_ptr<bool> alive_;  // cleared when Tcl deletes the command itself
};

// Wraps a callable with no arguments and no result as a Callback.
Callback action(std::function<void()> fn);

// A one-shot `after` timer. The callback's command deletes itself after running; cancelling
// (or destroying the handle) before that removes the timer and the command. Movable only.
class After {
 public:
  After() = default;
  After(Interp& interp, int milliseconds, std::function<void()> fn);
  // A callback for the next time the event loop is idle (`after idle`), once the pending
  // redraws and geometry calculations have run.
  static After idle(Interp& interp, std::function<void()> fn);
  After(After&& other) noexcept;
  After& operator=(After&& other) noexcept;
  After(const After&) = delete;
  After& operator=(const After&) = delete;
  ~After();

  // Whether the timer is still waiting to fire.
  bool pending() const;
  // Removes a waiting timer; does nothing once it has fired.
  void cancel();

 private:
  After(Interp& interp, const Obj& when, std::function<void()> fn);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tk
