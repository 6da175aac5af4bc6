#pragma once
// A whole main window for GUI tests: its own interpreter, theme and working folder with the
// resource files, and stand-ins for Tk's folder chooser.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/image_editor.h"
#include "support/temp_dir.h"
#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/theme.h"

namespace support {

// Builds an ImageEditor on a window of a fixed size in a fresh working folder that holds the
// resource files. The folder chooser is replaced by a Tcl procedure that answers with the next
// queued folder (the empty text, a cancel, when none is queued) and counts its calls. Neither
// copyable nor movable.
class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture();
  ~EditorFixture() override;

  // Builds the editor on a window of `width` x `height` pixels.
  void build(int width = 1600, int height = 1000);
  // The next answer of the folder chooser.
  void answer_chooser(const std::filesystem::path& folder);
  void cancel_chooser();
  // How often the folder chooser was opened.
  int chooser_calls();
  // Processes pending events and redraws.
  void pump();
  // The preview label's text, and whether it shows an image.
  std::string status_text();
  bool preview_shown();
  // The table's rows as shown, top to bottom.
  std::vector<std::vector<std::string>> shown_rows();
  // Clicks the table row with the file name `name` (a real button press on its cells).
  void click_row(const std::string& name);
  // Replaces the text of an entry or combobox as a user does: select all, paste `text`.
  void paste_text(tk::Widget& field, const std::string& text);
  // Clicks a button or switch with the mouse: press and release over its middle. An error in
  // its command ends up as a background error, as it does for a user.
  void click(tk::Widget& widget);
  // Scans `folder` through the "Select Folder" button.
  void scan(const std::filesystem::path& folder);
  // Presses "Save All", answering its chooser with `folder` (a cancel when empty).
  void save_to(const std::filesystem::path& folder);

  TempDir work;   // working folder with the resources
  TempDir files;  // for the test's images
  std::filesystem::path old_cwd;
  tk::Interp interp;
  std::optional<ui::Theme> theme;
  std::optional<tk::Root> root;
  std::unique_ptr<ferrowyn::ImageEditor> editor;
};

}  // namespace support
