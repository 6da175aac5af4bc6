#pragma once
// The naming rules of the program: output names, safe names and the table's size texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrowyn {

// A file name split at its extension: "archive.tar.png" gives "archive.tar" and ".png". The
// extension runs from the last dot; when all before that dot is empty or dots, the name has no
// extension (".png" gives ".png" and "").
struct NameParts {
  std::string base_name;
  std::string extension;
};
NameParts split_extension(std::string_view file_name);

// `input_string` with the twenty accented letters of the safe-name table replaced by plain
// ones and every blank by "_"; everything else stays. UTF-8 in, UTF-8 out; bytes that are not
// UTF-8 pass through unchanged.
std::string make_filename_safe(std::string_view input_string);

// A file size in KB for the image table: bytes / 1024 rounded to two decimals, ties to even,
// written with one decimal when the second is zero ("2.0 KB", "12.35 KB", "0.12 KB").
std::string size_text(std::uintmax_t bytes);

// Whether a folder entry is taken as an image by its name alone: it ends with ".png", ".jpg",
// ".jpeg" or ".webp" in any letter case.
bool is_image_name(std::string_view name);

}  // namespace ferrowyn
