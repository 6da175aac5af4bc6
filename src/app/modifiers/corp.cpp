#include "app/modifiers/corp.h"

#include <initializer_list>
#include <optional>

#include "app/modifiers/numbers.h"
#include "app/modifiers/panel_layout.h"
#include "ui/style.h"

namespace ferrowyn {

namespace {

// The crop window's placements, a three-by-three grid read row by row from the top left.
tk::Obj gravity_names() {
  return tk::Obj::list({"north_west", "north", "north_east", "west", "center", "east", "south_west",
                        "south", "south_east"});
}

}  // namespace

Corp::Corp(tk::Widget& parent, const tk::Options& options)
    : tk::Frame(parent, options),
      vcmd(own_command([](const tk::Args& args) {
        return tk::Obj(validate_entry(args.empty() ? "" : args[0].str()) ? 1 : 0);
      })),
      corp_frame(self()),
      corp_width_label(corp_frame, {"-text", "Width: "}),
      corp_width_entry(corp_frame, numeric_field(vcmd, false)),
      corp_height_label(corp_frame, {"-text", "Height: "}),
      corp_height_entry(corp_frame, numeric_field(vcmd, false)),
      gravity_label(corp_frame, {"-text", "Gravity: "}),
      gravity_entry(corp_frame, {"-width", 10, "-values", gravity_names()}),
      sides_frame(self()),
      corp_left_label(sides_frame, {"-text", "Left: ", "-foreground", kGrey}),
      corp_left_entry(sides_frame, numeric_field(vcmd, true)),
      corp_right_label(sides_frame, {"-text", "Right: ", "-foreground", kGrey}),
      corp_right_entry(sides_frame, numeric_field(vcmd, true)),
      corp_top_label(sides_frame, {"-text", "Top: ", "-foreground", kGrey}),
      corp_top_entry(sides_frame, numeric_field(vcmd, true)),
      corp_bottom_label(sides_frame, {"-text", "Bottom: ", "-foreground", kGrey}),
      corp_bottom_entry(sides_frame, numeric_field(vcmd, true)),
      corp_direction_checkbox(sides_frame, {"-text", "Use sides"}) {
  const ui::Pixels px(interp());
  pack(panel_packing(px));

  corp_frame.pack(row_packing(px, true));
  corp_width_label.pack(row_widget(px));
  corp_width_entry.pack(row_widget(px));
  corp_width_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_width(); });
  corp_height_label.pack(row_widget(px));
  corp_height_entry.pack(row_widget(px));
  corp_height_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_height(); });
  gravity_label.pack({"-side", "left", "-padx", px.pair(25, 5), "-pady", px(5)});
  gravity_entry.pack(row_widget(px));
  gravity_entry.set("center");

  sides_frame.pack(row_packing(px, false));
  for (tk::Widget* widget : std::initializer_list<tk::Widget*>{
           &corp_left_label, &corp_left_entry, &corp_right_label, &corp_right_entry,
           &corp_top_label, &corp_top_entry, &corp_bottom_label, &corp_bottom_entry}) {
    widget->pack(row_widget(px));
  }
  ui::set_style(corp_direction_checkbox, "square-toggle");
  corp_direction_checkbox.set_command([this] { use_sides(); });
  corp_direction_checkbox.pack(switch_packing(px));
}

bool Corp::validate_entry(std::string_view text) { return is_digits(text); }

// Ticking the box enables the four sides and disables width, height and gravity; unticking does
// the reverse. Labels only change colour. The typed values are kept, so switching back and forth
// loses nothing.
void Corp::use_sides() {
  tk::Entry* sides[] = {&corp_left_entry, &corp_right_entry, &corp_top_entry, &corp_bottom_entry};
  tk::Widget* size_widgets[] = {&corp_width_entry, &corp_height_entry, &gravity_entry};
  tk::Label* side_labels[] = {&corp_left_label, &corp_right_label, &corp_top_label,
                              &corp_bottom_label};
  const bool selected = corp_direction_checkbox.selected();
  for (tk::Entry* field : sides) field->state(selected ? "!disabled" : "disabled");
  for (tk::Widget* widget : size_widgets) widget->state(selected ? "disabled" : "!disabled");
  for (tk::Label* label : side_labels) label->configure({"-foreground", selected ? "" : kGrey});
  corp_width_label.configure({"-foreground", selected ? kGrey : ""});
  corp_height_label.configure({"-foreground", selected ? kGrey : ""});
}

void Corp::change_width() {
  // When no number can be read, the last stored width stays in force.
  if (std::optional<std::int64_t> width = read_int_if_any(corp_width_entry.get())) {
    corp_dimension[0] = *width;
  }
}

void Corp::change_height() {
  if (std::optional<std::int64_t> height = read_int_if_any(corp_height_entry.get())) {
    corp_dimension[1] = *height;
  }
}

std::string Corp::get_gravity() { return gravity_entry.get(); }

bool Corp::get_use_sides() { return corp_direction_checkbox.selected(); }

// Reads all four fields afresh on each call. Callers index the result by position, so the order
// left, right, top, bottom must not change.
std::array<std::int64_t, 4> Corp::get_sides() {
  // Read in this order, so the first empty field is the one reported.
  const std::int64_t left = read_int(corp_left_entry.get());
  const std::int64_t right = read_int(corp_right_entry.get());
  const std::int64_t top = read_int(corp_top_entry.get());
  const std::int64_t bottom = read_int(corp_bottom_entry.get());
  return {left, right, top, bottom};
}

// Returns a reference to the stored pair, so later edits show through it; copy it to keep a fixed
// size.
const std::array<std::int64_t, 2>& Corp::get_size() const { return corp_dimension; }

}  // namespace ferrowyn
