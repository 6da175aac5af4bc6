// Style keywords map to the theme's style names without a display.
#include <gtest/gtest.h>

#include "ui/style.h"

namespace {

// The name is built as colour, type, widget class. A toggle without a colour takes "primary", and
// plain "toggle" means the round one. Case is ignored, and a space separates words as a hyphen
// does. Words that do not fit are dropped: "square-toggle" means nothing to a TButton, so the bare
// class remains, without the "primary" a TCheckbutton would get.
TEST(StyleKeywords, MapToTtkStyleNames) {
  struct Case {
    const char* keyword;
    const char* widget_class;
    const char* style;
  };
  const Case cases[] = {
      {"info", "TLabelframe", "info.TLabelframe"},
      {"success", "TLabelframe", "success.TLabelframe"},
      {" ", "TLabelframe", "TLabelframe"},
      {"primary", "TButton", "primary.TButton"},
      {"success", "TButton", "success.TButton"},
      {"primary", "Treeview", "primary.Treeview"},
      {"success-square-toggle", "TCheckbutton", "success.Squaretoggle.TCheckbutton"},
      {"success-round-toggle", "TCheckbutton", "success.Roundtoggle.TCheckbutton"},
      {"square-toggle", "TCheckbutton", "primary.Squaretoggle.TCheckbutton"},
      {"round-toggle", "TCheckbutton", "primary.Roundtoggle.TCheckbutton"},
      {"toggle", "TCheckbutton", "primary.Roundtoggle.TCheckbutton"},
      {"info-inverse", "TLabel", "info.Inverse.TLabel"},
      {"INFO inverse", "TLabel", "info.Inverse.TLabel"},
      {"danger-nonsense", "TButton", "danger.TButton"},
      {"square-toggle", "TButton", "TButton"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::ttk_style(c.keyword, c.widget_class), c.style) << '"' << c.keyword << '"';
  }
}

}  // namespace
