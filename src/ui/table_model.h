#pragma once
// The rows and columns behind a table view, kept apart from Tk so that sorting, filtering and
// reordering are plain C++ and can be tested without a display.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ui {

// How a table column starts out: heading text, widths in the layout's pixels (the table view
// grows them with the screen's resolution, see ui::Pixels), whether it takes a share of extra
// width, and the anchor of its heading and cells ("w", "center", "e"). Copyable.
struct ColumnDef {
  std::string text;
  int width = 200;
  int minwidth = 20;
  bool stretch = false;
  std::string anchor = "w";
  // Whether sorting by this column ignores letter case, as people read names: "img2" between
  // "Img1" and "IMG3". Texts that differ only in case keep one fixed order among themselves.
  bool sort_ignores_case = false;
};

// A row's identity for its whole life in the model; never reused, not even after clear().
using RowId = std::uint64_t;
// A column's position in the list of definitions; it does not change when columns move.
using ColumnId = std::size_t;

// Where a column or a group of rows moves to.
enum class Move { kUp, kDown, kTop, kBottom };

// The current sort: one column, ascending or descending. Copyable.
struct SortKey {
  ColumnId column = 0;
  bool ascending = true;
  bool operator==(const SortKey&) const = default;
};

// Rows of texts with stable ids, their order, what is filtered out, hidden or deleted, and the
// columns' order, visibility and alignment. What the table shows is display_order() over
// displayed_columns(). Copyable and movable.
class TableModel {
 public:
  // A model with the given columns and no rows.
  explicit TableModel(std::vector<ColumnDef> columns = {});

  // --- Columns --------------------------------------------------------------------------

  // Number of column definitions, deleted ones included; ColumnIds run from 0 to this.
  std::size_t column_count() const { return columns_.size(); }
  // The column's definition as given.
  const ColumnDef& column(ColumnId column) const;
  bool column_hidden(ColumnId column) const;
  bool column_deleted(ColumnId column) const;
  // Non-deleted columns in their current order, hidden ones included.
  const std::vector<ColumnId>& column_order() const { return column_order_; }
  // The columns that are shown, in their current order.
  std::vector<ColumnId> displayed_columns() const;
  // Hides or shows a column. The last shown column cannot be hidden, so that the headings and
  // their menu stay reachable; returns whether anything changed.
  bool hide_column(ColumnId column);
  bool show_column(ColumnId column);
  // Removes a column from the table for good (its cells stay in the rows). Like hiding, the
  // last shown column is kept; returns whether anything changed.
  bool delete_column(ColumnId column);
  // Moves a column among the shown ones: kUp is one place left, kDown one place right, kTop
  // first, kBottom last.
  void move_column(ColumnId column, Move where);
  // Anchors ("w", "center", "e") of the heading and of the cells.
  const std::string& heading_anchor(ColumnId column) const;
  const std::string& cell_anchor(ColumnId column) const;
  void set_heading_anchor(ColumnId column, std::string anchor);
  void set_cell_anchor(ColumnId column, std::string anchor);

  // --- Rows -----------------------------------------------------------------------------

  // Appends a row at the end of the row order; amortised constant time. The values are kept
  // as given (a short row reads as empty cells).
  RowId append_row(std::vector<std::string> values);
  // Removes every row and every row filter and sort; columns stay as they are.
  void clear();
  // Non-deleted rows, filtered or not.
  std::size_t row_count() const { return order_.size(); }
  // The first id that clear() left unused: every row appended since has an id from here up to
  // end_id(). Rows in that range may since have been deleted.
  RowId begin_id() const { return first_id_; }
  RowId end_id() const { return first_id_ + rows_.size(); }
  // Whether `row` names a row that is in the model and not deleted.
  bool contains(RowId row) const;
  // The row's values in column-definition order, as appended.
  const std::vector<std::string>& values(RowId row) const;
  // One cell; empty when the row is shorter.
  const std::string& cell(RowId row, ColumnId column) const;
  // Non-deleted rows in their current order, ignoring filters and sort.
  const std::vector<RowId>& row_order() const { return order_; }
  // Whether a row is shown: present, not hidden and passing every filter.
  bool is_visible(RowId row) const;
  // The shown rows, in the order the table shows them.
  std::vector<RowId> display_order() const;

  // --- Sorting and filtering ---------------------------------------------------------------

  // Sorts the shown rows by a column's values: by number where every filled cell of the
  // column is a number with an optional unit ("12.35 KB"), otherwise by text with runs of
  // digits compared as numbers ("img2" before "img10", "800 x 1080" before "1600 x 1000");
  // other characters compare byte by byte. Empty cells come first (last when descending);
  // equal keys keep their order.
  void sort_by(ColumnId column, bool ascending);
  // Sorts by `column` ascending, or descending when it is sorted ascending already.
  void toggle_sort(ColumnId column);
  const std::optional<SortKey>& sort() const { return sort_; }
  // Shows only the rows with a cell that contains `text`, ignoring letter case; the empty
  // text shows all rows again.
  void set_search(std::string text);
  const std::string& search() const { return search_; }
  // Keeps only the rows whose cell in `column` equals `value`; adds to earlier filters.
  void filter_to_value(ColumnId column, std::string value);
  // Keeps only the given rows; adds to earlier filters.
  void filter_to_rows(const std::vector<RowId>& rows);
  // Whether any search or filter is active.
  bool filtered() const;
  // Hides rows until reset().
  void hide_rows(const std::vector<RowId>& rows);
  // Removes rows for good.
  void delete_rows(const std::vector<RowId>& rows);
  // Moves the given rows, keeping their own order, among the shown rows: kUp and kDown by one
  // place, kTop and kBottom to either end. A sorted order becomes the row order first.
  void move_rows(const std::vector<RowId>& rows, Move where);
  // Clears the search and the filters, undoes sorting and moves (rows take their appended
  // order again) and shows hidden rows. Deleted rows stay deleted.
  void reset();

 private:
  struct Column {
    ColumnDef def;
    std::string heading_anchor;
    std::string cell_anchor;
    bool hidden = false;
    bool deleted = false;
  };
  struct Row {
    std::vector<std::string> values;
    bool hidden = false;
    bool deleted = false;
  };
  struct ValueFilter {
    ColumnId column;
    std::string value;
  };

  const Row* find(RowId row) const;
  Row* find(RowId row);
  Column& column_ref(ColumnId column);
  const Column& column_ref(ColumnId column) const;
  std::size_t shown_column_count() const;
  bool matches_search(const Row& row) const;
  // Turns a sorted display into the row order, so that moves act on what the user sees.
  void adopt_sorted_order();
  // Puts rows into the order of the current sort.
  void sort_rows(std::vector<RowId>& rows) const;

  std::vector<Column> columns_;
  std::vector<ColumnId> column_order_;
  std::vector<Row> rows_;  // rows_[i] has the id first_id_ + i
  RowId first_id_ = 0;
  std::vector<RowId> order_;  // non-deleted rows
  std::optional<SortKey> sort_;
  std::string search_;
  std::string search_folded_;
  std::vector<ValueFilter> value_filters_;
  std::optional<std::unordered_set<RowId>> row_filter_;
};

// Folds letter case for matching: every letter of UTF-8 text to lower case; bytes that are not
// valid UTF-8 pass through unchanged.
std::string fold_case(std::string_view text);

}  // namespace ui
