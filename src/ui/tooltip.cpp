#include "ui/tooltip.h"

#include <stdexcept>

#include "ui/scaling.h"
#include "ui/style.h"

namespace ui {

Tooltip::Tooltip(tk::Widget& target, std::string text, TooltipOptions options)
    : target_(target), text_(std::move(text)), options_(std::move(options)) {
  if (!options_.position.empty() && options_.position != "top right") {
    throw std::invalid_argument("unsupported tooltip position: " + options_.position);
  }
  bind("<Enter>", [this] { enter(); });
  bind("<Leave>", [this] { leave(); });
  bind("<ButtonPress>", [this] { leave(); });
  bind("<Motion>", [this] { move(); });
}

Tooltip::~Tooltip() {
  timer_.cancel();
  try {
    hide();
    if (target_.exists()) {
      for (const auto& [event, command] : bindings_) {
        target_.interp().call({"bind", target_.path(), event, ""});
      }
    }
  } catch (...) {
    // The interpreter's windows are already going away.
  }
}

void Tooltip::bind(const char* event, std::function<void()> handler) {
  tk::Command command(target_.interp(), tk::action(std::move(handler)), "::ferrowyn::tooltip");
  target_.interp().call({"bind", target_.path(), event, command.name()});
  bindings_.emplace_back(event, std::move(command));
}

bool Tooltip::shown() { return window_ != nullptr && window_->exists(); }

void Tooltip::enter() {
  timer_.cancel();
  timer_ = tk::After(target_.interp(), options_.delay, [this] { show(); });
}

void Tooltip::leave() {
  timer_.cancel();
  hide();
}

void Tooltip::move() {
  if (shown()) place();
}

void Tooltip::show() {
  if (shown()) return;
  tk::Interp& interp = target_.interp();
  window_ = std::make_unique<tk::Toplevel>(target_);
  const Pixels px(interp);
  interp.call({"wm", "overrideredirect", window_->path(), 1});
  label_ = std::make_unique<tk::Label>(
      *window_, tk::Options{"-text", text_, "-justify", "left", "-wraplength",
                            px(options_.wraplength), "-padding", px(options_.padding)});
  set_style(*label_, options_.bootstyle);
  label_->pack({"-fill", "both", "-expand", 1});
  // The window's height is known once Tk has laid it out. Tk on X11 drops an opacity set
  // before the window is mapped, so it is set afterwards.
  interp.update_idletasks();
  interp.call({"wm", "attributes", window_->path(), "-alpha", options_.alpha});
  place();
}

void Tooltip::hide() {
  label_.reset();
  window_.reset();
}

void Tooltip::place() {
  const Pixels px(target_.interp());
  const long long left = target_.winfo("rootx") + target_.winfo("width") + px(4);
  const long long top = target_.winfo("rooty") - window_->winfo("height") - px(4);
  // "+-12" puts an edge above or left of the screen: the tooltip is not kept on screen.
  target_.interp().call(
      {"wm", "geometry", window_->path(), "+" + std::to_string(left) + "+" + std::to_string(top)});
}

}  // namespace ui
