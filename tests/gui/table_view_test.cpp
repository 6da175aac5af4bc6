// The table view on real Tk widgets, driven as a user drives it: typing into the search entry,
// clicking headings, right-click menus, selections and CSV export through the save dialog.
#include "ui/table_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

// Only the first column stretches, so its real width depends on the window. The numbers after each
// title are the width and the minimum width in pixels; the last column's minimum is 30, not 20,
// and the double-click test relies on it.
const std::vector<ui::ColumnDef> kColumns = {
    {"File Name", 200, 20, true, "w"},
    {"Dimension", 200, 20, false, "center"},
    {"Format", 100, 20, false, "center"},
    {"Size", 180, 30, false, "e"},
};

// The values make sorting and filtering visible: names, formats and sizes are all out of order,
// "10 x 10" and "PNG" each stand in two rows, and "12.35 KB" would come before "2.0 KB" if sizes
// were compared as text. Expected results all over the tests depend on these rows and their order.
const Rows kRows = {
    {"b.png", "20 x 10", "PNG", "2.0 KB"},
    {"Café.JPG", "10 x 10", "JPEG", "1.5 KB"},
    {"a.webp", "30 x 5", "WEBP", "0.0 KB"},
    {"c.png", "10 x 10", "PNG", "12.35 KB"},
};

// Splits a Tcl list by its elements, not by blanks, so a value such as "20 x 10" stays one string.
std::vector<std::string> strings(const tk::Obj& list) {
  std::vector<std::string> out;
  for (const tk::Obj& e : list.elements()) out.push_back(e.str());
  return out;
}

// Gives each test an interpreter and main window of its own. The helpers find items, cells and
// menus by asking Tk for the current state, then send events to the widget's window, so the
// table's own bindings do the work. Columns are numbered as data columns throughout: 2 means "c2"
// wherever that column is shown.
class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    interp_ = std::make_unique<tk::Interp>();
    root_ = std::make_unique<tk::Root>(*interp_);
    // Failures inside handlers are collected, so that a test sees them.
    interp_->eval("set ::errors {}; proc bgerror {msg} { lappend ::errors $msg }");
    // The columns ask for 200 + 200 + 100 + 180 = 680 pixels, so at 900 all of them are in view
    // and every cell has a box to click on.
    call({"wm", "geometry", ".", "900x400+0+0"});
  }

  // The pending events run first, so that an error in a late handler is collected before the list
  // is read. Then the table goes before its main window, and the window before the interpreter
  // that both use.
  void TearDown() override {
    update();
    EXPECT_EQ(interp_->get_var("errors").str(), "");
    table_.reset();
    root_.reset();
    interp_.reset();
  }

  // May be called again within a test: the new table is built before the assignment destroys the
  // old one. The update lays the widgets out; without it the tree has no cell boxes to give.
  void make_table(const Rows& rows = kRows, bool searchable = true) {
    table_ = std::make_unique<ui::TableView>(*root_, kColumns, rows, searchable, "primary");
    table_->pack({"-fill", "both", "-expand", 1});
    update();
  }

  tk::Obj call(std::initializer_list<tk::Obj> words) { return interp_->call(words); }
  void update() { interp_->update(); }
  std::string tree() { return table_->view().path(); }
  tk::Obj tree_call(std::initializer_list<tk::Obj> words) { return table_->view().call(words); }

  // The texts that the tree view shows in data column `column`, top to bottom.
  Texts shown(int column = 0) {
    Texts out;
    // The children of the root item, whose name is the empty string, are the rows now attached to
    // the tree, in display order. A detached item is not among them.
    for (const std::string& item : strings(tree_call({"children", ""}))) {
      // Asking by the column's id, not its place on screen, gives the right texts even when
      // columns are moved or hidden.
      out.push_back(tree_call({"set", item, "c" + std::to_string(column)}).str());
    }
    return out;
  }

  // The item showing `name` in its first column.
  std::string item_of(const std::string& name) {
    // The first match wins, so rows a test looks up need distinct names.
    for (const std::string& item : strings(tree_call({"children", ""}))) {
      if (tree_call({"set", item, "c0"}).str() == name) return item;
    }
    // This marks the test as failed but does not stop it; the empty string returned next names the
    // tree's root item, not a row.
    ADD_FAILURE() << "no row " << name;
    return "";
  }

  // Replaces the whole selection. The names may come in any order, but each has to be shown at the
  // time. The update lets handlers of the selection event run before the test goes on.
  void select(const Texts& names) {
    std::vector<tk::Obj> items;
    for (const std::string& name : names) items.emplace_back(item_of(name));
    tree_call({"selection", "set", tk::Obj::list(items)});
    update();
  }

  // The centre of the cell of the first shown row in data column `column`, and the middle of
  // its heading above.
  struct Point {
    // Pixels from the tree widget's top left corner, as "bbox" gives them and "event generate"
    // takes them.
    int x, y;
  };
  // The box is x, y, width and height. Tk answers with an empty list for a cell that is scrolled
  // out of view.
  std::vector<int> bbox(const std::string& item, int column) {
    std::vector<int> box;
    for (const tk::Obj& v : tree_call({"bbox", item, "c" + std::to_string(column)}).elements()) {
      box.push_back(static_cast<int>(v.as_int()));
    }
    EXPECT_EQ(box.size(), 4u) << "cell not in view";
    // Pads a missing box with zeros, so that callers can index all four numbers after the failed
    // expectation.
    box.resize(4);
    return box;
  }
  Point cell_point(const std::string& item, int column) {
    std::vector<int> b = bbox(item, column);
    // A box of {200, 25, 100, 20}, for example, gives the point {250, 35}.
    return {b[0] + b[2] / 2, b[1] + b[3] / 2};
  }
  // Tk gives no box for a heading, so its place comes from the first row: the same x as the cell,
  // and half the height above the row. With the row's top at 24, y is 12. At least one row must be
  // shown, or at(0) throws.
  Point heading_point(int column) {
    std::string first = strings(tree_call({"children", ""})).at(0);
    std::vector<int> b = bbox(first, column);
    Point p{b[0] + b[2] / 2, b[1] / 2};
    // Checks that the point really hits a heading, since everything a click there is meant to do
    // depends on it.
    EXPECT_EQ(tree_call({"identify", "region", p.x, p.y}).str(), "heading");
    return p;
  }

  // Both events are needed: the tree acts on a heading when the button is released over it, not
  // when it is pressed.
  void click(Point p, int button = 1) {
    std::string b = std::to_string(button);
    call({"event", "generate", tree(), "<ButtonPress-" + b + ">", "-x", p.x, "-y", p.y});
    call({"event", "generate", tree(), "<ButtonRelease-" + b + ">", "-x", p.x, "-y", p.y});
    update();
  }

  void click_heading(int column) { click(heading_point(column)); }

  // Types text into the search entry key by key, then presses `enter`.
  void type_search(const std::string& text, const std::string& enter = "Return") {
    // The text is added to what the entry already holds, so a test that searches twice has to
    // empty the entry in between.
    std::string entry = search_entry();
    // Tk sends key events to the window that has the focus. Forcing it makes the keys arrive even
    // when another program had the focus.
    call({"focus", "-force", entry});
    update();
    for (char c : text) {
      // Letters and digits are their own key names, but a blank has to be called "space". The loop
      // goes byte by byte, so the text must be plain ASCII; this is why a test searches for "caf"
      // and not "café".
      std::string keysym = c == ' ' ? "space" : std::string(1, c);
      call({"event", "generate", entry, "<KeyPress>", "-keysym", keysym});
    }
    call({"event", "generate", entry, "<KeyPress>", "-keysym", enter});
    update();
  }

  // Widgets of the table by class, in creation order.
  std::vector<std::string> descendants(const std::string& of, const std::string& cls) {
    std::vector<std::string> found;
    // A widget comes before its own descendants, and `of` itself is not in the result.
    for (const std::string& child : strings(call({"winfo", "children", of}))) {
      if (call({"winfo", "class", child}).str() == cls) found.push_back(child);
      for (const std::string& deeper : descendants(child, cls)) found.push_back(deeper);
    }
    return found;
  }
  // Throws when the table was made without a search bar.
  std::string search_entry() { return descendants(table_->path(), "TEntry").at(0); }
  std::string reset_button() { return descendants(table_->path(), "TButton").at(0); }

  // Right-clicks at `p`, checks that a menu opened and picks its entry `label`, as a user
  // choosing it would (the menu closes, then the entry runs).
  void menu_choose(Point p, const std::string& label) {
    click(p, 3);
    std::string posted;
    // The table can own several menus; the one on screen is the one the click opened.
    for (const std::string& menu : descendants(table_->path(), "Menu")) {
      if (call({"winfo", "ismapped", menu}).as_bool()) posted = menu;
    }
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_FALSE(posted.empty()) << "no menu opened";
    int index = -1;
    long long last = call({posted, "index", "end"}).as_int();
    for (long long i = 0; i <= last; ++i) {
      // A separator has no -label option, and asking for it would be a Tcl error.
      if (call({posted, "type", i}).str() == "separator") continue;
      // Check buttons have labels too, so a column's name such as "Format" can be picked like any
      // command.
      if (call({posted, "entrycget", i, "-label"}).str() == label) index = static_cast<int>(i);
    }
    // Closes the menu and lets go of its grab before the entry runs, since an entry may open a
    // dialog.
    call({"tk::MenuUnpost", posted});
    ASSERT_GE(index, 0) << "no menu entry " << label;
    call({posted, "invoke", index});
    update();
  }
  // The row must be shown now, as its cell has to be clicked.
  void cell_menu(const std::string& row, int column, const std::string& label) {
    menu_choose(cell_point(item_of(row), column), label);
  }
  void heading_menu(int column, const std::string& label) {
    menu_choose(heading_point(column), label);
  }

  Texts display_columns() { return strings(table_->view().cget("-displaycolumns")); }

  // Declared in the order in which each needs the one before, so destruction in reverse order is
  // right as well.
  std::unique_ptr<tk::Interp> interp_;
  std::unique_ptr<tk::Root> root_;
  std::unique_ptr<ui::TableView> table_;
};

TEST_F(TableViewTest, BuildsFromColumnDefinitions) {
  make_table();
  EXPECT_EQ(tree_call({"cget", "-show"}).str(), "headings");
  EXPECT_EQ(tree_call({"cget", "-selectmode"}).str(), "extended");
  EXPECT_EQ(tree_call({"cget", "-height"}).as_int(), 10);
  EXPECT_EQ(tree_call({"cget", "-style"}).str(), "primary.Treeview");
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    std::string id = "c" + std::to_string(c);
    SCOPED_TRACE(id);
    EXPECT_EQ(tree_call({"heading", id, "-text"}).str(), kColumns[c].text);
    EXPECT_EQ(tree_call({"heading", id, "-anchor"}).str(), kColumns[c].anchor);
    EXPECT_EQ(tree_call({"column", id, "-anchor"}).str(), kColumns[c].anchor);
    EXPECT_EQ(tree_call({"column", id, "-minwidth"}).as_int(), kColumns[c].minwidth);
    EXPECT_EQ(tree_call({"column", id, "-stretch"}).as_bool(), kColumns[c].stretch);
    // The stretching column takes the space that the 680 pixels of columns leave in the window, so
    // its width is not compared.
    if (!kColumns[c].stretch) {
      EXPECT_EQ(tree_call({"column", id, "-width"}).as_int(), kColumns[c].width);
    }
  }
  EXPECT_EQ(shown(), (Texts{"b.png", "Café.JPG", "a.webp", "c.png"}));
  // Search bar: label, entry and reset button; a horizontal scroll bar tied to the tree.
  std::vector<std::string> labels = descendants(table_->path(), "TLabel");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(call({labels[0], "cget", "-text"}).str(), "Search");
  EXPECT_EQ(descendants(table_->path(), "TEntry").size(), 1u);
  EXPECT_EQ(descendants(table_->path(), "TButton").size(), 1u);
  std::vector<std::string> bars = descendants(table_->path(), "TScrollbar");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(call({bars[0], "cget", "-orient"}).str(), "horizontal");
  // The command is a list of two words, the bar's path and "set"; that is how the tree reports its
  // view to the bar.
  EXPECT_EQ(strings(tree_call({"cget", "-xscrollcommand"})), (Texts{bars[0], "set"}));
  EXPECT_LT(call({"winfo", "y", tree()}).as_int(), call({"winfo", "y", bars[0]}).as_int());
}

TEST_F(TableViewTest, WithoutSearchBarThereIsNoEntry) {
  make_table(kRows, false);
  EXPECT_TRUE(descendants(table_->path(), "TEntry").empty());
  EXPECT_TRUE(descendants(table_->path(), "TLabel").empty());
  EXPECT_EQ(shown().size(), 4u);
}

// Brackets, dollar signs, backslashes, percent signs and a lone brace all mean something to Tcl,
// and one name is not valid UTF-8. If a value were ever pasted into a script or a list without
// quoting, one of these would change or raise an error.
TEST_F(TableViewTest, AwkwardTextsShowAndComeBackExactly) {
  make_table({});
  const Texts names = {
      "[exit 3].png",
      "$env(HOME) {x}.png",
      "a\\b\\ %d %W.png",
      "{unbalanced.jpg",
      "  two  blanks .webp",
      "Café Größe ñ 日本.png",
      std::string("bytes \xC9\xFF.png"),
      "",
  };
  for (const std::string& name : names) {
    table_->append_row({name, "1 x 1", "PNG", "0.0 KB"});
    // Reloading after each row adds it to a tree that already shows the earlier ones.
    table_->reload();
  }
  EXPECT_EQ(shown(), names);
  std::vector<std::string> items = strings(tree_call({"children", ""}));
  ASSERT_EQ(items.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(strings(tree_call({"item", items[i], "-values"})),
              (Texts{names[i], "1 x 1", "PNG", "0.0 KB"}));
  }
  // Selected as third then first, but read back as first then third: the display order counts.
  tree_call({"selection", "set", tk::Obj::list({items[2], items[0]})});
  Rows selected = table_->selected_rows();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0][0], names[0]);
  EXPECT_EQ(selected[1][0], names[2]);
}

TEST_F(TableViewTest, TypingInSearchFiltersAndResetUndoesAll) {
  make_table();
  type_search("PNG");
  EXPECT_EQ(call({search_entry(), "get"}).str(), "PNG");
  EXPECT_EQ(shown(), (Texts{"b.png", "c.png"}));
  call({search_entry(), "delete", 0, "end"});
  // Lower case "caf" finds "Café.JPG", so case does not matter, and the Enter key of the number
  // pad starts the search too.
  type_search("caf", "KP_Enter");
  EXPECT_EQ(shown(), (Texts{"Café.JPG"}));
  call({search_entry(), "delete", 0, "end"});
  type_search("10 x 10");
  // Only the Dimension column holds this text, so the search looks beyond the first column.
  EXPECT_EQ(shown(), (Texts{"Café.JPG", "c.png"}));

  // Sorting works inside the filter. The first click changes nothing visible, as "C" sorts before
  // "c" and the rows already stood that way; the second click proves that the sort runs.
  click_heading(0);
  EXPECT_EQ(shown(), (Texts{"Café.JPG", "c.png"}));
  click_heading(0);
  EXPECT_EQ(shown(), (Texts{"c.png", "Café.JPG"}));
  call({reset_button(), "invoke"});
  update();
  EXPECT_EQ(call({search_entry(), "get"}).str(), "");
  EXPECT_EQ(shown(), (Texts{"b.png", "Café.JPG", "a.webp", "c.png"}));
}

TEST_F(TableViewTest, HeadingClickSortsAscendingThenDescending) {
  make_table();
  click_heading(3);
  EXPECT_EQ(shown(3), (Texts{"0.0 KB", "1.5 KB", "2.0 KB", "12.35 KB"}));
  click_heading(3);
  EXPECT_EQ(shown(3), (Texts{"12.35 KB", "2.0 KB", "1.5 KB", "0.0 KB"}));
  click_heading(3);
  EXPECT_EQ(shown(3), (Texts{"0.0 KB", "1.5 KB", "2.0 KB", "12.35 KB"}));
  // The next click on the size heading would sort descending, yet another heading starts
  // ascending. The two PNG rows are equal here and keep b.png before c.png.
  click_heading(2);
  EXPECT_EQ(shown(), (Texts{"Café.JPG", "b.png", "c.png", "a.webp"}));
}

// The values a scan puts in the table sort as what they mean: sizes by the number of
// kilobytes, dimensions by width and then height, names with their numbers counted.
TEST_F(TableViewTest, HeadingClickSortsByValue) {
  make_table({
      {"img10.png", "1600 x 1000", "PNG", "1214.78 KB"},
      {"img2.png", "800 x 1080", "PNG", "15.17 KB"},
      {"img1.png", "800 x 600", "JPEG", "15.2 KB"},
      {"Beach.png", "1600 x 999", "WEBP", "2.0 KB"},
  });
  // As text, "1214.78" would come first and "2.0" last. 15.17 before 15.2 also rules out comparing
  // the digits after the point as whole numbers, where 17 would follow 2.
  click_heading(3);
  EXPECT_EQ(shown(3), (Texts{"2.0 KB", "15.17 KB", "15.2 KB", "1214.78 KB"}));
  click_heading(3);
  EXPECT_EQ(shown(3), (Texts{"1214.78 KB", "15.2 KB", "15.17 KB", "2.0 KB"}));
  // Equal widths fall back to the height: 600 before 1080 at 800, and 999 before 1000 at 1600.
  click_heading(1);
  EXPECT_EQ(shown(1), (Texts{"800 x 600", "800 x 1080", "1600 x 999", "1600 x 1000"}));
  click_heading(0);
  EXPECT_EQ(shown(), (Texts{"Beach.png", "img1.png", "img2.png", "img10.png"}));
  click_heading(0);
  EXPECT_EQ(shown(), (Texts{"img10.png", "img2.png", "img1.png", "Beach.png"}));
  // The cell menu's sorting is the same.
  cell_menu("img2.png", 3, "Sort ascending");
  EXPECT_EQ(shown(3), (Texts{"2.0 KB", "15.17 KB", "15.2 KB", "1214.78 KB"}));
}

TEST_F(TableViewTest, ReloadShowsAppendedRowsWhateverTheState) {
  make_table();
  // Filtered: a matching new row comes in at the end, another stays out.
  type_search("png");
  table_->append_row({"d.png", "", "PNG", ""});
  table_->append_row({"e.jpg", "", "JPEG", ""});
  table_->reload();
  EXPECT_EQ(shown(), (Texts{"b.png", "c.png", "d.png"}));
  // Sorted: a new row takes its sorted place.
  click_heading(0);
  click_heading(0);
  table_->append_row({"bb.png", "", "PNG", ""});
  table_->reload();
  // The order is descending after two clicks, and "bb.png" goes above "b.png" because "b" is
  // greater than ".". The search for "png" still holds, so e.jpg stays out.
  EXPECT_EQ(shown(), (Texts{"d.png", "c.png", "bb.png", "b.png"}));
  call({reset_button(), "invoke"});
  update();
  // Reset returns to the order in which rows were added, so bb.png moves from its sorted place to
  // the end.
  EXPECT_EQ(shown(), (Texts{"b.png", "Café.JPG", "a.webp", "c.png", "d.png", "e.jpg", "bb.png"}));

  // Removing all rows leaves no item behind, shown or filtered out.
  std::vector<std::string> before = strings(tree_call({"children", ""}));
  type_search("webp");
  table_->remove_all_rows();
  EXPECT_TRUE(shown().empty());
  // The search went with the rows, and so did its text.
  EXPECT_EQ(call({search_entry(), "get"}).str(), "");
  // "exists" also knows items that are detached from the tree, which a list of children would not
  // show.
  for (const std::string& item : before) EXPECT_FALSE(tree_call({"exists", item}).as_bool());
  EXPECT_EQ(table_->model().row_count(), 0u);
  EXPECT_TRUE(table_->selected_rows().empty());
  table_->append_row({"new.png", "", "", ""});
  table_->reload();
  // This row does not match "webp", so it shows only because the search was dropped.
  EXPECT_EQ(shown(), (Texts{"new.png"}));
}

TEST_F(TableViewTest, SelectedRowsComeInDisplayOrder) {
  make_table();
  int events = 0;
  table_->view().bind("<<TreeviewSelect>>", [&](const tk::Args&) { ++events; });
  click_heading(0);
  click_heading(0);  // c.png, b.png, a.webp, Café.JPG
  // A click on any cell selects the whole row, here by its Dimension cell.
  click(cell_point(item_of("a.webp"), 1));
  EXPECT_GT(events, 0);
  EXPECT_EQ(table_->selected_rows(), (Rows{kRows[2]}));
  select({"Café.JPG", "c.png", "a.webp"});
  // The names were given in another order; the rows come back as displayed: c.png, a.webp,
  // Café.JPG.
  EXPECT_EQ(table_->selected_rows(), (Rows{kRows[3], kRows[2], kRows[1]}));
}

TEST_F(TableViewTest, CellMenuActsOnRows) {
  // One choice from the cell menu. An empty `selection` selects nothing beforehand, `clicked` and
  // `column` say which cell gets the right click, and `rows` are the names shown afterwards.
  struct Case {
    std::string label;
    Texts selection;
    // Often a row outside the selection: "Filter to selected rows" is chosen on a.webp and still
    // keeps b.png and c.png. The right click must therefore leave the selection alone.
    std::string clicked;
    int column;
    // Selected rows that move keep their order among themselves: c.png and a.webp, selected in
    // that order, reach the top as a.webp, c.png. Sorting descending by format likewise leaves the
    // equal PNG rows as b.png, c.png.
    Texts rows;
  } cases[] = {
      {"Sort ascending", {}, "b.png", 0, {"Café.JPG", "a.webp", "b.png", "c.png"}},
      {"Sort descending", {}, "b.png", 2, {"a.webp", "b.png", "c.png", "Café.JPG"}},
      {"Filter to cell value", {}, "c.png", 1, {"Café.JPG", "c.png"}},
      {"Filter to selected rows", {"c.png", "b.png"}, "a.webp", 0, {"b.png", "c.png"}},
      {"Hide selected rows", {"Café.JPG", "c.png"}, "b.png", 0, {"b.png", "a.webp"}},
      {"Delete selected rows", {"b.png"}, "b.png", 0, {"Café.JPG", "a.webp", "c.png"}},
      {"Move selected rows up", {"a.webp"}, "b.png", 0, {"b.png", "a.webp", "Café.JPG", "c.png"}},
      {"Move selected rows down",
       {"b.png", "a.webp"},
       "b.png",
       0,
       {"Café.JPG", "b.png", "c.png", "a.webp"}},
      {"Move selected rows to top",
       {"c.png", "a.webp"},
       "b.png",
       0,
       {"a.webp", "c.png", "b.png", "Café.JPG"}},
      {"Move selected rows to bottom",
       {"b.png"},
       "b.png",
       0,
       {"Café.JPG", "a.webp", "c.png", "b.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new table for each case, so that no sort, filter or deletion carries over to the next.
    make_table();
    if (!c.selection.empty()) select(c.selection);
    cell_menu(c.clicked, c.column, c.label);
    EXPECT_EQ(shown(), c.rows);
    // What stays in view stays selected; the rows read back in display order.
    Texts still;
    for (const auto& row : table_->selected_rows()) still.push_back(row[0]);
    for (const std::string& name : still) {
      EXPECT_NE(std::find(c.rows.begin(), c.rows.end(), name), c.rows.end());
    }
    // Reset brings back all rows but the deleted one, in their first order.
    call({reset_button(), "invoke"});
    update();
    Texts all = {"b.png", "Café.JPG", "a.webp", "c.png"};
    // The deleted row is b.png, the first of the list.
    if (c.label == "Delete selected rows") all.erase(all.begin());
    EXPECT_EQ(shown(), all);
  }
}

TEST_F(TableViewTest, CellMenuAlignsColumnAndSelectionFiltersNeedASelection) {
  make_table();
  cell_menu("b.png", 1, "Align column right");
  EXPECT_EQ(tree_call({"column", "c1", "-anchor"}).str(), "e");
  // Aligning a column moves its cells only; the heading keeps its own alignment.
  EXPECT_EQ(tree_call({"heading", "c1", "-anchor"}).str(), "center");
  cell_menu("b.png", 1, "Align column left");
  EXPECT_EQ(tree_call({"column", "c1", "-anchor"}).str(), "w");
  cell_menu("b.png", 1, "Align column center");
  EXPECT_EQ(tree_call({"column", "c1", "-anchor"}).str(), "center");
  // With nothing selected the row operations leave the table as it is.
  for (const char* label : {"Filter to selected rows", "Hide selected rows", "Delete selected rows",
                            "Move selected rows to top"}) {
    // The right-clicked row must not count as selected, or "Delete selected rows" would remove
    // a.webp here.
    cell_menu("a.webp", 0, label);
    EXPECT_EQ(shown(), (Texts{"b.png", "Café.JPG", "a.webp", "c.png"})) << label;
  }
}

TEST_F(TableViewTest, HeadingMenuShowsHidesMovesAlignsAndDeletesColumns) {
  make_table();
  // The argument stays 1 while the column moves about, as it names the data column and the helper
  // finds where that is shown.
  heading_menu(1, "Move column right");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2", "c1", "c3"}));
  heading_menu(1, "Move column to first");
  EXPECT_EQ(display_columns(), (Texts{"c1", "c0", "c2", "c3"}));
  heading_menu(1, "Move column to last");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2", "c3", "c1"}));
  heading_menu(1, "Move column left");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2", "c1", "c3"}));

  heading_menu(0, "Align heading right");
  EXPECT_EQ(tree_call({"heading", "c0", "-anchor"}).str(), "e");
  EXPECT_EQ(tree_call({"column", "c0", "-anchor"}).str(), "w");
  heading_menu(0, "Align heading center");
  EXPECT_EQ(tree_call({"heading", "c0", "-anchor"}).str(), "center");

  // The check buttons name every column; unticking one hides it, ticking shows it again.
  heading_menu(2, "Format");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c1", "c3"}));
  heading_menu(0, "Format");
  // The column returns to the place it had, between "c0" and "c1", not to the end.
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2", "c1", "c3"}));
  heading_menu(3, "Hide column");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2", "c1"}));
  heading_menu(1, "Delete column");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2"}));
  // Rows keep every value, so the program still reads what it put in.
  select({"a.webp"});
  // All four values come back although only two columns are shown.
  EXPECT_EQ(table_->selected_rows(), (Rows{kRows[2]}));

  // The last shown column stays whatever the user picks.
  heading_menu(0, "Hide column");
  EXPECT_EQ(display_columns(), (Texts{"c2"}));
  // Three ways to remove the last column, by deleting, hiding and unticking it, and none takes
  // effect.
  heading_menu(2, "Delete column");
  heading_menu(2, "Hide column");
  heading_menu(2, "Format");
  EXPECT_EQ(display_columns(), (Texts{"c2"}));
  heading_menu(2, "File Name");
  EXPECT_EQ(display_columns(), (Texts{"c0", "c2"}));
}

TEST_F(TableViewTest, ExportsAllOrSelectedRowsToTheChosenFile) {
  support::TempDir dir;
  const std::string awkward = "[exit 3] $HOME {x} \\ %d Café, \"q\".csv";
  const std::filesystem::path target = dir / awkward;
  // The save dialog is replaced by a procedure that answers with a chosen path, given as a
  // variable's value and never as script text.
  interp_->set_var("answer", tk::Obj(target.string()));
  interp_->eval("proc tk_getSaveFile {args} { set ::asked $args; return $::answer }");
  Rows rows = kRows;
  // A comma, quotes and a line break each force the cell into quotes in the file, with the inner
  // quotes doubled.
  rows[0][0] = "comma, \"quote\"\nnewline.png";
  make_table(rows);

  auto read_back = [&] {
    // Binary mode keeps the "\r\n" line ends as they are, so they are compared too.
    std::ifstream in(target, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  cell_menu("c.png", 0, "Export all rows to CSV");
  EXPECT_EQ(read_back(),
            "File Name,Dimension,Format,Size\r\n"
            "\"comma, \"\"quote\"\"\nnewline.png\",20 x 10,PNG,2.0 KB\r\n"
            "Café.JPG,10 x 10,JPEG,1.5 KB\r\n"
            "a.webp,30 x 5,WEBP,0.0 KB\r\n"
            "c.png,10 x 10,PNG,12.35 KB\r\n");
  EXPECT_NE(interp_->get_var("asked").str().find(".csv"), std::string::npos);

  // Selected rows in display order, shown columns in their order; the file is replaced.
  heading_menu(1, "Hide column");
  heading_menu(3, "Move column to first");
  click_heading(0);
  select({"c.png", "Café.JPG"});
  cell_menu("c.png", 0, "Export selected rows to CSV");
  // Hiding Dimension and moving Size to the front leaves Size, File Name, Format. The rows follow
  // the sort by name, not the order in which they were selected.
  EXPECT_EQ(read_back(),
            "Size,File Name,Format\r\n"
            "1.5 KB,Café.JPG,JPEG\r\n"
            "12.35 KB,c.png,PNG\r\n");
  // The target is the only entry in the directory, so replacing it left no helper file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A cancelled dialog writes nothing.
  interp_->set_var("answer", tk::Obj(""));
  // The file of the earlier export has to go first, or its presence would hide whether this one
  // wrote anything.
  std::filesystem::remove(target);
  cell_menu("c.png", 0, "Export all rows to CSV");
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Cells that a spreadsheet would run as formulas (a crafted file name) are exported as text.
TEST_F(TableViewTest, ExportGuardsCellsThatSpreadsheetsRunAsFormulas) {
  support::TempDir dir;
  const std::filesystem::path target = dir / "rows.csv";
  interp_->set_var("answer", tk::Obj(target.string()));
  interp_->eval("proc tk_getSaveFile {args} { return $::answer }");
  // One name for each risky first character: equals, plus, minus, at, tab and carriage return. The
  // last name has such characters further in and must come out unchanged.
  make_table({
      {"=HYPERLINK(\"http://example.com\",\"x\").png", "1 x 1", "PNG", "0.0 KB"},
      {"+cmd.png", "1 x 1", "PNG", "0.0 KB"},
      {"-2+3.png", "1 x 1", "PNG", "0.0 KB"},
      {"@SUM(A1).png", "1 x 1", "PNG", "0.0 KB"},
      {"\tTab.png", "1 x 1", "PNG", "0.0 KB"},
      {"\rReturn.png", "1 x 1", "PNG", "0.0 KB"},
      {"plain=+-@.png", "1 x 1", "PNG", "0.0 KB"},
  });
  cell_menu("plain=+-@.png", 0, "Export all rows to CSV");
  std::ifstream in(target, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The apostrophe goes in front of the cell before the CSV quoting, so it stands inside the
  // quotes. The carriage return makes its cell quoted, while the tab does not.
  EXPECT_EQ(text.str(),
            "File Name,Dimension,Format,Size\r\n"
            "\"'=HYPERLINK(\"\"http://example.com\"\",\"\"x\"\").png\",1 x 1,PNG,0.0 KB\r\n"
            "'+cmd.png,1 x 1,PNG,0.0 KB\r\n"
            "'-2+3.png,1 x 1,PNG,0.0 KB\r\n"
            "'@SUM(A1).png,1 x 1,PNG,0.0 KB\r\n"
            "'\tTab.png,1 x 1,PNG,0.0 KB\r\n"
            "\"'\rReturn.png\",1 x 1,PNG,0.0 KB\r\n"
            "plain=+-@.png,1 x 1,PNG,0.0 KB\r\n");
}

TEST_F(TableViewTest, DoubleClickOnSeparatorFitsColumnsToContents) {
  Rows rows = kRows;
  // Needs more than the column's 200 pixels, so fitting has to widen this column while it narrows
  // "Dimension".
  rows[1][0] = "a very long file name that needs much more room than the column has.png";
  make_table(rows);
  std::vector<int> box = bbox(item_of("b.png"), 1);
  // Just left of the border between "Dimension" and "Format".
  int x = box[0] + box[2] - 1;
  int y = box[1] / 2;
  ASSERT_EQ(tree_call({"identify", "region", x, y}).str(), "separator");
  // Two presses at the same spot in a row are what Tk takes for a double click.
  for (int i = 0; i < 2; ++i) {
    call({"event", "generate", tree(), "<ButtonPress-1>", "-x", x, "-y", y});
    call({"event", "generate", tree(), "<ButtonRelease-1>", "-x", x, "-y", y});
  }
  update();
  long long long_text = call({"font", "measure", "TkDefaultFont", rows[1][0]}).as_int();
  long long heading = call({"font", "measure", "TkHeadingFont", "Dimension"}).as_int();
  // Every column is fitted, not just the one left of the border. This one must exceed the bare
  // text, as a cell has padding as well.
  EXPECT_GT(tree_call({"column", "c0", "-width"}).as_int(), long_text);
  EXPECT_LT(tree_call({"column", "c1", "-width"}).as_int(), 200);
  // The cells here are short, so the heading's text sets the lower limit.
  EXPECT_GE(tree_call({"column", "c1", "-width"}).as_int(), heading);
  // However short its texts, the Size column does not go below its minimum width.
  EXPECT_GE(tree_call({"column", "c3", "-width"}).as_int(), 30);
}

}  // namespace
