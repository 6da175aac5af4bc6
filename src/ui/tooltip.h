#pragma once
// A hover tooltip: a small borderless window with a text that appears while the pointer rests
// on a widget.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace ui {

// How a tooltip looks and behaves. Copyable.
struct TooltipOptions {
  // Style keyword of the tooltip's label ("info-inverse"); empty: the plain label look.
  std::string bootstyle = "";
  // Lines longer than this many pixels wrap. This and the other sizes in pixels are the layout's
  // (see ui::Pixels): they grow with the screen's resolution.
  int wraplength = 300;
  // Where the tooltip goes relative to the widget: "top right" (also the empty default), its
  // left edge 4 pixels right of the widget and its bottom edge 4 pixels above it.
  std::string position = "";
  // Milliseconds the pointer has to rest on the widget before the tooltip shows.
  int delay = 250;
  // Inner margin around the text, in pixels.
  int padding = 10;
  // Opacity of the tooltip window.
  double alpha = 0.95;
};

// Shows `text` in a tooltip window while the pointer rests on `target`: the pointer entering
// the widget schedules the tooltip after the delay; leaving it or pressing a mouse button over
// it cancels a scheduled tooltip and removes a shown one. At most one tooltip window exists at a
// time; it is an override-redirect top-level child of the target and is not kept on the screen.
// The tooltip replaces the target's <Enter>, <Leave>, <ButtonPress> and <Motion> bindings and
// clears them when it goes. It must not outlive the target object. Neither copyable nor movable.
class Tooltip {
 public:
  // Attaches the tooltip; throws std::invalid_argument for a position other than "top right".
  Tooltip(tk::Widget& target, std::string text, TooltipOptions options = {});
  ~Tooltip();
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  // Whether the tooltip window is shown now.
  bool shown();
  // Whether a show is scheduled.
  bool pending() const { return timer_.pending(); }

 private:
  void enter();
  void leave();
  void move();
  void show();
  void hide();
  void place();
  void bind(const char* event, std::function<void()> handler);

  tk::Widget& target_;
  std::string text_;
  TooltipOptions options_;
  tk::After timer_;
  std::unique_ptr<tk::Toplevel> window_;
  std::unique_ptr<tk::Label> label_;
  std::vector<std::pair<std::string, tk::Command>> bindings_;
};

}  // namespace ui
