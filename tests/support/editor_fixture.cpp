/*
 * Runs the editor inside the test process, so a test can read its widget objects directly while
 * driving them with generated Tk events. The constructor prepares a working folder and a
 * replacement folder chooser, and build creates the editor, which the methods that read or click
 * its widgets need. Answers must be queued before the click that opens the chooser. The actions
 * end by pumping the event loop, so their effects can be checked on return.
 */
#include "support/editor_fixture.h"

#include "magick/library.h"

namespace support {

EditorFixture::EditorFixture() : old_cwd(std::filesystem::current_path()) {
  for (const char* name : {"info.png", "appicon_icon.ico"}) {
    std::filesystem::copy_file(std::filesystem::path(FERROWYN_RESOURCES) / name, work / name);
  }
  // The working folder is state of the whole process, which is why old_cwd is kept for the
  // destructor. The change comes after the copying, so a relative resource path still resolves
  // against the old folder.
  std::filesystem::current_path(work.path());
  magick::require_policy();
  theme.emplace(interp);
  root.emplace(interp);
  // The stand-in chooser: answers come through a variable, never through a script.
  interp.eval(
      "set ::chooser_answers {}\n"
      "set ::chooser_calls 0\n"
      "proc tk_chooseDirectory {args} {\n"
      "  incr ::chooser_calls\n"
      "  if {[llength $::chooser_answers] == 0} { return {} }\n"
      "  set answer [lindex $::chooser_answers 0]\n"
      "  set ::chooser_answers [lrange $::chooser_answers 1 end]\n"
      "  return $answer\n"
      "}\n");
}

EditorFixture::~EditorFixture() {
  // The editor goes first, while the root window and the interpreter it uses still exist. The old
  // folder is restored before the members are destroyed.
  editor.reset();
  std::filesystem::current_path(old_cwd);
}

void EditorFixture::build(int width, int height) {
  // The size is applied and processed before the editor is built, so its widgets are created in a
  // window of that size; 800 and 600 give "800x600+0+0".
  interp.call(
      {"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height) + "+0+0"});
  interp.update();
  editor = std::make_unique<ferrowyn::ImageEditor>(*root);
  pump();
}

void EditorFixture::answer_chooser(const std::filesystem::path& folder) {
  interp.call({"lappend", "::chooser_answers", folder.string()});
}

// An empty answer holds its place in the queue: after cancel_chooser and answer_chooser("/a"), the
// first chooser is cancelled and the second returns "/a".
void EditorFixture::cancel_chooser() { interp.call({"lappend", "::chooser_answers", ""}); }

int EditorFixture::chooser_calls() {
  return static_cast<int>(interp.get_var("chooser_calls").as_int());
}

void EditorFixture::pump() { interp.update(); }

std::string EditorFixture::status_text() { return editor->image_label->cget("-text").str(); }

bool EditorFixture::preview_shown() { return !editor->image_label->cget("-image").str().empty(); }

std::vector<std::vector<std::string>> EditorFixture::shown_rows() {
  std::vector<std::vector<std::string>> rows;
  tk::Treeview& tree = editor->image_list->view();
  for (const tk::Obj& item : tree.call({"children", ""}).elements()) {
    std::vector<std::string> cells;
    for (const tk::Obj& cell : tree.call({"item", item, "-values"}).elements()) {
      cells.push_back(cell.str());
    }
    rows.push_back(cells);
  }
  return rows;
}

void EditorFixture::click_row(const std::string& name) {
  tk::Treeview& tree = editor->image_list->view();
  pump();
  for (const tk::Obj& item : tree.call({"children", ""}).elements()) {
    if (tree.call({"item", item, "-values"}).elements().at(0).str() != name) continue;
    // `bbox` gives an empty result for a row scrolled out of view, so the row is brought into view
    // and the change processed before it is measured.
    tree.call({"see", item});
    pump();
    std::vector<tk::Obj> box = tree.call({"bbox", item}).elements();
    ASSERT_EQ(box.size(), 4u) << "row " << name << " is not visible";
    // The click lands just inside the left edge at half the height: a box of {0 20 200 18} gives x
    // = 5 and y = 29.
    const long long x = box[0].as_int() + 5;
    const long long y = box[1].as_int() + box[3].as_int() / 2;
    interp.call({"event", "generate", tree.path(), "<ButtonPress-1>", "-x", x, "-y", y});
    interp.call({"event", "generate", tree.path(), "<ButtonRelease-1>", "-x", x, "-y", y});
    pump();
    return;
  }
  FAIL() << "no row " << name;
}

void EditorFixture::paste_text(tk::Widget& field, const std::string& text) {
  interp.call({"focus", "-force", field.path()});
  // The whole text is selected so that the paste replaces it instead of adding to it.
  field.call({"selection", "range", 0, "end"});
  interp.call({"clipboard", "clear"});
  interp.call({"clipboard", "append", "--", text});
  interp.call({"event", "generate", field.path(), "<<Paste>>"});
  pump();
}

void EditorFixture::click(tk::Widget& widget) {
  pump();
  const long long x = widget.winfo("width") / 2;
  const long long y = widget.winfo("height") / 2;
  // The pointer enters before the press, as a real one does, because ttk's bindings track the
  // active state from that event.
  interp.call({"event", "generate", widget.path(), "<Enter>", "-x", x, "-y", y});
  interp.call({"event", "generate", widget.path(), "<ButtonPress-1>", "-x", x, "-y", y});
  interp.call({"event", "generate", widget.path(), "<ButtonRelease-1>", "-x", x, "-y", y});
  pump();
}

void EditorFixture::scan(const std::filesystem::path& folder) {
  answer_chooser(folder);
  click(*editor->open_button);
}

void EditorFixture::save_to(const std::filesystem::path& folder) {
  // An empty path stands for a cancelled chooser.
  if (folder.empty()) {
    cancel_chooser();
  } else {
    answer_chooser(folder);
  }
  click(*editor->final_save_button);
}

}  // namespace support
