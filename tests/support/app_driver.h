#pragma once
// The built program driven from outside, as a user meets it: started from a working folder,
// steered through Tk's own `send` from a Tcl interpreter in the test process, and closed through
// the window manager's close message.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "tk/interp.h"
#include "tk/obj.h"

namespace support {

// Which of the program's two resource files a working folder gets.
enum class Resources { kBoth, kIconOnly, kInfoOnly, kNone };

// Copies the program's resource files ("appicon_icon.ico", "info.png") into `folder`.
void put_resources(const std::filesystem::path& folder, Resources which = Resources::kBoth);

// The test process's own Tcl interpreter with Tk (its window withdrawn), from which every
// `send` goes out. Made on first use; needs a display.
tk::Interp& driver_interp();
// The same for the display `display` (":3"): `send` reaches only programs on its own display.
tk::Interp& driver_interp(const std::string& display);

// The outcome of one command run inside the program: its result, or its error message.
struct Reply {
  bool ok = false;
  std::string text;
};

// One run of the built program. The destructor kills a program that is still
// running and reaps it. Neither copyable nor movable.
class App {
 public:
  // Starts `program` (the tests pass FERROWYN_BINARY) as a user does: working folder `cwd`, the
  // test's environment (and so its DISPLAY), standard input from /dev/null, standard output and
  // error kept for stdout_text() and stderr_text(). With a `display` (":3") the program runs
  // on that display instead of the test's own.
  App(const std::filesystem::path& cwd, const std::filesystem::path& program,
      const std::string& display = "");
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Waits until the program's Tk application answers and its window is built, then installs the
  // test's helper procedures in it (among them the stand-in folder chooser). False when the
  // program ends, or `limit` passes, first. Throws tk::Error when the display refuses `send`.
  bool wait_ready(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits for the program to end and gives its exit status (128 + the signal when a signal
  // ended it); nothing when it is still running after `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Whether the process has ended (and has been reaped).
  bool exited();

  pid_t pid() const { return pid_; }
  // The Tk application name the program registered ("ferrowyn", "ferrowyn #2", ...).
  const std::string& name() const { return name_; }
  // What the program wrote on its standard output and standard error so far.
  std::string stdout_text() const;
  std::string stderr_text() const;

  // Runs one command inside the program: the words are made into a proper Tcl list, so every
  // word arrives exactly as given. try_send reports a failure; send throws it as tk::Error. A
  // program that has not answered after a minute is stuck: it is killed and the send fails.
  Reply try_send(const std::vector<tk::Obj>& words);
  std::string send(const std::vector<tk::Obj>& words);
  // Whether the program still answers (a trivial command comes back).
  bool answers();

  // Widgets, found by Tk class and text. Paths are the program's own (".w12.w30").
  // Every widget of `tk_class` under `root`, depth first in creation order.
  std::vector<std::string> find_all(std::string_view tk_class, std::string_view root = ".");
  // The first widget of `tk_class` under `root` whose -text is `text`; throws when none is.
  std::string find(std::string_view tk_class, std::string_view text, std::string_view root = ".");
  // The label frame titled `title` ("General", "Resize", "Crop", ...).
  std::string box(std::string_view title);
  // The widget packed right after the label `label_text` inside the box `box_title`: the field
  // that the label names ("Width: " in "Resize").
  std::string field(std::string_view box_title, std::string_view label_text);

  // Acting as a user does.
  // Presses a button or clicks a switch (its -command runs after the switch has flipped, as on
  // a click). A failure of the command comes back in the reply.
  Reply invoke(std::string_view widget);
  // Presses and releases mouse button 1 on `widget` (for widgets with bindings, not commands).
  void click(std::string_view widget);
  // Gives `widget` the keyboard focus and presses and releases each key, one after another.
  void press_keys(std::string_view widget, const std::vector<std::string>& keysyms);
  // Types `text` key by key (digits, letters, blank, "-", "_", ".").
  void type_text(std::string_view widget, std::string_view text);
  // Selects all of a field's text and deletes it with BackSpace.
  void clear_field(std::string_view widget);
  // Selects all of a field's text and types `text` over it (the first key replaces it).
  void retype(std::string_view widget, std::string_view text);
  // Selects all of a field's text and pastes `text` over it from the clipboard.
  void paste_over(std::string_view widget, std::string_view text);
  // Chooses `value` from a combobox's drop-down list, as a click on that entry does.
  void choose(std::string_view combobox, std::string_view value);
  // Moves the keyboard focus to `widget` (so that the field that had it loses it).
  void focus(std::string_view widget);
  // The text of an entry or combobox; whether a switch is on.
  std::string text_of(std::string_view widget);
  bool selected(std::string_view widget);

  // The main window.
  // Queues the next answers of the stand-in folder chooser; an empty path is a cancel, and so is
  // every call with nothing queued.
  void answer_chooser(const std::filesystem::path& folder);
  // How often the folder chooser was opened.
  int chooser_calls();
  // "Select Folder", answering its chooser with `folder`.
  Reply scan(const std::filesystem::path& folder);
  // "Save All", answering its chooser with `folder`.
  Reply save_all(const std::filesystem::path& folder);
  // Turns a panel box's "activate" switch on.
  void activate(std::string_view box_title);
  // The image table's rows as shown, top to bottom, each with its four cells.
  std::vector<std::vector<std::string>> rows();
  // The preview label's text, and whether it shows an image.
  std::string status_text();
  bool preview_shown();
  // The folder label's text.
  std::string folder_text();
  // The titles of the program's top-level windows other than the main window.
  std::vector<std::string> dialog_titles();

  // Closes the main window as its close button does: the window manager's WM_DELETE_WINDOW
  // message to the window.
  void close_window();

 private:
  Reply send_to(const std::string& name, const tk::Obj& script);
  void keys(std::string_view widget, const std::vector<std::string>& keysyms, bool select);
  static std::vector<std::string> keysyms_of(std::string_view text);
  void reap(int status);

  TempDir logs_;
  tk::Interp* driver_ = nullptr;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string name_;
};

// The bytes of a file, or of nothing when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// Every entry directly in `folder`: name (the raw bytes the file system gave) to content; a
// subfolder maps to "<folder>", anything else that is not a regular file to "<not a regular
// file>", and a symbolic link says where it points before what it leads to.
std::vector<std::pair<std::string, std::string>> snapshot(const std::filesystem::path& folder);

// The names of the entries directly in `folder`, in the order the file system lists them.
std::vector<std::string> listing(const std::filesystem::path& folder);

}  // namespace support
