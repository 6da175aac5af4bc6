#pragma once
// A searchable table: a tree view that shows a TableModel, with a search bar, sorting by a
// click on a heading and right-click menus on headings and cells. Everything those menus do
// acts on the table alone.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/widget.h"
#include "ui/table_model.h"

namespace ui {

// A frame holding an optional search bar, the tree view of the rows and a horizontal scroll
// bar. The tree view's items are named after the model's row ids, so that a row keeps its item
// through sorting, filtering and moving. Neither copyable nor movable.
class TableView : public tk::Frame {
 public:
  using ColumnDef = ui::ColumnDef;

  // Builds the table in `parent` with the given columns and rows. With `searchable` a search
  // bar sits above the table; `bootstyle` is a style keyword for the tree view; `height` is
  // the requested number of rows.
  TableView(tk::Widget& parent, std::vector<ColumnDef> coldata,
            std::vector<std::vector<std::string>> rowdata = {}, bool searchable = false,
            std::string_view bootstyle = "", int height = 10);
  ~TableView() override;

  // The tree view underneath, for event bindings.
  tk::Treeview& view();
  // Removes every row from the model and the view, together with the sort, the filters and the
  // search, whose entry is emptied.
  void remove_all_rows();
  // Appends a row at the end of the row list; reload() brings it into view.
  void append_row(std::vector<std::string> values);
  // Brings the view up to date with the row list. When nothing is sorted, only the rows
  // appended since the last reload are inserted, so that the cost per row does not grow with
  // the table; otherwise the view is rebuilt.
  void reload();
  // The selected rows in the table's display order, each with its values in column-definition
  // order (also the values of hidden or deleted columns).
  std::vector<std::vector<std::string>> selected_rows();
  // The rows and columns the table shows.
  const TableModel& model() const;

 private:
  struct Widgets;

  void apply_columns();
  void rebuild();
  void insert_item(RowId row);
  std::vector<RowId> selected_ids();
  void select(const std::vector<RowId>& rows);
  void on_search();
  void on_reset();
  void on_right_click(const tk::Args& args);
  void on_double_click(const tk::Args& args);
  void post_heading_menu(int x_root, int y_root);
  void post_cell_menu(int x_root, int y_root);
  void fit_columns();
  void export_csv(bool selected_only);
  void build_cell_menu();
  std::string command(std::function<void()> action);

  TableModel model_;
  std::unique_ptr<Widgets> w_;
  // The model's rows as the tree view holds them: items exist for rows below synced_end_ that
  // are not deleted; shown_ lists the attached ones in their display order.
  RowId synced_end_ = 0;
  std::vector<RowId> shown_;
  bool sorted_view_ = false;
  // What the last right click was on.
  ColumnId menu_column_ = 0;
  RowId menu_row_ = 0;
  bool menu_has_row_ = false;
};

}  // namespace ui
