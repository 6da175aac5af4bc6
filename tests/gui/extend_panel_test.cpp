// The "Extend" panel driven as a user drives it: keys typed into its size and colour fields,
// pastes, the focus leaving a colour field, choices from the side list and clicks on its two
// colour switches; and what the extend operation gets from it.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/modifiers/extend.h"
#include "app/modifiers/numbers.h"
#include "magick/wand_image.h"
#include "support/keys.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace {

using ferrowyn::Extend;
using Size = std::array<std::int64_t, 2>;

// Gives each test a new interpreter with an extend panel and one entry outside it, which serves as
// a place for the focus to go. Tests type into the fields, choose a side or click the switches,
// then read the widgets, the stored size and the colour string; the last ones pass images to the
// panel's operation. Size numbers are stored on key release, whereas colour fields are corrected
// when the focus leaves them, so many results depend on where the focus is. The side list and the
// colour switches decide which fields are enabled, and a disabled field takes no typing.
class ExtendPanel : public ::testing::Test {
 protected:
  // The outside entry is packed along with the box because it has to be on screen to take the
  // focus. The pump then lets Tk lay out and show the window before a test sends events.
  ExtendPanel() : root(interp), box(root, {"-text", "Extend"}), panel(box), elsewhere(root) {
    box.pack();
    elsewhere.pack();
    support::collect_background_errors(interp);
    support::pump(interp);
  }

  std::vector<tk::Entry*> color_fields() {
    return {&panel.red_entry, &panel.green_entry, &panel.blue_entry};
  }
  std::vector<tk::Label*> color_labels() {
    return {&panel.red_label, &panel.green_label, &panel.blue_label};
  }
  // An empty string stands for the theme's own colour, the look of an enabled label; a disabled
  // one shows the grey that the tests name.
  std::string foreground(tk::Widget& label) { return label.cget("-foreground").str(); }

  // Picks entry `index` ("width", "height", "both") from the side list.
  void choose_side(int index) {
    // Setting the index changes just the text. The panel reacts to the event sent next, and
    // without it the enabled fields would stay as they were.
    panel.extend_side_entry.current(index);
    interp.call({"event", "generate", panel.extend_side_entry.path(), "<<ComboboxSelected>>"});
    support::pump(interp);
  }

  // Empties a field as a user does: select all of it, then Backspace.
  void clear(tk::Entry& field) {
    // The selection makes one Backspace enough for any length of text. An already empty field
    // stays empty.
    field.call({"selection", "range", 0, "end"});
    support::press_key(field, "BackSpace");
  }

  // Replaces a colour field's text by typing, leaving the focus in it.
  void retype(tk::Entry& field, std::string_view text) {
    // Typing moves the focus into this field, so a colour field that had it before is checked at
    // this point and may change its text.
    clear(field);
    support::type_text(field, text);
  }

  tk::Interp interp;
  tk::Root root;
  tk::LabelFrame box;
  Extend panel;
  // Belongs to the root and not to the panel, so moving the focus here leaves the panel's fields
  // altogether.
  tk::Entry elsewhere;
};

TEST_F(ExtendPanel, StartsWithSideWidthSwitchesOffAndDisabledZeroColours) {
  EXPECT_EQ(panel.extend_side_entry.get(), "width");
  // choose_side() takes positions in this list: 0 is width, 1 is height, 2 is both.
  EXPECT_EQ(panel.extend_side_entry.cget("-values").str(), "width height both");
  EXPECT_FALSE(panel.extend_width_entry.instate("disabled"));
  EXPECT_TRUE(panel.extend_height_entry.instate("disabled"));
  EXPECT_EQ(foreground(panel.extend_width_label), "");
  EXPECT_EQ(foreground(panel.extend_height_label), "#7c7b7b");
  EXPECT_FALSE(panel.use_automatic_background_checkbox.selected());
  EXPECT_FALSE(panel.use_automatic_background_checkbox.instate("disabled"));
  EXPECT_FALSE(panel.use_input_background_color_checkbox.selected());
  EXPECT_EQ(panel.use_input_background_color_checkbox.cget("-text").str(), "Use RBG");
  EXPECT_EQ(panel.use_automatic_background_checkbox.cget("-text").str(),
            "Automatic background \n color (slow process)");
  for (tk::Entry* field : color_fields()) {
    EXPECT_EQ(field->get(), "0");
    EXPECT_TRUE(field->instate("disabled"));
    EXPECT_EQ(field->cget("-width").as_int(), 4);
  }
  for (tk::Label* label : color_labels()) EXPECT_EQ(foreground(*label), "#7c7b7b");
  EXPECT_EQ(panel.extend_dimension, (Size{0, 0}));
  // The colour can be read while its fields are disabled, and their starting zeros give black.
  EXPECT_EQ(panel.rgb_input_color(), "rgb(0, 0, 0)");
  // Size row: "Side: " before the combobox; colour row 20 pixels below, "Red: " set apart.
  auto pack_option = [&](const std::string& path, const char* option) {
    return interp.call({"dict", "get", interp.call({"pack", "info", path}), option}).str();
  };
  std::vector<tk::Obj> rows = interp.call({"pack", "slaves", panel.path()}).elements();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(pack_option(rows[1].str(), "-pady"), "20 0");
  std::vector<tk::Obj> size_row = interp.call({"pack", "slaves", rows[0]}).elements();
  ASSERT_EQ(size_row.size(), 6u);
  EXPECT_EQ(interp.call({size_row[4], "cget", "-text"}).str(), "Side: ");
  EXPECT_EQ(pack_option(size_row[4].str(), "-padx"), "25 5");
  EXPECT_EQ(size_row[5].str(), panel.extend_side_entry.path());
  EXPECT_EQ(pack_option(panel.red_label.path(), "-padx"), "30 5");
  EXPECT_EQ(pack_option(panel.green_label.path(), "-padx"), "5");
  std::vector<tk::Obj> color_row = interp.call({"pack", "slaves", rows[1]}).elements();
  // Three labels and three fields stand between the two switches: 2 + 3 + 3 = 8.
  ASSERT_EQ(color_row.size(), 8u);
  EXPECT_EQ(color_row.front().str(), panel.use_automatic_background_checkbox.path());
  EXPECT_EQ(color_row.back().str(), panel.use_input_background_color_checkbox.path());
}

TEST_F(ExtendPanel, FieldsRefuseNonDigitsAndColourFieldsAFourthDigit) {
  // Choosing "both" and turning on the colour switch enables all five fields at once, so a refused
  // key is refused for its character and not because the field is disabled.
  choose_side(2);
  panel.use_input_background_color_checkbox.invoke();
  std::vector<tk::Entry*> fields = {&panel.extend_width_entry, &panel.extend_height_entry};
  for (tk::Entry* field : color_fields()) fields.push_back(field);
  for (tk::Entry* field : fields) {
    // The colour fields start with "0"; without clearing them, the typed 5 would give "05".
    clear(*field);
    support::type_text(*field, "5");
    for (const char* key : {"a", "minus", "space", "period"}) {
      support::press_key(*field, key);
      EXPECT_EQ(field->get(), "5") << field->path() << " " << key;
    }
    for (const char* text : {"1a", "-1", "1.", " "}) {
      support::paste(*field, text);
      EXPECT_EQ(field->get(), "5") << field->path() << " " << text;
    }
    // Appended to "5", this makes "512", which is just within the three digits of a colour field.
    // Its value above 255 is accepted while the focus stays.
    support::paste(*field, "12");
    EXPECT_EQ(field->get(), "512");
    support::press_key(*field, "BackSpace");
    EXPECT_EQ(field->get(), "51");
  }
  // The colour fields take three digits at most, typed or pasted.
  tk::Entry& red = panel.red_entry;
  retype(red, "255");
  support::press_key(red, "7");
  EXPECT_EQ(red.get(), "255");
  clear(red);
  // Four digits are refused as a whole and not cut to three, so the field stays empty.
  support::paste(red, "1234");
  EXPECT_EQ(red.get(), "");
  support::paste(red, "123");
  EXPECT_EQ(red.get(), "123");
  // The size fields take any number of digits.
  retype(panel.extend_width_entry, "12345678901");
  EXPECT_EQ(panel.extend_width_entry.get(), "12345678901");
  EXPECT_TRUE(support::background_errors(interp).empty());
}

TEST_F(ExtendPanel, LeavingAColourFieldPutsZeroIntoEmptyOrTooLargeFields) {
  panel.use_input_background_color_checkbox.invoke();
  struct Case {
    const char* typed;
    const char* after;
  };
  // 255 is the largest value kept and 256 the smallest one replaced. "000" and "007" are in range
  // and keep their text, so a valid field is not rewritten without its leading zeros.
  const Case cases[] = {{"", "0"},      {"300", "0"}, {"256", "0"},   {"999", "0"},
                        {"255", "255"}, {"0", "0"},   {"000", "000"}, {"007", "007"}};
  for (tk::Entry* field : color_fields()) {
    for (const Case& c : cases) {
      retype(*field, c.typed);
      // Out-of-range text has to survive the typing itself; the correction comes with the focus
      // change on the next line.
      EXPECT_EQ(field->get(), c.typed);
      support::move_focus_to(elsewhere);
      EXPECT_EQ(field->get(), c.after) << field->path() << " '" << c.typed << "'";
    }
  }
}

TEST_F(ExtendPanel, LeavingOneColourFieldChecksAllThree) {
  panel.use_input_background_color_checkbox.invoke();
  retype(panel.red_entry, "300");
  retype(panel.green_entry, "");
  // Green lost nothing yet; red lost the focus to green and was put right already.
  EXPECT_EQ(panel.red_entry.get(), "0");
  // The paste lands after the zero that replaced "300", giving "03". That is a valid 3, so later
  // checks leave the text alone.
  support::paste(panel.red_entry, "3");
  EXPECT_EQ(panel.red_entry.get(), "03");
  // Blue still holds its starting "0", so the typed digits make "099", again a valid number with a
  // leading zero.
  support::type_text(panel.blue_entry, "99");
  support::move_focus_to(elsewhere);
  EXPECT_EQ(panel.red_entry.get(), "03");
  EXPECT_EQ(panel.green_entry.get(), "0");
  EXPECT_EQ(panel.blue_entry.get(), "099");
}

TEST_F(ExtendPanel, TypedColourString) {
  panel.use_input_background_color_checkbox.invoke();
  struct Case {
    const char* red;
    const char* green;
    const char* blue;
    const char* color;
  };
  // The string is built from numbers, not from the texts, so "007" appears as 7. In the third row
  // the 256 in blue turns the whole colour black, and the valid 12 and 7 are dropped with it.
  const Case cases[] = {
      {"12", "007", "255", "rgb(12, 7, 255)"},
      {"255", "0", "7", "rgb(255, 0, 7)"},
      {"12", "7", "256", "rgb(0, 0, 0)"},
      {"000", "00", "0", "rgb(0, 0, 0)"},
  };
  for (const Case& c : cases) {
    retype(panel.red_entry, c.red);
    retype(panel.green_entry, c.green);
    retype(panel.blue_entry, c.blue);
    // Blue still has the focus; each field is read as it stands now.
    EXPECT_EQ(panel.rgb_input_color(), c.color) << c.red << " " << c.green << " " << c.blue;
  }
  // A channel out of range that has not lost the focus yet makes the colour black.
  retype(panel.red_entry, "255");
  retype(panel.green_entry, "0");
  retype(panel.blue_entry, "300");
  EXPECT_EQ(panel.rgb_input_color(), "rgb(0, 0, 0)");
  // Once blue loses the focus its 300 becomes "0", and with all three channels in range red's 255
  // counts again.
  support::move_focus_to(elsewhere);
  EXPECT_EQ(panel.rgb_input_color(), "rgb(255, 0, 0)");
}

TEST_F(ExtendPanel, EmptiedColourFieldStillFocusedIsInvalidNumber) {
  panel.use_input_background_color_checkbox.invoke();
  // The focus stays in green, so no zero has been put in. An empty channel throws, unlike one that
  // is too large, which gives black.
  clear(panel.green_entry);
  EXPECT_THROW(panel.rgb_input_color(), ferrowyn::InvalidNumber);
}

TEST_F(ExtendPanel, SizeListFollowsKeyReleasesAndKeepsLastNumberWhenEmptied) {
  std::vector<std::int64_t> widths;
  for (const char* key : {"5", "0", "0", "BackSpace", "BackSpace", "BackSpace", "Right"}) {
    support::press_key(panel.extend_width_entry, key);
    widths.push_back(panel.extend_dimension[0]);
  }
  // The sixth key empties the field and the last number, 5, stays stored. Right moves the cursor
  // at most, so the seventh entry is 5 too.
  EXPECT_EQ(widths, (std::vector<std::int64_t>{5, 50, 500, 50, 5, 5, 5}));
  // Height is disabled while the side is "width", so it must be enabled before keys can reach it.
  choose_side(1);
  support::type_text(panel.extend_height_entry, "007");
  EXPECT_EQ(panel.extend_dimension, (Size{5, 7}));
}

TEST_F(ExtendPanel, SideListChoiceSetsEnabledFieldsAndLabelColours) {
  support::type_text(panel.extend_width_entry, "120");
  struct Case {
    int index;
    bool width_on, height_on;
  };
  // The round starts with height because width is the initial choice; in this order each choice
  // differs from the state before it, and the last one returns to the start.
  for (const Case& c : {Case{1, false, true}, Case{2, true, true}, Case{0, true, false}}) {
    choose_side(c.index);
    EXPECT_EQ(panel.extend_width_entry.instate("disabled"), !c.width_on) << c.index;
    EXPECT_EQ(panel.extend_height_entry.instate("disabled"), !c.height_on) << c.index;
    EXPECT_EQ(foreground(panel.extend_width_label), c.width_on ? "" : "#7c7b7b") << c.index;
    EXPECT_EQ(foreground(panel.extend_height_label), c.height_on ? "" : "#7c7b7b") << c.index;
    // The width typed before stays, also while its field is disabled.
    EXPECT_EQ(panel.extend_dimension, (Size{120, 0}));
    EXPECT_EQ(panel.extend_width_entry.get(), "120");
  }
}

TEST_F(ExtendPanel, TypedSideChangesTextButNoState) {
  tk::Combobox& side = panel.extend_side_entry;
  side.call({"selection", "range", 0, "end"});
  support::press_key(side, "BackSpace");
  support::type_text(side, "both");
  // The text now equals a list entry, but typing raises no selection event, so height stays
  // disabled.
  EXPECT_EQ(side.get(), "both");
  EXPECT_TRUE(panel.extend_height_entry.instate("disabled"));
  EXPECT_EQ(foreground(panel.extend_height_label), "#7c7b7b");
  // A list choice of another text ends in no change either.
  choose_side(1);
  // The cursor has to stand behind "height" for the x to give "heightx", a text that is not in the
  // list.
  support::press_key(side, "End");
  support::type_text(side, "x");
  interp.call({"event", "generate", side.path(), "<<ComboboxSelected>>"});
  support::pump(interp);
  EXPECT_EQ(side.get(), "heightx");
  // The event did arrive this time, but its text matches no side, so the state set by the earlier
  // choice of height remains.
  EXPECT_TRUE(panel.extend_width_entry.instate("disabled"));
  EXPECT_FALSE(panel.extend_height_entry.instate("disabled"));
}

TEST_F(ExtendPanel, UseRgbSwitchSwapsColourFieldsAndAutomaticSwitch) {
  panel.use_input_background_color_checkbox.invoke();
  EXPECT_TRUE(panel.use_input_background_color_checkbox.selected());
  // While typed colours are in use the automatic switch cannot be clicked, so a test that needs
  // both on has to click the automatic one first.
  EXPECT_TRUE(panel.use_automatic_background_checkbox.instate("disabled"));
  for (tk::Entry* field : color_fields()) EXPECT_FALSE(field->instate("disabled"));
  for (tk::Label* label : color_labels()) EXPECT_EQ(foreground(*label), "");
  EXPECT_EQ(panel.rgb_input_color(), "rgb(0, 0, 0)");

  panel.use_input_background_color_checkbox.invoke();
  EXPECT_FALSE(panel.use_input_background_color_checkbox.selected());
  EXPECT_FALSE(panel.use_automatic_background_checkbox.instate("disabled"));
  for (tk::Entry* field : color_fields()) EXPECT_TRUE(field->instate("disabled"));
  for (tk::Label* label : color_labels()) EXPECT_EQ(foreground(*label), "#7c7b7b");
}

TEST_F(ExtendPanel, BothColourSwitchesAtOnce) {
  panel.use_automatic_background_checkbox.invoke();
  EXPECT_TRUE(panel.use_automatic_background_checkbox.selected());
  // The automatic switch has no command: nothing else changes.
  for (tk::Entry* field : color_fields()) EXPECT_TRUE(field->instate("disabled"));
  panel.use_input_background_color_checkbox.invoke();
  EXPECT_TRUE(panel.use_automatic_background_checkbox.selected());
  EXPECT_TRUE(panel.use_automatic_background_checkbox.instate("disabled"));
  EXPECT_TRUE(panel.use_input_background_color_checkbox.selected());
  // A click on the disabled switch does nothing.
  panel.use_automatic_background_checkbox.invoke();
  EXPECT_TRUE(panel.use_automatic_background_checkbox.selected());
  // Turning typed colours off enables the automatic switch again without clearing its tick;
  // disabling it had blocked clicks but kept its value.
  panel.use_input_background_color_checkbox.invoke();
  EXPECT_TRUE(panel.use_automatic_background_checkbox.selected());
  EXPECT_FALSE(panel.use_automatic_background_checkbox.instate("disabled"));
}

TEST_F(ExtendPanel, OperationGetsThePanelsSettings) {
  magick::WandImage img = magick::WandImage::blank(100, 50, "rgb(10, 200, 30)");
  // Nothing typed: no target, the image itself is the result.
  EXPECT_FALSE(panel.extend_image_wand(img).has_value());

  support::type_text(panel.extend_width_entry, "105");
  // This click has to come before the next one, which disables the automatic switch.
  panel.use_automatic_background_checkbox.invoke();
  panel.use_input_background_color_checkbox.invoke();
  retype(panel.red_entry, "12");
  retype(panel.green_entry, "007");
  retype(panel.blue_entry, "255");
  support::move_focus_to(elsewhere);
  std::optional<magick::WandImage> grown = panel.extend_image_wand(img);
  ASSERT_TRUE(grown.has_value());
  // The side is still "width", so just that dimension grows: 100 to 105, with the height left at
  // 50.
  EXPECT_EQ(grown->width(), 105);
  EXPECT_EQ(grown->height(), 50);
  // The typed colour wins over the automatic one; the image sits at left 2.
  const magick::Color left = grown->pixel(1, 0);
  EXPECT_EQ(left.red_int8(), 12);
  EXPECT_EQ(left.green_int8(), 7);
  EXPECT_EQ(left.blue_int8(), 255);
  EXPECT_EQ(grown->pixel(2, 0).green_int8(), 200);
  // The result is a separate image; the source keeps its width of 100 and can be used again below.
  EXPECT_EQ(img.width(), 100);

  // A typed side matches nothing: edge stretching leaves the image as it is.
  panel.use_input_background_color_checkbox.invoke();
  panel.use_automatic_background_checkbox.invoke();
  tk::Combobox& side = panel.extend_side_entry;
  side.call({"selection", "range", 0, "end"});
  support::press_key(side, "BackSpace");
  // The comparison is case-sensitive, so "Width" is not the side "width". The stored width of 105
  // is still there, yet no new image is made.
  support::type_text(side, "Width");
  EXPECT_FALSE(panel.extend_image_wand(img).has_value());
}

TEST_F(ExtendPanel, DominantColourOfOneColourImage) {
  // With a single colour in the image, the dominant one is known exactly. The result has the same
  // "rgb(r, g, b)" form as the typed colour string.
  magick::WandImage img = magick::WandImage::blank(30, 20, "rgb(1, 2, 3)");
  EXPECT_EQ(Extend::detect_dominant_color(img), "rgb(1, 2, 3)");
}

}  // namespace
