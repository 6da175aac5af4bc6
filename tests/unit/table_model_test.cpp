// The table's rows and columns: search, sort, filters, hiding, moving, deleting and reset, all
// without a display.
#include "ui/table_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::ColumnId;
using ui::Move;
using ui::RowId;
using ui::TableModel;

using Rows = std::vector<std::vector<std::string>>;

// Builds a model whose columns are named Col0, Col1 and so on, with the defaults of ColumnDef for
// the rest, then appends the rows in the order given. The column count is independent of the row
// width: the tests pass 1 for single-cell rows, and 4 with three-cell rows to get a column without
// any cells.
TableModel make_model(const Rows& rows, std::size_t columns = 3) {
  std::vector<ui::ColumnDef> defs;
  for (std::size_t c = 0; c < columns; ++c) defs.push_back({"Col" + std::to_string(c)});
  TableModel model(defs);
  for (const auto& row : rows) model.append_row(row);
  return model;
}

// The first cell of each shown row, in display order.
std::vector<std::string> shown(const TableModel& model, ColumnId column = 0) {
  std::vector<std::string> out;
  for (RowId row : model.display_order()) out.push_back(model.cell(row, column));
  return out;
}

// The expected lists below depend on these values: two rows share "PNG", two others share "10 x
// 10", and only c.png has both. "Café.JPG" brings a non-ASCII letter and a capital start, and its
// name does not contain "jpeg", so that search can match only through the third column.
const Rows kFiles = {
    {"b.png", "20 x 10", "PNG"},
    {"Café.JPG", "10 x 10", "JPEG"},
    {"a.webp", "30 x 5", "WEBP"},
    {"c.png", "10 x 10", "PNG"},
};

TEST(TableModel, ColumnDefaults) {
  ui::ColumnDef def;
  EXPECT_EQ(def.width, 200);
  EXPECT_EQ(def.minwidth, 20);
  EXPECT_FALSE(def.stretch);
  EXPECT_EQ(def.anchor, "w");
  // One anchor in the definition sets both the heading and the cells; the Alignment test shows
  // that they can be changed separately afterwards.
  TableModel model({{"Name", 100, 30, true, "center"}});
  EXPECT_EQ(model.heading_anchor(0), "center");
  EXPECT_EQ(model.cell_anchor(0), "center");
  EXPECT_EQ(model.column(0).width, 100);
}

TEST(TableModel, AppendKeepsOrderAndStableIds) {
  TableModel model = make_model(kFiles);
  ASSERT_EQ(model.row_count(), 4u);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"b.png", "Café.JPG", "a.webp", "c.png"}));
  // The id is taken before the sort. Sorting puts Café.JPG in front, so reading b.png through this
  // id shows that an id names a row and not a position.
  RowId first = model.display_order().front();
  model.sort_by(0, true);
  EXPECT_EQ(model.cell(first, 0), "b.png");
  // A short row reads as empty cells.
  RowId shorter = model.append_row({"only"});
  EXPECT_EQ(model.cell(shorter, 2), "");
}

// Folding goes letter by letter: the last capital sigma becomes σ and not the word-final ς.
// Letters without case and the emoji come back as they were. In the string that is not UTF-8 the
// ASCII letters still fold while the bytes C9 and FF stay. Its literal is split because "\xFFB"
// would be read as one longer hex escape.
TEST(TableModel, FoldCase) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ABC xyz 09", "abc xyz 09"},
      {"CAFÉ ÄÖÜ Ñ", "café äöü ñ"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"ДОМ", "дом"},
      {"日本", "日本"},
      {std::string("A\xC9\xFF"
                   "B",
                   4),
       std::string("a\xC9\xFF"
                   "b",
                   4)},  // not UTF-8: kept
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::fold_case(c.in), c.out) << c.in;
}

TEST(TableModel, SearchIgnoresCaseOnAnyCell) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {"b.png", "Café.JPG", "a.webp", "c.png"}},
      {"png", {"b.png", "c.png"}},
      {"PNG", {"b.png", "c.png"}},
      {"jpeg", {"Café.JPG"}},
      {"CAFÉ", {"Café.JPG"}},
      {"10 x 10", {"Café.JPG", "c.png"}},
      {"x", {"b.png", "Café.JPG", "a.webp", "c.png"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps one search from affecting the next.
    TableModel model = make_model(kFiles);
    model.set_search(c.text);
    EXPECT_EQ(shown(model), c.rows) << c.text;
    // An empty search shows every row and does not count as a filter, whereas "x" counts as one
    // although it also shows all four rows, matching the sizes in the second column.
    EXPECT_EQ(model.filtered(), !c.text.empty());
  }
}

TEST(TableModel, SearchTakesRowsAppendedLater) {
  TableModel model = make_model(kFiles);
  model.set_search("png");
  model.append_row({"d.PNG", "", ""});
  model.append_row({"e.jpg", "", ""});
  EXPECT_EQ(shown(model), (std::vector<std::string>{"b.png", "c.png", "d.PNG"}));
}

TEST(TableModel, SortBothWaysAndToggle) {
  TableModel model = make_model(kFiles);
  // This column compares by bytes, so the capital C of Café.JPG comes before the small a.
  model.sort_by(0, true);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"Café.JPG", "a.webp", "b.png", "c.png"}));
  model.sort_by(0, false);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"c.png", "b.png", "a.webp", "Café.JPG"}));
  // Equal keys keep the row order, both ways.
  model.sort_by(2, true);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"Café.JPG", "b.png", "c.png", "a.webp"}));
  // Descending is not simply the ascending list reversed: that would put c.png before b.png, but
  // the two equal "PNG" cells stay in row order.
  model.sort_by(2, false);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"a.webp", "b.png", "c.png", "Café.JPG"}));

  TableModel toggled = make_model(kFiles);
  // Toggling the same column switches between ascending and descending, with no unsorted step in
  // between.
  std::vector<ui::SortKey> expected = {{1, true}, {1, false}, {1, true}};
  for (const ui::SortKey& key : expected) {
    toggled.toggle_sort(1);
    EXPECT_EQ(toggled.sort(), key);
  }
  // Another column starts ascending by itself. Column 1 was ascending last, so carrying its
  // direction over and flipping it would give false here.
  toggled.toggle_sort(2);
  EXPECT_EQ(toggled.sort(), (ui::SortKey{2, true}));
}

// A column of numbers sorts by their value, other texts with runs of digits as numbers and
// everything else as plain text. One cell that is no number makes the column a text column.
TEST(TableModel, SortComparesByValue) {
  struct Case {
    const char* label;
    // The cells in the order they are appended. The longest digit run among the names exceeds a
    // signed 64-bit integer, so digit runs have to compare correctly at any length. Where runs
    // have the same value, the one with more leading zeros goes first, as img02 before img2.
    std::vector<std::string> cells;
    // The last case shows why the kind of column matters. As numbers, 1.25 is below 1.5. With
    // "n/a" present the digit runs compare one by one: 1 equals 1, then 5 is below 25, so "1.5 KB"
    // comes first.
    std::vector<std::string> ascending;
  } cases[] = {
      {"sizes",
       {"1214.78 KB", "15.17 KB", "15.2 KB", "0.0 KB", "2.0 KB", "1024.0 KB"},
       {"0.0 KB", "2.0 KB", "15.17 KB", "15.2 KB", "1024.0 KB", "1214.78 KB"}},
      {"plain numbers, an empty cell first",
       {"10", "", "-3", "2.5", "9"},
       {"", "-3", "2.5", "9", "10"}},
      {"dimensions: width, then height",
       {"1600 x 1000", "800 x 1080", "800 x 600", "90 x 5000", "1600 x 999"},
       {"90 x 5000", "800 x 600", "800 x 1080", "1600 x 999", "1600 x 1000"}},
      {"names with numbers",
       {"img10.png", "img2.png", "img1.png", "img02.png", "img.png", "img2b.png",
        "img100000000000000000000.png"},
       {"img.png", "img1.png", "img02.png", "img2.png", "img2b.png", "img10.png",
        "img100000000000000000000.png"}},
      {"texts as bytes",
       {"b.png", "Café.JPG", "a.webp", "B.png"},
       {"B.png", "Café.JPG", "a.webp", "b.png"}},
      {"a column with one text is all text",
       {"1.25 KB", "1.5 KB", "n/a"},
       {"1.5 KB", "1.25 KB", "n/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rows rows;
    for (const std::string& cell : c.cells) rows.push_back({cell});
    TableModel model = make_model(rows, 1);
    model.toggle_sort(0);
    EXPECT_EQ(shown(model), c.ascending);
    model.toggle_sort(0);
    // An exact reversal is right here because no two cells in a case compare equal; even img02 and
    // img2 have a fixed order.
    EXPECT_EQ(shown(model), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
  }

  // A move adopts the order that is shown, values and all; the kind of comparison does not
  // change with a search that hides the only text.
  TableModel model = make_model({{"1.25 KB"}, {"1.5 KB"}, {"n/a"}, {"0.5 KB"}}, 1);
  // The search hides "n/a", yet 1.5 still sorts before 1.25 below, so the hidden cell keeps this a
  // text column.
  model.set_search("KB");
  model.sort_by(0, true);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"0.5 KB", "1.5 KB", "1.25 KB"}));
  model.set_search("");
  // The last id is read after the search is cleared, when "n/a" is back at the end; under the
  // search it would have been the "1.25 KB" row.
  model.move_rows({model.display_order().back()}, Move::kTop);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"n/a", "0.5 KB", "1.5 KB", "1.25 KB"}));
}

TEST(TableModel, ANameColumnSortsWithoutRegardToCase) {
  // Names as cameras and people write them, in every case; the other column keeps sorting by
  // bytes, capitals first.
  std::vector<ui::ColumnDef> defs(2);
  defs[0].text = "File Name";
  // The flag belongs to one column. The second definition leaves it unset, which is what the
  // format check at the end relies on.
  defs[0].sort_ignores_case = true;
  defs[1].text = "Format";
  TableModel model(defs);
  for (const char* name : {"img20.png", "IMG3.png", "img10.png", "Img1.png", "img2.png",
                           "Ärger.png", "ärger1.png", "a.png", "B.png"}) {
    model.append_row({name, name[0] == 'I' ? "PNG" : "png"});
  }
  // Names that differ only in case: one fixed order, whichever came first.
  model.append_row({"img01.png", "x"});
  model.append_row({"IMG01.png", "x"});

  // Digit runs count before case: IMG01, img01 and Img1 all have the value 1, the leading zero
  // puts the first two ahead, and bytes then put IMG01 before img01. Ärger.png precedes ärger1.png
  // because the folded names match up to "." against "1", and "." is the smaller byte.
  const std::vector<std::string> ascending = {"a.png",     "B.png",     "IMG01.png", "img01.png",
                                              "Img1.png",  "img2.png",  "IMG3.png",  "img10.png",
                                              "img20.png", "Ärger.png", "ärger1.png"};
  model.sort_by(0, true);
  EXPECT_EQ(shown(model), ascending);
  model.sort_by(0, false);
  EXPECT_EQ(shown(model), std::vector<std::string>(ascending.rbegin(), ascending.rend()));

  // The same rows appended the other way round sort the same.
  TableModel reversed(defs);
  // Here img01.png is appended before IMG01.png's counterpart position is swapped, so a tie
  // settled by row order would show up as a different list.
  for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) reversed.append_row({*it});
  reversed.sort_by(0, true);
  EXPECT_EQ(shown(reversed), ascending);

  // The format column is as it was: every capital before every small letter.
  model.sort_by(1, true);
  std::vector<std::string> formats(2, "PNG");
  formats.resize(9, "png");
  formats.resize(11, "x");
  EXPECT_EQ(shown(model, 1), formats);
}

TEST(TableModel, FilterToValueAndToRowsAddUp) {
  TableModel model = make_model(kFiles);
  model.filter_to_value(1, "10 x 10");
  EXPECT_EQ(shown(model), (std::vector<std::string>{"Café.JPG", "c.png"}));
  // By itself this filter would also let b.png through; the earlier one on "10 x 10" still holds,
  // so only c.png passes both.
  model.filter_to_value(2, "PNG");
  EXPECT_EQ(shown(model), (std::vector<std::string>{"c.png"}));

  TableModel by_rows = make_model(kFiles);
  std::vector<RowId> ids = by_rows.display_order();
  // The ids are given out of order on purpose: they only select rows, and the display keeps the
  // row order.
  by_rows.filter_to_rows({ids[3], ids[0], ids[2]});
  EXPECT_EQ(shown(by_rows), (std::vector<std::string>{"b.png", "a.webp", "c.png"}));
  by_rows.filter_to_rows({ids[0], ids[1]});  // ids[1] was filtered out already
  EXPECT_EQ(shown(by_rows), (std::vector<std::string>{"b.png"}));
  // Rows appended later are not among the chosen ones.
  by_rows.append_row({"z", "", ""});
  EXPECT_EQ(shown(by_rows), (std::vector<std::string>{"b.png"}));
}

TEST(TableModel, HideDeleteAndReset) {
  TableModel model = make_model(kFiles);
  std::vector<RowId> ids = model.display_order();
  model.hide_rows({ids[1]});
  model.delete_rows({ids[2]});
  EXPECT_EQ(shown(model), (std::vector<std::string>{"b.png", "c.png"}));
  // Hidden rows still count and are still contained in the model; only the deleted one is gone, so
  // 4 becomes 3.
  EXPECT_EQ(model.row_count(), 3u);
  EXPECT_FALSE(model.contains(ids[2]));
  EXPECT_TRUE(model.contains(ids[1]));
  model.set_search("c");
  model.sort_by(0, false);
  model.filter_to_value(2, "PNG");
  // Reset drops the search, the sort and the filters and shows the hidden row again, but a deleted
  // row does not come back.
  model.reset();
  EXPECT_FALSE(model.filtered());
  EXPECT_FALSE(model.sort().has_value());
  EXPECT_EQ(model.search(), "");
  EXPECT_EQ(shown(model), (std::vector<std::string>{"b.png", "Café.JPG", "c.png"}));
}

// Each selected row passes its nearest unselected neighbour, and selected rows keep their order
// among themselves. With {1, 2} up, both pass b.png as a block; with {0, 2} down, b.png passes
// Café.JPG and a.webp passes c.png. A row already at the edge stays there.
TEST(TableModel, MoveRows) {
  struct Case {
    std::vector<int> moving;  // positions in the starting order
    Move where;
    std::vector<std::string> rows;
  } cases[] = {
      {{2}, Move::kUp, {"b.png", "a.webp", "Café.JPG", "c.png"}},
      {{0}, Move::kUp, {"b.png", "Café.JPG", "a.webp", "c.png"}},
      {{1, 2}, Move::kUp, {"Café.JPG", "a.webp", "b.png", "c.png"}},
      {{0, 2}, Move::kDown, {"Café.JPG", "b.png", "c.png", "a.webp"}},
      {{3}, Move::kDown, {"b.png", "Café.JPG", "a.webp", "c.png"}},
      {{1, 3}, Move::kTop, {"Café.JPG", "c.png", "b.png", "a.webp"}},
      {{0, 2}, Move::kBottom, {"Café.JPG", "c.png", "b.png", "a.webp"}},
  };
  for (const Case& c : cases) {
    TableModel model = make_model(kFiles);
    std::vector<RowId> ids = model.display_order();
    std::vector<RowId> moving;
    for (int i : c.moving) moving.push_back(ids[static_cast<std::size_t>(i)]);
    model.move_rows(moving, c.where);
    EXPECT_EQ(shown(model), c.rows);
  }
}

TEST(TableModel, MovesActOnWhatIsShown) {
  // Rows filtered out keep their places; the moved row passes the shown ones.
  TableModel model = make_model(kFiles);
  std::vector<RowId> ids = model.display_order();
  model.set_search("png");  // b.png, c.png
  // The two shown rows trade slots 0 and 3, while the hidden rows stay in slots 1 and 2, as the
  // full list shows once the search is cleared.
  model.move_rows({ids[3]}, Move::kUp);
  EXPECT_EQ(shown(model), (std::vector<std::string>{"c.png", "b.png"}));
  model.set_search("");
  EXPECT_EQ(shown(model), (std::vector<std::string>{"c.png", "Café.JPG", "a.webp", "b.png"}));

  // A sorted table moves as sorted, and stays in that order afterwards.
  TableModel sorted = make_model(kFiles);
  ids = sorted.display_order();
  sorted.sort_by(0, true);  // Café.JPG, a.webp, b.png, c.png
  // The move makes the sorted order the row order and then drops the sort, since the moved row no
  // longer fits it.
  sorted.move_rows({ids[3]}, Move::kTop);
  EXPECT_FALSE(sorted.sort().has_value());
  EXPECT_EQ(shown(sorted), (std::vector<std::string>{"c.png", "Café.JPG", "a.webp", "b.png"}));
  // The order of appending survives both the sort and the move, and reset returns to it.
  sorted.reset();
  EXPECT_EQ(shown(sorted), (std::vector<std::string>{"b.png", "Café.JPG", "a.webp", "c.png"}));
}

TEST(TableModel, ColumnsHideMoveDelete) {
  // The rows have three cells, so column 3 exists without any data behind it.
  TableModel model = make_model(kFiles, 4);
  using Cols = std::vector<ColumnId>;
  EXPECT_EQ(model.displayed_columns(), (Cols{0, 1, 2, 3}));
  EXPECT_TRUE(model.hide_column(1));
  EXPECT_EQ(model.displayed_columns(), (Cols{0, 2, 3}));
  // Moving passes over the hidden column, which keeps its slot.
  model.move_column(2, Move::kUp);
  EXPECT_EQ(model.displayed_columns(), (Cols{2, 0, 3}));
  // Columns 2 and 0 trade slots around hidden column 1, which is why column 1 reappears between
  // them when it is shown again.
  EXPECT_EQ(model.column_order(), (Cols{2, 1, 0, 3}));
  model.move_column(2, Move::kBottom);
  EXPECT_EQ(model.displayed_columns(), (Cols{0, 3, 2}));
  model.move_column(2, Move::kTop);
  EXPECT_EQ(model.displayed_columns(), (Cols{2, 0, 3}));
  model.move_column(3, Move::kDown);  // already last
  EXPECT_EQ(model.displayed_columns(), (Cols{2, 0, 3}));
  EXPECT_TRUE(model.show_column(1));
  EXPECT_EQ(model.displayed_columns(), (Cols{2, 1, 0, 3}));

  // Deleting drops the column and what sorts or filters by it; the cells stay in the rows.
  model.sort_by(3, true);
  // No row has "x" in this column, so the filter hides everything until the deletion below removes
  // it together with the sort.
  model.filter_to_value(3, "x");
  EXPECT_TRUE(model.delete_column(3));
  EXPECT_TRUE(model.column_deleted(3));
  EXPECT_FALSE(model.show_column(3));
  EXPECT_EQ(model.displayed_columns(), (Cols{2, 1, 0}));
  EXPECT_FALSE(model.sort().has_value());
  EXPECT_FALSE(model.filtered());
  EXPECT_EQ(model.row_count(), 4u);
  EXPECT_EQ(model.values(model.display_order()[0]).size(), 3u);

  // The last shown column stays.
  EXPECT_TRUE(model.hide_column(0));
  EXPECT_TRUE(model.delete_column(1));
  // Hidden columns do not count towards the minimum: column 0 still exists but is hidden, so
  // column 2 can be neither hidden nor deleted, and both calls return false.
  EXPECT_FALSE(model.hide_column(2));
  EXPECT_FALSE(model.delete_column(2));
  EXPECT_EQ(model.displayed_columns(), (Cols{2}));
}

TEST(TableModel, SearchSkipsDeletedColumns) {
  TableModel model = make_model(kFiles);
  model.set_search("jpeg");
  EXPECT_EQ(shown(model).size(), 1u);
  // "JPEG" stands only in this column. The search is not set again, so deleting a column must also
  // update the result of a search already in force.
  model.delete_column(2);
  EXPECT_EQ(shown(model).size(), 0u);
}

TEST(TableModel, Alignment) {
  TableModel model = make_model(kFiles);
  model.set_heading_anchor(1, "e");
  model.set_cell_anchor(1, "center");
  EXPECT_EQ(model.heading_anchor(1), "e");
  EXPECT_EQ(model.cell_anchor(1), "center");
  EXPECT_EQ(model.heading_anchor(0), "w");
}

TEST(TableModel, ClearKeepsIdsUnique) {
  TableModel model = make_model(kFiles);
  // The end id is one past the last row's id, which is why old_end - 1 below names a row that
  // existed before the clear.
  RowId old_end = model.end_id();
  model.set_search("png");
  model.clear();
  EXPECT_EQ(model.row_count(), 0u);
  EXPECT_FALSE(model.filtered());
  // After a clear the id range is empty and starts where the old one ended. Ids are not reused, so
  // one kept from before cannot match a new row.
  EXPECT_EQ(model.begin_id(), old_end);
  RowId fresh = model.append_row({"n"});
  EXPECT_GE(fresh, old_end);
  EXPECT_FALSE(model.contains(old_end - 1));
}

}  // namespace
