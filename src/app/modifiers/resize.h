#pragma once
// The "Resize" panel: a target width and height, or a percentage of them, and a switch that
// keeps the two fields in the proportions of the image previewed last.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace ferrowyn {

// The resize settings of a "Save All" run. It packs itself into its panel box and owns its
// widgets; the target size is the text of the two fields, read when the run asks for it.
// Neither copyable nor movable, like every widget.
class Resize : public tk::Frame {
 private:
  // The panel as the parent of its rows: as a Frame it would pick the deleted copy constructor.
  tk::Widget& self() { return *this; }
  // The one validation command of both numeric fields (made before them).
  std::string vcmd;

 public:
  // Builds the panel in `parent` (the "Resize" box); `options` go to the frame unchanged.
  explicit Resize(tk::Widget& parent, const tk::Options& options = {});

  // Fills the fields with the size of the image just previewed and takes its aspect ratio.
  void set_dimension_from_image(std::array<std::int64_t, 2> dimesion_from_image);
  // The target [width, height]: the field numbers, scaled by the percentage in percent mode;
  // nothing when either field number is 0. Throws InvalidNumber when a field holds no number.
  std::optional<std::array<std::int64_t, 2>> get_dimensions();

  // Command of percent_checkbox: enables the scale or the fields as the switch now shows.
  void use_percent();
  // Command of the scale, with its new value as text: takes the whole percentage.
  void resize_percent(std::string_view event);
  // Key releases in the width and height fields: with the aspect switch on, rewrite the other.
  void change_width();
  void change_height();
  // Key validation of both fields: an insertion or deletion of digits only.
  static bool validate_entry(std::string_view text);

  tk::Frame percent_frame;
  tk::Scale resize_percent_scale;
  tk::Label resize_percent_label;
  tk::Checkbutton percent_checkbox;
  tk::Label resize_width_label;
  tk::Entry resize_width_entry;
  tk::Label resize_height_label;
  tk::Entry resize_height_entry;
  tk::Checkbutton aspect_ratio_checkbox;
  // Width / height of the image previewed last; 0 before the first preview.
  double current_aspect_ratio = 0;
  // The whole percentage last chosen on the scale.
  std::int64_t currnet_percent = 100;
};

}  // namespace ferrowyn
