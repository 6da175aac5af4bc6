#pragma once
// A frame of fixed size whose content may be larger than it: the content scrolls inside it, with
// scroll bars that show only while they are needed.

#include <string>
#include <string_view>

#include "tk/interp.h"
#include "tk/widget.h"

namespace ui {

// Fills `viewport`, a frame that its owner has given a fixed size, with a scrolled view of
// `content`. Where the content's requested size fits the viewport, no scroll bar shows and the
// content has exactly the viewport's size, so that its widgets stand where their packing puts
// them; where it does not fit, the content keeps its requested size on that axis and a scroll
// bar appears. The mouse wheel scrolls vertically, Shift with the wheel horizontally, wherever
// the pointer is over the viewport, and a widget of the content that the keyboard focus moves to
// is scrolled fully into view (not when the window merely gets the focus back), as is a
// combobox before its list opens. Neither copyable nor movable (its bindings refer to it).
class ScrolledArea {
 public:
  // Builds the area inside `viewport`, which it lays out with the grid manager from now on.
  explicit ScrolledArea(tk::Widget& viewport);
  ~ScrolledArea();
  ScrolledArea(const ScrolledArea&) = delete;
  ScrolledArea& operator=(const ScrolledArea&) = delete;

  // Gives the viewport and every widget now inside the content the area's wheel and focus
  // bindings, ahead of their class bindings (so a combobox under the wheel scrolls the area and
  // keeps its value), and its comboboxes the command that brings them into view before their
  // list opens. Call once the content is built.
  void bind_content();
  // Scrolls as little as possible so that the widget `path`, inside the content, is fully in
  // view (its top left corner where it is larger than the view).
  void show(std::string_view path);

  // The canvas that shows the content as its one window item, and the two scroll bars.
  tk::Canvas canvas;
  // Where the area's widgets go.
  tk::Frame content;
  tk::Scrollbar vertical;
  tk::Scrollbar horizontal;

 private:
  // Sizes the content and the scroll region and shows or hides the bars for the current
  // requested size; runs at idle time after any change of size inside the area.
  void update_region();
  void schedule_update();
  // Scrolls `axis` ("x" or "y") by `notches` turns of the wheel.
  void scroll(std::string_view axis, double notches);

  tk::Widget& viewport_;
  std::string tag_;
  std::string item_;
  // The widget that had the focus when it went to another window, until the focus moves again.
  std::string left_window_;
  // The command that brings the widget named by its one argument into view.
  std::string show_command_;
  int wheel_pixels_ = 0;
  long long content_width_ = 0, content_height_ = 0;
  bool shows_vertical_ = false, shows_horizontal_ = false;
  tk::After pending_;
};

}  // namespace ui
