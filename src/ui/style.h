#pragma once
// Style keywords ("success-round-toggle", "info", " ") and the ttk style names they select.

#include <string>
#include <string_view>

#include "tk/widget.h"

namespace ui {

// The colour roles a keyword may name, in palette order.
inline constexpr std::string_view kColorRoles[] = {"primary", "secondary", "success", "info",
                                                   "warning", "danger",    "light",   "dark"};

// Maps a keyword for a widget of ttk class `widget_class` ("TCheckbutton", "TLabelframe") to
// the ttk style name that the theme defines:
//   "info"                 + TLabelframe  -> "info.TLabelframe"
//   " "                    + TLabelframe  -> "TLabelframe"  (no role: the plain look)
//   "success-round-toggle" + TCheckbutton -> "success.Roundtoggle.TCheckbutton"
//   "square-toggle"        + TCheckbutton -> "primary.Squaretoggle.TCheckbutton"
//   "info-inverse"         + TLabel       -> "info.Inverse.TLabel"
// Toggle switches without a role take the primary colour. Words are matched without regard to
// letter case; unknown words are ignored.
std::string ttk_style(std::string_view keyword, std::string_view widget_class);

// Gives `widget` the style that `keyword` selects for its class. An empty keyword leaves the
// style as it is; a blank one selects the plain look.
void set_style(tk::Widget& widget, std::string_view keyword);

}  // namespace ui
