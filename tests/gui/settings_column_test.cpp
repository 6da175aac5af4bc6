// The settings column on a window smaller than its boxes: the wheel scrolls it from wherever the
// pointer is over it, and the keyboard focus brings a field into view.
#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.h"
#include "support/gui.h"

namespace {

class SettingsColumn : public support::EditorFixture {
 protected:
  // A laptop's screen: the column is both higher and wider than its half.
  void SetUp() override { build(1366, 700); }

  ui::ScrolledArea& area() { return *editor->settings_area; }

  // Where the view starts, in content pixels, on the axis "x" or "y".
  double view_start(const char* axis) {
    return area().canvas.call({axis == std::string("x") ? "canvasx" : "canvasy", 0}).as_double();
  }

  // Whether `widget` lies wholly inside the visible part of the column.
  bool in_view(const std::string& widget) {
    pump();
    auto at = [&](const char* what, const std::string& path) {
      return interp.call({"winfo", what, path}).as_int();
    };
    const std::string canvas = area().canvas.path();
    const long long x = at("rootx", widget) - at("rootx", canvas);
    const long long y = at("rooty", widget) - at("rooty", canvas);
    return x >= 0 && y >= 0 && x + at("width", widget) <= at("width", canvas) &&
           y + at("height", widget) <= at("height", canvas);
  }

  // One turn of the wheel with the real pointer over the middle of `widget`: X11 reports it as
  // a press and release of button 4 (up) or 5 (down), with Shift held for sideways.
  void turn_wheel(tk::Widget& widget, int button, bool shift = false) {
    pump();
    const long long x = widget.winfo("width") / 2, y = widget.winfo("height") / 2;
    support::move_pointer(widget, static_cast<int>(x), static_cast<int>(y));
    const std::string number = std::to_string(button);
    const std::string modifier = shift ? "Shift-" : "";
    interp.call({"event", "generate", widget.path(), "<" + modifier + "ButtonPress-" + number + ">",
                 "-x", x, "-y", y});
    interp.call({"event", "generate", widget.path(),
                 "<" + modifier + "ButtonRelease-" + number + ">", "-x", x, "-y", y});
    pump();
  }
};

TEST_F(SettingsColumn, ShowsBothScrollBarsWhereTheBoxesDoNotFit) {
  pump();
  EXPECT_TRUE(area().vertical.winfo("ismapped"));
  EXPECT_TRUE(area().horizontal.winfo("ismapped"));
  EXPECT_EQ(view_start("y"), 0);
  EXPECT_EQ(view_start("x"), 0);
}

TEST_F(SettingsColumn, WheelOverTheExtendBoxScrollsTheColumn) {
  ferrowyn::Extend& extend = *editor->extend_modificator;
  // Down with the wheel over a label of the "General" box until the Extend box's field shows.
  for (int turn = 0; turn < 40 && !in_view(extend.extend_width_entry.path()); ++turn) {
    turn_wheel(*editor->folder_label, 5);
  }
  ASSERT_TRUE(in_view(extend.extend_width_entry.path()));
  const double bottom = view_start("y");
  ASSERT_GT(bottom, 0);

  // Over the field itself, up and back down.
  turn_wheel(extend.extend_width_entry, 4);
  EXPECT_LT(view_start("y"), bottom);
  turn_wheel(extend.extend_width_entry, 5);
  EXPECT_EQ(view_start("y"), bottom);

  // Over the side combobox the wheel scrolls the column too and leaves its choice alone.
  turn_wheel(extend.extend_side_entry, 4);
  EXPECT_LT(view_start("y"), bottom);
  EXPECT_EQ(extend.extend_side_entry.get(), "width");
  turn_wheel(extend.extend_side_entry, 5);
  EXPECT_EQ(view_start("y"), bottom);
  EXPECT_EQ(extend.extend_side_entry.get(), "width");

  // Shift with the wheel goes sideways; the height stays.
  turn_wheel(extend.extend_width_entry, 5, /*shift=*/true);
  EXPECT_GT(view_start("x"), 0);
  EXPECT_EQ(view_start("y"), bottom);
  turn_wheel(extend.extend_width_entry, 4, /*shift=*/true);
  EXPECT_EQ(view_start("x"), 0);
}

TEST_F(SettingsColumn, WheelEventsWithADeltaScrollTheColumn) {
  // Wheels reported as <MouseWheel> (a delta of 120 per notch, negative downwards).
  pump();
  support::move_pointer(*editor->filename_entry, 5, 5);
  interp.call({"event", "generate", editor->filename_entry->path(), "<MouseWheel>", "-delta", -120,
               "-x", 5, "-y", 5});
  pump();
  const double down = view_start("y");
  EXPECT_GT(down, 0);
  interp.call({"event", "generate", editor->filename_entry->path(), "<MouseWheel>", "-delta", 120,
               "-x", 5, "-y", 5});
  pump();
  EXPECT_EQ(view_start("y"), 0);
}

TEST_F(SettingsColumn, TabBringsEachFieldIntoView) {
  // From the first button of the column, Tab walks every field and switch down to the last
  // one; each shows fully as it gets the focus, also those that lay out of view before.
  const std::string last = editor->extend_modificator->use_input_background_color_checkbox.path();
  std::string focused = editor->open_button->path();
  interp.call({"focus", "-force", focused});
  pump();
  int brought_into_view = 0;
  bool reached_extend = false;
  for (int step = 0; step < 60 && focused != last; ++step) {
    const std::string next = interp.call({"tk_focusNext", focused}).str();
    const bool was_in_view = in_view(next);
    interp.call({"focus", "-force", focused});
    interp.call({"event", "generate", focused, "<KeyPress>", "-keysym", "Tab"});
    interp.call({"event", "generate", focused, "<KeyRelease>", "-keysym", "Tab"});
    pump();
    focused = interp.call({"focus"}).str();
    ASSERT_EQ(focused, next);
    ASSERT_EQ(focused.rfind(area().content.path() + ".", 0), 0u)
        << focused << " is not in the settings column";
    EXPECT_TRUE(in_view(focused)) << focused;
    if (!was_in_view) ++brought_into_view;
    reached_extend =
        reached_extend || focused == editor->extend_modificator->extend_width_entry.path();
  }
  EXPECT_EQ(focused, last);
  EXPECT_TRUE(reached_extend);
  EXPECT_GT(brought_into_view, 0);
  EXPECT_GT(view_start("y"), 0);
}

}  // namespace
