/*
 * Starts the program under test as a child process and drives its Tk window from the test's own
 * process. Commands travel by Tk's send from a hidden driver interpreter, and the child's output
 * goes to log files. The constructor only spawns; wait_ready must succeed next, since it finds the
 * child's interpreter name and installs the helper procedures that most later calls use. Those
 * calls build a word list, pass it through try_send or send, and split the text that comes back.
 * The exit status is collected once, in exited, and kept, because the process id means nothing
 * after that.
 */
#include "support/app_driver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

// POSIX leaves this declaration to the program; the constructor walks the array to build the
// child's environment.
extern char** environ;

namespace support {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a command sent into the program may take before the program counts as stuck.
constexpr auto kReplyLimit = 60s;

// Procedures the test installs inside the program. A literal script of this file: data never
// goes into it, it only ever arrives as the words of a list built by Tcl.
constexpr std::string_view kHelpers = R"tcl(
namespace eval ::e2e {
  variable answers {}
  variable calls 0
}
# The folder chooser answers with the next queued folder; with none queued it is cancelled.
proc ::tk_chooseDirectory {args} {
  incr ::e2e::calls
  if {![llength $::e2e::answers]} {return {}}
  set answer [lindex $::e2e::answers 0]
  set ::e2e::answers [lrange $::e2e::answers 1 end]
  return $answer
}
proc ::e2e::answer {folder} {lappend ::e2e::answers $folder; return}
proc ::e2e::calls {} {return $::e2e::calls}
proc ::e2e::all {root class} {
  set found {}
  foreach w [winfo children $root] {
    if {[winfo class $w] eq $class} {lappend found $w}
    lappend found {*}[all $w $class]
  }
  return $found
}
proc ::e2e::with_text {root class text} {
  foreach w [all $root $class] {
    if {![catch {$w cget -text} t] && $t eq $text} {return $w}
  }
  error "no $class with the text \"$text\" under $root"
}
proc ::e2e::after_label {root text} {
  set label [with_text $root TLabel $text]
  set slaves [pack slaves [winfo parent $label]]
  return [lindex $slaves [expr {[lsearch -exact $slaves $label] + 1}]]
}
proc ::e2e::focus_on {w} {
  focus -force $w
  update
}
# Tk drops key events while another program holds the display's focus, and other copies of the
# program may take it at any time; so each key takes the focus back right before it is pressed
# and released, with no event handled in between. With `select` the field's text is selected
# first, as part of the first key, so that no other program can take the selection away before
# the key replaces it.
proc ::e2e::keys {w keysyms {select 0}} {
  foreach k $keysyms {
    focus -force $w
    if {$select} {
      event generate $w <<SelectAll>>
      set select 0
    }
    event generate $w <KeyPress> -keysym $k
    focus -force $w
    event generate $w <KeyRelease> -keysym $k
    update
  }
}
proc ::e2e::paste {w text} {
  clipboard clear
  clipboard append -- $text
  focus -force $w
  event generate $w <<SelectAll>>
  event generate $w <<Paste>>
  update
}
proc ::e2e::choose {cb value} {
  set i [lsearch -exact [$cb cget -values] $value]
  if {$i < 0} {error "\"$value\" is not in the list of $cb"}
  ttk::combobox::SelectEntry $cb $i
  update
}
proc ::e2e::click {w} {
  update
  event generate $w <ButtonPress-1> -x 2 -y 2
  event generate $w <ButtonRelease-1> -x 2 -y 2
  update
}
proc ::e2e::invoke {w} {
  set result [$w invoke]
  update
  return $result
}
proc ::e2e::rows {} {
  set out {}
  foreach tree [all . Treeview] {
    foreach item [$tree children {}] {lappend out [$tree item $item -values]}
  }
  return $out
}
proc ::e2e::preview_label {} {
  return [lindex [all [with_text . TLabelframe {Image Preview}] TLabel] 0]
}
proc ::e2e::dialogs {} {
  set titles {}
  foreach w [all . Toplevel] {lappend titles [wm title $w]}
  return $titles
}
)tcl";

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Xlib's calls, taken from the libX11 that Tk has already loaded into this process.
template <typename F>
F* x_function(const char* name) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("no Xlib function ") + name);
  // Nothing checks the name against F, so callers pass decltype of the very function they name.
  return reinterpret_cast<F*>(symbol);
}

}  // namespace

// Copies over files that are already there; the folder itself must exist, or copy_file throws.
void put_resources(const fs::path& folder, Resources which) {
  const fs::path source = FERROWYN_RESOURCES;
  if (which == Resources::kBoth || which == Resources::kIconOnly) {
    fs::copy_file(source / "appicon_icon.ico", folder / "appicon_icon.ico",
                  fs::copy_options::overwrite_existing);
  }
  if (which == Resources::kBoth || which == Resources::kInfoOnly) {
    fs::copy_file(source / "info.png", folder / "info.png", fs::copy_options::overwrite_existing);
  }
}

// The interpreter is made on the first call and never deleted, so the reference stays good until
// the process ends. Withdrawing "." keeps its empty main window off the screen.
tk::Interp& driver_interp() {
  // The name must not start like the program's, so that it is never taken for it.
  static tk::Interp* interp = [] {
    auto* made = new tk::Interp("e2edriver");
    made->call({"wm", "withdraw", "."});
    return made;
  }();
  return *interp;
}

// Keeps one driver interpreter for each display name. If making one throws, its slot stays null
// and the next call tries again.
tk::Interp& driver_interp(const std::string& display) {
  static std::map<std::string, tk::Interp*> interps;
  tk::Interp*& interp = interps[display];
  if (interp == nullptr) {
    // Tk opens the display that DISPLAY names when the interpreter is made; the test's own
    // setting comes back right after, also when Tk fails.
    struct Restore {
      // This pointer serves only to tell an unset DISPLAY from an empty one. Its text may change
      // once setenv runs, so the value is copied into saved beforehand.
      const char* own = std::getenv("DISPLAY");
      std::string saved = own == nullptr ? "" : own;
      ~Restore() {
        if (own == nullptr) {
          unsetenv("DISPLAY");
        } else {
          setenv("DISPLAY", saved.c_str(), 1);
        }
      }
    } restore;
    setenv("DISPLAY", display.c_str(), 1);
    interp = new tk::Interp("e2edriver");
    interp->call({"wm", "withdraw", "."});
  }
  return *interp;
}

App::App(const fs::path& cwd, const fs::path& program, const std::string& display)
    // A display problem shows before anything is started.
    : driver_(display.empty() ? &driver_interp() : &driver_interp(display)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = (logs_ / "stdout").string();
  const std::string err = (logs_ / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child carries out these actions in the order they were added, so the log files are opened
  // before the directory changes. A relative program path is looked up after the change, from cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  // The test's environment, with DISPLAY replaced when the program runs elsewhere.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // The inherited entry is left out so that the child sees a single DISPLAY, the one added after
    // the loop.
    if (!display.empty() && std::string_view(*variable).starts_with("DISPLAY=")) continue;
    variables.emplace_back(*variable);
  }
  if (!display.empty()) variables.push_back("DISPLAY=" + display);
  // Pointers are taken only once variables is complete: a growing vector moves its strings, and a
  // short string holds its characters inside itself. Both vectors must outlive the posix_spawn
  // call.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // posix_spawn returns the error number itself instead of setting errno.
  const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::system_error(error, std::generic_category(), "posix_spawn");
}

// A child that has been reaped is left alone, because its id may by now belong to another process.
// Otherwise SIGKILL, which cannot be caught, ends it, and the blocking waitpid leaves no zombie
// behind.
App::~App() {
  if (!exited()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// Follows the shell's convention: exit code 3 is stored as 3, and death by SIGKILL, signal 9, as
// 128 + 9 = 137.
void App::reap(int status) {
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// More than a query: the first call after the child ends also reaps it and stores its status.
// Later calls answer from status_ and never wait on the id again. While the child runs, waitpid
// returns 0 and status_ stays empty.
bool App::exited() {
  if (status_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) reap(status);
  return status_.has_value();
}

// Polls every 20 ms. The result is empty if the program is still running at the limit; a limit of
// zero still checks once.
std::optional<int> App::wait_exit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exited() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  return status_;
}

std::string App::stdout_text() const { return slurp(logs_ / "stdout"); }
std::string App::stderr_text() const { return slurp(logs_ / "stderr"); }

// An error raised by the script inside the program and a failure of send itself both come back as
// ok == false, with only the text to tell them apart.
Reply App::send_to(const std::string& name, const tk::Obj& script) {
  tk::Interp& interp = *driver_;
  try {
    return Reply{true, interp.call({"send", name, script}).str()};
  } catch (const tk::Error& e) {
    return Reply{false, e.what()};
  }
}

// One deadline covers both stages, finding the interpreter and waiting for the window. Returns
// false when the program exits or time runs out.
bool App::wait_ready(std::chrono::milliseconds limit) {
  tk::Interp& interp = *driver_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string own_pid = std::to_string(pid_);
  // Several copies of the program may be running on the display; ours is the one whose
  // interpreter reports our child's process id.
  while (name_.empty()) {
    if (exited() || std::chrono::steady_clock::now() >= deadline) return false;
    for (const tk::Obj& candidate : interp.call({"winfo", "interps"}).elements()) {
      const std::string name = candidate.str();
      // Tk adds a suffix such as " #2" when a name is already taken on the display, so only the
      // start is compared.
      if (name.rfind("ferrowyn", 0) != 0) continue;
      const Reply reply = send_to(name, tk::Obj("pid"));
      // Tk refuses `send` on a display without access control; waiting would not change that.
      if (!reply.ok && reply.text.find("insecure") != std::string::npos) {
        throw tk::Error(reply.text +
                        " (start the display with an authorization file, or `xhost -`)");
      }
      if (reply.ok && reply.text == own_pid) {
        // A name that is not empty marks the program as registered; try_send refuses to work
        // before this.
        name_ = name;
        break;
      }
    }
    if (name_.empty()) std::this_thread::sleep_for(50ms);
  }
  // The loop below calls ::e2e::with_text, so the helpers have to be in place first. They also
  // replace the folder chooser before any test can open it.
  if (!send_to(name_, tk::Obj(kHelpers)).ok) return false;
  // The window is built when the last widget of the last panel exists.
  while (true) {
    if (exited() || std::chrono::steady_clock::now() >= deadline) return false;
    // An error reply here just means that the widget does not exist yet, so it leads to another
    // try.
    const Reply reply = try_send({"::e2e::with_text", ".", "TCheckbutton", "Use RBG"});
    if (reply.ok) return true;
    std::this_thread::sleep_for(50ms);
  }
}

Reply App::try_send(const std::vector<tk::Obj>& words) {
  if (name_.empty()) return Reply{false, "the program has not registered"};
  std::vector<tk::Obj> list_words{"list"};
  list_words.insert(list_words.end(), words.begin(), words.end());
  // Tcl's own list command does the quoting. The words ::e2e::paste, .e and "a b; exit" become the
  // script `::e2e::paste .e {a b; exit}`, which runs as one command with two arguments, whatever
  // the text contains.
  const tk::Obj script = driver_->call(list_words);
  // The child has been reaped by now, so no guard is started: its kill could hit another process
  // that was given the same id.
  if (exited()) return send_to(name_, script);
  // Tk's send waits for good on a program that is stuck inside a handler. Past a generous
  // bound the program is killed, so that the send fails and the test with it, instead of
  // hanging. The process is not reaped during the send, so its id is still this program's.
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  bool killed = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    // The predicate covers a reply that arrives before this thread starts to wait: done is already
    // true and the wait ends at once. It returns false only when the limit passes with done still
    // unset.
    if (!answered.wait_for(lock, kReplyLimit, [&] { return done; })) {
      killed = true;
      kill(pid_, SIGKILL);
    }
  });
  // The send stays on the calling thread, since a Tcl interpreter may be used only by the thread
  // that created it; the guard touches nothing but the flags and the process id.
  Reply reply = send_to(name_, script);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  answered.notify_one();
  // After the join, killed can be read without the lock.
  guard.join();
  if (killed) reply = Reply{false, "the program did not answer within the bound and was killed"};
  return reply;
}

// For calls whose failure should end the test step: an error reply becomes a tk::Error. A list
// result arrives as plain text, which callers wrap in tk::Obj to split.
std::string App::send(const std::vector<tk::Obj>& words) {
  Reply reply = try_send(words);
  if (!reply.ok) throw tk::Error(reply.text);
  return reply.text;
}

// A full round trip through the program's event loop. The variable lives in the ::e2e namespace,
// so wait_ready must have installed the helpers.
bool App::answers() {
  const Reply reply = try_send({"set", "::e2e::probe", "still here"});
  return reply.ok && reply.text == "still here";
}

// Lists the descendants of root depth first, each widget before its own children; root itself is
// not included.
std::vector<std::string> App::find_all(std::string_view tk_class, std::string_view root) {
  std::vector<std::string> paths;
  for (const tk::Obj& path : tk::Obj(send({"::e2e::all", root, tk_class})).elements()) {
    paths.push_back(path.str());
  }
  return paths;
}

// Returns the first match in the order of find_all and throws if there is none. The text must
// match exactly, trailing spaces included.
std::string App::find(std::string_view tk_class, std::string_view text, std::string_view root) {
  return send({"::e2e::with_text", root, tk_class, text});
}

std::string App::box(std::string_view title) { return find("TLabelframe", title); }

// Finds the widget packed right after the label in the label's parent. The label must itself be
// packed there; when it is the last one, the result is an empty string.
std::string App::field(std::string_view box_title, std::string_view label_text) {
  return send({"::e2e::after_label", box(box_title), label_text});
}

// Returns the reply instead of throwing, so that a test can examine an error raised by the
// widget's command.
Reply App::invoke(std::string_view widget) { return try_send({"::e2e::invoke", widget}); }

// Goes through the widget's mouse bindings, while invoke runs its command directly.
void App::click(std::string_view widget) { send({"::e2e::click", widget}); }

void App::press_keys(std::string_view widget, const std::vector<std::string>& keysyms) {
  keys(widget, keysyms, false);
}

void App::keys(std::string_view widget, const std::vector<std::string>& keysyms, bool select) {
  std::vector<tk::Obj> words;
  for (const std::string& keysym : keysyms) words.emplace_back(keysym);
  // The keysyms travel as one nested list, because the helper expects them in a single argument.
  send({"::e2e::keys", widget, tk::Obj::list(words), select ? 1 : 0});
}

// "a-1 b" gives a, minus, 1, space, b. An unsupported character throws before any key has been
// sent, so the field is not left half typed.
std::vector<std::string> App::keysyms_of(std::string_view text) {
  std::vector<std::string> keysyms;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      keysyms.emplace_back(1, c);
    } else if (c == ' ') {
      keysyms.emplace_back("space");
    } else if (c == '-') {
      keysyms.emplace_back("minus");
    } else if (c == '_') {
      keysyms.emplace_back("underscore");
    } else if (c == '.') {
      keysyms.emplace_back("period");
    } else {
      throw std::invalid_argument(std::string("no key for '") + c + "'; paste it instead");
    }
  }
  return keysyms;
}

void App::type_text(std::string_view widget, std::string_view text) {
  keys(widget, keysyms_of(text), false);
}

void App::clear_field(std::string_view widget) { keys(widget, {"BackSpace"}, true); }

// With an empty text there is no first key to carry the selection, so the field keeps its content;
// clear_field is the call that empties it.
void App::retype(std::string_view widget, std::string_view text) {
  keys(widget, keysyms_of(text), true);
}

// Accepts characters that keysyms_of rejects, but replaces the display's clipboard.
void App::paste_over(std::string_view widget, std::string_view text) {
  send({"::e2e::paste", widget, text});
}

// The value must be in the combobox's list, or this throws. The helper uses ttk's own selection
// procedure, which also raises <<ComboboxSelected>>, so the program's handler runs as it would for
// a user.
void App::choose(std::string_view combobox, std::string_view value) {
  send({"::e2e::choose", combobox, value});
}

void App::focus(std::string_view widget) { send({"::e2e::focus_on", widget}); }

std::string App::text_of(std::string_view widget) { return send({widget, "get"}); }

bool App::selected(std::string_view widget) {
  return tk::Obj(send({widget, "instate", "selected"})).as_bool();
}

// Each opening of the chooser takes one queued folder, oldest first; an answer that is not used
// stays queued for the next opening.
void App::answer_chooser(const fs::path& folder) { send({"::e2e::answer", folder.string()}); }

// Counts openings that were cancelled for lack of an answer as well.
int App::chooser_calls() { return static_cast<int>(tk::Obj(send({"::e2e::calls"})).as_int()); }

Reply App::scan(const fs::path& folder) {
  // The answer must be queued before the button is pressed, because the replaced chooser reads the
  // queue while invoke is still running.
  answer_chooser(folder);
  return invoke(find("TButton", "Select Folder"));
}

Reply App::save_all(const fs::path& folder) {
  answer_chooser(folder);
  return invoke(find("TButton", "Save All"));
}

void App::activate(std::string_view box_title) {
  const std::string toggle = find("TCheckbutton", "activate", box(box_title));
  // The toggle is pressed only when it is off, so a second call does not switch it off again.
  if (!selected(toggle)) {
    const Reply reply = invoke(toggle);
    if (!reply.ok) throw tk::Error(reply.text);
  }
}

// The reply is a list of rows, each itself a list of cells, hence the two levels of splitting.
// Rows of several trees follow one another; items nested under another item are not included.
std::vector<std::vector<std::string>> App::rows() {
  std::vector<std::vector<std::string>> out;
  for (const tk::Obj& row : tk::Obj(send({"::e2e::rows"})).elements()) {
    std::vector<std::string> cells;
    for (const tk::Obj& cell : row.elements()) cells.push_back(cell.str());
    out.push_back(std::move(cells));
  }
  return out;
}

std::string App::status_text() { return send({send({"::e2e::preview_label"}), "cget", "-text"}); }

// An empty -image option means that the label shows no picture.
bool App::preview_shown() {
  return !send({send({"::e2e::preview_label"}), "cget", "-image"}).empty();
}

std::string App::folder_text() {
  return send({send({"::e2e::after_label", box("General"), "Folder: "}), "cget", "-text"});
}

// The search starts below ".", so the main window's own title is not among the results.
std::vector<std::string> App::dialog_titles() {
  std::vector<std::string> titles;
  for (const tk::Obj& title : tk::Obj(send({"::e2e::dialogs"})).elements()) {
    titles.push_back(title.str());
  }
  return titles;
}

// Returns as soon as the event is sent, without waiting for the program to react; wait_exit tells
// whether it ended. The driver's connection can be used because driver_ was opened on the display
// the program runs on.
void App::close_window() {
  // The window manager's close button sends WM_DELETE_WINDOW to the toplevel's wrapper, the
  // parent of the window that `winfo id` names; so does this.
  const Window inner = std::stoul(send({"winfo", "id", "."}), nullptr, 0);
  Tk_Window main_window = Tk_MainWindow(driver_->raw());
  Display* display = Tk_Display(main_window);
  auto query_tree = x_function<decltype(XQueryTree)>("XQueryTree");
  auto x_free = x_function<decltype(XFree)>("XFree");
  auto intern_atom = x_function<decltype(XInternAtom)>("XInternAtom");
  auto send_event = x_function<decltype(XSendEvent)>("XSendEvent");
  auto flush = x_function<decltype(XFlush)>("XFlush");
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (query_tree(display, inner, &root, &parent, &children, &count) == 0) {
    throw std::runtime_error("cannot find the program's window");
  }
  // Only the parent is wanted, but Xlib allocates the list of children too and leaves it to the
  // caller to free.
  if (children != nullptr) x_free(children);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = parent;
  event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, here the program.
  send_event(display, parent, False, NoEventMask, &event);
  // Xlib buffers requests; without the flush the event could sit in this process while the test
  // waits for the window to close.
  flush(display);
}

std::string file_bytes(const fs::path& path) { return slurp(path); }

// Lists one level only, so a subfolder's content is not compared.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Only regular files are read: reading a FIFO would wait for a writer.
    std::error_code ignored;
    // These checks follow links. A link to a.txt that holds "x" gives "<link to a.txt> x", and one
    // whose target is gone gives "<link to gone> <not a regular file>".
    std::string content = entry.is_directory(ignored)      ? "<folder>"
                          : entry.is_regular_file(ignored) ? slurp(entry.path())
                                                           : "<not a regular file>";
    if (entry.is_symlink(ignored)) {
      content = "<link to " + fs::read_symlink(entry.path(), ignored).string() + "> " + content;
    }
    entries.emplace_back(entry.path().filename().string(), std::move(content));
  }
  // Directory order is unspecified; sorting lets two snapshots be compared with ==.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The names come in the directory's own unspecified order, so callers must not rely on it.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace support
