/*
 * Shows a TableModel in a ttk tree: the model decides which rows and columns appear and in what
 * order, and the code here copies that into the widget. Menu and heading commands change the model
 * first, then call apply_columns() for columns or rebuild() for rows. Appended rows wait in the
 * model until reload() or rebuild() gives them tree items; synced_end_ is the id up to which that
 * has happened. shown_ mirrors the order on screen, and a right click leaves its target in
 * menu_column_ and menu_row_ for the menu commands to read.
 */
#include "ui/table_view.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ui/csv.h"
#include "ui/scaling.h"
#include "ui/style.h"

namespace ui {

namespace {

// Room that a cell needs beside its text: the cell's padding and a little air.
constexpr int kCellPadding = 20;

// Built from the ColumnId rather than the place on screen, so a name stays right when columns move
// or hide.
std::string column_name(ColumnId column) { return "c" + std::to_string(column); }

// Row ids are never reused, so an item name never comes to mean another row.
std::string item_name(RowId row) { return "r" + std::to_string(row); }

// The inverse of item_name(): "r12" gives 12, while "r", "x5", "r12a" and a number too large for
// RowId give nothing.
std::optional<RowId> row_of_item(const std::string& item) {
  if (item.size() < 2 || item[0] != 'r') return std::nullopt;
  RowId row = 0;
  auto [end, error] = std::from_chars(item.data() + 1, item.data() + item.size(), row);
  if (error != std::errc() || end != item.data() + item.size()) return std::nullopt;
  return row;
}

tk::Obj list_of(const std::vector<std::string>& texts) {
  std::vector<tk::Obj> elements(texts.begin(), texts.end());
  return tk::Obj::list(elements);
}

tk::Obj item_list(const std::vector<RowId>& rows) {
  std::vector<tk::Obj> elements;
  elements.reserve(rows.size());
  for (RowId row : rows) elements.emplace_back(item_name(row));
  return tk::Obj::list(elements);
}

}  // namespace

// The widgets of the table and the names of the commands that its menus run. Neither copyable
// nor movable.
struct TableView::Widgets {
  // The four search widgets stay null in a table that is not searchable. Members are destroyed in
  // reverse order, so the label, entry and button go before the bar that holds them.
  std::unique_ptr<tk::Frame> search_bar;
  std::unique_ptr<tk::Label> search_label;
  std::unique_ptr<tk::Entry> search_entry;
  std::unique_ptr<tk::Button> reset_button;
  std::unique_ptr<tk::Treeview> tree;
  std::unique_ptr<tk::Scrollbar> xscroll;
  std::unique_ptr<tk::Menu> heading_menu;
  std::unique_ptr<tk::Menu> cell_menu;
  // Per column: the variable behind its check button in the heading menu, and the command.
  std::vector<std::string> shown_vars;
  // Indexed by ColumnId like shown_vars; a deleted column keeps its slot, so later indices do not
  // shift.
  std::vector<std::string> shown_commands;
  // The heading menu's fixed entries, in menu order; an empty label is a separator.
  std::vector<std::pair<std::string, std::string>> heading_entries;
};

TableView::TableView(tk::Widget& parent, std::vector<ColumnDef> coldata,
                     std::vector<std::vector<std::string>> rowdata, bool searchable,
                     std::string_view bootstyle, int height)
    : tk::Frame(parent), model_(std::move(coldata)), w_(std::make_unique<Widgets>()) {
  // Marks every row still to come as lacking a tree item, so the reload() at the end of the
  // constructor inserts them.
  synced_end_ = model_.end_id();
  if (searchable) {
    w_->search_bar = std::make_unique<tk::Frame>(static_cast<tk::Widget&>(*this));
    w_->search_bar->pack({"-side", "top", "-fill", "x", "-pady", tk::Obj::list({0, 5})});
    w_->search_label = std::make_unique<tk::Label>(*w_->search_bar, tk::Options{"-text", "Search"});
    w_->search_label->pack({"-side", "left", "-padx", tk::Obj::list({0, 5})});
    w_->search_entry = std::make_unique<tk::Entry>(*w_->search_bar);
    w_->search_entry->pack({"-side", "left", "-fill", "x", "-expand", 1});
    // The search runs on Return or the keypad's Enter, not on each key typed.
    w_->search_entry->bind("<Return>", [this](const tk::Args&) { on_search(); });
    w_->search_entry->bind("<KP_Enter>", [this](const tk::Args&) { on_search(); });
    w_->reset_button = std::make_unique<tk::Button>(*w_->search_bar, tk::Options{"-text", "Reset"});
    w_->reset_button->pack({"-side", "left", "-padx", tk::Obj::list({5, 0})});
    w_->reset_button->set_command([this] { on_reset(); });
  }

  std::vector<std::string> names;
  for (ColumnId c = 0; c < model_.column_count(); ++c) names.push_back(column_name(c));
  // The tree gets all columns once, and hiding or moving one later changes just -displaycolumns.
  // With "headings" alone the tree column #0 is not shown, so the first shown column is "#1".
  w_->tree = std::make_unique<tk::Treeview>(
      *this, tk::Options{"-columns", list_of(names), "-show", "headings", "-selectmode", "extended",
                         "-height", height});
  tk::Treeview& tree = *w_->tree;
  set_style(tree, bootstyle);
  // Bar and tree are tied both ways: the bar calls the tree's xview to scroll, and the tree
  // reports its position through the bar's set.
  w_->xscroll = std::make_unique<tk::Scrollbar>(
      *this,
      tk::Options{"-orient", "horizontal", "-command", tk::Obj::list({tree.path(), "xview"})});
  tree.configure({"-xscrollcommand", tk::Obj::list({w_->xscroll->path(), "set"})});
  // Packed before the tree because the packer serves widgets in order: in a window that is too
  // small the tree gives up room and the bar keeps its height.
  w_->xscroll->pack({"-side", "bottom", "-fill", "x"});
  tree.pack({"-side", "top", "-fill", "both", "-expand", 1});

  // The columns' widths are the layout's pixels, grown with the screen's resolution.
  const Pixels px(interp());
  for (ColumnId c = 0; c < model_.column_count(); ++c) {
    const ColumnDef& def = model_.column(c);
    tree.call({"column", column_name(c), "-width", px(def.width), "-minwidth", px(def.minwidth),
               "-stretch", def.stretch ? 1 : 0});
    // A click on a heading sorts ascending, the next click on the same one descending, then
    // ascending again.
    tree.call({"heading", column_name(c), "-text", def.text, "-command", command([this, c] {
                 model_.toggle_sort(c);
                 rebuild();
               })});
  }
  apply_columns();

  // The widget coordinates %x %y find what was clicked; the screen coordinates %X %Y place the
  // menu.
  tree.bind("<Button-3>", [this](const tk::Args& args) { on_right_click(args); },
            {"%x", "%y", "%X", "%Y"});
  tree.bind("<Double-Button-1>", [this](const tk::Args& args) { on_double_click(args); },
            {"%x", "%y"});

  // Menus: the cell menu is fixed; the heading menu lists the columns, so it is filled each
  // time it opens, from commands made once here.
  w_->heading_menu = std::make_unique<tk::Menu>(*this, tk::Options{"-tearoff", 0});
  w_->cell_menu = std::make_unique<tk::Menu>(*this, tk::Options{"-tearoff", 0});
  for (ColumnId c = 0; c < model_.column_count(); ++c) {
    // A Tcl variable for each column, with a unique name so that two tables do not share check
    // marks.
    std::string var = interp().unique_name("::ferrowyn_table_column_shown");
    w_->shown_vars.push_back(var);
    w_->shown_commands.push_back(command([this, c, var] {
      // Tk flips the variable before it runs the command, so it already holds the state the user
      // wants.
      bool want = interp().get_var(var).as_bool();
      bool changed = want ? model_.show_column(c) : model_.hide_column(c);
      // A refused change (the last shown column) puts the check mark back.
      if (!changed) interp().set_var(var, tk::Obj(model_.column_hidden(c) ? 0 : 1));
      apply_columns();
    }));
  }
  // The column is read from menu_column_ when the command runs, not when it is made, so one
  // command serves whichever heading was clicked.
  auto move_column = [this](Move where) {
    return command([this, where] {
      model_.move_column(menu_column_, where);
      apply_columns();
    });
  };
  auto align_heading = [this](std::string anchor) {
    return command([this, anchor] {
      model_.set_heading_anchor(menu_column_, anchor);
      apply_columns();
    });
  };
  // Starts with a separator because post_heading_menu() puts these entries below the columns'
  // check buttons.
  w_->heading_entries = {
      {"", ""},
      {"Move column left", move_column(Move::kUp)},
      {"Move column right", move_column(Move::kDown)},
      {"Move column to first", move_column(Move::kTop)},
      {"Move column to last", move_column(Move::kBottom)},
      {"", ""},
      {"Align heading left", align_heading("w")},
      {"Align heading center", align_heading("center")},
      {"Align heading right", align_heading("e")},
      {"", ""},
      {"Hide column", command([this] {
         model_.hide_column(menu_column_);
         apply_columns();
       })},
      {"Delete column", command([this] {
         // Deleting a column also drops its value filters and a sort by it, and the search no
         // longer looks at it. The set and order of rows can therefore change, which is why
         // rebuild() follows here but not after hiding.
         model_.delete_column(menu_column_);
         apply_columns();
         rebuild();
       })},
  };
  build_cell_menu();

  for (std::vector<std::string>& row : rowdata) model_.append_row(std::move(row));
  reload();
}

TableView::~TableView() {
  // An exception must not leave a destructor, so each unset is guarded by itself and one failure
  // does not stop the others.
  for (const std::string& var : w_->shown_vars) {
    try {
      interp().call({"unset", "-nocomplain", var});
    } catch (...) {
      // The interpreter is going away; so are its variables.
    }
  }
}

tk::Treeview& TableView::view() { return *w_->tree; }

const TableModel& TableView::model() const { return model_; }

// Turns a C++ action into a Tcl command and returns the name that -command options take.
std::string TableView::command(std::function<void()> action) {
  return own_command(tk::action(std::move(action)));
}

void TableView::build_cell_menu() {
  tk::Menu& menu = *w_->cell_menu;
  auto add = [&](std::string_view label, std::function<void()> action) {
    menu.call({"add", "command", "-label", tk::Obj(label), "-command", command(std::move(action))});
  };
  auto separator = [&] { menu.call({"add", "separator"}); };
  // Wraps an action on rows so that it reads the selection at the moment it is chosen, in display
  // order, and does nothing when no row is selected.
  auto on_selection = [this](auto fn) {
    return [this, fn] {
      std::vector<RowId> rows = selected_ids();
      if (!rows.empty()) fn(rows);
    };
  };
  add("Sort ascending", [this] {
    model_.sort_by(menu_column_, true);
    rebuild();
  });
  add("Sort descending", [this] {
    model_.sort_by(menu_column_, false);
    rebuild();
  });
  separator();
  add("Filter to cell value", [this] {
    // The row under the pointer may have left the model since the menu opened, and cell() throws
    // for a row that is gone.
    if (!menu_has_row_ || !model_.contains(menu_row_)) return;
    model_.filter_to_value(menu_column_, model_.cell(menu_row_, menu_column_));
    rebuild();
  });
  add("Filter to selected rows", on_selection([this](const std::vector<RowId>& rows) {
        model_.filter_to_rows(rows);
        rebuild();
      }));
  separator();
  add("Export all rows to CSV", [this] { export_csv(false); });
  add("Export selected rows to CSV", [this] { export_csv(true); });
  separator();
  const std::pair<const char*, Move> moves[] = {{"Move selected rows up", Move::kUp},
                                                {"Move selected rows down", Move::kDown},
                                                {"Move selected rows to top", Move::kTop},
                                                {"Move selected rows to bottom", Move::kBottom}};
  for (const auto& [label, where] : moves) {
    // The init capture copies the value out of the structured binding, since the command outlives
    // this loop.
    add(label, on_selection([this, where = where](const std::vector<RowId>& rows) {
          // If a sort is active, the model first makes the sorted order its row order and drops
          // the sort; otherwise the next display would sort the moved rows back.
          model_.move_rows(rows, where);
          rebuild();
        }));
  }
  separator();
  add("Hide selected rows", on_selection([this](const std::vector<RowId>& rows) {
        model_.hide_rows(rows);
        rebuild();
      }));
  add("Delete selected rows", on_selection([this](const std::vector<RowId>& rows) {
        // The model goes first, since the next step asks it which ids are left. shown_ must not
        // keep deleted ids, because fit_columns() and export_csv() read the cells of its rows and
        // cell() throws for a deleted one.
        model_.delete_rows(rows);
        std::erase_if(shown_, [&](RowId r) { return !model_.contains(r); });
        // rebuild() would merely detach these items, and remove_all_rows() deletes items of rows
        // still in the model, so without this they would stay in the tree unseen.
        view().call({"delete", item_list(rows)});
        rebuild();
      }));
  separator();
  const std::pair<const char*, const char*> aligns[] = {
      {"Align column left", "w"}, {"Align column center", "center"}, {"Align column right", "e"}};
  for (const auto& [label, anchor] : aligns) {
    add(label, [this, anchor = std::string(anchor)] {
      model_.set_cell_anchor(menu_column_, anchor);
      apply_columns();
    });
  }
}

// Copies column order, visibility and anchors from the model to the tree. Items need no change,
// because their values stay in definition order whatever is displayed.
void TableView::apply_columns() {
  tk::Treeview& tree = view();
  std::vector<std::string> shown;
  for (ColumnId c : model_.displayed_columns()) shown.push_back(column_name(c));
  tree.configure({"-displaycolumns", list_of(shown)});
  // Hidden columns get their anchors too, so they are already right when shown again.
  for (ColumnId c : model_.column_order()) {
    tree.call({"heading", column_name(c), "-anchor", model_.heading_anchor(c)});
    tree.call({"column", column_name(c), "-anchor", model_.cell_anchor(c)});
  }
}

// Adds the item at the end of the tree, in view; the callers then detach it or put it in its
// place. The row must exist, as values() throws for a deleted one.
void TableView::insert_item(RowId row) {
  view().call({"insert", "", "end", "-id", item_name(row), "-values", list_of(model_.values(row))});
}

// Empties both tree and model. The item names have to be collected before clear(), which empties
// row_order().
void TableView::remove_all_rows() {
  std::vector<RowId> items;
  for (RowId row : model_.row_order()) {
    // Rows not yet synced have no item, and Tk reports an error for an unknown one. With three
    // rows loaded and two more appended, synced_end_ is 3 and r0 to r2 are deleted, while r3 and
    // r4 never reached the tree.
    if (row < synced_end_) items.push_back(row);
  }
  if (!items.empty()) view().call({"delete", item_list(items)});
  model_.clear();
  // The search went with the rows; its text goes too, so the entry says what the table shows.
  if (w_->search_entry) w_->search_entry->erase(0, "end");
  // Ids go on after clear(): in that example end_id() is still 5, and the next row becomes r5.
  synced_end_ = model_.end_id();
  shown_.clear();
  sorted_view_ = false;
}

// Touches the model alone, so many rows can be added before one reload() shows them.
void TableView::append_row(std::vector<std::string> values) {
  model_.append_row(std::move(values));
}

// Shows rows appended since the last sync without touching the items already there. Under a sort a
// new row may belong anywhere, so the whole order is rebuilt instead.
void TableView::reload() {
  if (sorted_view_ || model_.sort()) {
    rebuild();
    return;
  }
  // Unsorted, the display is the row order filtered, so new rows can only come at its end.
  tk::Treeview& tree = view();
  // begin_id() may lie beyond synced_end_ once the model has been cleared; ids below it no longer
  // have rows.
  for (RowId row = std::max(synced_end_, model_.begin_id()); row < model_.end_id(); ++row) {
    if (!model_.contains(row)) continue;
    insert_item(row);
    if (model_.is_visible(row)) {
      shown_.push_back(row);
    } else {
      // A row that is filtered out still gets its item, just detached, so that rebuild() can bring
      // it back by name when the filter goes.
      tree.call({"detach", item_name(row)});
    }
  }
  synced_end_ = model_.end_id();
}

// Makes the tree show exactly display_order(). Missing items are inserted first, because the
// children command fails on a name the tree does not know.
void TableView::rebuild() {
  for (RowId row = std::max(synced_end_, model_.begin_id()); row < model_.end_id(); ++row) {
    if (model_.contains(row)) insert_item(row);
  }
  synced_end_ = model_.end_id();
  // Must be read before shown_ is replaced, since selected_ids() reports just the rows in shown_.
  std::vector<RowId> selected = selected_ids();
  std::vector<RowId> display = model_.display_order();
  // Replaces the tree's top-level list in one call: items left out are detached, not deleted, and
  // return when a later list names them.
  view().call({"children", "", item_list(display)});
  shown_ = std::move(display);
  sorted_view_ = model_.sort().has_value();
  // Rows that stay in view stay selected.
  std::unordered_set<RowId> in_view(shown_.begin(), shown_.end());
  std::erase_if(selected, [&](RowId r) { return in_view.count(r) == 0; });
  // Asked again against the new shown_, so the selection is set only when it differs from what
  // should remain, order included.
  if (selected_ids() != selected) select(selected);
}

// Walks shown_ rather than Tk's answer, so the ids come in display order and rows out of view are
// left out.
std::vector<RowId> TableView::selected_ids() {
  std::unordered_set<RowId> selected;
  for (const tk::Obj& item : view().call({"selection"}).elements()) {
    if (std::optional<RowId> row = row_of_item(item.str())) selected.insert(*row);
  }
  std::vector<RowId> rows;
  if (selected.empty()) return rows;
  for (RowId row : shown_) {
    if (selected.count(row) != 0) rows.push_back(row);
  }
  return rows;
}

// Replaces the whole selection; an empty list clears it.
void TableView::select(const std::vector<RowId>& rows) {
  view().call({"selection", "set", item_list(rows)});
}

// Returns copies of the full rows in definition order, cells of hidden columns included.
std::vector<std::vector<std::string>> TableView::selected_rows() {
  std::vector<std::vector<std::string>> rows;
  for (RowId row : selected_ids()) rows.push_back(model_.values(row));
  return rows;
}

void TableView::on_search() {
  model_.set_search(w_->search_entry->get());
  rebuild();
}

// Runs from the Reset button, which exists only together with the search entry, so the entry needs
// no null check. Columns keep their order, visibility and alignment; the model's reset concerns
// rows.
void TableView::on_reset() {
  w_->search_entry->erase(0, "end");
  model_.reset();
  rebuild();
}

void TableView::on_right_click(const tk::Args& args) {
  if (args.size() < 4) return;
  tk::Treeview& tree = view();
  const tk::Obj& x = args[0];
  const tk::Obj& y = args[1];
  std::string region = tree.call({"identify", "region", x, y}).str();
  std::string display_column = tree.call({"identify", "column", x, y}).str();
  // "#N" counts the shown columns from 1.
  std::vector<ColumnId> shown = model_.displayed_columns();
  std::size_t index = 0;
  // With columns 0 and 2 shown, "#2" gives index 2 and so column 2, from shown[1]. "#0", the tree
  // column, and numbers past the last shown column open no menu.
  if (display_column.size() < 2 || display_column[0] != '#') return;
  auto [end, error] = std::from_chars(display_column.data() + 1,
                                      display_column.data() + display_column.size(), index);
  if (error != std::errc() || index == 0 || index > shown.size()) return;
  // Set before either menu opens, as the menus' commands act on it.
  menu_column_ = shown[index - 1];
  int x_root = static_cast<int>(args[2].as_int());
  int y_root = static_cast<int>(args[3].as_int());
  // The separator is the border between two headings, so a click there counts as one on the
  // heading.
  if (region == "heading" || region == "separator") {
    post_heading_menu(x_root, y_root);
  } else if (region == "cell") {
    std::optional<RowId> row = row_of_item(tree.call({"identify", "item", x, y}).str());
    menu_has_row_ = row.has_value();
    menu_row_ = row.value_or(0);
    if (menu_has_row_) post_cell_menu(x_root, y_root);
  }
}

void TableView::post_heading_menu(int x_root, int y_root) {
  tk::Menu& menu = *w_->heading_menu;
  menu.call({"delete", 0, "end"});
  // Hidden columns are listed so that they can be shown again; deleted ones are no longer in this
  // order.
  for (ColumnId c : model_.column_order()) {
    // Set anew each time, since "Hide column" changes the model without touching the variable.
    interp().set_var(w_->shown_vars[c], tk::Obj(model_.column_hidden(c) ? 0 : 1));
    menu.call({"add", "checkbutton", "-label", model_.column(c).text, "-variable",
               w_->shown_vars[c], "-onvalue", 1, "-offvalue", 0, "-command",
               w_->shown_commands[c]});
  }
  for (const auto& [label, cmd] : w_->heading_entries) {
    if (label.empty()) {
      menu.call({"add", "separator"});
    } else {
      menu.call({"add", "command", "-label", label, "-command", cmd});
    }
  }
  interp().call({"tk_popup", menu.path(), x_root, y_root});
}

void TableView::post_cell_menu(int x_root, int y_root) {
  interp().call({"tk_popup", w_->cell_menu->path(), x_root, y_root});
}

void TableView::on_double_click(const tk::Args& args) {
  if (args.size() < 2) return;
  // A double click on the border between headings fits all shown columns, not just the one beside
  // it.
  if (view().call({"identify", "region", args[0], args[1]}).str() == "separator") fit_columns();
}

// Sets each shown column to the width of its heading or widest shown cell, whichever is larger,
// plus padding. Rows filtered out or hidden do not count.
void TableView::fit_columns() {
  tk::Treeview& tree = view();
  std::string style = tree.cget("-style").str();
  // An empty -style means that the widget uses its class's own style.
  if (style.empty()) style = "Treeview";
  auto font_of = [&](const std::string& of_style, const char* fallback) {
    std::string font = interp().call({"ttk::style", "lookup", of_style, "-font"}).str();
    return font.empty() ? std::string(fallback) : font;
  };
  const std::string cell_font = font_of(style, "TkDefaultFont");
  const std::string heading_font = font_of(style + ".Heading", "TkHeadingFont");
  auto measure = [&](const std::string& font, const std::string& text) {
    return static_cast<int>(
        interp().call({"font", "measure", font, "-displayof", tree.path(), text}).as_int());
  };
  for (ColumnId c : model_.displayed_columns()) {
    int width = measure(heading_font, model_.column(c).text);
    std::unordered_map<std::string, int> seen;
    for (RowId row : shown_) {
      const std::string& text = model_.cell(row, c);
      // Each measurement is a call into Tcl, so a text that repeats within the column is measured
      // once.
      auto [it, fresh] = seen.try_emplace(text, 0);
      if (fresh) it->second = measure(cell_font, text);
      width = std::max(width, it->second);
    }
    // A heading of 60 pixels and a widest cell of 130 give 130 + 20 = 150, unless the column's
    // scaled minimum is larger.
    width = std::max(width + kCellPadding, Pixels(interp())(model_.column(c).minwidth));
    tree.call({"column", column_name(c), "-width", width});
  }
}

void TableView::export_csv(bool selected_only) {
  // Without selected_only these are the rows on screen in their current order, so filtered and
  // hidden rows are not written. With it and no selection, the file holds just the header.
  std::vector<RowId> rows = selected_only ? selected_ids() : shown_;
  std::string path = interp()
                         .call({"tk_getSaveFile", "-defaultextension", ".csv", "-filetypes",
                                tk::Obj::list({tk::Obj::list({"CSV files", ".csv"}),
                                               tk::Obj::list({"All files", "*"})})})
                         .str();
  // The dialog returns an empty path when the user cancels.
  if (path.empty()) return;
  std::vector<ColumnId> columns = model_.displayed_columns();
  std::vector<std::string> header;
  for (ColumnId c : columns) header.push_back(model_.column(c).text);
  std::vector<std::vector<std::string>> records;
  records.reserve(rows.size());
  for (RowId row : rows) {
    std::vector<std::string> record;
    // Header and records use the same column list, and cell() gives an empty text where a row is
    // short, so each record has as many fields as the header.
    for (ColumnId c : columns) record.push_back(model_.cell(row, c));
    records.push_back(std::move(record));
  }
  write_csv(std::filesystem::path(path), header, records);
}

}  // namespace ui
