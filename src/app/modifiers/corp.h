#pragma once
// The "Crop" panel: a window of a given size placed by a gravity name, or, with "Use sides"
// on, a rectangle given by its four edges.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace ferrowyn {

// The crop settings of a "Save All" run. It packs itself into its panel box and owns its
// widgets; the size is kept in corp_dimension by the width and height fields' key releases,
// the edges are read from their fields when asked for. Neither copyable nor movable.
class Corp : public tk::Frame {
 private:
  // The panel as the parent of its rows: as a Frame it would pick the deleted copy constructor.
  tk::Widget& self() { return *this; }
  // The one validation command of the six numeric fields (made before them).
  std::string vcmd;

 public:
  // Builds the panel in `parent` (the "Crop" box); `options` go to the frame unchanged.
  explicit Corp(tk::Widget& parent, const tk::Options& options = {});

  // The text of the gravity combobox, chosen from its list or typed.
  std::string get_gravity();
  // Whether the "Use sides" switch is on.
  bool get_use_sides();
  // The numbers in the Left, Right, Top and Bottom fields, in this order. Throws InvalidNumber
  // for the first of them that holds no number.
  std::array<std::int64_t, 4> get_sides();
  // corp_dimension: the last numbers the width and height fields held on a key release.
  const std::array<std::int64_t, 2>& get_size() const;

  // Command of the "Use sides" switch: enables the fields of the mode the switch now shows.
  void use_sides();
  // Key releases in the width and height fields: store the field's number in corp_dimension.
  void change_width();
  void change_height();
  // Key validation of the six fields: an insertion or deletion of digits only.
  static bool validate_entry(std::string_view text);

  tk::Frame corp_frame;
  tk::Label corp_width_label;
  tk::Entry corp_width_entry;
  tk::Label corp_height_label;
  tk::Entry corp_height_entry;

 private:
  // Never changes after construction; kept only because the object owns its window.
  tk::Label gravity_label;

 public:
  tk::Combobox gravity_entry;
  tk::Frame sides_frame;
  tk::Label corp_left_label;
  tk::Entry corp_left_entry;
  tk::Label corp_right_label;
  tk::Entry corp_right_entry;
  tk::Label corp_top_label;
  tk::Entry corp_top_entry;
  tk::Label corp_bottom_label;
  tk::Entry corp_bottom_entry;
  tk::Checkbutton corp_direction_checkbox;
  // [width, height], 0 until a number is typed into the field.
  std::array<std::int64_t, 2> corp_dimension{0, 0};
};

}  // namespace ferrowyn
