/*
 * Turns a free-form style keyword into the dotted name of a ttk style. The keyword is split into
 * lower-case words, which set a colour role and shape flags; the flags count only for the widget
 * class they belong to, and the parts are then joined in front of the class name. set_style takes
 * that class from Tk itself and applies the result.
 */
#include "ui/style.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ui {

namespace {

// Empty words are dropped, so " " gives an empty list and "info--Toggle" gives "info" and
// "toggle".
std::vector<std::string> words_of(std::string_view keyword) {
  std::vector<std::string> words;
  std::string word;
  for (char c : keyword) {
    if (c == '-' || c == ' ' || c == '.') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool is_role(const std::string& word) {
  return std::find(std::begin(kColorRoles), std::end(kColorRoles), word) != std::end(kColorRoles);
}

}  // namespace

std::string ttk_style(std::string_view keyword, std::string_view widget_class) {
  std::vector<std::string> words = words_of(keyword);
  std::string role;
  bool square = false, toggle = false, inverse = false;
  for (const std::string& word : words) {
    // The first role wins: for "info-danger" it is "info", and "danger" falls through and is
    // ignored.
    if (is_role(word) && role.empty()) {
      role = word;
    } else if (word == "square") {
      square = true;
    } else if (word == "toggle") {
      toggle = true;
    } else if (word == "inverse") {
      inverse = true;
    }
  }
  std::string variant;
  if (toggle && widget_class == "TCheckbutton") {
    // "round" is the default shape.
    variant = square ? "Squaretoggle" : "Roundtoggle";
    if (role.empty()) role = "primary";
  } else if (inverse && widget_class == "TLabel") {
    variant = "Inverse";
  }
  std::string name;
  if (!role.empty()) name += role + ".";
  if (!variant.empty()) name += variant + ".";
  name += widget_class;
  return name;
}

void set_style(tk::Widget& widget, std::string_view keyword) {
  if (keyword.empty()) return;
  std::string widget_class = widget.interp().call({"winfo", "class", widget.path()}).str();
  widget.configure({"-style", ttk_style(keyword, widget_class)});
}

}  // namespace ui
