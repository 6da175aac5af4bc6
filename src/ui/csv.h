#pragma once
// Rows of texts as CSV files: UTF-8, RFC 4180 quoting, and a write that never leaves a
// half-written file at the destination.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// One CSV record: the fields joined by commas and ended by CR LF. A field that starts with "=",
// "+", "-", "@", a tab or CR gets a single quote in front, so that a spreadsheet shows it as text
// instead of running it as a formula. A field holding a comma, a double quote, CR or LF is put in
// double quotes with its own quotes doubled; bytes are kept as given, so UTF-8 text stays UTF-8.
std::string csv_record(const std::vector<std::string>& fields);

// A whole file's text: the header record (when not empty) followed by one record per row.
std::string csv_text(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows);

// Writes the header and rows to `target` as CSV, replacing the file as every write of this
// program does (magick::write_file_replacing); its MagickError says what failed.
void write_csv(const std::filesystem::path& target, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows);

}  // namespace ui
