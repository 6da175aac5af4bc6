// The "Crop" panel driven as a user drives it: keys typed into its six fields, pastes, choices
// and typing in the gravity combobox, and clicks on its "Use sides" switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/modifiers/corp.h"
#include "app/modifiers/numbers.h"
#include "support/keys.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace {

using ferrowyn::Corp;
using Size = std::array<std::int64_t, 2>;
using Sides = std::array<std::int64_t, 4>;

// Gives each test its own Tcl interpreter with one crop panel in a labelled box, so no typed text
// or switch state passes from one test to the next. The tests send key, paste and selection events
// to the widgets, then compare the panel's getters with the texts and states the widgets show. Two
// modes run through them: gravity mode enables the size fields and the combobox, sides mode the
// four side fields, and the checkbox flips between them. Size numbers are stored as keys are
// released, while side numbers are read from the fields when asked for, so the two fail
// differently on empty fields.
class CorpPanel : public ::testing::Test {
 protected:
  // Each member is built on the one before it: the root needs the interpreter, the box the root,
  // the panel the box. Errors are collected before the first pump, so one raised by a callback in
  // that pump is kept as well.
  CorpPanel() : root(interp), box(root, {"-text", "Crop"}), panel(box) {
    box.pack();
    support::collect_background_errors(interp);
    support::pump(interp);
  }

  std::vector<tk::Entry*> all_fields() {
    return {&panel.corp_width_entry, &panel.corp_height_entry, &panel.corp_left_entry,
            &panel.corp_right_entry, &panel.corp_top_entry,    &panel.corp_bottom_entry};
  }
  // Left, right, top, bottom is also the order in which get_sides() returns its numbers; tests
  // pair the two by index, so a change here must be made there too. side_labels() keeps the same
  // order.
  std::vector<tk::Entry*> side_fields() {
    return {&panel.corp_left_entry, &panel.corp_right_entry, &panel.corp_top_entry,
            &panel.corp_bottom_entry};
  }
  std::vector<tk::Label*> side_labels() {
    return {&panel.corp_left_label, &panel.corp_right_label, &panel.corp_top_label,
            &panel.corp_bottom_label};
  }
  // An empty result means that the label sets no colour of its own and shows the theme's, which is
  // how the tests recognise an enabled label.
  std::string foreground(tk::Widget& label) { return label.cget("-foreground").str(); }

  // The look of gravity mode, as the panel starts.
  void expect_gravity_mode() {
    for (tk::Entry* field : side_fields()) EXPECT_TRUE(field->instate("disabled"));
    for (tk::Label* label : side_labels()) EXPECT_EQ(foreground(*label), "#7c7b7b");
    EXPECT_FALSE(panel.corp_width_entry.instate("disabled"));
    EXPECT_FALSE(panel.corp_height_entry.instate("disabled"));
    EXPECT_FALSE(panel.gravity_entry.instate("disabled"));
    EXPECT_EQ(foreground(panel.corp_width_label), "");
    EXPECT_EQ(foreground(panel.corp_height_label), "");
  }

  // The order of these members matters: they are destroyed in reverse, so the panel and its box go
  // while the interpreter they call still exists.
  tk::Interp interp;
  tk::Root root;
  tk::LabelFrame box;
  Corp panel;
};

TEST_F(CorpPanel, StartsInGravityModeWithCenterAndEmptyFields) {
  expect_gravity_mode();
  EXPECT_FALSE(panel.get_use_sides());
  EXPECT_EQ(panel.get_gravity(), "center");
  // The stored size starts as two zeros although both fields are empty. get_sides() has no such
  // starting value and throws in the same situation.
  EXPECT_EQ(panel.get_size(), (Size{0, 0}));
  // Tests that pick by index rely on this order: 0 is north_west, 4 is center, 8 is south_east.
  EXPECT_EQ(panel.gravity_entry.cget("-values").str(),
            "north_west north north_east west center east south_west south south_east");
  EXPECT_EQ(panel.corp_direction_checkbox.cget("-text").str(), "Use sides");
  const char* texts[] = {"Width: ", "Height: ", "Left: ", "Right: ", "Top: ", "Bottom: "};
  tk::Label* labels[] = {&panel.corp_width_label, &panel.corp_height_label,
                         &panel.corp_left_label,  &panel.corp_right_label,
                         &panel.corp_top_label,   &panel.corp_bottom_label};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(labels[i]->cget("-text").str(), texts[i]);
  for (tk::Entry* field : all_fields()) {
    EXPECT_EQ(field->get(), "");
    EXPECT_EQ(field->cget("-width").as_int(), 10);
  }
  // Rows: the size row, then the sides row 20 pixels below; "Gravity: " between the height
  // field and the combobox, keeping the theme's colour.
  auto pack_option = [&](const std::string& path, const char* option) {
    return interp.call({"dict", "get", interp.call({"pack", "info", path}), option}).str();
  };
  EXPECT_EQ(pack_option(panel.sides_frame.path(), "-pady"), "20 0");
  std::vector<tk::Obj> row = interp.call({"pack", "slaves", panel.corp_frame.path()}).elements();
  // A fatal check, because row[4] and row[5] are read below and would lie outside a shorter list.
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(interp.call({row[4], "cget", "-text"}).str(), "Gravity: ");
  EXPECT_EQ(interp.call({row[4], "cget", "-foreground"}).str(), "");
  EXPECT_EQ(pack_option(row[4].str(), "-padx"), "25 5");
  EXPECT_EQ(row[5].str(), panel.gravity_entry.path());
  EXPECT_EQ(pack_option(panel.corp_direction_checkbox.path(), "-padx"), "15");
}

TEST_F(CorpPanel, AllSixFieldsRefuseNonDigitsAndAcceptDigitPastesAndDeletions) {
  const std::vector<tk::Entry*> sides = side_fields();
  for (tk::Entry* field : all_fields()) {
    // Each field is tried in the mode that enables it.
    const bool side = std::find(sides.begin(), sides.end(), field) != sides.end();
    // The switch is clicked just when the mode does not fit. Width and height run in the starting
    // mode, corp_left_entry causes the one click, and the other three sides find the mode already
    // right.
    if (panel.get_use_sides() != side) panel.corp_direction_checkbox.invoke();
    support::type_text(*field, "4");
    for (const char* key : {"a", "minus", "space", "period"}) {
      support::press_key(*field, key);
      EXPECT_EQ(field->get(), "4") << field->path() << " " << key;
    }
    // A paste is taken or refused whole: "12a" does not leave "12" behind.
    for (const char* text : {"12a", "-1", "1.0", " 1"}) {
      support::paste(*field, text);
      EXPECT_EQ(field->get(), "4") << field->path() << " " << text;
    }
    // The pasted digits go in at the cursor, which stands after the "4", hence "4120".
    support::paste(*field, "120");
    EXPECT_EQ(field->get(), "4120");
    support::press_key(*field, "BackSpace");
    EXPECT_EQ(field->get(), "412");
  }
  EXPECT_TRUE(support::background_errors(interp).empty());
}

TEST_F(CorpPanel, SizeListFollowsKeyReleasesAndKeepsLastNumberWhenEmptied) {
  std::vector<std::int64_t> widths;
  for (const char* key : {"5", "0", "0", "BackSpace", "BackSpace", "BackSpace", "Left"}) {
    support::press_key(panel.corp_width_entry, key);
    widths.push_back(panel.get_size()[0]);
  }
  // The fifth key leaves "5" in the field and the sixth empties it, yet the stored width stays 5.
  // Left changes no text, and its release does not alter the number either.
  EXPECT_EQ(widths, (std::vector<std::int64_t>{5, 50, 500, 50, 5, 5, 5}));
  EXPECT_EQ(panel.corp_width_entry.get(), "");
  EXPECT_EQ(panel.get_size(), (Size{5, 0}));
}

TEST_F(CorpPanel, HeightAloneAndLeadingZeros) {
  support::type_text(panel.corp_height_entry, "300");
  EXPECT_EQ(panel.get_size(), (Size{0, 300}));
  // Leading zeros are read as decimal digits, so "007" is stored as 7.
  support::type_text(panel.corp_width_entry, "007");
  EXPECT_EQ(panel.get_size(), (Size{7, 300}));
  EXPECT_EQ(panel.corp_dimension, (Size{7, 300}));
}

TEST_F(CorpPanel, OverlongNumberLeavesSizeListUnchanged) {
  support::type_text(panel.corp_width_entry, "12");
  // A signed 64-bit number has at most 19 digits, so twenty nines cannot be converted although
  // each character is a digit.
  support::paste(panel.corp_width_entry, "99999999999999999999");
  // End alters no text, but its key release makes the panel read the field. The failed conversion
  // must leave the 12 stored earlier.
  support::press_key(panel.corp_width_entry, "End");
  EXPECT_EQ(panel.get_size(), (Size{12, 0}));
  // The failure arises inside an event callback, where no caller can catch it, so it shows up
  // among the background errors.
  EXPECT_FALSE(support::background_errors(interp).empty());
}

TEST_F(CorpPanel, SideFieldsChangeNoMemberAndGetSidesKeepsTheirOrder) {
  panel.corp_direction_checkbox.invoke();
  const char* numbers[] = {"10", "20", "30", "40"};
  for (int i = 0; i < 4; ++i) support::type_text(*side_fields()[i], numbers[i]);
  EXPECT_EQ(panel.get_size(), (Size{0, 0}));
  EXPECT_EQ(panel.get_sides(), (Sides{10, 20, 30, 40}));
  // Also while they are disabled.
  panel.corp_direction_checkbox.invoke();
  EXPECT_EQ(panel.get_sides(), (Sides{10, 20, 30, 40}));
}

TEST_F(CorpPanel, GetSidesFailsWhileAnySideFieldIsEmpty) {
  // The side fields are empty and disabled here; being disabled does not excuse them from being
  // read.
  EXPECT_THROW(panel.get_sides(), ferrowyn::InvalidNumber);
  panel.corp_direction_checkbox.invoke();
  for (int empty = 0; empty < 4; ++empty) {
    for (int i = 0; i < 4; ++i) {
      // Each round clears a field before filling it. Otherwise the field meant to be empty in
      // round 1 would still hold the "1" typed in round 0.
      tk::Entry& field = *side_fields()[i];
      field.call({"selection", "range", 0, "end"});
      support::press_key(field, "BackSpace");
      if (i != empty) support::type_text(field, "1");
    }
    EXPECT_THROW(panel.get_sides(), ferrowyn::InvalidNumber) << "empty field " << empty;
  }
}

TEST_F(CorpPanel, UseSidesSwapsEnabledFieldsAndColoursAndKeepsTexts) {
  support::type_text(panel.corp_width_entry, "640");
  support::type_text(panel.corp_height_entry, "480");
  // Setting the index from code does not raise the selection event, so the next line sends it by
  // hand, as a choice from the open list would.
  panel.gravity_entry.current(0);
  interp.call({"event", "generate", panel.gravity_entry.path(), "<<ComboboxSelected>>"});

  panel.corp_direction_checkbox.invoke();
  EXPECT_TRUE(panel.get_use_sides());
  for (tk::Entry* field : side_fields()) EXPECT_FALSE(field->instate("disabled"));
  for (tk::Label* label : side_labels()) EXPECT_EQ(foreground(*label), "");
  EXPECT_TRUE(panel.corp_width_entry.instate("disabled"));
  EXPECT_TRUE(panel.corp_height_entry.instate("disabled"));
  EXPECT_TRUE(panel.gravity_entry.instate("disabled"));
  EXPECT_EQ(foreground(panel.corp_width_label), "#7c7b7b");
  EXPECT_EQ(foreground(panel.corp_height_label), "#7c7b7b");
  // The getters read disabled widgets too.
  EXPECT_EQ(panel.get_gravity(), "north_west");
  EXPECT_EQ(panel.get_size(), (Size{640, 480}));
  // Typed in sides mode so that the checks after the next click can show that disabling a field
  // keeps its text.
  support::type_text(panel.corp_left_entry, "3");

  panel.corp_direction_checkbox.invoke();
  EXPECT_FALSE(panel.get_use_sides());
  expect_gravity_mode();
  EXPECT_EQ(panel.corp_width_entry.get(), "640");
  EXPECT_EQ(panel.corp_height_entry.get(), "480");
  EXPECT_EQ(panel.corp_left_entry.get(), "3");
  EXPECT_EQ(panel.get_gravity(), "north_west");
  EXPECT_EQ(panel.get_size(), (Size{640, 480}));
}

TEST_F(CorpPanel, GravityIsTheComboboxTextChosenOrTyped) {
  const std::vector<std::string> names = {"north_west", "north",  "north_east",
                                          "west",       "center", "east",
                                          "south_west", "south",  "south_east"};
  for (int i = 0; i < 9; ++i) {
    panel.gravity_entry.current(i);
    interp.call({"event", "generate", panel.gravity_entry.path(), "<<ComboboxSelected>>"});
    support::pump(interp);
    EXPECT_EQ(panel.get_gravity(), names[static_cast<std::size_t>(i)]);
  }
  panel.gravity_entry.call({"selection", "range", 0, "end"});
  // An emptied combobox gives an empty gravity, with no fallback to center; any other typed text
  // is returned unchanged too.
  support::press_key(panel.gravity_entry, "BackSpace");
  EXPECT_EQ(panel.get_gravity(), "");
  support::type_text(panel.gravity_entry, "Up left");
  EXPECT_EQ(panel.get_gravity(), "Up left");
}

}  // namespace
