// The hover tooltip, driven with the pointer's events on a real widget: its delay, hiding, the
// one window it keeps, its look and its placement.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/gui.h"
#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/theme.h"
#include "ui/tooltip.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class TooltipTest : public ::testing::Test {
 protected:
  TooltipTest() {
    interp.call({"wm", "geometry", ".", "500x300+200+300"});
    icon.place({"-x", 110, "-y", 60});
    // The real pointer stays away from the window unless a test moves it.
    support::move_pointer_to_screen(interp, 5, 1000);
    support::pump_for(interp, 50);
  }

  // Style, wrap length and position are overwritten whatever the caller passes; other options go
  // through unchanged, so the tests run with the default delay.
  void attach(const std::string& text = "Help text\nsecond line", ui::TooltipOptions options = {}) {
    options.bootstyle = "info-inverse";
    options.wraplength = 600;
    options.position = "top right";
    // Assignment builds the new tooltip before the old one is destroyed. To replace one cleanly,
    // reset the pointer first.
    tooltip = std::make_unique<ui::Tooltip>(icon, text, options);
  }

  // The tooltip windows that exist now: top-level children of the icon.
  std::vector<std::string> windows() {
    // Tk itself is asked, independently of what the tooltip reports through shown().
    std::vector<std::string> found;
    for (const tk::Obj& child : interp.call({"winfo", "children", icon.path()}).elements()) {
      if (interp.call({"winfo", "class", child}).str() == "Toplevel") found.push_back(child.str());
    }
    return found;
  }

  // Tk handles a generated event at once, so bindings have run on return; timers they start still
  // need the event loop to be pumped.
  void event(const char* name) { interp.call({"event", "generate", icon.path(), name}); }

  // Exactly one window counts, so a second would make this time out and return false.
  bool wait_shown(int max_ms = 3000) {
    return support::pump_until(
        interp, [&] { return windows().size() == 1; }, max_ms);
  }

  long long winfo(const std::string& path, const char* what) {
    return interp.call({"winfo", what, path}).as_int();
  }

  tk::Interp interp;
  ui::Theme theme{interp};
  tk::Root root{interp};
  tk::Label icon{root, {"-text", "(i)"}};
  // Declared last and so destroyed first, while the icon and the interpreter it uses still exist.
  std::unique_ptr<ui::Tooltip> tooltip;
};

TEST_F(TooltipTest, AppearsAfterTheDelayAndNotBefore) {
  attach();
  // Taken before the event, so the measured time can never come out shorter than the real wait.
  const auto entered = Clock::now();
  event("<Enter>");
  support::pump_until(interp, [&] { return ms_since(entered) >= 150; });
  // On a stalled machine the delay may already be over here, and a visible window would be
  // correct, so the early check is then skipped.
  if (ms_since(entered) < 250) {
    EXPECT_TRUE(windows().empty());
  }
  ASSERT_TRUE(wait_shown());
  EXPECT_GE(ms_since(entered), 250);
  EXPECT_TRUE(tooltip->shown());
}

TEST_F(TooltipTest, ShowsOneInverseLabelInABorderlessTranslucentWindow) {
  // Quotes, brackets, dollar and braces are special to Tcl; the text would come back altered if it
  // were ever evaluated as script.
  const std::string text = "To crop the image:\n- Enter \"values\" [x] $y {z}\n";
  attach(text);
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  const std::string window = windows().front();
  EXPECT_TRUE(interp.call({"wm", "overrideredirect", window}).as_bool());
  EXPECT_NEAR(interp.call({"wm", "attributes", window, "-alpha"}).as_double(), 0.95, 0.01);
  std::vector<tk::Obj> children = interp.call({"winfo", "children", window}).elements();
  ASSERT_EQ(children.size(), 1u);
  const tk::Obj label = children.front();
  auto option = [&](const char* name) { return interp.call({label, "cget", name}).str(); };
  EXPECT_EQ(interp.call({"winfo", "class", label}).str(), "TLabel");
  EXPECT_EQ(option("-text"), text);
  EXPECT_EQ(option("-justify"), "left");
  EXPECT_EQ(option("-wraplength"), "600");
  EXPECT_EQ(option("-padding"), "10");
  EXPECT_EQ(option("-style"), "info.Inverse.TLabel");
  // The label fills the window.
  EXPECT_EQ(winfo(label.str(), "width"), winfo(window, "width"));
  EXPECT_EQ(winfo(label.str(), "height"), winfo(window, "height"));
}

TEST_F(TooltipTest, SitsAboveRightOfTheIconAndFollowsItOnMotion) {
  attach();
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  const std::string window = windows().front();
  // The tooltip starts 4 pixels right of the icon and ends 4 above it. An icon at (310, 360), 20
  // wide, with a tooltip 40 high gives (334, 316).
  auto placed_by_rule = [&] {
    return winfo(window, "rootx") == icon.winfo("rootx") + icon.winfo("width") + 4 &&
           winfo(window, "rooty") == icon.winfo("rooty") - winfo(window, "height") - 4;
  };
  EXPECT_TRUE(support::pump_until(interp, placed_by_rule, 2000))
      << winfo(window, "rootx") << "," << winfo(window, "rooty");
  // The icon moves with its window; the next motion over it places the tooltip again.
  icon.place({"-x", 200, "-y", 150});
  interp.update();
  // Shows that moving the icon alone does not move the tooltip, so the match after the motion
  // event is due to that event.
  EXPECT_FALSE(placed_by_rule());
  event("<Motion>");
  EXPECT_TRUE(support::pump_until(interp, placed_by_rule, 2000));
  EXPECT_EQ(windows().size(), 1u);
}

TEST_F(TooltipTest, IsNotKeptOnTheScreen) {
  interp.call({"wm", "geometry", ".", "+200+0"});
  icon.place({"-x", 110, "-y", 0});
  attach("one\ntwo\nthree\nfour\nfive");
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  const std::string window = windows().front();
  const long long expected = icon.winfo("rooty") - winfo(window, "height") - 4;
  // Guards the premise: unless the rule leads above the screen's top edge, the test would prove
  // nothing. With the icon at y = 20 and a height of 100, the expected value is -84.
  ASSERT_LT(expected, 0);
  EXPECT_TRUE(support::pump_until(interp, [&] { return winfo(window, "rooty") == expected; }));
}

TEST_F(TooltipTest, LeavingOrPressingHidesAndOnlyANewEnterBringsItBack) {
  attach();
  for (const char* hide : {"<Leave>", "<ButtonPress-1>", "<ButtonPress-3>"}) {
    SCOPED_TRACE(hide);
    event("<Enter>");
    ASSERT_TRUE(wait_shown());
    event(hide);
    interp.update();
    EXPECT_TRUE(windows().empty());
    EXPECT_FALSE(tooltip->shown());
    // Resting on the icon after a click does not bring it back.
    support::pump_for(interp, 400);
    EXPECT_TRUE(windows().empty());
    // Ends the visit after a press, so that the next pass begins with a genuine entry.
    event("<Leave>");
    interp.update();
  }
  event("<Enter>");
  EXPECT_TRUE(wait_shown());
}

TEST_F(TooltipTest, LeavingBeforeTheDelayCancelsAndReenteringRestartsIt) {
  attach();
  event("<Enter>");
  support::pump_for(interp, 100);
  event("<Leave>");
  support::pump_for(interp, 400);
  EXPECT_TRUE(windows().empty());

  event("<Enter>");
  // Leaves 150 ms into a 250 ms wait. A timer that survived would fire about 100 ms after
  // re-entry, before the check at 150 ms, and be caught there.
  support::pump_for(interp, 150);
  event("<Leave>");
  const auto reentered = Clock::now();
  event("<Enter>");
  support::pump_until(interp, [&] { return ms_since(reentered) >= 150; });
  if (ms_since(reentered) < 250) {
    EXPECT_TRUE(windows().empty());
  }
  ASSERT_TRUE(wait_shown());
  EXPECT_GE(ms_since(reentered), 250);
}

TEST_F(TooltipTest, NeverShowsTwoWindows) {
  attach();
  event("<Enter>");
  // Two entries within one delay could start two timers; the later entry and motion cover the case
  // where the window is already up.
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  event("<Enter>");
  event("<Motion>");
  support::pump_for(interp, 400);
  EXPECT_EQ(windows().size(), 1u);
}

TEST_F(TooltipTest, KeepsLineBreaksAndWrapsLongLines) {
  // Without spaces there is no word boundary to wrap at, so the line has to be broken between
  // characters.
  const std::string long_line(400, 'w');
  attach("short\n" + long_line);
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  const std::string window = windows().front();
  const long long wrapped_width = winfo(window, "width");
  const long long line = interp.call({"font", "metrics", "TkDefaultFont", "-linespace"}).as_int();
  // At least three lines are due: the short one and two or more pieces of the long one, plus 10
  // pixels of padding above and below. A line height of 15 asks for 65.
  EXPECT_GE(winfo(window, "height"), 3 * line + 2 * 10);
  // The window adds the same around any text (its margins, the label's border): measured on a
  // tooltip of one short line, the wrapped lines are at most 600 pixels wide.
  tooltip.reset();
  attach("w");
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  // If the window is 31 wide and the letter 9, the surroundings take 22; a wrapped window of 620
  // then holds 598 pixels of text, within the limit.
  const long long around = winfo(windows().front(), "width") -
                           interp.call({"font", "measure", "TkDefaultFont", "w"}).as_int();
  EXPECT_GE(around, 2 * 10);
  EXPECT_LE(wrapped_width - around, 600);
}

TEST_F(TooltipTest, FollowsTheRealPointer) {
  attach();
  // Here the windowing system produces the enter and leave events, not "event generate".
  support::move_pointer(icon, 3, 3);
  ASSERT_TRUE(wait_shown());
  support::move_pointer_to_screen(interp, 5, 1000);
  EXPECT_TRUE(support::pump_until(
      interp, [&] { return windows().empty(); }, 2000));
}

TEST_F(TooltipTest, GoingAwayRemovesItsWindowAndBindings) {
  attach();
  event("<Enter>");
  ASSERT_TRUE(wait_shown());
  tooltip.reset();
  EXPECT_TRUE(windows().empty());
  for (const char* name : {"<Enter>", "<Leave>", "<ButtonPress>", "<Motion>"}) {
    // An empty answer from bind means that no script is left on the icon for that event.
    EXPECT_EQ(interp.call({"bind", icon.path(), name}).str(), "") << name;
  }
  // With the bindings gone this entry must start nothing, even after more than the full delay.
  event("<Enter>");
  support::pump_for(interp, 400);
  EXPECT_TRUE(windows().empty());
}

TEST_F(TooltipTest, RefusesPositionsItCannotPlace) {
  // The refusal comes from the constructor, so a bad position is reported at once and not when the
  // tooltip would first show.
  EXPECT_THROW(ui::Tooltip(icon, "x", ui::TooltipOptions{.position = "bottom left"}),
               std::invalid_argument);
}

}  // namespace
