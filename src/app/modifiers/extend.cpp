#include "app/modifiers/extend.h"

#include <initializer_list>

#include "app/modifiers/extend_operation.h"
#include "app/modifiers/numbers.h"
#include "app/modifiers/panel_layout.h"
#include "ui/style.h"

namespace ferrowyn {

namespace {

// %S is the inserted or deleted text and %P the whole text as it would be after the edit. They
// reach validate_color_entry in this order, and the second is what lets it limit the length.
tk::Options color_field(const std::string& vcmd_for_color) {
  return {"-width",           4,
          "-validate",        "key",
          "-validatecommand", tk::Obj::list({vcmd_for_color, "%S", "%P"})};
}

// A missing argument reads as empty text, which the digit check then refuses, instead of indexing
// past the end.
std::string arg(const tk::Args& args, std::size_t index) {
  return index < args.size() ? args[index].str() : std::string();
}

}  // namespace

Extend::Extend(tk::Widget& parent, const tk::Options& options)
    : tk::Frame(parent, options),
      dimension_frame(self()),
      vcmd(own_command(
          [](const tk::Args& args) { return tk::Obj(validate_entry(arg(args, 0)) ? 1 : 0); })),
      extend_width_label(dimension_frame, {"-text", "Width: "}),
      extend_width_entry(dimension_frame, numeric_field(vcmd, false)),
      extend_height_label(dimension_frame, {"-text", "Height: ", "-foreground", kGrey}),
      extend_height_entry(dimension_frame, numeric_field(vcmd, true)),
      side_label(dimension_frame, {"-text", "Side: "}),
      extend_side_entry(dimension_frame,
                        {"-width", 10, "-values", tk::Obj::list({"width", "height", "both"})}),
      background_frame(self()),
      use_automatic_background_checkbox(background_frame,
                                        {"-text", "Automatic background \n color (slow process)"}),
      vcmd_for_color(own_command([](const tk::Args& args) {
        return tk::Obj(validate_color_entry(arg(args, 0), arg(args, 1)) ? 1 : 0);
      })),
      red_label(background_frame, {"-text", "Red: ", "-foreground", kGrey}),
      red_entry(background_frame, color_field(vcmd_for_color)),
      green_label(background_frame, {"-text", "Green: ", "-foreground", kGrey}),
      green_entry(background_frame, color_field(vcmd_for_color)),
      blue_label(background_frame, {"-text", "Blue: ", "-foreground", kGrey}),
      blue_entry(background_frame, color_field(vcmd_for_color)),
      use_input_background_color_checkbox(background_frame, {"-text", "Use RBG"}) {
  const ui::Pixels px(interp());
  pack(panel_packing(px));

  dimension_frame.pack(row_packing(px, true));
  extend_width_label.pack(row_widget(px));
  extend_width_entry.pack(row_widget(px));
  extend_width_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_width(); });
  extend_height_label.pack(row_widget(px));
  extend_height_entry.pack(row_widget(px));
  extend_height_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_height(); });
  side_label.pack({"-side", "left", "-padx", px.pair(25, 5), "-pady", px(5)});
  extend_side_entry.pack(row_widget(px));
  extend_side_entry.set("width");
  extend_side_entry.bind("<<ComboboxSelected>>",
                         [this](const tk::Args&) { extend_dimension_toggler(); });

  background_frame.pack(row_packing(px, false));
  ui::set_style(use_automatic_background_checkbox, "square-toggle");
  use_automatic_background_checkbox.pack(switch_packing(px));
  struct Channel {
    tk::Label& label;
    tk::Entry& entry;
  };
  for (Channel channel : {Channel{red_label, red_entry}, Channel{green_label, green_entry},
                          Channel{blue_label, blue_entry}}) {
    const tk::Obj padx = &channel.label == &red_label ? px.pair(30, 5) : tk::Obj(px(5));
    channel.label.pack({"-side", "left", "-padx", padx, "-pady", px(5)});
    channel.entry.pack(row_widget(px));
    // Filled while still enabled: a disabled entry takes no text.
    channel.entry.insert("end", "0");
    channel.entry.state("disabled");
    channel.entry.bind("<FocusOut>", [this](const tk::Args&) { validate_color_number(); });
  }
  ui::set_style(use_input_background_color_checkbox, "square-toggle");
  use_input_background_color_checkbox.set_command([this] { background_color_toggler(); });
  use_input_background_color_checkbox.pack(switch_packing(px));
}

bool Extend::validate_entry(std::string_view text) { return is_digits(text); }

// With "25" in the field, typing 5 gives text "5" and new_value "255", which passes; a further
// digit would make four and is refused. A value such as "999" also passes here and is reset by
// validate_color_number.
bool Extend::validate_color_entry(std::string_view text, std::string_view new_value) {
  // The fields hold ASCII digits only, so bytes and characters agree.
  return is_digits(text) && new_value.size() <= 3;
}

// Goes over all three fields, whichever one lost the focus. "255" stays, "256" and an empty field
// become "0". The empty case is tested first because read_int throws on it.
void Extend::validate_color_number() {
  for (tk::Entry* field : {&red_entry, &green_entry, &blue_entry}) {
    const std::string text = field->get();
    if (text.empty()) {
      field->insert("end", "0");
    } else if (read_int(text) > 255) {
      // Cleared first, since insert at the end would otherwise append the 0 to the old digits.
      field->erase(0, "end");
      field->insert("end", "0");
    }
  }
}

void Extend::extend_dimension_toggler() {
  const std::string side = extend_side_entry.get();
  bool width_on = false;
  bool height_on = false;
  if (side == "width") {
    width_on = true;
  } else if (side == "height") {
    height_on = true;
  } else if (side == "both") {
    width_on = height_on = true;
  } else {
    // Any other text leaves the fields and labels as they were.
    return;
  }
  extend_width_entry.state(width_on ? "!disabled" : "disabled");
  extend_height_entry.state(height_on ? "!disabled" : "disabled");
  // An empty foreground removes the label's own colour, so the style's normal one shows again.
  extend_width_label.configure({"-foreground", width_on ? "" : kGrey});
  extend_height_label.configure({"-foreground", height_on ? "" : kGrey});
}

// If both switches end up selected, the typed colour is the one used, because fill_background
// tests use_rgb first.
void Extend::background_color_toggler() {
  const bool selected = use_input_background_color_checkbox.selected();
  // The automatic switch keeps its selection either way; it is only locked.
  use_automatic_background_checkbox.state(selected ? "disabled" : "!disabled");
  for (tk::Entry* field : {&red_entry, &green_entry, &blue_entry}) {
    field->state(selected ? "!disabled" : "disabled");
  }
  for (tk::Label* label : {&red_label, &green_label, &blue_label}) {
    label->configure({"-foreground", selected ? "" : kGrey});
  }
}

// An emptied field leaves the stored number alone: deleting 800 digit by digit stores 80, then 8,
// and 8 remains once the field is empty. Typing 0 removes the target.
void Extend::change_width() {
  if (std::optional<std::int64_t> width = read_int_if_any(extend_width_entry.get())) {
    extend_dimension[0] = *width;
  }
}

void Extend::change_height() {
  if (std::optional<std::int64_t> height = read_int_if_any(extend_height_entry.get())) {
    extend_dimension[1] = *height;
  }
}

std::string Extend::rgb_input_color() {
  std::array<std::int64_t, 3> color{0, 0, 0};
  const std::array<std::int64_t, 3> typed{read_int(red_entry.get()), read_int(green_entry.get()),
                                          read_int(blue_entry.get())};
  // One channel out of range discards all three: 300, 20, 10 gives rgb(0, 0, 0), not a clamped
  // 255. This covers a value read before the focus has left its field.
  bool in_range = true;
  for (std::int64_t channel : typed) in_range = in_range && channel >= 0 && channel <= 255;
  if (in_range) color = typed;
  return "rgb(" + std::to_string(color[0]) + ", " + std::to_string(color[1]) + ", " +
         std::to_string(color[2]) + ")";
}

std::optional<magick::WandImage> Extend::extend_image_wand(const magick::WandImage& img) {
  ExtendSettings settings;
  settings.side = extend_side_entry.get();
  settings.dimension = extend_dimension;
  settings.automatic = use_automatic_background_checkbox.selected();
  settings.use_rgb = use_input_background_color_checkbox.selected();
  // Passed as a function so that the colour fields are read only if the image grows with use_rgb
  // on; an empty colour field raises no error in other runs. It refers to this panel and is called
  // only within the extend_image call below.
  settings.rgb_input_color = [this] { return rgb_input_color(); };
  return extend_image(img, settings);
}

std::string Extend::detect_dominant_color(const magick::WandImage& img, int sample_interval,
                                          int resize_width) {
  // The namespace must be spelled out: the bare name would find this member and call itself
  // without end.
  return ferrowyn::detect_dominant_color(img, sample_interval, resize_width);
}

}  // namespace ferrowyn
