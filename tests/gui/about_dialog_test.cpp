// The about dialog: a new window per click, its close button, and the addresses it opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/editor_fixture.h"

namespace {

class AboutDialog : public support::EditorFixture {
 protected:
  void SetUp() override {
    // A stand-in for the desktop's opener records every address it is asked to open.
    const std::filesystem::path opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (bin / "opened").string()
                          << "\"\n";
    chmod(opener.c_str(), 0755);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + old_path_).c_str(), 1);
    build();
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  std::vector<std::string> dialogs() {
    std::vector<std::string> found;
    for (const tk::Obj& child :
         interp.call({"winfo", "children", editor->main_frame->path()}).elements()) {
      if (interp.call({"winfo", "class", child}).str() == "Toplevel") {
        found.push_back(interp.call({"wm", "title", child}).str());
      }
    }
    return found;
  }
  // The widget of an open dialog whose text is `text`.
  std::string widget_with_text(const std::string& text) {
    for (const tk::Obj& top :
         interp.call({"winfo", "children", editor->main_frame->path()}).elements()) {
      if (interp.call({"winfo", "class", top}).str() != "Toplevel") continue;
      for (const tk::Obj& frame : interp.call({"winfo", "children", top}).elements()) {
        for (const tk::Obj& w : interp.call({"winfo", "children", frame}).elements()) {
          if (interp.call({w, "cget", "-text"}).str() == text) return w.str();
        }
      }
    }
    return "";
  }
  // The addresses the opener was asked for, waiting a little for the processes to finish.
  std::vector<std::string> opened(std::size_t expected) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
      lines.clear();
      std::ifstream in(bin / "opened");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }
  void mouse(const std::string& path, int button) {
    interp.call({"event", "generate", path, "<ButtonPress-" + std::to_string(button) + ">", "-x", 3,
                 "-y", 3});
    interp.call({"event", "generate", path, "<ButtonRelease-" + std::to_string(button) + ">", "-x",
                 3, "-y", 3});
    pump();
  }

  support::TempDir bin;
  std::string old_path_;
};

TEST_F(AboutDialog, EachClickOpensAnotherWindowAndOkClosesOnlyItsOwn) {
  click(*editor->info_icon);
  click(*editor->info_icon);
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"Info", "Info"}));
  for (const char* text : {"Ferrowyn", "Website", "version: 1.0.0", "Send a feedback", "Ok"}) {
    EXPECT_NE(widget_with_text(text), "") << text;
  }
  interp.call({widget_with_text("Ok"), "invoke"});
  pump();
  EXPECT_EQ(dialogs(), std::vector<std::string>{"Info"});
  // The main window stays usable: a third dialog opens beside the remaining one.
  click(*editor->info_icon);
  EXPECT_EQ(dialogs().size(), 2u);
}

TEST_F(AboutDialog, LinksOpenTheirAddressesAndARightClickDoesNothing) {
  click(*editor->info_icon);
  const std::string feedback = widget_with_text("Send a feedback");
  ASSERT_NE(feedback, "");
  mouse(feedback, 3);
  EXPECT_TRUE(opened(0).empty());
  mouse(feedback, 1);
  ferrowyn::Settings settings;
  EXPECT_EQ(opened(1), std::vector<std::string>{"mailto:" + settings.feedback_address});
  interp.call({widget_with_text("Website"), "invoke"});
  interp.call({widget_with_text("Website"), "invoke"});
  EXPECT_EQ(opened(3), (std::vector<std::string>{"mailto:" + settings.feedback_address,
                                                 settings.website_url, settings.website_url}));
  // The dialog is still there after the opener ran.
  EXPECT_EQ(dialogs(), std::vector<std::string>{"Info"});
}

}  // namespace
