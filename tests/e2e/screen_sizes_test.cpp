// The built program on common screen sizes, each its own virtual screen with a window manager:
// every control of the settings column can be brought fully into view with the column's scroll
// bars, and where the column fits its screen it shows no scroll bar and its boxes stand where
// their packing puts them.
// And on screens of 96 dpi and denser ones: no two controls of the column overlap and every
// text fits its widget.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/temp_dir.h"
#include "support/virtual_screen.h"

namespace {

using support::App;

// Procedures the test installs inside the program, next to the driver's own. A literal script:
// data never goes into it.
constexpr std::string_view kColumnHelpers = R"tcl(
namespace eval ::screens {}
# The canvas that scrolls the settings column: the nearest canvas above the "General" box.
proc ::screens::canvas {} {
  set w [::e2e::with_text . TLabelframe General]
  while {[winfo class $w] ne "Canvas"} {set w [winfo parent $w]}
  return $w
}
proc ::screens::column {} {return [winfo children [canvas]]}
proc ::screens::bar {orient} {
  foreach w [winfo children [winfo parent [canvas]]] {
    if {[winfo class $w] eq "TScrollbar" && [$w cget -orient] eq $orient} {return $w}
  }
  error "no $orient scroll bar"
}
proc ::screens::shown {orient} {return [winfo ismapped [bar $orient]]}
# The controls a user works with or reads: buttons, entries, comboboxes, switches, scales and
# labels that show a text.
proc ::screens::controls {root} {
  set found {}
  foreach w [winfo children $root] {
    set class [winfo class $w]
    if {$class in {TButton TEntry TCombobox TCheckbutton TScale}} {lappend found $w}
    if {$class eq "TLabel" && [$w cget -text] ne ""} {lappend found $w}
    lappend found {*}[controls $w]
  }
  return $found
}
# Drags the thumb of the `orient` scroll bar with the mouse so that the view starts as close to
# the content pixel `start` as the bar lets it.
proc ::screens::drag {orient start total} {
  set bar [bar $orient]
  update
  lassign [$bar get] first last
  set length [expr {$orient eq "vertical" ? [winfo height $bar] : [winfo width $bar]}]
  set across [expr {($orient eq "vertical" ? [winfo width $bar] : [winfo height $bar]) / 2}]
  # The pixel at the middle of the thumb: the trough's fraction grows with the pixel.
  set middle [expr {($first + $last) / 2.0}]
  set low 0
  set high $length
  while {$high - $low > 1} {
    set p [expr {($low + $high) / 2}]
    set f [expr {$orient eq "vertical" ? [$bar fraction $across $p] : [$bar fraction $p $across]}]
    if {$f < $middle} {set low $p} else {set high $p}
  }
  set press $high
  set step [expr {$orient eq "vertical" ? [$bar delta 0 1] : [$bar delta 1 0]}]
  set move [expr {round((double($start) / $total - $first) / $step)}]
  if {$orient eq "vertical"} {
    set xy0 [list -x $across -y $press]
    set xy1 [list -x $across -y [expr {$press + $move}]]
  } else {
    set xy0 [list -x $press -y $across]
    set xy1 [list -x [expr {$press + $move}] -y $across]
  }
  event generate $bar <Enter> {*}$xy0
  event generate $bar <ButtonPress-1> {*}$xy0
  event generate $bar <B1-Motion> {*}$xy1
  event generate $bar <ButtonRelease-1> {*}$xy1
  update
}
# Brings each control into view with the scroll bars that are shown (its middle to the middle of
# the view, as far as they go) and reports each one that is then not fully in view, not mapped
# or narrower than it asks to be.
proc ::screens::check_controls {} {
  set canvas [canvas]
  set column [column]
  lassign [$canvas cget -scrollregion] - - total_x total_y
  set problems {}
  set checked {}
  foreach w [controls $column] {
    update
    foreach {orient axis size} {vertical y height horizontal x width} {
      if {![shown $orient]} continue
      set at [expr {[winfo root$axis $w] - [winfo root$axis $column]}]
      set start [expr {$at + [winfo $size $w] / 2 - [winfo $size $canvas] / 2}]
      drag $orient [expr {max(0, $start)}] [expr {$orient eq "vertical" ? $total_y : $total_x}]
    }
    set x [expr {[winfo rootx $w] - [winfo rootx $canvas]}]
    set y [expr {[winfo rooty $w] - [winfo rooty $canvas]}]
    set text [expr {[catch {$w cget -text} t] ? "" : $t}]
    set what "[winfo class $w] \"$text\" ($w)"
    if {![winfo viewable $w]} {lappend problems "$what is not shown"; continue}
    if {$x < 0 || $y < 0 || $x + [winfo width $w] > [winfo width $canvas] ||
        $y + [winfo height $w] > [winfo height $canvas]} {
      lappend problems "$what stays out of view at $x,$y"
    }
    if {[winfo width $w] < [winfo reqwidth $w]} {
      lappend problems "$what gets [winfo width $w] of [winfo reqwidth $w] pixels"
    }
    lappend checked $text
  }
  return [list $checked $problems]
}
# Each box of the column: its place inside the column, its requested height and its packing.
proc ::screens::boxes {} {
  set out {}
  foreach box [pack slaves [column]] {
    lappend out [list [$box cget -text] [winfo x $box] [winfo y $box] [winfo width $box] \
        [winfo height $box] [winfo reqheight $box]]
  }
  return $out
}
# Where the column's content stands in the left half, and both their sizes.
proc ::screens::frames {} {
  set column [column]
  set half [winfo parent [canvas]]
  return [list [expr {[winfo rootx $column] - [winfo rootx $half]}] \
      [expr {[winfo rooty $column] - [winfo rooty $half]}] [winfo width $column] \
      [winfo height $column] [winfo width $half] [winfo height $half]]
}
# The controls of `root` as ::screens::controls finds them, and the pictures (the info icons),
# without the pop-up windows (lists, tooltips) that hang below some of them.
proc ::screens::parts {root} {
  set found {}
  foreach w [winfo children $root] {
    if {[winfo toplevel $w] eq $w} continue
    set class [winfo class $w]
    if {$class in {TButton TEntry TCombobox TCheckbutton TScale}} {lappend found $w}
    if {$class eq "TLabel" && ([$w cget -text] ne "" || [$w cget -image] ne "")} {lappend found $w}
    lappend found {*}[parts $w]
  }
  return $found
}
proc ::screens::font_of {w} {
  # Buttons and switches have no font option of their own; their style gives it.
  set font [expr {[catch {$w cget -font} f] ? "" : $f}]
  if {$font eq ""} {
    set style [$w cget -style]
    if {$style eq ""} {set style [winfo class $w]}
    set font [ttk::style lookup $style -font]
  }
  if {$font eq ""} {set font TkDefaultFont}
  return $font
}
# Reports every two parts of the settings column that overlap on the screen, and every text of
# a label, switch or button that does not fit the widget: a line wider than the widget, or
# more lines than its height holds; and each part that got less room than it asks for.
proc ::screens::check_layout {} {
  update
  set column [column]
  set boxes {}
  foreach w [parts $column] {
    set x [expr {[winfo rootx $w] - [winfo rootx $column]}]
    set y [expr {[winfo rooty $w] - [winfo rooty $column]}]
    lappend boxes [list $w $x $y [winfo width $w] [winfo height $w]]
  }
  set problems {}
  set name {w {
    set text [expr {[catch {$w cget -text} t] ? "" : $t}]
    return "[winfo class $w] \"$text\" ($w)"
  }}
  for {set i 0} {$i < [llength $boxes]} {incr i} {
    lassign [lindex $boxes $i] a ax ay aw ah
    for {set j [expr {$i + 1}]} {$j < [llength $boxes]} {incr j} {
      lassign [lindex $boxes $j] b bx by bw bh
      if {$ax < $bx + $bw && $bx < $ax + $aw && $ay < $by + $bh && $by < $ay + $ah} {
        lappend problems "[apply $name $a] at $ax,$ay ${aw}x$ah overlaps [apply $name $b] at $bx,$by ${bw}x$bh"
      }
    }
    if {$aw < [winfo reqwidth $a] || $ah < [winfo reqheight $a]} {
      lappend problems "[apply $name $a] gets ${aw}x$ah of [winfo reqwidth $a]x[winfo reqheight $a]"
    }
    if {[winfo class $a] ni {TLabel TCheckbutton TButton}} continue
    set text [$a cget -text]
    if {$text eq ""} continue
    set font [font_of $a]
    set lines [split $text "\n"]
    foreach line $lines {
      if {[font measure $font $line] > $aw} {
        lappend problems "[apply $name $a]: \"$line\" needs [font measure $font $line] of $aw pixels"
      }
    }
    if {[llength $lines] * [font metrics $font -linespace] > $ah} {
      lappend problems "[apply $name $a]: [llength $lines] lines do not fit $ah pixels"
    }
  }
  return $problems
}
# Reports every heading of the image table whose text and padding are wider than its column.
proc ::screens::check_headings {} {
  set tree [lindex [::e2e::all . Treeview] 0]
  set style [$tree cget -style]
  if {$style eq ""} {set style Treeview}
  set font [ttk::style lookup $style.Heading -font]
  if {$font eq ""} {set font TkHeadingFont}
  # Padding as ttk takes it: one value for all sides, or left, top, right and bottom, a
  # missing right the same as the left.
  set padding [ttk::style lookup $style.Heading -padding]
  lassign [concat $padding 0] left - right
  if {[llength $padding] < 3} {set right $left}
  set problems {}
  foreach c [$tree cget -columns] {
    set text [$tree heading $c -text]
    set width [$tree column $c -width]
    set needs [expr {[font measure $font $text] + $left + $right}]
    if {$needs > $width} {
      lappend problems "heading \"$text\" needs $needs of $width pixels"
    }
  }
  return $problems
}
)tcl";

// One case of the screen size test. The switch picks the set of expectations: true asks for no
// scroll bar at all and for exact box positions, false asks for at least one bar and leaves the
// positions alone.
struct Screen {
  int width, height;
  // Whether the settings column fits this screen as the layout was drawn for it.
  bool fits;
};

// Splits a flat Tcl list by Tcl's own list rules and reads each element as an integer, so "0 0
// 640" gives 0, 0 and 640. An empty list gives an empty vector, which is why a caller checks the
// size before it indexes the result.
std::vector<long long> numbers(const std::string& list) {
  // 64-bit values match what the tests compare them with, so the arithmetic on positions below
  // mixes no integer types.
  std::vector<long long> out;
  for (const tk::Obj& element : tk::Obj(list).elements()) out.push_back(element.as_int());
  return out;
}

// Holds no state of its own: each case builds its folder and its program inside the test body, so
// nothing carries over from one screen size to the next.
class ScreenSizeTest : public ::testing::TestWithParam<Screen> {};

// Starts the program on a screen of the given size, installs the Tcl helpers, asks which scroll
// bars are shown, then lets the helpers drag each control into view. The exact geometry is
// compared last, and only where the column fits. Most checks are EXPECTs, so one run reports as
// many wrong controls and boxes as it can; ASSERT stands where later lines would index a result.
TEST_P(ScreenSizeTest, EveryControlOfTheSettingsColumnCanBeBroughtIntoView) {
  const Screen screen = GetParam();
  // Only a reference is taken, so the test does not own the screen. Its display name is handed to
  // the program below, which is what makes the window open on the screen of this size.
  support::VirtualScreen& display = support::virtual_screen(screen.width, screen.height);
  support::TempDir work;
  // The resources go in before the program is started from this folder. The folder is also
  // declared before the program object, so it is destroyed after it.
  support::put_resources(work.path());
  App app(work.path(), FERROWYN_BINARY, display.display());
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  // The whole script travels as one word of the command, so its braces and quotes need no
  // escaping. It has to come after the wait for readiness, since the driver's ::e2e procedures
  // that the helpers call live in the running program, and before the first ::screens call.
  app.send({"namespace", "eval", "::", std::string(kColumnHelpers)});
  // Lets Tk finish pending events and layout work, so that the questions about mapped scroll bars
  // below see the settled window and not one halfway through its layout.
  app.send({"update"});

  // Tk answers "1" for a mapped widget and "0" for one that is hidden. The helper raises an error
  // when the column has no bar of that direction, so a hidden bar must still exist as a widget.
  const bool vertical = app.send({"::screens::shown", "vertical"}) == "1";
  const bool horizontal = app.send({"::screens::shown", "horizontal"}) == "1";
  if (screen.fits) {
    EXPECT_FALSE(vertical);
    EXPECT_FALSE(horizontal);
  } else {
    // Smaller screens than the layout was drawn for need at least one of them.
    EXPECT_TRUE(vertical || horizontal);
  }

  std::vector<std::string> checked;
  {
    // The answer is a list of two lists: the texts of the controls that were checked and the
    // problems found. Parsing it as Tcl lists keeps a text with blanks, such as "Select Folder",
    // in one piece. Where no bar is shown nothing is dragged, so each control must be in view as
    // it stands.
    const std::vector<tk::Obj> result = tk::Obj(app.send({"::screens::check_controls"})).elements();
    ASSERT_EQ(result.size(), 2u);
    for (const tk::Obj& text : result[0].elements()) checked.push_back(text.str());
    // Each problem becomes a failure of its own that names the widget, and the test goes on to the
    // checks after it.
    for (const tk::Obj& problem : result[1].elements()) ADD_FAILURE() << problem.str();
  }
  // The controls that the smaller screens used to lose are among those checked.
  for (const char* text :
       {"Select Folder", "Filename suffix: ", "Safe name", "Save All", "Keep image aspect ratio",
        "Bottom: ", "Use sides", "Blue: ", "Use RBG"}) {
    // Guards against an empty success: if the walk over the widgets missed these controls, it
    // would report no problem for them either. The texts are compared whole, so the blank after
    // the colon in "Bottom: " counts.
    EXPECT_NE(std::find(checked.begin(), checked.end(), text), checked.end()) << text;
  }

  // Positions are compared only here because on a smaller screen the drags above may leave the
  // column scrolled, and its offset from the left half would then depend on the last control
  // visited.
  if (screen.fits) {
    // The column's content is the left half itself, and the boxes stand where the packing puts
    // them: side by side with the half's edges by their padx, one under the other by their pady,
    // as high as they ask plus their ipady.
    const std::vector<long long> frames = numbers(app.send({"::screens::frames"}));
    // The six numbers are the column's x and y offset inside the left half, the column's width and
    // height, and the half's width and height.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[1], 0);
    // Together with the zero offsets, equal widths and heights mean that the column covers the
    // half exactly, with no strip lost to a scroll bar.
    EXPECT_EQ(frames[2], frames[4]);
    EXPECT_EQ(frames[3], frames[5]);
    const long long column_width = frames[4];
    struct Packing {
      const char* title;
      int padx;
    };
    // Listed in the order in which the boxes are packed, because the loop below pairs them with
    // the program's answer by index. A box that is added, removed or moved in the layout needs the
    // same change here. "Resize" alone has the narrower side padding.
    const Packing packings[] = {
        {"General", 20}, {"Save All", 20}, {"Resize", 10}, {"Crop", 20}, {"Extend", 20}};
    // Each element describes one box: title, x, y, width, height and requested height, with the
    // place measured inside the column.
    const std::vector<tk::Obj> boxes = tk::Obj(app.send({"::screens::boxes"})).elements();
    // Must stop the test on a mismatch, since the loop runs over the program's boxes and indexes
    // the five expected packings with the same counter.
    ASSERT_EQ(boxes.size(), 5u);
    // Lower edge of the previous box including its padding below; 0 stands for the top of the
    // column.
    long long bottom = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const std::vector<tk::Obj> box = boxes[i].elements();
      SCOPED_TRACE(packings[i].title);
      EXPECT_EQ(box[0].str(), packings[i].title);
      EXPECT_EQ(box[1].as_int(), packings[i].padx);
      // The padding of 20 applies above and below each box, so neighbours lie 40 apart. If the
      // first box asks for 100 pixels, it stands at 20 with a height of 160, the edge moves to
      // 200, and the second box is expected at 220.
      EXPECT_EQ(box[2].as_int(), bottom + 20);
      // The padding is taken off on both sides: in a column 960 wide, a box with 20 is 920 wide
      // and one with 10 is 940.
      EXPECT_EQ(box[3].as_int(), column_width - 2 * packings[i].padx);
      // The inner padding of 30 is added at the top and at the bottom, 60 in all, on top of the
      // height the box asks for.
      EXPECT_EQ(box[4].as_int(), box[5].as_int() + 2 * 30);
      // Continues from the measured place and height, not from the expected ones, so one misplaced
      // box does not make all boxes after it fail too.
      bottom = box[2].as_int() + box[4].as_int() + 20;
    }
  }
  // The error output is compared only after the exit, so messages written while the program shuts
  // down count as well.
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_EQ(app.stderr_text(), "");
}

// One case of the density test: the screen's size in pixels and the dots per inch its server is to
// report. At 96, 144 and 192 dpi Tk's scaling comes to about 1.33, 2 and 2.67 pixels per point.
struct Resolution {
  int width, height, dpi;
};

class ScreenResolutionTest : public ::testing::TestWithParam<Resolution> {};

// On a denser screen than 96 dpi the fonts grow with Tk's scaling, and the layout's paddings,
// places and widths with them: no two controls of the settings column overlap (the info icons
// stay clear of "activate"), every text fits its widget, and every heading of the table its
// column; at 96 dpi as well.
TEST_P(ScreenResolutionTest, ControlsStayApartAndTextsFit) {
  const Resolution screen = GetParam();
  // Unlike the size test, this one also passes the density, from which Tk derives its scaling at
  // start.
  support::VirtualScreen& display =
      support::virtual_screen(screen.width, screen.height, screen.dpi);
  support::TempDir work;
  support::put_resources(work.path());
  App app(work.path(), FERROWYN_BINARY, display.display());
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  // The server reports the resolution asked for: Tk's scaling is dpi / 72 pixels per point.
  ASSERT_NEAR(std::stod(app.send({"tk", "scaling"})), screen.dpi / 72.0, 0.01);
  // Installed anew, because each test starts a program of its own and the procedures live only in
  // that program.
  app.send({"namespace", "eval", "::", std::string(kColumnHelpers)});
  app.send({"update"});

  // Places are taken relative to the column, so parts scrolled out of view are compared too and no
  // dragging is needed. Parts that only touch do not overlap: one at 0 with width 10 and its
  // neighbour at 10 pass. Text is measured line by line against the widget's width, and the line
  // count against its height.
  for (const tk::Obj& problem : tk::Obj(app.send({"::screens::check_layout"})).elements()) {
    ADD_FAILURE() << problem.str();
  }
  // A heading needs its text plus the padding on both sides: a text of 60 pixels with a padding of
  // 4 needs 68, and a column of exactly 68 passes.
  for (const tk::Obj& problem : tk::Obj(app.send({"::screens::check_headings"})).elements()) {
    ADD_FAILURE() << problem.str();
  }
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_EQ(app.stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenResolutionTest,
                         ::testing::Values(Resolution{1920, 1080, 96}, Resolution{1920, 1080, 144},
                                           Resolution{1920, 1080, 192},
                                           Resolution{3840, 2160, 192}),
                         [](const auto& info) {
                           // The density has to be part of the name: three cases share 1920 x
                           // 1080, and GoogleTest demands unique names made of letters, digits and
                           // underscores. The second case becomes "1920x1080at144dpi".
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "at" +
                                  std::to_string(info.param.dpi) + "dpi";
                         });

// The same instantiation name as above is no clash, since the test suite's name is part of the
// full test name. The expected change from scrolling to fitting lies between 1600 x 900 and 1920 x
// 1080.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizeTest,
                         ::testing::Values(Screen{1280, 720, false}, Screen{1366, 768, false},
                                           Screen{1440, 900, false}, Screen{1600, 900, false},
                                           Screen{1920, 1080, true}, Screen{2560, 1440, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
