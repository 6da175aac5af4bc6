/*
 * Turns typed numbers or a percentage into the target size of a resize. The width and height
 * fields hold the base size as text: a preview fills them, key releases may rewrite one from the
 * other, and get_dimensions() parses them afresh at each call. Two values live outside the fields:
 * the ratio, set only by set_dimension_from_image(), and the whole percentage, set only by the
 * scale's callback. The percent switch decides which controls are enabled and whether the
 * percentage is applied.
 */
#include "app/modifiers/resize.h"

#include <cmath>
#include <stdexcept>

#include "app/modifiers/numbers.h"
#include "app/modifiers/panel_layout.h"
#include "ui/style.h"

namespace ferrowyn {

// vcmd is declared ahead of the entries, so the command name exists when numeric_field() puts it
// in their options. The scale starts disabled and its label grey, the same look use_percent()
// gives when the switch is off.
Resize::Resize(tk::Widget& parent, const tk::Options& options)
    : tk::Frame(parent, options),
      vcmd(own_command([](const tk::Args& args) {
        return tk::Obj(validate_entry(args.empty() ? "" : args[0].str()) ? 1 : 0);
      })),
      percent_frame(self()),
      resize_percent_scale(percent_frame, {"-from", 0, "-to", 100, "-value", 100, "-length",
                                           ui::Pixels(parent.interp())(200), "-orient",
                                           "horizontal", "-state", "disabled"}),
      resize_percent_label(percent_frame, {"-text", "100%", "-foreground", kGrey}),
      percent_checkbox(percent_frame, {"-text", "Use percent"}),
      resize_width_label(self(), {"-text", "Width: "}),
      resize_width_entry(self(), numeric_field(vcmd)),
      resize_height_label(self(), {"-text", "Height: "}),
      resize_height_entry(self(), numeric_field(vcmd)),
      aspect_ratio_checkbox(self(), {"-text", "Keep image aspect ratio"}) {
  const ui::Pixels px(interp());
  pack(panel_packing(px));

  percent_frame.pack(row_packing(px, true));
  // ttk::scale appends its new value to the command.
  resize_percent_scale.set_callback("-command", [this](const tk::Args& args) {
    resize_percent(args.empty() ? "" : args.back().str());
    return tk::Obj();
  });
  resize_percent_scale.pack(row_widget(px));
  resize_percent_label.pack(row_widget(px));
  ui::set_style(percent_checkbox, "square-toggle");
  percent_checkbox.set_command([this] { use_percent(); });
  percent_checkbox.pack(switch_packing(px));

  resize_width_label.pack(row_widget(px));
  resize_width_entry.pack(row_widget(px));
  // Bound to the key's release because key validation runs before an edit is applied; by the
  // release the field holds its new text.
  resize_width_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_width(); });
  resize_height_label.pack(row_widget(px));
  resize_height_entry.pack(row_widget(px));
  resize_height_entry.bind("<KeyRelease>", [this](const tk::Args&) { change_height(); });
  ui::set_style(aspect_ratio_checkbox, "square-toggle");
  aspect_ratio_checkbox.pack(switch_packing(px));
}

bool Resize::validate_entry(std::string_view text) { return is_digits(text); }

// Neither branch touches the field texts or the stored percentage: the disabled fields still
// supply the base size that the percentage scales.
void Resize::use_percent() {
  if (percent_checkbox.selected()) {
    resize_percent_scale.state("!disabled");
    resize_percent_label.configure({"-foreground", ""});
    resize_height_entry.state("disabled");
    resize_width_entry.state("disabled");
    aspect_ratio_checkbox.state("disabled");
    resize_width_label.configure({"-foreground", kGrey});
    resize_height_label.configure({"-foreground", kGrey});
  } else {
    resize_percent_scale.state("disabled");
    resize_percent_label.configure({"-foreground", kGrey});
    resize_height_entry.state("!disabled");
    resize_width_entry.state("!disabled");
    aspect_ratio_checkbox.state("!disabled");
    resize_width_label.configure({"-foreground", ""});
    resize_height_label.configure({"-foreground", ""});
  }
}

void Resize::resize_percent(std::string_view event) {
  // The scale's range keeps the value within 0 to 100; the whole part counts.
  const double value = tk::Obj(event).as_double();
  // Cut, not rounded: 66.9 gives 66. The label and get_dimensions() both use this whole number, so
  // the text shown is the factor applied.
  const auto percent = static_cast<std::int64_t>(std::trunc(value));
  resize_percent_label.configure({"-text", std::to_string(percent) + "%"});
  currnet_percent = percent;
}

void Resize::set_dimension_from_image(std::array<std::int64_t, 2> dimesion_from_image) {
  resize_width_entry.erase(0, "end");
  resize_height_entry.erase(0, "end");
  resize_width_entry.insert("end", std::to_string(dimesion_from_image[0]));
  resize_height_entry.insert("end", std::to_string(dimesion_from_image[1]));
  // Both sides are converted before dividing; in integers 1920 / 1080 would give 1 instead of
  // about 1.78.
  current_aspect_ratio =
      static_cast<double>(dimesion_from_image[0]) / static_cast<double>(dimesion_from_image[1]);
}

// Both fields are parsed first, so an empty one throws even in percent mode. At 50 percent, 1125 x
// 751 gives 562.5 and 375.5, which become 562 and 376 as halves go to the even number.
std::optional<std::array<std::int64_t, 2>> Resize::get_dimensions() {
  const std::int64_t width = read_int(resize_width_entry.get());
  const std::int64_t height = read_int(resize_height_entry.get());
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!percent_checkbox.selected()) return std::array<std::int64_t, 2>{width, height};
  const double factor = static_cast<double>(currnet_percent) / 100.0;
  return std::array<std::int64_t, 2>{round_half_even(factor * static_cast<double>(width)),
                                     round_half_even(factor * static_cast<double>(height))};
}

void Resize::change_width() {
  const std::optional<std::int64_t> width = read_int_if_any(resize_width_entry.get());
  if (!width || !aspect_ratio_checkbox.selected()) return;
  // Before the first preview there is no ratio to divide by; the handler ends here.
  if (current_aspect_ratio == 0) throw std::domain_error("no aspect ratio: no image previewed");
  // Computed before the height field is erased, so a result out of range throws with the old
  // height still in place. For a 1920 x 1080 image, a width of 960 gives 540.
  const std::int64_t height = round_half_even(static_cast<double>(*width) / current_aspect_ratio);
  resize_height_entry.erase(0, "end");
  resize_height_entry.insert("end", std::to_string(height));
}

// Mirrors change_width() by multiplying: at a ratio of 1.5, height 721 gives 1081.5, written as
// 1082. Writing the other field is no key release, so the two handlers do not set each other off.
void Resize::change_height() {
  const std::optional<std::int64_t> height = read_int_if_any(resize_height_entry.get());
  if (!height || !aspect_ratio_checkbox.selected()) return;
  const std::int64_t width = round_half_even(static_cast<double>(*height) * current_aspect_ratio);
  resize_width_entry.erase(0, "end");
  resize_width_entry.insert("end", std::to_string(width));
}

}  // namespace ferrowyn
