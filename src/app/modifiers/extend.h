#pragma once
// The "Extend" panel: the target size, which sides grow, and what fills the added area; and
// the extend operation that reads these settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "magick/wand_image.h"
#include "tk/widget.h"

namespace ferrowyn {

// The extend settings of a "Save All" run and the operation that applies them. It packs itself
// into its panel box and owns its widgets; the target size is kept in extend_dimension by the
// size fields' key releases. Neither copyable nor movable.
class Extend : public tk::Frame {
 public:
  // Builds the panel in `parent` (the "Extend" box); `options` go to the frame unchanged.
  explicit Extend(tk::Widget& parent, const tk::Options& options = {});

  // Grows `img`'s canvas as the panel says. Nothing: `img` itself is the result; otherwise the
  // new, grown image, which the caller then owns. `img` is never changed.
  std::optional<magick::WandImage> extend_image_wand(const magick::WandImage& img);
  // The most frequent colour among sampled pixels of `img`, as "rgb(r, g, b)".
  static std::string detect_dominant_color(const magick::WandImage& img, int sample_interval = 10,
                                           int resize_width = 1000);

  // The typed colour "rgb(r, g, b)"; rgb(0, 0, 0) when a channel lies outside 0 to 255. Throws
  // InvalidNumber when a colour field is empty.
  std::string rgb_input_color();

  // Key validation of the size fields: an insertion or deletion of digits only.
  static bool validate_entry(std::string_view text);
  // Key validation of the colour fields: digits only, at most three in the field afterwards.
  static bool validate_color_entry(std::string_view text, std::string_view new_value);
  // Focus leaving a colour field: every empty field, or one above 255, becomes "0".
  void validate_color_number();
  // A choice from the side list: enables the size fields of the chosen sides.
  void extend_dimension_toggler();
  // Command of the "Use RBG" switch: the colour fields or the automatic switch, not both.
  void background_color_toggler();
  // Key releases in the size fields: store the field's number in extend_dimension.
  void change_width();
  void change_height();

 private:
  // The panel as the parent of its rows: as a Frame it would pick the deleted copy constructor.
  tk::Widget& self() { return *this; }
  // The size row; created before its widgets.
  tk::Frame dimension_frame;
  // The one validation command of both size fields.
  std::string vcmd;

 public:
  tk::Label extend_width_label;
  tk::Entry extend_width_entry;
  tk::Label extend_height_label;
  tk::Entry extend_height_entry;

 private:
  // Never changes after construction; kept only because the object owns its window.
  tk::Label side_label;

 public:
  tk::Combobox extend_side_entry;

 private:
  // The colour row; created before its widgets.
  tk::Frame background_frame;

 public:
  tk::Checkbutton use_automatic_background_checkbox;

 private:
  // The one validation command of the three colour fields.
  std::string vcmd_for_color;

 public:
  tk::Label red_label;
  tk::Entry red_entry;
  tk::Label green_label;
  tk::Entry green_entry;
  tk::Label blue_label;
  tk::Entry blue_entry;
  tk::Checkbutton use_input_background_color_checkbox;
  // [target width, target height]; 0 means no target on that axis.
  std::array<std::int64_t, 2> extend_dimension{0, 0};
};

}  // namespace ferrowyn
