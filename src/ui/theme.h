#pragma once
// The program's dark ttk theme "darkly": its palette, the looks of every widget kind the window
// uses, the colour-role styles and the toggle switches drawn as pictures.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/photo.h"

namespace ui {

// The colours of a theme by role, as "#rrggbb" texts. Copyable.
struct Palette {
  std::string_view primary, secondary, success, info, warning, danger, light, dark;
  std::string_view bg, fg, selectbg, selectfg, border, inputfg, inputbg, active;

  // The colour of one of the eight role words ("primary" ... "dark"); throws
  // std::invalid_argument for any other word.
  std::string_view role(std::string_view name) const;
};

// The palette of "darkly", a theme of the dark type.
inline constexpr Palette kDarkly{
    .primary = "#375a7f",
    .secondary = "#444444",
    .success = "#00bc8c",
    .info = "#3498db",
    .warning = "#f39c12",
    .danger = "#e74c3c",
    .light = "#ADB5BD",
    .dark = "#303030",
    .bg = "#222222",
    .fg = "#ffffff",
    .selectbg = "#555555",
    .selectfg = "#ffffff",
    .border = "#222222",
    .inputfg = "#ffffff",
    .inputbg = "#2f2f2f",
    .active = "#1F1F1F",
};

// One 8-bit colour. Copyable.
struct Rgb {
  int r = 0, g = 0, b = 0;
  // Parses "#rrggbb" (either letter case); throws std::invalid_argument otherwise.
  static Rgb parse(std::string_view hex);
  // "#rrggbb" in lower case.
  std::string hex() const;
  // `weight` of this colour and 1 - `weight` of `other`.
  Rgb mix(const Rgb& other, double weight) const;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The point size of Tk's named text fonts (TkDefaultFont and the others the widgets take), at
// which every row of the window's layout gets its full requested width on the 1920 x 1080 screen
// it was drawn for. Captions keep their own distance from it (see Theme).
inline constexpr int kFontPoints = 9;

// The two shapes of toggle switch.
enum class ToggleShape { kRound, kSquare };
// The states a switch has a picture for.
enum class ToggleState { kOff, kOn, kDisabledOff, kDisabledOn };

// What one picture of a switch shows. Copyable.
struct ToggleLook {
  Rgb outline, knob;
  // The inside of the track; unfilled tracks are transparent inside the outline.
  Rgb track;
  bool track_filled = true;
  // Knob at the right end (on) or the left end (off).
  bool knob_right = false;
};

// The looks of a switch in the colour `role` for its four states under `palette`: off, on,
// disabled and off, disabled and on.
struct ToggleLooks {
  ToggleLook off, on, disabled_off, disabled_on;
};
ToggleLooks toggle_looks(const Palette& palette, std::string_view role);

// Draws one switch picture, anti-aliased, as width x height straight-alpha RGBA pixels (rows top
// to bottom); transparent around the track.
std::vector<unsigned char> draw_toggle(ToggleShape shape, const ToggleLook& look, int width,
                                       int height);

// The switch picture's size in pixels for Tk's scaling (pixels per point).
struct ToggleSize {
  int width = 0, height = 0;
};
ToggleSize toggle_size(double pixels_per_point);

// Creates the ttk theme "darkly" in an interpreter and puts it in use, so that every widget
// created afterwards takes its look, and sizes Tk's named fonts to kFontPoints. It must be made
// before the first widget. It keeps the switch pictures alive, so the program keeps it for its
// whole run; one per interpreter. Neither copyable nor movable.
class Theme {
 public:
  static constexpr std::string_view kName = "darkly";

  // Builds and selects the theme; throws tk::Error when Tk refuses a definition or the theme
  // already exists in this interpreter.
  explicit Theme(tk::Interp& interp);
  ~Theme();
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  const Palette& palette() const { return kDarkly; }
  // The switch pictures' size in pixels at the scaling the theme was built for.
  ToggleSize toggle_size() const { return toggle_size_; }
  // The name of the photo image that shows a switch of `shape` in colour `role` in `state`;
  // throws std::out_of_range for a role that is not one of the eight.
  const std::string& toggle_photo(ToggleShape shape, std::string_view role,
                                  ToggleState state) const;

 private:
  void configure_fonts();
  void configure_base();
  void configure_roles();
  void create_toggles();
  void configure(std::string_view style, const std::vector<tk::Obj>& options);
  void map(std::string_view style, std::string_view option, const std::vector<tk::Obj>& spec);
  tk::Photo& photo_of(const std::vector<unsigned char>& pixels);

  tk::Interp& interp_;
  ToggleSize toggle_size_;
  std::vector<std::unique_ptr<tk::Photo>> photos_;
  std::map<std::string, std::string> toggle_photos_;  // "round primary 1" -> photo name
};

}  // namespace ui
