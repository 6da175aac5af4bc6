#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "ui/style.h"

namespace ui {

namespace {

using tk::Obj;

// Size of a switch picture in points, so that it keeps its proportions to the text at any
// screen density; the gap separates it from the button's text.
constexpr double kToggleWidthPt = 20.0;
constexpr double kToggleHeightPt = 11.0;
constexpr double kToggleGapPt = 4.0;

// Returns -1 for anything that is not a hex digit, which lets Rgb::parse tell a bad character from
// a genuine 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shades a colour towards black (negative amount) or white (positive), for pressed and hovered
// buttons.
std::string shade(std::string_view hex, double amount) {
  // The size of the amount is the share of black or white in the result. With -0.2, "#c86432"
  // (200, 100, 50) keeps 80 percent of each channel and becomes (160, 80, 40), "#a05028".
  Rgb c = Rgb::parse(hex);
  Rgb target = amount < 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  return target.mix(c, std::abs(amount)).hex();
}

// Signed distance from (x, y) to a rectangle centred at (cx, cy) with half sizes (hw, hh) and
// corner radius r; negative inside.
double rounded_rect_distance(double x, double y, double cx, double cy, double hw, double hh,
                             double r) {
  // qx and qy measure how far the point lies beyond the inner rectangle on which the corner
  // circles are centred. For a 27 by 15 shape with radius 7.5, the point (0.5, 7.5) gives qx = 13
  // - 6 = 7 and qy = 0, so the result is 7 - 7.5 = -0.5, just inside the left edge. The corner
  // pixel (0.5, 0.5) gives hypot(7, 7) - 7.5, about 2.4, which is outside.
  double qx = std::abs(x - cx) - (hw - r);
  double qy = std::abs(y - cy) - (hh - r);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - r;
}

// Fraction of a pixel covered by the area where the distance is negative.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// Premultiplied colour accumulator for painting layers over each other.
struct Paint {
  double r = 0, g = 0, b = 0, a = 0;
  // Takes a plain colour and multiplies it by alpha here, so callers must not premultiply it
  // themselves. Two layers of alpha 0.5 give a total of 0.5 + 0.5 * 0.5 = 0.75; an alpha of 0
  // leaves the paint as it was.
  void over(const Rgb& c, double alpha) {
    r = c.r * alpha + r * (1 - alpha);
    g = c.g * alpha + g * (1 - alpha);
    b = c.b * alpha + b * (1 - alpha);
    a = alpha + a * (1 - alpha);
  }
};

// Storing and looking up a picture both go through this function, so a change to the key format
// stays consistent between create_toggles and toggle_photo.
std::string toggle_key(ToggleShape shape, std::string_view role, ToggleState state) {
  return std::string(shape == ToggleShape::kRound ? "round " : "square ") + std::string(role) +
         " " + std::to_string(static_cast<int>(state));
}

// Clamping comes before the cast because dividing the premultiplied sums by alpha can land
// slightly outside 0 to 255, and a wrapped byte would show as a wrong colour.
unsigned char to_byte(double v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

// Accepts the eight role names and throws for everything else, including other palette entries
// such as "bg" or "selectfg". Every name in kColorRoles has to be handled here, or building the
// theme fails.
std::string_view Palette::role(std::string_view name) const {
  if (name == "primary") return primary;
  if (name == "secondary") return secondary;
  if (name == "success") return success;
  if (name == "info") return info;
  if (name == "warning") return warning;
  if (name == "danger") return danger;
  if (name == "light") return light;
  if (name == "dark") return dark;
  throw std::invalid_argument("not a colour role: " + std::string(name));
}

// Requires exactly seven characters, '#' and six digits in either case; short forms such as "#fff"
// throw. "#1a2b3c" gives 1 * 16 + 10 = 26, then 43 and 60.
Rgb Rgb::parse(std::string_view hex) {
  bool ok = hex.size() == 7 && hex[0] == '#';
  int v[6] = {};
  // The test of ok in the loop condition keeps a string of the wrong length from being indexed at
  // all, and stops at the first bad digit.
  for (int i = 0; ok && i < 6; ++i) {
    v[i] = hex_digit(hex[static_cast<std::size_t>(i) + 1]);
    ok = v[i] >= 0;
  }
  if (!ok) throw std::invalid_argument("not a #rrggbb colour: " + std::string(hex));
  return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

std::string Rgb::hex() const {
  char text[8];
  // The mask keeps each channel to two digits, so the text always fits the seven characters plus
  // terminator. A channel outside 0 to 255 wraps instead of saturating: 256 would print as 00.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
  return text;
}

Rgb Rgb::mix(const Rgb& other, double weight) const {
  auto blend = [weight](int a, int b) {
    return static_cast<int>(std::lround(a * weight + b * (1.0 - weight)));
  };
  return Rgb{blend(r, other.r), blend(g, other.g), blend(b, other.b)};
}

// Derives the four looks of one role's switch. The two disabled looks share their colours and
// differ in the knob's side alone, so a disabled switch still shows whether it is on.
ToggleLooks toggle_looks(const Palette& palette, std::string_view role) {
  const Rgb bg = Rgb::parse(palette.bg);
  const Rgb fg = Rgb::parse(palette.fg);
  const Rgb color = Rgb::parse(palette.role(role));
  const Rgb knob_on = Rgb::parse(palette.selectfg);
  // Off shows a mid grey taken from the text colour; disabled a darker one, closer to the
  // background, so that it reads as inactive.
  const Rgb grey = fg.mix(bg, 0.6);
  const Rgb dark_grey = fg.mix(bg, 0.3);
  ToggleLooks looks;
  looks.off = ToggleLook{grey, grey, bg, true, false};
  looks.on = ToggleLook{color, knob_on, color, true, true};
  looks.disabled_off = ToggleLook{dark_grey, dark_grey, bg, false, false};
  looks.disabled_on = ToggleLook{dark_grey, dark_grey, bg, false, true};
  return looks;
}

// Returns rows from top to bottom with four bytes per pixel, red, green, blue and alpha, where the
// colour is not premultiplied. Everything outside the track is transparent, so the widget's
// background shows around the rounded ends.
std::vector<unsigned char> draw_toggle(ToggleShape shape, const ToggleLook& look, int width,
                                       int height) {
  if (width <= 0 || height <= 0 || width < height) {
    throw std::invalid_argument("toggle picture size must be positive and wider than high");
  }
  const double w = width, h = height;
  const double stroke = std::max(1.0, h / 9.0);
  const bool round_corner = shape == ToggleShape::kRound;
  const double track_radius = round_corner ? h / 2 : std::max(1.0, h / 7.0);
  // The knob sits inside the outline with a small gap on every side.
  const double gap = std::max(1.0, h / 8.0);
  // What remains of the half height after outline and gap. At a height of 15 the stroke is 1.67
  // and the gap 1.875, so the knob reaches 7.5 - 1.67 - 1.875, about 3.96 pixels, from its centre.
  const double knob_half = h / 2 - stroke - gap;
  const double knob_radius = round_corner ? knob_half : std::max(0.5, knob_half / 4.0);
  // The knob's centre is half a height from its end, which for the round shape is also the centre
  // of the end's arc. A 27 by 15 picture puts it at x = 7.5 for off and 19.5 for on.
  const double knob_cx = look.knob_right ? w - h / 2 : h / 2;
  const double cy = h / 2;

  // The cast on the first factor makes the whole product std::size_t, so it is not computed in
  // int.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Distances are taken at the pixel's centre, which is what coverage expects: a centre
      // exactly on the edge counts as half covered.
      const double px = x + 0.5, py = y + 0.5;
      const double track = rounded_rect_distance(px, py, w / 2, cy, w / 2, h / 2, track_radius);
      const double knob =
          rounded_rect_distance(px, py, knob_cx, cy, knob_half, knob_half, knob_radius);
      Paint paint;
      if (look.track_filled) paint.over(look.track, coverage(track));
      // The outline is the band of the track's edge, stroke pixels wide.
      const double ring = std::max(0.0, coverage(track) - coverage(track + stroke));
      // Adding the stroke to the distance shrinks the shape by that much, so the difference leaves
      // a band. With a stroke of 1.67, a distance of -0.5 gives 1 - 0 = 1, while -5 gives 1 - 1 =
      // 0. The knob is painted after the outline and so lies on top.
      paint.over(look.outline, ring);
      paint.over(look.knob, coverage(knob));
      unsigned char* out = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // An untouched pixel has no colour to recover, and dividing by its zero alpha below would
      // give NaN.
      if (paint.a <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      out[0] = to_byte(paint.r / paint.a);
      out[1] = to_byte(paint.g / paint.a);
      out[2] = to_byte(paint.b / paint.a);
      out[3] = to_byte(paint.a * 255.0);
    }
  }
  return pixels;
}

// A density of zero or less counts as 1.0. The lower limits keep the width at least four pixels
// above the height, which satisfies draw_toggle: at 0.5 the rounded 10 by 6 becomes 12 by 8, and
// at 4/3 the result is 27 by 15.
ToggleSize toggle_size(double pixels_per_point) {
  double scale = pixels_per_point > 0 ? pixels_per_point : 1.0;
  int height = std::max(8, static_cast<int>(std::lround(kToggleHeightPt * scale)));
  int width = std::max(height + 4, static_cast<int>(std::lround(kToggleWidthPt * scale)));
  return ToggleSize{width, height};
}

Theme::Theme(tk::Interp& interp) : interp_(interp) {
  for (const Obj& name : interp_.call({"ttk::style", "theme", "names"}).elements()) {
    if (name.str() == kName) throw tk::Error("the theme \"darkly\" exists already");
  }
  toggle_size_ = ui::toggle_size(interp_.call({"tk", "scaling"}).as_double());
  // clam draws every element from plain colour options, so each one can be recoloured.
  interp_.call({"ttk::style", "theme", "create", Obj(kName), "-parent", "clam"});
  interp_.call({"ttk::style", "theme", "use", Obj(kName)});
  configure_fonts();
  configure_base();
  configure_roles();
  create_toggles();
}

Theme::~Theme() = default;

// Looks up a name stored by create_toggles. A role outside kColorRoles makes at() throw
// std::out_of_range.
const std::string& Theme::toggle_photo(ToggleShape shape, std::string_view role,
                                       ToggleState state) const {
  return toggle_photos_.at(toggle_key(shape, role, state));
}

// Options are flat pairs of name and value, each passed as a separate word of the Tcl command.
void Theme::configure(std::string_view style, const std::vector<Obj>& options) {
  std::vector<Obj> words{"ttk::style", "configure", Obj(style)};
  words.insert(words.end(), options.begin(), options.end());
  interp_.call(words);
}

// Unlike configure, the specification travels as a single list argument. It alternates state and
// value, and ttk takes the first state that matches, so the order of the pairs matters.
void Theme::map(std::string_view style, std::string_view option, const std::vector<Obj>& spec) {
  interp_.call({"ttk::style", "map", Obj(style), Obj(option), Obj::list(spec)});
}

// Each photo is held by its own pointer, so the returned reference stays valid when photos_ grows.
// The buffer must have been drawn at toggle_size_, as no length is passed along.
tk::Photo& Theme::photo_of(const std::vector<unsigned char>& pixels) {
  photos_.push_back(std::make_unique<tk::Photo>(interp_));
  photos_.back()->put_rgba(toggle_size_.width, toggle_size_.height, pixels.data());
  return *photos_.back();
}

void Theme::configure_fonts() {
  // The text fonts all take one size; the captions stay as far above or below it as Tk's own
  // defaults put them. Family, weight and slant stay the platform's.
  const struct {
    std::string_view name;
    int points;
  } fonts[] = {{"TkDefaultFont", kFontPoints},     {"TkTextFont", kFontPoints},
               {"TkHeadingFont", kFontPoints},     {"TkMenuFont", kFontPoints},
               {"TkIconFont", kFontPoints},        {"TkFixedFont", kFontPoints},
               {"TkCaptionFont", kFontPoints + 2}, {"TkSmallCaptionFont", kFontPoints - 1},
               {"TkTooltipFont", kFontPoints - 1}};
  for (const auto& [name, points] : fonts) {
    interp_.call({"font", "configure", Obj(name), "-size", points});
  }
}

void Theme::configure_base() {
  const Palette& p = kDarkly;
  const std::string disabled_fg = Rgb::parse(p.fg).mix(Rgb::parse(p.bg), 0.45).hex();
  const std::string hover_bg = shade(p.bg, 0.06);

  // The style "." is the root that every other style falls back on, so these values apply wherever
  // a more specific style sets nothing.
  configure(".", {"-background",
                  p.bg,
                  "-foreground",
                  p.fg,
                  "-bordercolor",
                  p.selectbg,
                  "-darkcolor",
                  p.bg,
                  "-lightcolor",
                  p.bg,
                  "-troughcolor",
                  p.inputbg,
                  "-selectbackground",
                  p.selectbg,
                  "-selectforeground",
                  p.selectfg,
                  "-selectborderwidth",
                  0,
                  "-fieldbackground",
                  p.inputbg,
                  "-insertcolor",
                  p.inputfg,
                  "-focuscolor",
                  p.selectbg,
                  "-arrowcolor",
                  p.fg,
                  "-font",
                  "TkDefaultFont"});
  // Disabled text is a blend of 45 percent text colour and 55 percent background.
  map(".", "-foreground", {"disabled", disabled_fg});
  map(".", "-background", {"disabled", p.bg});

  configure("TFrame", {"-background", p.bg});
  configure("TLabel", {"-background", p.bg, "-foreground", p.fg});

  // The plain label frame: title in the text colour, border in the selection colour.
  configure("TLabelframe",
            {"-background", p.bg, "-bordercolor", p.selectbg, "-lightcolor", p.selectbg,
             "-darkcolor", p.selectbg, "-borderwidth", 1, "-relief", "raised", "-labeloutside", 0,
             "-labelmargins", Obj::list({8, 0, 8, 0})});
  configure("TLabelframe.Label", {"-background", p.bg, "-foreground", p.fg});

  // Buttons without a role look like the primary ones.
  configure("TButton",
            {"-anchor",          "center",     "-width",       -11,           "-padding",
             Obj::list({10, 5}), "-relief",    "raised",       "-background", p.primary,
             "-foreground",      p.selectfg,   "-bordercolor", p.primary,     "-lightcolor",
             p.primary,          "-darkcolor", p.primary,      "-focuscolor", p.selectfg});

  configure("TCheckbutton",
            {"-background", p.bg, "-foreground", p.fg, "-padding", 2, "-indicatorbackground",
             p.inputbg, "-indicatorforeground", p.fg, "-indicatormargin", Obj::list({1, 1, 4, 1}),
             "-upperbordercolor", p.selectbg, "-lowerbordercolor", p.selectbg, "-focuscolor",
             p.selectbg});
  map("TCheckbutton", "-background", {"active", hover_bg});
  // A disabled box takes the background colour even when checked, because "disabled" is listed
  // first. "selected" ahead of "pressed" keeps a checked box in the primary colour while it is
  // being clicked.
  map("TCheckbutton", "-indicatorbackground",
      {"disabled", p.bg, "selected", p.primary, "pressed", p.selectbg});

  configure("TEntry", {"-fieldbackground", p.inputbg, "-foreground", p.inputfg, "-bordercolor",
                       p.selectbg, "-lightcolor", p.inputbg, "-darkcolor", p.inputbg,
                       "-insertcolor", p.inputfg, "-insertwidth", 1, "-padding", 5});
  map("TEntry", "-bordercolor", {"focus", p.primary});
  map("TEntry", "-fieldbackground", {"disabled", p.bg, "readonly", p.bg});

  configure("TCombobox", {"-fieldbackground",  p.inputbg,  "-background",       p.inputbg,
                          "-foreground",       p.inputfg,  "-bordercolor",      p.selectbg,
                          "-lightcolor",       p.inputbg,  "-darkcolor",        p.inputbg,
                          "-arrowcolor",       p.fg,       "-insertcolor",      p.inputfg,
                          "-insertwidth",      1,          "-padding",          5,
                          "-selectbackground", p.selectbg, "-selectforeground", p.selectfg});
  map("TCombobox", "-bordercolor", {"focus", p.primary});
  map("TCombobox", "-background", {"active", p.selectbg, "pressed", p.selectbg});
  // A read-only combobox keeps the normal field colour, unlike a read-only entry, because the user
  // can still pick a value from its list.
  map("TCombobox", "-fieldbackground", {"disabled", p.bg, "readonly", p.inputbg});
  map("TCombobox", "-arrowcolor", {"disabled", disabled_fg});
  configure("ComboboxPopdownFrame", {"-relief", "solid", "-borderwidth", 1, "-bordercolor",
                                     p.selectbg, "-background", p.inputbg});
  // The drop-down list is a classic listbox, styled through the option database.
  for (const auto& [option, value] : std::vector<std::pair<std::string, std::string_view>>{
           {"*TCombobox*Listbox.background", p.inputbg},
           {"*TCombobox*Listbox.foreground", p.inputfg},
           {"*TCombobox*Listbox.selectBackground", p.selectbg},
           {"*TCombobox*Listbox.selectForeground", p.selectfg},
           {"*TCombobox*Listbox.borderWidth", "0"},
           {"*TCombobox*Listbox.highlightThickness", "0"},
           {"*Menu.background", p.inputbg},
           {"*Menu.foreground", p.fg},
           {"*Menu.activeBackground", p.selectbg},
           {"*Menu.activeForeground", p.selectfg},
           {"*Menu.selectColor", p.fg},
           {"*Menu.disabledForeground", "#7c7b7b"},
           {"*Menu.relief", "flat"},
           {"*Menu.activeBorderWidth", "0"},
           {"*Toplevel.background", p.bg},
       }) {
    // Tk reads the option database when a widget is created, so menus, lists and top-level windows
    // made before the theme do not pick these values up.
    interp_.call({"option", "add", option, value});
  }
  // Gives selected text the same colours with and without keyboard focus, so that a selection
  // stays recognisable when the user moves to another widget.
  map(".", "-selectforeground", {"!focus", p.selectfg});
  map(".", "-selectbackground", {"!focus", p.selectbg});

  configure("Horizontal.TScale",
            {"-background", p.primary, "-troughcolor", p.inputbg, "-bordercolor", p.primary,
             "-lightcolor", p.primary, "-darkcolor", p.primary});
  configure("Vertical.TScale", {"-background", p.primary, "-troughcolor", p.inputbg, "-bordercolor",
                                p.primary, "-lightcolor", p.primary, "-darkcolor", p.primary});
  // Both orientations reach this through the fallback from "Horizontal.TScale" to "TScale". A
  // state map found that way still wins over the plain background configured for each orientation.
  map("TScale", "-background", {"active", shade(p.primary, 0.15)});

  configure("TScrollbar",
            {"-background", p.selectbg, "-troughcolor", p.bg, "-bordercolor", p.bg, "-lightcolor",
             p.selectbg, "-darkcolor", p.selectbg, "-arrowcolor", p.fg, "-gripcount", 0});
  map("TScrollbar", "-background", {"active", shade(p.selectbg, 0.15)});

  // Row height follows the font's line height in pixels, because ttk does not adapt it by itself:
  // a line space of 15 gives rows of 24.
  configure(
      "Treeview",
      {"-background", p.inputbg, "-fieldbackground", p.inputbg, "-foreground", p.inputfg,
       "-bordercolor", p.selectbg, "-lightcolor", p.inputbg, "-darkcolor", p.inputbg, "-rowheight",
       static_cast<int>(std::lround(
           interp_.call({"font", "metrics", "TkDefaultFont", "-linespace"}).as_int() * 1.6))});
  map("Treeview", "-background", {"selected", p.selectbg});
  map("Treeview", "-foreground", {"selected", p.selectfg});
  configure("Heading", {"-font", "TkHeadingFont", "-relief", "flat", "-padding", 3});
  configure("Treeview.Heading", {"-background", p.dark, "-foreground", p.fg, "-bordercolor",
                                 p.selectbg, "-lightcolor", p.dark, "-darkcolor", p.dark});
  map("Treeview.Heading", "-background", {"active", shade(p.dark, 0.08)});

  configure("Sash", {"-sashthickness", 6, "-gripcount", 0});

  // Classic widgets (the main window, top-level windows) take the background directly.
  interp_.call({".", "configure", "-background", p.bg});
}

// Role styles put the role's name in front of a base style. ttk drops leading parts of a name
// until it finds a value, so "success.TButton" still gets its padding, width and anchor from
// TButton, and just the colours are set here.
void Theme::configure_roles() {
  const Palette& p = kDarkly;
  for (std::string_view role : kColorRoles) {
    const std::string name(role);
    const std::string_view c = p.role(role);
    const std::string pressed = shade(c, -0.2);
    const std::string hover = shade(c, -0.1);

    configure(name + ".TButton", {"-background", c, "-foreground", p.selectfg, "-bordercolor", c,
                                  "-lightcolor", c, "-darkcolor", c});
    // Border and bevel colours change together with the face; otherwise the edges would keep the
    // resting colour around a pressed or hovered button.
    for (std::string_view option : {"-background", "-bordercolor", "-lightcolor", "-darkcolor"}) {
      // "pressed" precedes "active" because a button being clicked is normally under the pointer
      // too and matches both.
      map(name + ".TButton", option, {"disabled", p.selectbg, "pressed", pressed, "active", hover});
    }
    map(name + ".TButton", "-foreground", {"disabled", "#7c7b7b"});

    // A label frame with a role draws its title and border in the role's colour.
    configure(name + ".TLabelframe", {"-bordercolor", c, "-lightcolor", c, "-darkcolor", c});
    configure(name + ".TLabelframe.Label", {"-foreground", c});

    configure(name + ".TLabel", {"-foreground", c});
    // The fallback from this name goes to "Inverse.TLabel" and then "TLabel", not to the role's
    // own label style, so both colours have to be given.
    configure(name + ".Inverse.TLabel", {"-background", c, "-foreground", p.selectfg});

    // The role colours the border and headings while the rows keep the neutral field background
    // from the base style.
    configure(name + ".Treeview",
              {"-bordercolor", c, "-lightcolor", p.inputbg, "-darkcolor", p.inputbg});
    configure(name + ".Treeview.Heading", {"-background", c, "-foreground", p.selectfg,
                                           "-bordercolor", c, "-lightcolor", c, "-darkcolor", c});
    map(name + ".Treeview.Heading", "-background", {"active", hover});
  }
}

// Needs toggle_size_ to be set already. For each shape and role it draws four pictures, makes an
// indicator element out of them and defines a checkbutton layout that uses the element.
void Theme::create_toggles() {
  const Palette& p = kDarkly;
  // The gap is added to the element's width, not to the picture. With the picture held to the west
  // side, the extra space falls between it and the text; at a scaling of 4/3 it is 5 pixels.
  const int gap =
      static_cast<int>(std::lround(kToggleGapPt * interp_.call({"tk", "scaling"}).as_double()));
  const struct {
    ToggleShape shape;
    std::string_view word;
  } shapes[] = {{ToggleShape::kRound, "round"}, {ToggleShape::kSquare, "square"}};
  for (const auto& [shape, word] : shapes) {
    for (std::string_view role : kColorRoles) {
      const ToggleLooks looks = toggle_looks(p, role);
      auto draw = [&](const ToggleLook& look, ToggleState state) {
        const tk::Photo& photo =
            photo_of(draw_toggle(shape, look, toggle_size_.width, toggle_size_.height));
        // The name is kept for toggle_photo as well as returned for the element, so both refer to
        // the same photo.
        toggle_photos_[toggle_key(shape, role, state)] = photo.name();
        return Obj(photo.name());
      };
      // All four photos must exist before the element is created, since ttk resolves the image
      // names at that moment.
      const Obj off = draw(looks.off, ToggleState::kOff);
      const Obj on = draw(looks.on, ToggleState::kOn);
      const Obj disabled_off = draw(looks.disabled_off, ToggleState::kDisabledOff);
      // A disabled switch that is on also matches plain "disabled", so its picture is listed under
      // the combined state ahead of that one below.
      const Obj disabled_on = draw(looks.disabled_on, ToggleState::kDisabledOn);
      // The element carries the style's name ("success.Roundtoggle.TCheckbutton" draws
      // "success.Roundtoggle.indicator"), so that each style finds its own pictures.
      const std::string style =
          ttk_style(std::string(role) + "-" + std::string(word) + "-toggle", "TCheckbutton");
      const std::string element = style.substr(0, style.rfind('.')) + ".indicator";
      // The first matching state wins; "alternate" (no variable value yet) shows as off.
      interp_.call({"ttk::style", "element", "create", element, "image",
                    Obj::list({off, Obj::list({"disabled", "selected"}), disabled_on, "disabled",
                               disabled_off, "selected", on}),
                    "-width", toggle_size_.width + gap, "-sticky", "w"});
      // The picture sits beside the focus element rather than inside it, so the focus ring
      // surrounds the text alone. The empty -sticky centres the picture vertically next to the
      // label.
      interp_.call(
          {"ttk::style", "layout", style,
           Obj::list({"Checkbutton.padding", "-sticky", "nswe", "-children",
                      Obj::list({element, "-side", "left", "-sticky", "", "Checkbutton.focus",
                                 "-side", "left", "-sticky", "w", "-children",
                                 Obj::list({"Checkbutton.label", "-sticky", "nswe"})})})});
      // The page background shows through the transparent parts of the pictures, including the
      // unfilled track of a disabled switch.
      configure(style, {"-background", p.bg, "-foreground", p.fg});
    }
  }
}

}  // namespace ui
