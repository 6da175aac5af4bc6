#include "ui/table_model.h"

#include <tcl.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

// cell() returns a reference, so the empty text for short rows has to outlive the call.
const std::string kEmpty;

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the bytes there are not
// a valid, shortest-form sequence.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& code) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  // The smallest code that needs this length. For the bytes C3 A9 the lead gives 0xC3 & 0x1F = 3
  // and the next byte adds 0x29, so the code is 3 * 64 + 41 = 0xE9, which is above the 0x80
  // required for two bytes.
  char32_t min;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused here, before the loop could read past
  // that end.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range and
  // surrogate halves.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The reverse of decode_utf8: 0xE9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29). It checks nothing
// itself, so the caller must pass a valid code point.
void encode_utf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Moves the marked elements of `items` by one place or to either end, keeping the order of the
// marked ones and of the others among themselves.
template <typename T, typename Marked>
void move_marked(std::vector<T>& items, Marked marked, Move where) {
  switch (where) {
    case Move::kUp:
      // Walking from the front lets a marked block move as one: with B and C marked, a B C d
      // becomes B a C d and then B C a d. A marked run that already starts at the front stays put,
      // because two marked neighbours are not swapped.
      for (std::size_t i = 1; i < items.size(); ++i) {
        if (marked(items[i]) && !marked(items[i - 1])) std::swap(items[i], items[i - 1]);
      }
      break;
    case Move::kDown:
      // Walks from the back for the same reason: a B C d becomes a B d C and then a d B C. The
      // condition also ends the loop at once for an empty list.
      for (std::size_t i = items.size(); i-- > 1;) {
        if (marked(items[i - 1]) && !marked(items[i])) std::swap(items[i], items[i - 1]);
      }
      break;
    case Move::kTop:
      std::stable_partition(items.begin(), items.end(), marked);
      break;
    case Move::kBottom:
      std::stable_partition(items.begin(), items.end(), [&](const T& t) { return !marked(t); });
      break;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares two texts with every run of digits taken as the number it spells, so that "img2"
// comes before "img10" and "800 x 1080" before "1600 x 1000"; everything else compares byte by
// byte as plain text does. Texts that differ only in leading zeros fall back to their bytes, so
// that the order stays total.
int natural_compare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      std::size_t a_end = i;
      std::size_t b_end = j;
      while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
      while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
      // Without leading zeros, the longer run is the larger number; runs of one length
      // compare digit by digit. No run is ever too long to compare.
      std::string_view x = a.substr(i, a_end - i);
      std::string_view y = b.substr(j, b_end - j);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int order = x.compare(y); order != 0) return order < 0 ? -1 : 1;
      i = a_end;
      j = b_end;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The number a cell holds when it is a number with an optional unit ("12.35 KB", "7", "-1.5"):
// digits with an optional fraction, then optionally blanks and a word of letters.
std::optional<double> cell_number(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  const std::size_t start = i;
  if (text[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits) return std::nullopt;
  if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  double value = 0;
  if (std::from_chars(text.data() + start, text.data() + i, value).ec != std::errc()) {
    return std::nullopt;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  while (i < text.size() &&
         ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
    ++i;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    std::size_t length = decode_utf8(text, i, code);
    // An invalid byte is copied alone and decoding resumes at the next one, so a bad byte does not
    // spoil the text after it.
    if (length == 0) {
      out += text[i];
      ++i;
      continue;
    }
    if (code < 0x80) {
      out += (code >= 'A' && code <= 'Z') ? static_cast<char>(code + ('a' - 'A'))
                                          : static_cast<char>(code);
    } else if (code <= 0xFFFF) {
      // Tcl's character tables know every script's letters and need no locale.
      encode_utf8(static_cast<char32_t>(Tcl_UniCharToLower(static_cast<int>(code))), out);
    } else {
      // Characters beyond 0xFFFF are copied as they are, without folding.
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

TableModel::TableModel(std::vector<ColumnDef> columns) {
  columns_.reserve(columns.size());
  for (ColumnDef& def : columns) {
    // Copied first because def is moved from in the next statement. Both anchors start from it and
    // can then change apart.
    std::string anchor = def.anchor;
    columns_.push_back(Column{std::move(def), anchor, anchor});
    column_order_.push_back(columns_.size() - 1);
  }
}

// --- Columns ------------------------------------------------------------------------------

TableModel::Column& TableModel::column_ref(ColumnId column) {
  // Only the range is checked: a deleted column still resolves, and callers to which that matters
  // test the flag themselves.
  if (column >= columns_.size()) throw std::out_of_range("no such table column");
  return columns_[column];
}

const TableModel::Column& TableModel::column_ref(ColumnId column) const {
  if (column >= columns_.size()) throw std::out_of_range("no such table column");
  return columns_[column];
}

const ColumnDef& TableModel::column(ColumnId column) const { return column_ref(column).def; }

bool TableModel::column_hidden(ColumnId column) const { return column_ref(column).hidden; }

bool TableModel::column_deleted(ColumnId column) const { return column_ref(column).deleted; }

std::vector<ColumnId> TableModel::displayed_columns() const {
  std::vector<ColumnId> shown;
  for (ColumnId c : column_order_) {
    if (!columns_[c].hidden) shown.push_back(c);
  }
  return shown;
}

std::size_t TableModel::shown_column_count() const {
  return static_cast<std::size_t>(std::count_if(column_order_.begin(), column_order_.end(),
                                                [&](ColumnId c) { return !columns_[c].hidden; }));
}

bool TableModel::hide_column(ColumnId column) {
  Column& col = column_ref(column);
  if (col.deleted || col.hidden || shown_column_count() <= 1) return false;
  col.hidden = true;
  return true;
}

bool TableModel::show_column(ColumnId column) {
  Column& col = column_ref(column);
  if (col.deleted || !col.hidden) return false;
  col.hidden = false;
  return true;
}

bool TableModel::delete_column(ColumnId column) {
  Column& col = column_ref(column);
  if (col.deleted) return false;
  // A hidden column may go at any time, since that leaves the number of shown ones as it is.
  if (!col.hidden && shown_column_count() <= 1) return false;
  col.deleted = true;
  col.hidden = true;
  std::erase(column_order_, column);
  // A filter left behind would go on holding back rows because of a column that the table no
  // longer has.
  for (std::size_t i = 0; i < value_filters_.size();) {
    if (value_filters_[i].column == column) {
      value_filters_.erase(value_filters_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (sort_ && sort_->column == column) sort_.reset();
  return true;
}

void TableModel::move_column(ColumnId column, Move where) {
  if (column_ref(column).deleted) return;
  // Hidden columns keep their slots; the moved column passes over shown ones only.
  std::vector<ColumnId> shown = displayed_columns();
  if (std::find(shown.begin(), shown.end(), column) == shown.end()) return;
  move_marked(
      shown, [column](ColumnId c) { return c == column; }, where);
  std::size_t next = 0;
  for (ColumnId& c : column_order_) {
    // With the order 0, 1, 2 and column 1 hidden, moving 2 left turns shown into 2, 0 and the
    // order into 2, 1, 0.
    if (!columns_[c].hidden) c = shown[next++];
  }
}

const std::string& TableModel::heading_anchor(ColumnId column) const {
  return column_ref(column).heading_anchor;
}

const std::string& TableModel::cell_anchor(ColumnId column) const {
  return column_ref(column).cell_anchor;
}

void TableModel::set_heading_anchor(ColumnId column, std::string anchor) {
  column_ref(column).heading_anchor = std::move(anchor);
}

void TableModel::set_cell_anchor(ColumnId column, std::string anchor) {
  column_ref(column).cell_anchor = std::move(anchor);
}

// --- Rows ---------------------------------------------------------------------------------

RowId TableModel::append_row(std::vector<std::string> values) {
  // Taken before the push, while end_id() still names the slot about to be filled.
  RowId id = end_id();
  rows_.push_back(Row{std::move(values)});
  order_.push_back(id);
  return id;
}

void TableModel::clear() {
  // Must come before rows_ is emptied, because end_id() counts its elements: with first_id_ 0 and
  // three rows the next id is 3, and ids 0 to 2 stay unknown.
  first_id_ = end_id();
  rows_.clear();
  order_.clear();
  sort_.reset();
  search_.clear();
  search_folded_.clear();
  value_filters_.clear();
  row_filter_.reset();
}

// Deleted rows keep their slot in rows_, which keeps the subtraction right for later ids; they
// give nullptr just like ids out of range. The pointer must not be kept across an append or
// clear(), which can invalidate it.
const TableModel::Row* TableModel::find(RowId row) const {
  if (row < first_id_ || row >= end_id()) return nullptr;
  const Row& r = rows_[static_cast<std::size_t>(row - first_id_)];
  return r.deleted ? nullptr : &r;
}

TableModel::Row* TableModel::find(RowId row) {
  return const_cast<Row*>(static_cast<const TableModel*>(this)->find(row));
}

bool TableModel::contains(RowId row) const { return find(row) != nullptr; }

const std::vector<std::string>& TableModel::values(RowId row) const {
  const Row* r = find(row);
  if (r == nullptr) throw std::out_of_range("no such table row");
  return r->values;
}

const std::string& TableModel::cell(RowId row, ColumnId column) const {
  const std::vector<std::string>& v = values(row);
  return column < v.size() ? v[column] : kEmpty;
}

// Hidden columns are searched too, as column_order_ leaves out only the deleted ones. Cells are
// folded afresh on each call.
bool TableModel::matches_search(const Row& row) const {
  if (search_folded_.empty()) return true;
  for (ColumnId c : column_order_) {
    if (c < row.values.size() &&
        fold_case(row.values[c]).find(search_folded_) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool TableModel::is_visible(RowId row) const {
  const Row* r = find(row);
  if (r == nullptr || r->hidden) return false;
  // A row appended after filter_to_rows is not in the set, so it stays out of view until reset()
  // or clear() drops the filter.
  if (row_filter_ && row_filter_->count(row) == 0) return false;
  for (const ValueFilter& f : value_filters_) {
    // A short row counts as having an empty cell here, so filtering to the empty text keeps it.
    if ((f.column < r->values.size() ? r->values[f.column] : kEmpty) != f.value) return false;
  }
  return matches_search(*r);
}

std::vector<RowId> TableModel::display_order() const {
  std::vector<RowId> shown;
  shown.reserve(order_.size());
  for (RowId row : order_) {
    if (is_visible(row)) shown.push_back(row);
  }
  if (sort_) sort_rows(shown);
  return shown;
}

void TableModel::sort_rows(std::vector<RowId>& rows) const {
  const ColumnId c = sort_->column;
  // The column holds values when every filled cell of every row, shown or not, is a number: so
  // the kind of comparison does not change with a filter, and the order a move adopts is the
  // one shown.
  bool values = true;
  for (RowId row : order_) {
    const std::string& text = cell(row, c);
    if (!text.empty() && !cell_number(text)) {
      values = false;
      break;
    }
  }
  const bool ignore_case = column_ref(c).def.sort_ignores_case;
  struct Keyed {
    RowId row;
    const std::string* text;
    std::optional<double> number;
    // The text in small letters, when the column sorts without regard to case.
    std::string folded;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (RowId row : rows) {
    const std::string& text = cell(row, c);
    keyed.push_back(Keyed{row, &text, values ? cell_number(text) : std::nullopt,
                          ignore_case ? fold_case(text) : std::string()});
  }
  // Empty cells first, then numbers by value; texts, and numbers of equal value, by their text:
  // in a column that ignores case by the folded text first, then, so that "Img1" and "img1"
  // always come in one order, by the text as it is.
  auto less = [ignore_case](const Keyed& a, const Keyed& b) {
    if (a.number.has_value() != b.number.has_value()) return !a.number.has_value();
    if (a.number && *a.number != *b.number) return *a.number < *b.number;
    if (ignore_case) {
      if (const int order = natural_compare(a.folded, b.folded); order != 0) return order < 0;
    }
    return natural_compare(*a.text, *b.text) < 0;
  };
  if (sort_->ascending) {
    std::stable_sort(keyed.begin(), keyed.end(), less);
  } else {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Keyed& a, const Keyed& b) { return less(b, a); });
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

// --- Sorting and filtering -----------------------------------------------------------------

void TableModel::sort_by(ColumnId column, bool ascending) {
  if (column_ref(column).deleted) return;
  sort_ = SortKey{column, ascending};
}

void TableModel::toggle_sort(ColumnId column) {
  // Any state but ascending on this column leads to ascending, so repeated calls alternate between
  // the two directions and do not return to unsorted.
  sort_by(column, !(sort_ && *sort_ == SortKey{column, true}));
}

void TableModel::set_search(std::string text) {
  search_folded_ = fold_case(text);
  search_ = std::move(text);
}

void TableModel::filter_to_value(ColumnId column, std::string value) {
  if (column_ref(column).deleted) return;
  value_filters_.push_back(ValueFilter{column, std::move(value)});
}

void TableModel::filter_to_rows(const std::vector<RowId>& rows) {
  std::unordered_set<RowId> keep;
  for (RowId row : rows) {
    // Intersects with the earlier row filter. An empty result is still an active filter and shows
    // no rows.
    if (!row_filter_ || row_filter_->count(row) != 0) keep.insert(row);
  }
  row_filter_ = std::move(keep);
}

bool TableModel::filtered() const {
  return !search_folded_.empty() || !value_filters_.empty() || row_filter_.has_value();
}

void TableModel::hide_rows(const std::vector<RowId>& rows) {
  for (RowId row : rows) {
    if (Row* r = find(row)) r->hidden = true;
  }
}

void TableModel::delete_rows(const std::vector<RowId>& rows) {
  std::unordered_set<RowId> gone;
  for (RowId row : rows) {
    // An id that is unknown, already deleted or repeated in the list finds nothing and is skipped.
    if (Row* r = find(row)) {
      r->deleted = true;
      r->values = {};
      gone.insert(row);
    }
  }
  if (gone.empty()) return;
  std::erase_if(order_, [&](RowId row) { return gone.count(row) != 0; });
  if (row_filter_) {
    for (RowId row : gone) row_filter_->erase(row);
  }
}

void TableModel::adopt_sorted_order() {
  if (!sort_) return;
  std::vector<RowId> sorted = order_;
  sort_rows(sorted);
  order_ = std::move(sorted);
  sort_.reset();
}

void TableModel::move_rows(const std::vector<RowId>& rows, Move where) {
  adopt_sorted_order();
  std::unordered_set<RowId> moving(rows.begin(), rows.end());
  // Reorder what is shown, then put it back into the slots that the shown rows held, so that
  // rows filtered out or hidden stay where they were.
  std::vector<RowId> shown = display_order();
  move_marked(
      shown, [&](RowId r) { return moving.count(r) != 0; }, where);
  std::size_t next = 0;
  for (RowId& row : order_) {
    // Slots are overwritten one by one, so is_visible still sees the id that the slot held before.
    // With the order 1, 2, 3 and row 2 hidden, moving 3 up gives 3, 2, 1.
    if (next < shown.size() && is_visible(row)) row = shown[next++];
  }
}

void TableModel::reset() {
  sort_.reset();
  search_.clear();
  search_folded_.clear();
  value_filters_.clear();
  row_filter_.reset();
  for (Row& row : rows_) row.hidden = false;
  // order_ holds ids that only grow with appending, so their order is the appended one.
  std::sort(order_.begin(), order_.end());
}

}  // namespace ui
