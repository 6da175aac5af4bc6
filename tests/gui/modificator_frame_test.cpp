// The panel box: its switch turns it on and off and restyles it, its info icon exists only with
// a help text, and it packs and places its parts as the settings column expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/modificatorframe.h"
#include "magick/error.h"
#include "support/gui.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"
#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/theme.h"

namespace {

// Exercises the panel box on a live Tk window: its activation switch, its optional help icon and
// the geometry options it sets for itself. The fixture puts info.png into a temporary folder and
// makes that the current directory, because the box loads its icon from there while it is being
// constructed. The helpers read options back from Tk as text, so tests compare what Tk holds and
// not what was passed in. The current directory belongs to the whole process and is restored after
// each test.
class ModificatorFrameTest : public ::testing::Test {
 protected:
  // old_cwd is taken in the initializer list, before the body changes directory. The picture must
  // exist before a box with help text is built.
  ModificatorFrameTest() : old_cwd(std::filesystem::current_path()) {
    // The picture is 20 pixels wide, so 10 * x reaches at most 190 and fits into the byte.
    support::write_image(work / "info.png", 20, 16, [](std::int64_t x, std::int64_t) {
      return support::Pixel{static_cast<std::uint8_t>(10 * x), 0x98, 0xdb, 255};
    });
    std::filesystem::current_path(work.path());
    interp.call({"wm", "geometry", ".", "700x400+0+0"});
  }
  // This body runs before the members are destroyed, so the process has left the temporary folder
  // by the time work goes away.
  ~ModificatorFrameTest() override { std::filesystem::current_path(old_cwd); }

  std::string pack_option(tk::Widget& widget, const char* option) {
    std::vector<tk::Obj> info = interp.call({"pack", "info", widget.path()}).elements();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
      if (info[i].str() == option) return info[i + 1].str();
    }
    return "<none>";
  }

  std::string place_option(tk::Widget& widget, const char* option) {
    std::vector<tk::Obj> info = interp.call({"place", "info", widget.path()}).elements();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
      if (info[i].str() == option) return info[i + 1].str();
    }
    return "<none>";
  }

  // Returns two colours in one string, the chosen option of the title's sub-style and the border
  // colour, as in "#ffffff #555555". A box without a style of its own reports an empty name, so
  // the class default TLabelframe is looked up instead.
  std::string look(tk::Widget& box, const char* option) {
    std::string style = box.cget("-style").str();
    if (style.empty()) style = "TLabelframe";
    return interp.call({"ttk::style", "lookup", style + ".Label", option}).str() + " " +
           interp.call({"ttk::style", "lookup", style, "-bordercolor"}).str();
  }

  support::TempDir work;
  std::filesystem::path old_cwd;
  // Declaration order matters: theme and root are built from interp, and being declared after it
  // they are also destroyed before it.
  tk::Interp interp;
  ui::Theme theme{interp};
  tk::Root root{interp};
};

TEST_F(ModificatorFrameTest, SwitchFlipsActivationAndLookAndNothingElse) {
  ferrowyn::ModificatorFrame box(root, "Resize", "help\n");
  // A panel inside the box, as the settings column builds it.
  tk::Frame panel(box);
  panel.pack({"-side", "bottom", "-fill", "x"});
  tk::Entry field(panel);
  field.insert(0, "500");
  field.pack({"-side", "left"});
  // One field starts disabled and the other enabled, so a switch that changed its children's
  // states in either direction would be noticed.
  tk::Entry off_field(panel, {"-state", "disabled"});
  off_field.pack({"-side", "left"});
  tk::Checkbutton panel_switch(panel, {"-text", "Use sides"});
  panel_switch.pack({"-side", "left"});
  interp.update();
  // Joins the field's text, the widget states, the packing and the title into one string, so a
  // single comparison covers everything the switch must leave alone.
  auto panel_state = [&] {
    return field.get() + "|" + interp.call({field.path(), "state"}).str() + "|" +
           interp.call({off_field.path(), "state"}).str() + "|" +
           interp.call({panel_switch.path(), "state"}).str() + "|" +
           interp.call({"pack", "info", box.path()}).str() + "|" + box.cget("-text").str();
  };
  const std::string before = panel_state();

  EXPECT_FALSE(box.is_activated());
  EXPECT_EQ(look(box, "-foreground"), "#ffffff #555555");
  EXPECT_EQ(box.checkbutton.cget("-style").str(), "success.Roundtoggle.TCheckbutton");

  support::click(box.checkbutton);
  EXPECT_TRUE(box.is_activated());
  EXPECT_TRUE(box.checkbutton.instate("selected"));
  EXPECT_EQ(box.cget("-style").str(), "success.TLabelframe");
  EXPECT_EQ(look(box, "-foreground"), "#00bc8c #00bc8c");
  EXPECT_EQ(panel_state(), before);

  support::click(box.checkbutton);
  EXPECT_FALSE(box.is_activated());
  // Switching off sets the plain style by name, where a new box may report an empty one; look()
  // treats the two alike.
  EXPECT_EQ(box.cget("-style").str(), "TLabelframe");
  EXPECT_EQ(look(box, "-foreground"), "#ffffff #555555");
  EXPECT_EQ(panel_state(), before);

  // Invoking the switch, as its space key does, toggles it the same way.
  box.checkbutton.invoke();
  EXPECT_TRUE(box.is_activated());
  EXPECT_EQ(box.cget("-style").str(), "success.TLabelframe");
}

// The constructor packs the box and places its parts, so the options can be read without any
// further call. The extra list goes to the widget itself, as the width of 400 shows.
TEST_F(ModificatorFrameTest, PacksAndPlacesItsParts) {
  ferrowyn::ModificatorFrame box(root, "Crop", "help", {"-width", 400});
  EXPECT_EQ(box.cget("-text").str(), "Crop");
  EXPECT_EQ(box.cget("-width").str(), "400");
  // Tk reports a pair of equal paddings as one number.
  EXPECT_EQ(pack_option(box, "-padx"), "20");
  EXPECT_EQ(pack_option(box, "-pady"), "20");
  EXPECT_EQ(pack_option(box, "-ipadx"), "20");
  EXPECT_EQ(pack_option(box, "-ipady"), "20");
  EXPECT_EQ(pack_option(box, "-fill"), "x");
  EXPECT_EQ(pack_option(box, "-side"), "top");
  EXPECT_EQ(pack_option(box, "-expand"), "0");
  EXPECT_EQ(box.checkbutton.cget("-text").str(), "activate");
  EXPECT_EQ(place_option(box.checkbutton, "-x"), "5");
  EXPECT_EQ(place_option(box.checkbutton, "-y"), "5");
  ASSERT_NE(box.info_box, nullptr);
  EXPECT_EQ(place_option(*box.info_box, "-x"), "110");
  EXPECT_EQ(place_option(*box.info_box, "-y"), "4");
  // Packing it again, as the main window does, keeps the inner width padding.
  box.pack({"-padx", 10, "-pady", tk::Obj::list({20, 20}), "-ipady", 30, "-fill", "x"});
  EXPECT_EQ(pack_option(box, "-padx"), "10");
  EXPECT_EQ(pack_option(box, "-ipadx"), "20");
  EXPECT_EQ(pack_option(box, "-ipady"), "30");
}

// Only the empty string means no help: a lone blank or newline still produces an icon.
TEST_F(ModificatorFrameTest, InfoIconExistsExactlyWhenThereIsHelpText) {
  struct Case {
    std::string text;
    bool icon;
  } cases[] = {{"", false}, {" ", true}, {"\n", true}, {"  \n ", true}, {"help", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    ferrowyn::ModificatorFrame box(root, "Extend", c.text);
    // The direct children are the switch and, with help text, the icon label, so the count also
    // reveals a label that was made but not kept in info_box.
    const std::size_t children = interp.call({"winfo", "children", box.path()}).elements().size();
    EXPECT_EQ(box.info_box != nullptr, c.icon);
    EXPECT_EQ(box.icon != nullptr, c.icon);
    EXPECT_EQ(children, c.icon ? 2u : 1u);
    // Without help text info_box and icon are null, so the checks below must be skipped.
    if (!c.icon) continue;
    EXPECT_EQ(box.info_box->cget("-image").str(), box.icon->name());
    EXPECT_EQ(box.info_box->cget("-text").str(), "");
    EXPECT_EQ(box.info_box->cget("-cursor").str(), "question_arrow");
    // The fixture's picture is 20 x 16, so the icon is used at its own size.
    EXPECT_EQ(box.icon->width(), 20);
    EXPECT_EQ(box.icon->height(), 16);
  }
}

TEST_F(ModificatorFrameTest, HoveringTheIconShowsTheHelpText) {
  const std::string help = "To crop the image:\n- Enter values.\n";
  ferrowyn::ModificatorFrame box(root, "Crop", help);
  interp.update();
  interp.call({"event", "generate", box.info_box->path(), "<Enter>"});
  std::string label;
  // The tooltip need not exist as soon as the event is sent, so the event loop runs until it is
  // found or the wait gives up.
  ASSERT_TRUE(support::pump_until(interp, [&] {
    for (const tk::Obj& child :
         interp.call({"winfo", "children", box.info_box->path()}).elements()) {
      // The tooltip is a child window of the icon, and its first child is the text label. A window
      // that is still empty leaves label unset, and the wait goes on.
      std::vector<tk::Obj> inner = interp.call({"winfo", "children", child}).elements();
      if (!inner.empty()) label = inner.front().str();
    }
    return !label.empty();
  }));
  // The text is compared with its final newline, so trimming it would fail.
  EXPECT_EQ(interp.call({label, "cget", "-text"}).str(), help);
  EXPECT_EQ(interp.call({label, "cget", "-style"}).str(), "info.Inverse.TLabel");
  EXPECT_EQ(interp.call({label, "cget", "-wraplength"}).str(), "600");
}

// The picture is loaded during construction, so a missing file surfaces as an exception from the
// constructor. Without help text it is not loaded, and the box works.
TEST_F(ModificatorFrameTest, MissingInfoPictureFailsOnlyWhenTheIconIsNeeded) {
  std::filesystem::remove(work / "info.png");
  EXPECT_THROW(ferrowyn::ModificatorFrame(root, "Resize", "help"), magick::MagickError);
  EXPECT_NO_THROW(ferrowyn::ModificatorFrame(root, "Resize"));
}

}  // namespace
