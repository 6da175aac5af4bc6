// The main window as it starts: its texts, switches, boxes and the one division of its size.
#include <gtest/gtest.h>

#include "support/editor_fixture.h"

namespace {

using MainWindow = support::EditorFixture;

TEST_F(MainWindow, StartsWithItsDefaults) {
  build();
  ferrowyn::ImageEditor& e = *editor;
  EXPECT_EQ(interp.call({"wm", "title", "."}).str(), "Ferrowyn");
  EXPECT_EQ(e.filename_entry->get(), "_modificated");
  EXPECT_EQ(e.format_option->get(), "ORIGINAL");
  EXPECT_EQ(e.format_option->cget("-values").str(), "ORIGINAL PNG JPEG WEBP");
  EXPECT_TRUE(e.safename_checkbox->instate("selected"));
  EXPECT_FALSE(e.resize_frame->is_activated());
  EXPECT_FALSE(e.corp_frame->is_activated());
  EXPECT_FALSE(e.extend_frame->is_activated());
  EXPECT_EQ(e.folder_entry->cget("-text").str(), "");
  EXPECT_EQ(status_text(), "No image to display");
  EXPECT_FALSE(preview_shown());
  EXPECT_TRUE(shown_rows().empty());
  EXPECT_TRUE(e.image_files.empty());
  EXPECT_FALSE(e.folder_path.has_value());
  std::vector<std::string> titles;
  for (ferrowyn::ModificatorFrame* box :
       {e.resize_frame.get(), e.corp_frame.get(), e.extend_frame.get()}) {
    titles.push_back(box->cget("-text").str());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Resize", "Crop", "Extend"}));
  // The boxes stand in the settings column in this order.
  std::vector<std::string> packed;
  for (const tk::Obj& slave :
       interp.call({"pack", "slaves", e.settings_area->content.path()}).elements()) {
    packed.push_back(slave.str());
  }
  EXPECT_EQ(packed, (std::vector<std::string>{e.general_box->path(), e.save_frame->path(),
                                              e.resize_frame->path(), e.corp_frame->path(),
                                              e.extend_frame->path()}));
  // "Resize" sits 10 pixels from the column's edges, the others 20; a box keeps its ipadx.
  auto pack_option = [&](tk::Widget& w, const char* option) {
    tk::Obj info = interp.call({"pack", "info", w.path()});
    return interp.call({"dict", "get", info, option}).str();
  };
  EXPECT_EQ(pack_option(*e.resize_frame, "-padx"), "10");
  EXPECT_EQ(pack_option(*e.corp_frame, "-padx"), "20");
  EXPECT_EQ(pack_option(*e.extend_frame, "-ipadx"), "20");
  EXPECT_EQ(pack_option(*e.extend_frame, "-ipady"), "30");
}

TEST_F(MainWindow, HalvesAreExactForEvenAndOddWidths) {
  struct Case {
    int width, height;
    long long left_pixels;
  };
  for (const Case c : {Case{1600, 1000, 800}, Case{1599, 999, 800}}) {
    SCOPED_TRACE(c.width);
    editor.reset();
    build(c.width, c.height);
    ferrowyn::ImageEditor& e = *editor;
    ASSERT_EQ(e.width(), c.width);
    ASSERT_EQ(e.height(), c.height);
    // Exact halves (not truncated ones) round the same way for both frames, so the halves meet
    // without a gap or an overlap.
    EXPECT_EQ(e.left_frame->winfo("width"), c.left_pixels);
    EXPECT_EQ(e.right_frame->winfo("x"), c.left_pixels);
    EXPECT_EQ(e.bottom_right_frame->winfo("y"), e.top_right_frame->winfo("height"));
  }
}

TEST_F(MainWindow, ColumnFitsItsHalfOnTheScreenItWasDrawnFor) {
  // The maximised window of a 1920 x 1080 screen under a window manager's title bar.
  build(1920, 1050);
  ferrowyn::ImageEditor& e = *editor;
  ui::ScrolledArea& area = *e.settings_area;
  EXPECT_FALSE(area.vertical.winfo("ismapped"));
  EXPECT_FALSE(area.horizontal.winfo("ismapped"));
  // The boxes' parent is the left half's exact size and place, so they stand where the packing
  // puts them.
  EXPECT_EQ(area.content.winfo("width"), e.left_frame->winfo("width"));
  EXPECT_EQ(area.content.winfo("height"), e.left_frame->winfo("height"));
  EXPECT_EQ(area.content.winfo("rootx"), e.left_frame->winfo("rootx"));
  EXPECT_EQ(area.content.winfo("rooty"), e.left_frame->winfo("rooty"));
  EXPECT_EQ(e.general_box->winfo("x"), 20);
  EXPECT_EQ(e.general_box->winfo("y"), 20);
  EXPECT_EQ(e.resize_frame->winfo("x"), 10);
  // Every row gets the width it asks for.
  for (tk::Widget* row : {static_cast<tk::Widget*>(e.save_frame.get()),
                          static_cast<tk::Widget*>(&e.corp_modificator->sides_frame)}) {
    EXPECT_GE(row->winfo("width"), row->winfo("reqwidth")) << row->path();
  }
  // With nothing to scroll, the wheel leaves the column where it is.
  interp.call({"event", "generate", e.folder_label->path(), "<ButtonPress-5>", "-x", 2, "-y", 2});
  pump();
  EXPECT_EQ(area.canvas.call({"canvasy", 0}).as_double(), 0);
}

TEST_F(MainWindow, LayoutDoesNotFollowLaterResizes) {
  build(1600, 1000);
  const long long before = editor->left_frame->winfo("width");
  interp.call({"wm", "geometry", ".", "800x600"});
  pump();
  EXPECT_EQ(editor->left_frame->winfo("width"), before);
  EXPECT_EQ(editor->right_frame->winfo("x"), before);
}

}  // namespace
