// The settings column on a window smaller than its boxes: the wheel scrolls it from wherever the
// pointer is over it, and the keyboard focus brings a field into view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/gui.h"

namespace {

class SettingsColumn : public support::EditorFixture {
 protected:
  // A laptop's 1366 x 768 screen: the column is both higher and wider than its half.
  void SetUp() override { build(1366, 768); }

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

  double work_in_field_then_scroll_away(tk::Widget& field);
  void expect_tab_brings_next_into_view();
  ::testing::AssertionResult list_beside_field(const std::string& box, const std::string& popdown);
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

// The user turns the wheel down to the Extend box, clicks into its width field, then turns the
// wheel back up to the column's top, where the field is out of view; the test goes on from where
// the column then stands.
double SettingsColumn::work_in_field_then_scroll_away(tk::Widget& field) {
  interp.call({"focus", "-force", interp.call({"winfo", "toplevel", field.path()})});
  pump();
  for (int turn = 0; turn < 40 && !in_view(field.path()); ++turn) {
    turn_wheel(*editor->folder_label, 5);
  }
  support::click(field);
  EXPECT_TRUE(
      support::pump_until(interp, [&] { return interp.call({"focus"}).str() == field.path(); }));
  EXPECT_TRUE(in_view(field.path()));
  for (int turn = 0; turn < 40 && view_start("y") > 0; ++turn) {
    turn_wheel(*editor->folder_label, 4);
  }
  EXPECT_FALSE(in_view(field.path()));
  return view_start("y");
}

// Tab from the field that has the focus: the next one comes into view.
void SettingsColumn::expect_tab_brings_next_into_view() {
  const std::string from = interp.call({"focus"}).str();
  interp.call({"event", "generate", from, "<KeyPress>", "-keysym", "Tab"});
  interp.call({"event", "generate", from, "<KeyRelease>", "-keysym", "Tab"});
  pump();
  const std::string next = interp.call({"focus"}).str();
  EXPECT_NE(next, from);
  EXPECT_TRUE(in_view(next)) << next;
}

TEST_F(SettingsColumn, ClosingTheAboutDialogLeavesTheColumnWhereTheUserScrolledIt) {
  tk::Widget& field = editor->extend_modificator->extend_width_entry;
  const double scrolled = work_in_field_then_scroll_away(field);
  ASSERT_FALSE(HasFailure());

  // The info icon opens the dialog, which the window manager gives the focus.
  support::click(*editor->info_icon);
  std::string dialog;
  for (const tk::Obj& child :
       interp.call({"winfo", "children", editor->main_frame->path()}).elements()) {
    if (interp.call({"winfo", "class", child}).str() == "Toplevel") dialog = child.str();
  }
  ASSERT_NE(dialog, "");
  ASSERT_TRUE(support::pump_until(interp, [&] {
    return interp.call({"focus"}).str().rfind(dialog, 0) == 0;
  })) << "the dialog never got the focus";

  // "Ok" closes it; the main window gets the focus back, on the same field.
  std::string ok;
  std::vector<std::string> todo = {dialog};
  while (!todo.empty() && ok.empty()) {
    const std::string w = todo.back();
    todo.pop_back();
    if (interp.call({"winfo", "class", w}).str() == "TButton" &&
        interp.call({w, "cget", "-text"}).str() == "Ok") {
      ok = w;
    }
    for (const tk::Obj& child : interp.call({"winfo", "children", w}).elements()) {
      todo.push_back(child.str());
    }
  }
  ASSERT_NE(ok, "");
  pump();
  const long long x = interp.call({"winfo", "width", ok}).as_int() / 2;
  const long long y = interp.call({"winfo", "height", ok}).as_int() / 2;
  interp.call({"event", "generate", ok, "<Enter>", "-x", x, "-y", y});
  interp.call({"event", "generate", ok, "<ButtonPress-1>", "-x", x, "-y", y});
  interp.call({"event", "generate", ok, "<ButtonRelease-1>", "-x", x, "-y", y});
  ASSERT_TRUE(support::pump_until(interp, [&] {
    return !interp.call({"winfo", "exists", dialog}).as_bool() &&
           interp.call({"focus"}).str() == field.path();
  })) << "the focus did not come back to the field";
  support::pump_for(interp, 100);
  EXPECT_EQ(view_start("y"), scrolled);
  EXPECT_FALSE(in_view(field.path()));

  // Moving the focus on from there still brings the next field into view.
  expect_tab_brings_next_into_view();
}

TEST_F(SettingsColumn, SwitchingToAnotherProgramAndBackLeavesTheColumnWhereTheUserScrolledIt) {
  tk::Widget& field = editor->extend_modificator->extend_width_entry;
  const double scrolled = work_in_field_then_scroll_away(field);
  ASSERT_FALSE(HasFailure());

  // Another program's window takes the focus (a Tk application of its own, with its own main
  // window), and the program loses it.
  tk::Interp other("otherprogram");
  other.call({"wm", "geometry", ".", "300x200+900+300"});
  other.update();
  ASSERT_TRUE(support::pump_until(interp, [&] {
    other.call({"focus", "-force", "."});
    other.update();
    return interp.call({"focus"}).str().empty();
  })) << "the other window never took the focus";

  // The other program closes; the window manager gives the focus back to the main window, and
  // Tk to the field that had it.
  other.call({"destroy", "."});
  ASSERT_TRUE(support::pump_until(interp, [&] {
    return interp.call({"focus"}).str() == field.path();
  })) << "the focus did not come back to the field";
  support::pump_for(interp, 100);
  EXPECT_EQ(view_start("y"), scrolled);
  EXPECT_FALSE(in_view(field.path()));

  expect_tab_brings_next_into_view();
}

// Whether the pop-down list `popdown` of the combobox `box` lies right under or over the field
// as it is drawn, left edges together.
::testing::AssertionResult SettingsColumn::list_beside_field(const std::string& box,
                                                             const std::string& popdown) {
  auto at = [&](const char* what, const std::string& path) {
    return interp.call({"winfo", what, path}).as_int();
  };
  const long long field_top = at("rooty", box), field_bottom = field_top + at("height", box);
  const long long list_top = at("rooty", popdown), list_bottom = list_top + at("height", popdown);
  const bool clear = list_top >= field_bottom || list_bottom <= field_top;
  const bool next_to =
      std::abs(list_top - field_bottom) <= 2 || std::abs(list_bottom - field_top) <= 2;
  const bool aligned = std::abs(at("rootx", popdown) - at("rootx", box)) <= 2;
  if (clear && next_to && aligned) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "list at x " << at("rootx", popdown) << ", y " << list_top << ".." << list_bottom
         << "; field at x " << at("rootx", box) << ", y " << field_top << ".." << field_bottom;
}

// The Extend box's side combobox with its lower half below the view, clicked on its arrow where
// it shows: the list opens right under (or over) the field as it stands once the click has
// brought it into view. Later, with the column scrolled away from it, the Down key opens the
// list at the field just the same.
TEST_F(SettingsColumn, AComboboxPartlyOutOfViewOpensItsListClearOfItsField) {
  tk::Combobox& side = editor->extend_modificator->extend_side_entry;
  const std::string box = side.path();
  const std::string canvas = area().canvas.path();
  auto at = [&](const char* what, const std::string& path) {
    return interp.call({"winfo", what, path}).as_int();
  };
  const std::string popdown = interp.call({"ttk::combobox::PopdownWindow", box}).str();
  pump();

  // The column scrolled, as its scroll bar does, so that half of the field lies below the view.
  const long long height = at("height", box);
  const long long in_content = at("rooty", box) - at("rooty", area().content.path());
  const long long start = in_content + height / 2 - at("height", canvas);
  ASSERT_GT(start, 0) << "the field shows wholly at the column's top";
  area().canvas.call(
      {"yview", "moveto",
       static_cast<double>(start) / static_cast<double>(area().content.winfo("height"))});
  pump();
  ASSERT_FALSE(in_view(box));

  // The arrow at the right end, on the half that shows.
  const long long x = at("width", box) - 4, y = height / 4;
  ASSERT_NE(interp.call({box, "identify", "element", x, y}).str().find("arrow"), std::string::npos);
  support::move_pointer(side, static_cast<int>(x), static_cast<int>(y));
  interp.call({"event", "generate", box, "<ButtonPress-1>", "-x", x, "-y", y});
  ASSERT_TRUE(support::pump_until(interp, [&] { return at("ismapped", popdown) != 0; }));
  interp.call({"event", "generate", box, "<ButtonRelease-1>", "-x", x, "-y", y});
  pump();
  EXPECT_TRUE(in_view(box));
  EXPECT_TRUE(list_beside_field(box, popdown));

  // Escape closes the list again, keeps the value and leaves the focus on the field.
  const std::string value = side.get();
  interp.call({"event", "generate", popdown + ".f.l", "<KeyPress>", "-keysym", "Escape"});
  ASSERT_TRUE(support::pump_until(interp, [&] { return at("ismapped", popdown) == 0; }));
  EXPECT_EQ(side.get(), value);
  ASSERT_TRUE(support::pump_until(interp, [&] { return interp.call({"focus"}).str() == box; }));

  // Up to the column's top with the wheel, the field out of view; then the Down key.
  for (int turn = 0; turn < 40 && view_start("y") > 0; ++turn) {
    turn_wheel(*editor->folder_label, 4);
  }
  ASSERT_FALSE(in_view(box));
  interp.call({"event", "generate", box, "<KeyPress>", "-keysym", "Down"});
  ASSERT_TRUE(support::pump_until(interp, [&] { return at("ismapped", popdown) != 0; }));
  interp.call({"event", "generate", box, "<KeyRelease>", "-keysym", "Down"});
  pump();
  EXPECT_TRUE(in_view(box));
  EXPECT_TRUE(list_beside_field(box, popdown));
  interp.call({"event", "generate", popdown + ".f.l", "<KeyPress>", "-keysym", "Escape"});
  ASSERT_TRUE(support::pump_until(interp, [&] { return at("ismapped", popdown) == 0; }));
}

}  // namespace
