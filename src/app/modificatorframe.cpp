#include "app/modificatorframe.h"

#include <string>

#include "app/resource_path.h"
#include "magick/loader.h"
#include "ui/photo_image.h"
#include "ui/scaling.h"
#include "ui/style.h"

namespace ferrowyn {

namespace {

// The caller's options follow the title, so a -text among them would override it.
tk::Options with_title(std::string_view label_text, const tk::Options& options) {
  tk::Options all{"-text", tk::Obj(label_text)};
  all.insert(all.end(), options.begin(), options.end());
  return all;
}

}  // namespace

ModificatorFrame::ModificatorFrame(tk::Widget& parent, std::string_view label_text,
                                   std::string_view tooltip_text, const tk::Options& options)
    : tk::LabelFrame(parent, with_title(label_text, options)),
      checkbutton(*this, {"-text", "activate"}) {
  const ui::Pixels px(interp());
  pack({"-padx", px.pair(20, 20), "-pady", px.pair(20, 20), "-ipadx", px(20), "-ipady", px(20),
        "-fill", "x"});
  checkbutton.set_command([this] { toggle_style(); });
  ui::set_style(checkbutton, "success-round-toggle");
  checkbutton.place({"-x", px(5), "-y", px(5)});
  if (tooltip_text.empty()) return;

  info_box =
      std::make_unique<tk::Label>(*this, tk::Options{"-text", "", "-cursor", "question_arrow"});
  info_box->place({"-x", px(110), "-y", px(4)});
  ui::TooltipOptions tooltip_options;
  tooltip_options.bootstyle = "info-inverse";
  tooltip_options.wraplength = 600;
  tooltip_options.position = "top right";
  tooltip_ = std::make_unique<ui::Tooltip>(*info_box, std::string(tooltip_text), tooltip_options);
  icon = ui::make_photo(interp(), magick::load_full(resource_path("info.png")));
  info_box->configure({"-image", icon->name(), "-text", ""});
}

ModificatorFrame::~ModificatorFrame() = default;

bool ModificatorFrame::is_activated() { return checkbutton.instate("selected"); }

void ModificatorFrame::toggle_style() {
  // The command runs after Tk has flipped the switch, so this reads the new state.
  ui::set_style(*this, checkbutton.instate("selected") ? "success" : " ");
}

}  // namespace ferrowyn
