/*
 * Works out output names, safe names, size texts and the image test from its arguments alone. The
 * functions share no state and may be called in any order. Names are handled as bytes rather than
 * characters, so an accented letter is matched as its whole UTF-8 sequence.
 */
#include "app/naming.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace ferrowyn {

NameParts split_extension(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  // For ".png" the last dot is at 0 and the first other character at 1, so there is no extension;
  // "a.png" has them at 1 and 0 and is split.
  if (dot == std::string_view::npos ||
      file_name.find_first_not_of('.') >= dot) {  // nothing but dots before the last one
    return {std::string(file_name), ""};
  }
  return {std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot))};
}

std::string make_filename_safe(std::string_view input_string) {
  // Each entry: the letter's UTF-8 bytes and its plain replacement.
  static constexpr std::array<std::pair<std::string_view, char>, 20> kCharMap = {{
      {"\u00e1", 'a'}, {"\u00c1", 'A'}, {"\u00e9", 'e'}, {"\u00c9", 'E'}, {"\u00ed", 'i'},
      {"\u00cd", 'I'}, {"\u00f3", 'o'}, {"\u00d3", 'O'}, {"\u00fa", 'u'}, {"\u00da", 'U'},
      {"\u00f1", 'n'}, {"\u00d1", 'N'}, {"\u00fc", 'u'}, {"\u00dc", 'U'}, {"\u00e7", 'c'},
      {"\u00c7", 'C'}, {"\u00e4", 'a'}, {"\u00c4", 'A'}, {"\u00f6", 'o'}, {"\u00d6", 'O'},
  }};
  std::string result;
  result.reserve(input_string.size());
  for (std::size_t i = 0; i < input_string.size();) {
    bool replaced = false;
    for (const auto& [from, to] : kCharMap) {
      // substr stops at the end of the input, so a sequence cut short there compares unequal and
      // its bytes are copied one at a time.
      if (input_string.substr(i, from.size()) == from) {
        result += to;
        i += from.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    result += input_string[i] == ' ' ? '_' : input_string[i];
    ++i;
  }
  return result;
}

std::string size_text(std::uintmax_t bytes) {
  // bytes / 1024 in hundredths is bytes * 25 / 256; the division is exact in binary, so the
  // remainder tells a true tie, which goes to the even hundredth.
  unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 25;
  unsigned __int128 hundredths = scaled / 256;
  unsigned __int128 remainder = scaled % 256;
  // 128 bytes give 3200, which is 12 remainder 128, and stay at 12 ("0.12 KB"); 384 bytes give 37
  // remainder 128 and go up to 38 ("0.38 KB").
  if (remainder > 128 || (remainder == 128 && hundredths % 2 == 1)) ++hundredths;
  auto whole = static_cast<std::uintmax_t>(hundredths / 100);
  auto fraction = static_cast<unsigned>(hundredths % 100);
  std::string text = std::to_string(whole) + ".";
  if (fraction % 10 == 0) {
    text += std::to_string(fraction / 10);
  } else {
    // The tens digit is written even when it is 0: 105 hundredths must read "1.05", not "1.5".
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
  }
  return text + " KB";
}

bool is_image_name(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view ending : {".png", ".jpg", ".jpeg", ".webp"}) {
    if (lower.size() >= ending.size() && lower.ends_with(ending)) return true;
  }
  return false;
}

}  // namespace ferrowyn
