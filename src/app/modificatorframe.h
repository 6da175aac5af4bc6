#pragma once
// The switchable panel box: a titled label frame with an "activate" switch and, when it has a
// help text, an info icon that shows the text in a hover tooltip.

#include <memory>
#include <string_view>

#include "tk/photo.h"
#include "tk/widget.h"
#include "ui/tooltip.h"

namespace ferrowyn {

// One box of the settings column that holds a modification panel. Switching it on or off only
// changes its look and what is_activated() answers; it never touches the panel inside it. The
// box packs itself into `parent` when it is made. Neither copyable nor movable.
class ModificatorFrame : public tk::LabelFrame {
 public:
  // Builds the box titled `label_text` in `parent`; `options` go to the label frame as they
  // are. With a non-empty `tooltip_text` the box gets an info icon showing "info.png" from the
  // working folder, and fails with the loader's error when that file cannot be read.
  ModificatorFrame(tk::Widget& parent, std::string_view label_text,
                   std::string_view tooltip_text = "", const tk::Options& options = {});
  ~ModificatorFrame() override;

  // Whether the box's switch is on.
  bool is_activated();
  // The switch's command: gives the box the success look while it is on, the plain look while
  // it is off.
  void toggle_style();

  // The "activate" switch.
  tk::Checkbutton checkbutton;
  // The info icon and its picture; both absent without a help text.
  std::unique_ptr<tk::Label> info_box;
  std::unique_ptr<tk::Photo> icon;

 private:
  // Declared last so that it goes before the icon it is bound to.
  std::unique_ptr<ui::Tooltip> tooltip_;
};

}  // namespace ferrowyn
