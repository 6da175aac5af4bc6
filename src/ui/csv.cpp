#include "ui/csv.h"

#include <string_view>

#include "magick/safe_write.h"

namespace ui {

namespace {

// Spreadsheets run a cell that starts with one of these as a formula.
bool starts_like_formula(const std::string& field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string::npos;
}

}  // namespace

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    // The guard's quote makes the cell a text; the quote is part of the field for the rules
    // below.
    const std::string field = starts_like_formula(fields[i]) ? "'" + fields[i] : fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      out += field;
      continue;
    }
    out += '"';
    for (char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
  return out;
}

std::string csv_text(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  if (!header.empty()) out += csv_record(header);
  for (const std::vector<std::string>& row : rows) out += csv_record(row);
  return out;
}

void write_csv(const std::filesystem::path& target, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows) {
  magick::write_file_replacing(target, csv_text(header, rows));
}

}  // namespace ui
