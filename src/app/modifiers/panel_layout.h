#pragma once
// What the three panels share of their look: the numeric field, the grey of a field that does
// not apply, and the packing of a row's widgets.

#include <string>

#include "tk/widget.h"
#include "ui/scaling.h"

namespace ferrowyn {

// The foreground of a label whose field does not apply.
inline constexpr const char* kGrey = "#7c7b7b";

// Creation options of a numeric field: 10 characters wide, every edit checked by the panel's
// one validation command `vcmd` with the inserted or deleted text (%S).
inline tk::Options numeric_field(const std::string& vcmd, bool disabled = false) {
  tk::Options options = {
      "-width", 10, "-validate", "key", "-validatecommand", tk::Obj::list({vcmd, "%S"})};
  if (disabled) options.insert(options.end(), {"-state", "disabled"});
  return options;
}

// Packing of a widget in a panel row, and of a panel's own switch, in the screen's pixels. Made
// on each use: Tcl values must not outlive the library, as static ones would.
inline tk::Options row_widget(const ui::Pixels& px) {
  return {"-side", "left", "-padx", px(5), "-pady", px(5)};
}
inline tk::Options switch_packing(const ui::Pixels& px) {
  return {"-side", "left", "-padx", px(15)};
}
// A panel's own packing into its box.
inline tk::Options panel_packing(const ui::Pixels& px) {
  return {"-side", "bottom", "-padx", px.pair(80, 20), "-pady", 0, "-fill", "x", "-expand", 1};
}
// A row frame of a panel: the first one (`first`) right at the top, the next 20 pixels below.
inline tk::Options row_packing(const ui::Pixels& px, bool first) {
  return {"-side", "top", "-padx", px(5), "-pady", first ? tk::Obj(0) : px.pair(20, 0),
          "-fill", "x"};
}

}  // namespace ferrowyn
