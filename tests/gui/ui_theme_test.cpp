// The dark theme: in use for every widget made after it, the palette's colours on the styles the
// program uses, and toggle switches drawn as pictures per state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace {

using ui::Rgb;
using ui::ToggleShape;
using ui::ToggleState;

// Words go to Tcl as separate objects, so no name is parsed as script. The answer is what ttk
// resolves, not just what the style itself sets: for "info.Inverse.TLabel" it tries that name,
// then "Inverse.TLabel", "TLabel" and ".". With no state given the word is left out, which asks
// for the normal look.
std::string lookup(tk::Interp& interp, const std::string& style, const std::string& option,
                   const std::vector<std::string>& state = {}) {
  std::vector<tk::Obj> words{"ttk::style", "lookup", style, option};
  if (!state.empty()) {
    // ttk::style lookup takes the state as one word, so two flags have to travel as a single list,
    // not as two more arguments.
    std::vector<tk::Obj> flags(state.begin(), state.end());
    words.push_back(tk::Obj::list(flags));
  }
  return interp.call(words).str();
}

// Tk hands a colour back in the spelling it was set with, so "#3498DB" and "#3498db" must be
// folded before they compare equal. The cast to unsigned char is needed because tolower is
// undefined for negative values.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Here alpha is only ever 0 or 255, since Tk is asked a yes/no question about the pixel.
struct Sample {
  Rgb color;
  int alpha;
};

// One pixel of a photo image, with its transparency.
Sample sample(tk::Interp& interp, const std::string& photo, int x, int y) {
  // Checked access makes an answer with fewer than three numbers throw.
  std::vector<tk::Obj> rgb = interp.call({photo, "get", x, y}).elements();
  bool transparent = interp.call({photo, "transparency", "get", x, y}).as_bool();
  return Sample{Rgb{static_cast<int>(rgb.at(0).as_int()), static_cast<int>(rgb.at(1).as_int()),
                    static_cast<int>(rgb.at(2).as_int())},
                transparent ? 0 : 255};
}

// The channels are judged one by one and the limit is inclusive: against 0x22 (34) the default
// accepts 22 to 46 in each of them.
bool close_to(const Rgb& a, const Rgb& b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Member order matters: the interpreter must exist before both others, and the theme before the
// root window, whose own background is checked as a widget made under the theme. Destruction runs
// in reverse, so the interpreter goes last.
class ThemeTest : public ::testing::Test {
 protected:
  tk::Interp interp;
  ui::Theme theme{interp};
  tk::Root root{interp};
};

TEST_F(ThemeTest, IsInUseAndRefusesASecondCopy) {
  EXPECT_EQ(interp.call({"ttk::style", "theme", "use"}).str(), "darkly");
  // The fixture already holds a theme for this interpreter, so this construction is the second
  // one.
  EXPECT_THROW(ui::Theme again(interp), tk::Error);
}

TEST_F(ThemeTest, NamedFontsTakeTheLayoutsSize) {
  struct Font {
    const char* name;
    int points;
  };
  for (const Font font :
       {Font{"TkDefaultFont", 9}, Font{"TkTextFont", 9}, Font{"TkHeadingFont", 9},
        Font{"TkMenuFont", 9}, Font{"TkIconFont", 9}, Font{"TkFixedFont", 9},
        Font{"TkCaptionFont", 11}, Font{"TkSmallCaptionFont", 8}, Font{"TkTooltipFont", 8}}) {
    // A positive size means points in Tk and a negative one pixels, so this also pins the unit.
    EXPECT_EQ(interp.call({"font", "configure", font.name, "-size"}).as_int(), font.points)
        << font.name;
  }
  // A widget without a font of its own takes them; a font given by size keeps that size.
  tk::Label own(root, {"-text", "Ferrowyn", "-font", tk::Obj::list({"", 24})});
  // The style may answer with a font's name; "font actual" turns either a name or a description
  // into a real size.
  EXPECT_EQ(interp.call({"font", "actual", lookup(interp, "TLabel", "-font"), "-size"}).as_int(),
            9);
  EXPECT_EQ(interp.call({"font", "actual", own.cget("-font"), "-size"}).as_int(), 24);
}

// Rows test the resolved value, so one may be met by a parent style: white text on
// "success.TButton" is also the value of ".". Rows with a role colour differ from the "." values
// and need a more specific style.
TEST_F(ThemeTest, StylesCarryThePaletteColours) {
  struct Case {
    std::string style, option, expected;
  } cases[] = {
      {".", "-background", "#222222"},
      {".", "-foreground", "#ffffff"},
      {"TFrame", "-background", "#222222"},
      {"TLabel", "-foreground", "#ffffff"},
      // The plain label frame: title in the text colour, border in the selection colour.
      {"TLabelframe", "-bordercolor", "#555555"},
      {"TLabelframe.Label", "-foreground", "#ffffff"},
      // Role label frames draw title and border in the role's colour.
      {"info.TLabelframe", "-bordercolor", "#3498db"},
      {"info.TLabelframe.Label", "-foreground", "#3498db"},
      {"success.TLabelframe", "-bordercolor", "#00bc8c"},
      {"success.TLabelframe", "-lightcolor", "#00bc8c"},
      {"success.TLabelframe.Label", "-foreground", "#00bc8c"},
      {"primary.TButton", "-background", "#375a7f"},
      {"success.TButton", "-background", "#00bc8c"},
      {"info.TButton", "-background", "#3498db"},
      {"success.TButton", "-foreground", "#ffffff"},
      {"info.Inverse.TLabel", "-background", "#3498db"},
      {"info.Inverse.TLabel", "-foreground", "#ffffff"},
      {"primary.Treeview.Heading", "-background", "#375a7f"},
      {"Treeview", "-fieldbackground", "#2f2f2f"},
      {"TEntry", "-fieldbackground", "#2f2f2f"},
      {"TCombobox", "-foreground", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " " + c.option);
    EXPECT_EQ(lower(lookup(interp, c.style, c.option)), c.expected);
  }
  // A label frame restyled through the keywords shows the role or the plain look.
  tk::LabelFrame box(root, {"-text", "Box"});
  ui::set_style(box, "success");
  // Reading the style name back from the widget keeps the check free of whatever name the keyword
  // was turned into; ".Label" then addresses the frame's title.
  EXPECT_EQ(lower(lookup(interp, box.cget("-style").str() + ".Label", "-foreground")), "#00bc8c");
  // A blank keyword has to drop the role set just before, leaving the bare class style.
  ui::set_style(box, " ");
  EXPECT_EQ(box.cget("-style").str(), "TLabelframe");
}

// Classic widgets do not read ttk styles. Their colours sit in their own options, hence cget here
// instead of lookup.
TEST_F(ThemeTest, ClassicWindowsTakeTheDarkColours) {
  tk::Toplevel top(root);
  tk::Menu menu(root);
  EXPECT_EQ(lower(root.cget("-background").str()), "#222222");
  EXPECT_EQ(lower(top.cget("-background").str()), "#222222");
  EXPECT_EQ(lower(menu.cget("-background").str()), "#2f2f2f");
  EXPECT_EQ(lower(menu.cget("-foreground").str()), "#ffffff");
  // The combobox's drop-down list is a classic listbox made when it first opens.
  tk::Combobox combo(root, {"-values", tk::Obj::list({"PNG", "JPEG"})});
  // This is ttk's own procedure: it creates the drop-down on first use and returns its path, so
  // the list can be examined without opening it. The ".f.l" below is ttk's internal path to the
  // listbox.
  std::string popdown = interp.call({"ttk::combobox::PopdownWindow", combo.path()}).str();
  std::string list = popdown + ".f.l";
  EXPECT_EQ(lower(interp.call({list, "cget", "-background"}).str()), "#2f2f2f");
  EXPECT_EQ(lower(interp.call({list, "cget", "-foreground"}).str()), "#ffffff");
  EXPECT_EQ(lower(interp.call({list, "cget", "-selectbackground"}).str()), "#555555");
}

TEST_F(ThemeTest, ToggleStylesDrawTheirPictureLeftOfTheText) {
  for (const char* keyword : {"success-round-toggle", "square-toggle", "success-square-toggle"}) {
    SCOPED_TRACE(keyword);
    tk::Checkbutton button(root, {"-text", "activate"});
    ui::set_style(button, keyword);
    button.pack();
    // Until the layout has run the button has no real size, and both the height and the element
    // lookups below depend on it.
    interp.update();
    const std::string style = button.cget("-style").str();
    // The last part of the style name is swapped for the element's: "a.b.c" gives "a.b.indicator".
    const std::string element = style.substr(0, style.rfind('.')) + ".indicator";
    EXPECT_NE(interp.call({"ttk::style", "layout", style}).str().find(element), std::string::npos);
    const ui::ToggleSize size = theme.toggle_size();
    const long long mid_y = button.winfo("height") / 2;
    // Two pixels past half the picture's width lands near its middle: a width of 24 gives x = 14.
    EXPECT_EQ(button.call({"identify", "element", 2 + size.width / 2, mid_y}).str(), element);
    // The text follows to the right of the picture.
    EXPECT_EQ(button.call({"identify", "element", button.winfo("width") - 4, mid_y}).str(),
              "label");
  }
}

TEST_F(ThemeTest, TogglePicturesShowEachState) {
  const ui::ToggleSize size = theme.toggle_size();
  const int w = size.width, h = size.height, cy = h / 2;
  const Rgb bg{0x22, 0x22, 0x22}, white{255, 255, 255};
  const Rgb grey = white.mix(bg, 0.6), dark_grey = white.mix(bg, 0.3);
  struct Case {
    ToggleShape shape;
    const char* role;
    Rgb color;
  } cases[] = {{ToggleShape::kRound, "success", Rgb{0x00, 0xbc, 0x8c}},
               {ToggleShape::kSquare, "primary", Rgb{0x37, 0x5a, 0x7f}},
               {ToggleShape::kRound, "info", Rgb{0x34, 0x98, 0xdb}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    auto at = [&](ToggleState state, int x, int y) {
      return sample(interp, theme.toggle_photo(c.shape, c.role, state), x, y);
    };
    // The two knob positions mirror each other, half a height in from either end. With w = 24 and
    // h = 14 they are x = 7 and x = 16, and the middle is x = 12.
    const int left = h / 2, right = w - 1 - h / 2, top_mid = w / 2;
    // Off: dark track, grey outline and knob, knob at the left.
    EXPECT_TRUE(close_to(at(ToggleState::kOff, left, cy).color, grey));
    EXPECT_TRUE(close_to(at(ToggleState::kOff, right, cy).color, bg));
    // Colour alone cannot tell a painted track from a clear one, so opacity is checked too. This
    // is what separates off from disabled, whose track has alpha 0.
    EXPECT_EQ(at(ToggleState::kOff, right, cy).alpha, 255);
    // Row 0 is the outline, sampled midway, away from the ends. The wider tolerance leaves room
    // for an edge pixel blended with its surroundings.
    EXPECT_TRUE(close_to(at(ToggleState::kOff, top_mid, 0).color, grey, 40));
    // On: track and outline in the role colour, white knob at the right.
    EXPECT_TRUE(close_to(at(ToggleState::kOn, right, cy).color, white));
    // The same spot held the knob in the off state, so the role colour here also shows that the
    // knob has moved.
    EXPECT_TRUE(close_to(at(ToggleState::kOn, left, cy).color, c.color));
    EXPECT_TRUE(close_to(at(ToggleState::kOn, top_mid, 0).color, c.color, 20));
    // Disabled: darker grey outline and knob, the track left unfilled.
    EXPECT_TRUE(close_to(at(ToggleState::kDisabledOff, left, cy).color, dark_grey));
    EXPECT_EQ(at(ToggleState::kDisabledOff, right, cy).alpha, 0);
    EXPECT_TRUE(close_to(at(ToggleState::kDisabledOn, right, cy).color, dark_grey));
    EXPECT_EQ(at(ToggleState::kDisabledOn, left, cy).alpha, 0);
    EXPECT_TRUE(close_to(at(ToggleState::kDisabledOn, top_mid, 0).color, dark_grey, 40));
  }
  // The round track's corners stay clear; the square one's reach further into them.
  auto corner_alpha = [&](ToggleShape shape) {
    // The drawing is read directly because a photo only answers clear or not clear, while corners
    // can be partly covered. Pixels are four bytes each with alpha last, row by row: index 3 is
    // pixel (0,0), and (w + 1) * 4 + 3 is pixel (1,1), which for w = 20 is index 87.
    std::vector<unsigned char> pixels =
        ui::draw_toggle(shape, ui::toggle_looks(ui::kDarkly, "primary").on, w, h);
    return static_cast<int>(pixels[3]) + pixels[(static_cast<std::size_t>(w) + 1) * 4 + 3];
  };
  EXPECT_LT(corner_alpha(ToggleShape::kRound), corner_alpha(ToggleShape::kSquare));
}

// The fixture is not used, since it would build its theme before the scaling could be set. Each
// pass has an interpreter of its own.
TEST(ThemeScaling, PicturesFollowTkScaling) {
  std::vector<ui::ToggleSize> sizes;
  for (double scaling : {1.0, 2.0}) {
    tk::Interp interp;
    // This must come before the theme, which is expected to size its pictures by it.
    interp.call({"tk", "scaling", scaling});
    ui::Theme theme(interp);
    sizes.push_back(theme.toggle_size());
    const std::string& photo = theme.toggle_photo(ToggleShape::kRound, "primary", ToggleState::kOn);
    EXPECT_EQ(interp.call({"image", "width", photo}).as_int(), sizes.back().width);
    EXPECT_EQ(interp.call({"image", "height", photo}).as_int(), sizes.back().height);
  }
  // One pixel of slack covers rounding at either scale: a width of 17 may become 33, 34 or 35.
  EXPECT_NEAR(sizes[1].width, 2 * sizes[0].width, 1);
  EXPECT_NEAR(sizes[1].height, 2 * sizes[0].height, 1);
}

}  // namespace
