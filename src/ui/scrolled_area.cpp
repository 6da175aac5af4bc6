#include "ui/scrolled_area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/theme.h"

namespace ui {

namespace {

using tk::Obj;

// One turn of the wheel scrolls this many lines of the default font.
constexpr int kWheelLines = 3;
// A <MouseWheel> event's delta for one notch of a plain wheel.
constexpr double kNotchDelta = 120.0;

// Every widget below `path`, depth first in creation order; top-level windows (tooltips, pop-up
// lists) are left out: they lie outside the area on the screen.
void collect(tk::Interp& interp, const std::string& path, std::vector<std::string>& out) {
  for (const Obj& child : interp.call({"winfo", "children", path}).elements()) {
    const std::string name = child.str();
    if (interp.call({"winfo", "toplevel", name}).str() == name) continue;
    out.push_back(name);
    collect(interp, name, out);
  }
}

// How far to move a view of `view` pixels that starts at `first` so that the span from `start`
// of `length` pixels is inside it: not at all when it is, else to its near edge, and to its
// start when it is larger than the view.
double scrolled_to(double first, double view, double start, double length) {
  if (start < first || length >= view) return start;
  if (start + length > first + view) return start + length - view;
  return first;
}

}  // namespace

// The canvas scrolls in steps of one pixel, so that a widget can be brought exactly to the
// view's edge.
ScrolledArea::ScrolledArea(tk::Widget& viewport)
    : canvas(viewport, {"-borderwidth", 0, "-highlightthickness", 0, "-background", kDarkly.bg,
                        "-width", 0, "-height", 0, "-xscrollincrement", 1, "-yscrollincrement", 1}),
      content(canvas),
      vertical(viewport, {"-orient", "vertical", "-command", Obj::list({canvas.path(), "yview"})}),
      horizontal(viewport,
                 {"-orient", "horizontal", "-command", Obj::list({canvas.path(), "xview"})}),
      viewport_(viewport),
      tag_(viewport.interp().unique_name("ScrolledArea")) {
  tk::Interp& interp = viewport.interp();
  canvas.configure({"-xscrollcommand", Obj::list({horizontal.path(), "set"}), "-yscrollcommand",
                    Obj::list({vertical.path(), "set"})});
  item_ = canvas.call({"create", "window", 0, 0, "-anchor", "nw", "-window", content.path()}).str();
  wheel_pixels_ =
      kWheelLines *
      static_cast<int>(interp.call({"font", "metrics", "TkDefaultFont", "-linespace"}).as_int());

  interp.call({"grid", canvas.path(), "-row", 0, "-column", 0, "-sticky", "nsew"});
  interp.call({"grid", vertical.path(), "-row", 0, "-column", 1, "-sticky", "ns"});
  interp.call({"grid", horizontal.path(), "-row", 1, "-column", 0, "-sticky", "ew"});
  interp.call({"grid", "remove", vertical.path(), horizontal.path()});
  interp.call({"grid", "columnconfigure", viewport.path(), 0, "-weight", 1});
  interp.call({"grid", "rowconfigure", viewport.path(), 0, "-weight", 1});

  // The bindings live on a tag of the area's own, which bind_content puts on its widgets. The
  // scripts hold only the commands' names, fixed words and % codes.
  auto bind_tag = [&](std::string_view event, const std::string& script) {
    interp.call({"bind", tag_, Obj(event), Obj(script)});
  };
  const std::string wheel = canvas.own_command([this](const tk::Args& args) {
    if (args.size() == 2) scroll(args[0].str(), args[1].as_double());
    return Obj();
  });
  const std::string mouse_wheel = canvas.own_command([this](const tk::Args& args) {
    if (args.size() != 2) return Obj();
    // Wheels that report finer steps than a notch still move at least one pixel per event.
    const double notches = -args[1].as_double() / kNotchDelta;
    scroll(args[0].str(), notches);
    return Obj();
  });
  // The wheel's events end here ("break"), so no class binding of the widget under the pointer
  // (a combobox would step through its values) sees them.
  bind_tag("<Button-4>", wheel + " y -1; break");
  bind_tag("<Button-5>", wheel + " y 1; break");
  bind_tag("<Shift-Button-4>", wheel + " x -1; break");
  bind_tag("<Shift-Button-5>", wheel + " x 1; break");
  bind_tag("<MouseWheel>", mouse_wheel + " y %D; break");
  bind_tag("<Shift-MouseWheel>", mouse_wheel + " x %D; break");
  bind_tag("<Configure>", canvas.own_command([this](const tk::Args&) {
    schedule_update();
    return Obj();
  }));
  // Focus events also reach the ancestors of the widget that takes or loses the focus, with a
  // "virtual" detail; only the widget itself counts. When the focus leaves a widget for no window
  // of this program (another program took it) or for another of its top-level windows (a
  // dialog), Tk gives it back to that same widget once the window has the focus again: that
  // return leaves the user's scroll position alone. Any other move of the focus to a widget (Tab,
  // a click, the program's own focus call) brings the widget into view.
  auto virtual_detail = [](const Obj& detail) {
    return detail.str().find("Virtual") != std::string::npos;
  };
  bind_tag("<FocusOut>", canvas.own_command([this, virtual_detail](const tk::Args& args) {
    if (args.size() != 2 || virtual_detail(args[1])) return Obj();
    tk::Interp& interp = viewport_.interp();
    const std::string path = args[0].str();
    const std::string now = interp.call({"focus"}).str();
    const bool window_left = now.empty() || now == path ||
                             interp.call({"winfo", "toplevel", now}).str() !=
                                 interp.call({"winfo", "toplevel", path}).str();
    left_window_ = window_left ? path : std::string();
    return Obj();
  }) + " %W %d");
  bind_tag("<FocusIn>", canvas.own_command([this, virtual_detail](const tk::Args& args) {
    if (args.size() != 2 || virtual_detail(args[1])) return Obj();
    const std::string path = args[0].str();
    const bool returning = path == left_window_;
    left_window_.clear();
    if (!returning && viewport_.interp().call({"focus"}).str() == path) show(path);
    return Obj();
  }) + " %W %d");
  show_command_ = canvas.own_command([this](const tk::Args& args) {
    if (args.size() == 1) show(args[0].str());
    return Obj();
  });
  // The scroll bars too: their own wheel bindings would scroll by single pixels.
  for (const std::string& path :
       {viewport.path(), canvas.path(), content.path(), vertical.path(), horizontal.path()}) {
    interp.call({"bindtags", path,
                 Obj::list({path, tag_, interp.call({"winfo", "class", path}),
                            interp.call({"winfo", "toplevel", path}), "all"})});
  }
  schedule_update();
}

ScrolledArea::~ScrolledArea() {
  // The tag outlives the area on the widgets that stay (the viewport); its scripts name the
  // canvas's commands, which go with it.
  tk::Interp& interp = viewport_.interp();
  try {
    if (!interp.main_window_exists()) return;
    for (const Obj& event : interp.call({"bind", tag_}).elements()) {
      interp.call({"bind", tag_, event, ""});
    }
  } catch (...) {
    // The application is going away; nothing is left to unbind.
  }
}

void ScrolledArea::bind_content() {
  tk::Interp& interp = viewport_.interp();
  std::vector<std::string> widgets;
  collect(interp, content.path(), widgets);
  for (const std::string& path : widgets) {
    std::vector<Obj> tags = interp.call({"bindtags", path}).elements();
    const bool has_tag =
        std::any_of(tags.begin(), tags.end(), [&](const Obj& tag) { return tag.str() == tag_; });
    // A combobox places its list from where the field stands when the list opens, which is
    // before the focus event that would bring the field into view arrives; so the field is
    // brought into view first, from the command that the combobox runs ahead of opening it
    // (by a click or by a key).
    if (interp.call({"winfo", "class", path}).str() == "TCombobox" &&
        interp.call({path, "cget", "-postcommand"}).str().empty()) {
      interp.call({path, "configure", "-postcommand", Obj::list({show_command_, path})});
    }
    if (has_tag) continue;
    // Right after the widget's own tag, before its class.
    tags.insert(tags.begin() + std::min<std::ptrdiff_t>(1, std::ssize(tags)), Obj(tag_));
    interp.call({"bindtags", path, Obj::list(tags)});
  }
  schedule_update();
}

void ScrolledArea::schedule_update() {
  if (pending_.pending()) return;
  pending_ = tk::After::idle(viewport_.interp(), [this] { update_region(); });
}

void ScrolledArea::update_region() {
  const long long view_width = viewport_.winfo("width");
  const long long view_height = viewport_.winfo("height");
  // Not laid out yet: the viewport's first <Configure> comes back here.
  if (view_width <= 1 || view_height <= 1) return;
  const long long wanted_width = content.winfo("reqwidth");
  const long long wanted_height = content.winfo("reqheight");
  const long long bar_width = vertical.winfo("reqwidth");
  const long long bar_height = horizontal.winfo("reqheight");

  // A bar takes room from the other axis, which may then need its own bar too.
  bool need_x = wanted_width > view_width;
  bool need_y = wanted_height > view_height;
  for (int round = 0; round < 2; ++round) {
    need_x = need_x || wanted_width > view_width - (need_y ? bar_width : 0);
    need_y = need_y || wanted_height > view_height - (need_x ? bar_height : 0);
  }
  const long long shown_width = view_width - (need_y ? bar_width : 0);
  const long long shown_height = view_height - (need_x ? bar_height : 0);
  const long long width = std::max(wanted_width, shown_width);
  const long long height = std::max(wanted_height, shown_height);

  tk::Interp& interp = viewport_.interp();
  if (width != content_width_ || height != content_height_) {
    content_width_ = width;
    content_height_ = height;
    canvas.call({"itemconfigure", item_, "-width", width, "-height", height});
    canvas.configure({"-scrollregion", Obj::list({0, 0, width, height})});
  }
  if (need_y != shows_vertical_) {
    shows_vertical_ = need_y;
    interp.call({"grid", need_y ? "configure" : "remove", vertical.path()});
  }
  if (need_x != shows_horizontal_) {
    shows_horizontal_ = need_x;
    interp.call({"grid", need_x ? "configure" : "remove", horizontal.path()});
  }
}

void ScrolledArea::scroll(std::string_view axis, double notches) {
  if (notches == 0) return;
  if (axis == "y" ? !shows_vertical_ : !shows_horizontal_) return;
  const double pixels = notches * wheel_pixels_;
  const long long step =
      static_cast<long long>(pixels < 0 ? std::floor(pixels) : std::ceil(pixels));
  canvas.call({Obj(std::string(axis) + "view"), "scroll", step, "units"});
}

void ScrolledArea::show(std::string_view path) {
  tk::Interp& interp = viewport_.interp();
  // Pending geometry first, so that the widget's place is the one it will be drawn at.
  interp.update_idletasks();
  if (content_width_ <= 0 || content_height_ <= 0) return;
  auto at = [&](const char* what, std::string_view of) {
    return static_cast<double>(interp.call({"winfo", what, Obj(of)}).as_int());
  };
  const double x = at("rootx", path) - at("rootx", content.path());
  const double y = at("rooty", path) - at("rooty", content.path());
  const double left = canvas.call({"canvasx", 0}).as_double();
  const double top = canvas.call({"canvasy", 0}).as_double();
  const double new_left = scrolled_to(left, at("width", canvas.path()), x, at("width", path));
  const double new_top = scrolled_to(top, at("height", canvas.path()), y, at("height", path));
  if (new_left != left) {
    canvas.call({"xview", "moveto", new_left / static_cast<double>(content_width_)});
  }
  if (new_top != top) {
    canvas.call({"yview", "moveto", new_top / static_cast<double>(content_height_)});
  }
}

}  // namespace ui
