// The "Resize" panel driven as a user drives it: keys typed into its fields, pastes, clicks on
// its switches, the percentage scale dragged, and previews filling the fields.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/modifiers/numbers.h"
#include "app/modifiers/resize.h"
#include "support/keys.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace {

using ferrowyn::Resize;
using Size = std::array<std::int64_t, 2>;

// Drives a live Resize panel through synthetic keys, pastes and scale moves, then reads its
// widgets and get_dimensions(). A preview fills both fields and sets the aspect ratio; with the
// ratio switch on, a key release in one field rewrites the other from that ratio. The percent
// switch disables the fields and enables the scale, and get_dimensions() then scales the field
// numbers. Handlers run inside the event loop, where no caller can catch their errors, so the
// fixture collects them for the tests to inspect.
class ResizePanel : public ::testing::Test {
 protected:
  // The error collector is installed before any key is sent, so a failing handler is recorded from
  // the start. Pumping afterwards lets the packed window settle.
  ResizePanel() : root(interp), box(root, {"-text", "Resize"}), panel(box) {
    box.pack();
    support::collect_background_errors(interp);
    support::pump(interp);
  }

  // Empties a field as a user does: select all of it, then Backspace.
  void clear(tk::Entry& field) {
    field.call({"selection", "range", 0, "end"});
    // This is a real key press, so the field's key handler runs as well. An emptied width field
    // leaves the height as it was.
    support::press_key(field, "BackSpace");
  }

  // Moves the percentage scale to `value`, as dragging its slider does (the drag binding sets
  // the scale to the value under the pointer, which runs the scale's command).
  void move_scale(double value) {
    // A disabled themed scale ignores "set", so the percent switch has to be on for this to have
    // an effect.
    panel.resize_percent_scale.call({"set", value});
    support::pump(interp);
  }

  // An empty result means that the label has no colour of its own and follows the theme; "#7c7b7b"
  // is the grey of a part that is switched off.
  std::string foreground(tk::Widget& label) { return label.cget("-foreground").str(); }

  // Each member is constructed from the one above it, so this order must stay.
  tk::Interp interp;
  tk::Root root;
  tk::LabelFrame box;
  Resize panel;
};

TEST_F(ResizePanel, StartsWithEmptyFieldsAtOneHundredPercentAndSwitchesOff) {
  EXPECT_EQ(panel.resize_percent_label.cget("-text").str(), "100%");
  EXPECT_EQ(foreground(panel.resize_percent_label), "#7c7b7b");
  EXPECT_TRUE(panel.resize_percent_scale.instate("disabled"));
  EXPECT_EQ(panel.resize_percent_scale.get(), 100.0);
  EXPECT_EQ(panel.resize_width_label.cget("-text").str(), "Width: ");
  EXPECT_EQ(panel.resize_height_label.cget("-text").str(), "Height: ");
  EXPECT_EQ(panel.percent_checkbox.cget("-text").str(), "Use percent");
  EXPECT_EQ(panel.aspect_ratio_checkbox.cget("-text").str(), "Keep image aspect ratio");
  for (tk::Entry* field : {&panel.resize_width_entry, &panel.resize_height_entry}) {
    EXPECT_EQ(field->get(), "");
    EXPECT_FALSE(field->instate("disabled"));
    EXPECT_EQ(field->cget("-width").as_int(), 10);
  }
  EXPECT_FALSE(panel.percent_checkbox.selected());
  EXPECT_FALSE(panel.aspect_ratio_checkbox.selected());
  // A ratio of 0 is the state before the first preview, and typing with the ratio switch on
  // behaves differently until one has arrived.
  EXPECT_EQ(panel.current_aspect_ratio, 0.0);
  EXPECT_EQ(panel.currnet_percent, 100);
  // The panel packs itself at the bottom of its box; the percentage row comes first.
  tk::Obj info = interp.call({"pack", "info", panel.path()});
  EXPECT_EQ(interp.call({"dict", "get", info, "-side"}).str(), "bottom");
  // The pair is the left and the right padding, 80 and 20 pixels.
  EXPECT_EQ(interp.call({"dict", "get", info, "-padx"}).str(), "80 20");
  EXPECT_EQ(interp.call({"pack", "slaves", panel.path()}).elements().at(0).str(),
            panel.percent_frame.path());
}

TEST_F(ResizePanel, FieldsRefuseEveryNonDigitAndAcceptDigitPastesAndDeletions) {
  for (tk::Entry* field : {&panel.resize_width_entry, &panel.resize_height_entry}) {
    // A digit is already in the field, so a refused key can be told from one that empties it.
    support::type_text(*field, "5");
    for (const char* key : {"a", "minus", "space", "period", "plus"}) {
      support::press_key(*field, key);
      EXPECT_EQ(field->get(), "5") << key;
    }
    // A mixed paste is refused as a whole: "12a" does not leave "12" behind. The last two strings
    // are characters outside ASCII and are refused too.
    for (const char* text : {"12a", "1 2", "-7", "1.5", " ", "\xd9\xa3", "\xef\xbc\x95"}) {
      support::paste(*field, text);
      EXPECT_EQ(field->get(), "5") << text;
    }
    // The paste goes in after the existing digit, so "5" and "120" make "5120".
    support::paste(*field, "120");
    EXPECT_EQ(field->get(), "5120");
    support::press_key(*field, "BackSpace");
    EXPECT_EQ(field->get(), "512");
    clear(*field);
    EXPECT_EQ(field->get(), "");
  }
  // A refusal is ordinary validation and must not reach the background error handler.
  EXPECT_TRUE(support::background_errors(interp).empty());
}

TEST_F(ResizePanel, PreviewFillsFieldsAndRatioWithoutRunningKeyHandlers) {
  // The ratio switch is on, so a handler started by the filling would have something to rewrite.
  panel.aspect_ratio_checkbox.invoke();
  support::type_text(panel.resize_width_entry, "77");
  panel.set_dimension_from_image({1920, 1080});
  // Gives anything still queued its chance to run before the fields are checked.
  support::pump(interp);
  EXPECT_EQ(panel.resize_width_entry.get(), "1920");
  EXPECT_EQ(panel.resize_height_entry.get(), "1080");
  // This is 1920 / 1080 as a double, kept unrounded; the exact comparison would expose a shortened
  // ratio.
  EXPECT_EQ(panel.current_aspect_ratio, 1.7777777777777777);
  // A new preview replaces the numbers and the ratio.
  panel.set_dimension_from_image({300, 200});
  EXPECT_EQ(panel.resize_width_entry.get(), "300");
  EXPECT_EQ(panel.resize_height_entry.get(), "200");
  EXPECT_EQ(panel.current_aspect_ratio, 1.5);
}

// The height is the width divided by the ratio, with ties going to the even number: 1000 gives
// 562.5 and becomes 562, 1080 gives 607.5 and becomes 608. 500 gives 281.25, an ordinary rounding
// down.
TEST_F(ResizePanel, TypedWidthSetsHeightRoundedHalfToEven) {
  panel.set_dimension_from_image({1920, 1080});
  panel.aspect_ratio_checkbox.invoke();
  struct Case {
    const char* width;
    const char* height;
  };
  for (const Case& c : {Case{"1000", "562"}, Case{"1080", "608"}, Case{"500", "281"}}) {
    clear(panel.resize_width_entry);
    support::type_text(panel.resize_width_entry, c.width);
    EXPECT_EQ(panel.resize_height_entry.get(), c.height) << c.width;
    // Rewriting the height ran no height handler: the width is as typed.
    EXPECT_EQ(panel.resize_width_entry.get(), c.width);
  }
}

// The width is the height times the ratio of 1.5: 67 gives 100.5 and becomes 100, 5 gives 7.5 and
// becomes 8, 3 gives 4.5 and becomes 4. Rounding halves up would turn the first into 101 and the
// last into 5.
TEST_F(ResizePanel, TypedHeightSetsWidthRoundedHalfToEven) {
  panel.set_dimension_from_image({300, 200});
  panel.aspect_ratio_checkbox.invoke();
  struct Case {
    const char* height;
    const char* width;
  };
  for (const Case& c : {Case{"67", "100"}, Case{"5", "8"}, Case{"3", "4"}, Case{"200", "300"}}) {
    clear(panel.resize_height_entry);
    support::type_text(panel.resize_height_entry, c.height);
    EXPECT_EQ(panel.resize_width_entry.get(), c.width) << c.height;
    EXPECT_EQ(panel.resize_height_entry.get(), c.height);
  }
}

// Each Backspace recomputes the height from what is left: 50 gives 28.125 and so 28, 5 gives
// 2.8125 and so 3. The empty field holds no number to work from, so the 3 stays.
TEST_F(ResizePanel, ClearingWidthKeyByKeyLeavesLastHeight) {
  panel.set_dimension_from_image({1920, 1080});
  panel.aspect_ratio_checkbox.invoke();
  clear(panel.resize_width_entry);
  support::type_text(panel.resize_width_entry, "500");
  EXPECT_EQ(panel.resize_height_entry.get(), "281");
  std::vector<std::string> heights;
  for (int i = 0; i < 3; ++i) {
    support::press_key(panel.resize_width_entry, "BackSpace");
    heights.push_back(panel.resize_height_entry.get());
  }
  EXPECT_EQ(heights, (std::vector<std::string>{"28", "3", "3"}));
  EXPECT_EQ(panel.resize_width_entry.get(), "");
}

TEST_F(ResizePanel, KeyReleaseThatChangesNoTextStillRewritesOtherField) {
  panel.set_dimension_from_image({1920, 1080});
  support::type_text(panel.resize_height_entry, "9");  // switch off: the width stays
  EXPECT_EQ(panel.resize_width_entry.get(), "1920");
  EXPECT_EQ(panel.resize_height_entry.get(), "10809");
  panel.aspect_ratio_checkbox.invoke();
  // The cursor key alters no text, but its release still runs the width handler. That replaces the
  // mismatched 10809 with 1920 divided by the ratio, 1080.
  support::press_key(panel.resize_width_entry, "Right");
  EXPECT_EQ(panel.resize_height_entry.get(), "1080");
}

// The ratio is still 0 here. A typed height is multiplied by it, so 5 gives a width of 0, while a
// typed width is divided by it and fails.
TEST_F(ResizePanel, BeforeFirstPreviewHeightGivesZeroWidthAndWidthFailsAlone) {
  panel.aspect_ratio_checkbox.invoke();
  support::type_text(panel.resize_height_entry, "5");
  EXPECT_EQ(panel.resize_width_entry.get(), "0");
  EXPECT_TRUE(support::background_errors(interp).empty());
  clear(panel.resize_width_entry);
  support::type_text(panel.resize_width_entry, "7");
  // No ratio to divide by: the handler ends with an error and the height stays.
  EXPECT_EQ(panel.resize_height_entry.get(), "5");
  // Exactly one error is expected, from typing the 7; emptying the width field before it must not
  // add another.
  EXPECT_EQ(support::background_errors(interp).size(), 1u);
  // The window goes on.
  support::type_text(panel.resize_width_entry, "1");
  EXPECT_EQ(panel.resize_width_entry.get(), "71");
}

// The field accepts the paste because it holds digits alone, but the number exceeds the 64-bit
// maximum of 9223372036854775807. The range is therefore checked when the number is read, not
// while it is entered.
TEST_F(ResizePanel, OverlongNumberEndsHandlerWithErrorAndWritesNothing) {
  panel.set_dimension_from_image({1920, 1080});
  panel.aspect_ratio_checkbox.invoke();
  clear(panel.resize_width_entry);
  support::paste(panel.resize_width_entry, "99999999999999999999");
  support::press_key(panel.resize_width_entry, "Right");
  EXPECT_EQ(panel.resize_height_entry.get(), "1080");
  EXPECT_FALSE(support::background_errors(interp).empty());
  // Called directly, the same failure reaches the caller as an exception instead of a background
  // error.
  EXPECT_THROW(panel.get_dimensions(), ferrowyn::NumberOutOfRange);
}

// Leading zeros are harmless, so 007 reads as 7. A side of 0, also written 00, gives no result
// instead of an error, and the largest 64-bit number still passes.
TEST_F(ResizePanel, GetDimensionsReadsFieldNumbers) {
  struct Case {
    const char* width;
    const char* height;
    std::optional<Size> result;
  };
  const Case cases[] = {
      {"1920", "1080", Size{1920, 1080}},
      {"007", "5", Size{7, 5}},
      {"0", "5", std::nullopt},
      {"5", "00", std::nullopt},
      {"9223372036854775807", "1", Size{9223372036854775807, 1}},
  };
  for (const Case& c : cases) {
    clear(panel.resize_width_entry);
    clear(panel.resize_height_entry);
    support::type_text(panel.resize_width_entry, c.width);
    support::type_text(panel.resize_height_entry, c.height);
    EXPECT_EQ(panel.get_dimensions(), c.result) << c.width << " x " << c.height;
  }
}

// An empty field throws, unlike a 0, which returns an empty optional; callers have to handle both.
TEST_F(ResizePanel, GetDimensionsFailsWhileAFieldIsEmpty) {
  EXPECT_THROW(panel.get_dimensions(), ferrowyn::InvalidNumber);
  support::type_text(panel.resize_width_entry, "5");
  EXPECT_THROW(panel.get_dimensions(), ferrowyn::InvalidNumber);
  support::type_text(panel.resize_height_entry, "5");
  EXPECT_EQ(panel.get_dimensions(), (Size{5, 5}));
  support::press_key(panel.resize_width_entry, "BackSpace");
  EXPECT_THROW(panel.get_dimensions(), ferrowyn::InvalidNumber);
}

TEST_F(ResizePanel, PercentModeScalesFieldNumbersHalfToEven) {
  struct Case {
    double scale;
    const char* width;
    const char* height;
    std::optional<Size> result;
  };
  // Ties go to even: half of 101 is 50.5 and becomes 50, half of 103 is 51.5 and becomes 52. 7% of
  // 150 looks like a tie too, but 0.07 * 150 comes out slightly above 10.5 in doubles, so it
  // becomes 11. Computing 150 * 7 / 100 would give exactly 10.5 and round to 10, so the order of
  // the arithmetic matters.
  const Case cases[] = {
      {50, "101", "103", Size{50, 52}},
      {7, "150", "150", Size{11, 11}},
      {1, "50", "300", Size{0, 3}},  // a side brought to 0 is handed out as 0
      {100, "1920", "1080", Size{1920, 1080}},
      {0, "1920", "1080", Size{0, 0}},
      {50, "0", "1080", std::nullopt},  // tested on the field numbers
  };
  for (const Case& c : cases) {
    clear(panel.resize_width_entry);
    clear(panel.resize_height_entry);
    support::type_text(panel.resize_width_entry, c.width);
    support::type_text(panel.resize_height_entry, c.height);
    // The fields are filled before this, as they take no typing in percent mode, and the scale is
    // moved after it, as it is disabled until then.
    panel.percent_checkbox.invoke();
    move_scale(c.scale);
    EXPECT_EQ(panel.get_dimensions(), c.result) << c.scale << "% of " << c.width;
    // Switches back so that the next case can type into the fields again.
    panel.percent_checkbox.invoke();
  }
}

// The fraction is dropped, not rounded: 99.9 becomes 99 and 0.4 becomes 0. The label and the
// stored percentage must agree on the cut value.
TEST_F(ResizePanel, ScaleValueIsCutToWholePercent) {
  panel.percent_checkbox.invoke();
  struct Case {
    double value;
    const char* label;
    std::int64_t percent;
  };
  for (const Case& c :
       {Case{99.9, "99%", 99}, Case{57.3, "57%", 57}, Case{0.4, "0%", 0}, Case{100, "100%", 100}}) {
    move_scale(c.value);
    EXPECT_EQ(panel.resize_percent_label.cget("-text").str(), c.label) << c.value;
    EXPECT_EQ(panel.currnet_percent, c.percent) << c.value;
  }
}

TEST_F(ResizePanel, DraggingSliderToTheRightEndGivesOneHundredPercent) {
  panel.percent_checkbox.invoke();
  // Starting at 40 makes sure that the final 100 comes from the drag and not from the initial
  // value.
  move_scale(40);
  ASSERT_EQ(panel.currnet_percent, 40);
  support::pump(interp);
  const std::string scale = panel.resize_percent_scale.path();
  // The scale itself reports the pixel positions for 40 and 100, so the drag does not depend on
  // theme or widget width.
  std::vector<tk::Obj> from = interp.call({scale, "coords", 40}).elements();
  std::vector<tk::Obj> to = interp.call({scale, "coords", 100}).elements();
  interp.call({"event", "generate", scale, "<ButtonPress-1>", "-x", from[0], "-y", from[1]});
  // The pointer goes 30 pixels past the end, where the value has to stop at 100. State 256 is Tk's
  // mask for a held first button, without which the motion would not count as a drag.
  interp.call({"event", "generate", scale, "<Motion>", "-x", to[0].as_int() + 30, "-y", to[1],
               "-state", 256});
  interp.call({"event", "generate", scale, "<ButtonRelease-1>", "-x", to[0].as_int() + 30, "-y",
               to[1], "-state", 256});
  support::pump(interp);
  EXPECT_EQ(panel.resize_percent_label.cget("-text").str(), "100%");
  EXPECT_EQ(panel.currnet_percent, 100);
}

// The percent switch is off at the start, so the scale refuses the move and its command does not
// run.
TEST_F(ResizePanel, DisabledScaleDoesNotMove) {
  move_scale(30);
  EXPECT_EQ(panel.resize_percent_label.cget("-text").str(), "100%");
  EXPECT_EQ(panel.currnet_percent, 100);
}

TEST_F(ResizePanel, PercentSwitchSwapsEnabledWidgetsAndKeepsEverythingElse) {
  panel.set_dimension_from_image({1920, 1080});
  panel.aspect_ratio_checkbox.invoke();
  panel.percent_checkbox.invoke();
  move_scale(42);

  EXPECT_TRUE(panel.percent_checkbox.selected());
  EXPECT_FALSE(panel.resize_percent_scale.instate("disabled"));
  EXPECT_EQ(foreground(panel.resize_percent_label), "");
  EXPECT_TRUE(panel.resize_width_entry.instate("disabled"));
  EXPECT_TRUE(panel.resize_height_entry.instate("disabled"));
  EXPECT_TRUE(panel.aspect_ratio_checkbox.instate("disabled"));
  // Disabling the ratio switch must not clear it, so the user's choice is still there when percent
  // mode ends.
  EXPECT_TRUE(panel.aspect_ratio_checkbox.selected());
  EXPECT_EQ(foreground(panel.resize_width_label), "#7c7b7b");
  EXPECT_EQ(foreground(panel.resize_height_label), "#7c7b7b");
  // A disabled field takes no typing.
  support::type_text(panel.resize_width_entry, "3");
  EXPECT_EQ(panel.resize_width_entry.get(), "1920");

  panel.percent_checkbox.invoke();
  EXPECT_FALSE(panel.percent_checkbox.selected());
  EXPECT_TRUE(panel.resize_percent_scale.instate("disabled"));
  EXPECT_EQ(foreground(panel.resize_percent_label), "#7c7b7b");
  EXPECT_FALSE(panel.resize_width_entry.instate("disabled"));
  EXPECT_FALSE(panel.resize_height_entry.instate("disabled"));
  EXPECT_FALSE(panel.aspect_ratio_checkbox.instate("disabled"));
  EXPECT_TRUE(panel.aspect_ratio_checkbox.selected());
  EXPECT_EQ(foreground(panel.resize_width_label), "");
  EXPECT_EQ(foreground(panel.resize_height_label), "");
  EXPECT_EQ(panel.resize_width_entry.get(), "1920");
  EXPECT_EQ(panel.resize_height_entry.get(), "1080");
  EXPECT_EQ(panel.resize_percent_label.cget("-text").str(), "42%");
  EXPECT_EQ(panel.currnet_percent, 42);
  // The 42 is remembered but not applied outside percent mode; otherwise the result would be 806 x
  // 454.
  EXPECT_EQ(panel.get_dimensions(), (Size{1920, 1080}));
}

// The ratio follows the new image while the disabled fields keep the old numbers, so the two
// disagree until the fields are filled again.
TEST_F(ResizePanel, PreviewInPercentModeLeavesDisabledFieldsAndTakesRatio) {
  panel.set_dimension_from_image({1920, 1080});
  panel.percent_checkbox.invoke();
  move_scale(50);
  // Tk's themed entry takes no text while disabled, so the fields keep their numbers.
  panel.set_dimension_from_image({300, 200});
  EXPECT_EQ(panel.resize_width_entry.get(), "1920");
  EXPECT_EQ(panel.resize_height_entry.get(), "1080");
  EXPECT_EQ(panel.current_aspect_ratio, 1.5);
  // The result is half of the kept 1920 x 1080, not of the new image, which would give 150 x 100.
  EXPECT_EQ(panel.get_dimensions(), (Size{960, 540}));
}

}  // namespace
