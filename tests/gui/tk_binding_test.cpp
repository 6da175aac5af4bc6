// The binding hands every text to Tcl and back unchanged, and a failing callback ends only
// itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/widget.h"

namespace {

// Each entry holds something that Tcl's parser, its list format or the binding codes could change,
// such as brackets, a dollar sign, a trailing backslash, an open brace, percent codes or nothing
// at all. Two tests walk this table, so a new entry is tried in calls, widgets, callbacks and
// event data alike.
const std::vector<std::string> kAwkward = {
    "",           "two words",         "[exit 3].png", "$env(HOME) {x}.png",
    "a\\b\\",     "{unbalanced",       "50% %d %W",    "~user/file",
    "semi;colon", "Café Größe ñ 日本", "\"quoted\"",   "line\nbreak\ttab",
};

TEST(TkBinding, TextsRoundTripThroughCallsWidgetsAndCallbacks) {
  tk::Interp interp;
  tk::Root root(interp);
  tk::Label label(root);
  tk::Entry entry(root);
  std::vector<std::string> seen;
  tk::Command echo(interp, [&](const tk::Args& args) {
    for (const tk::Obj& arg : args) seen.push_back(arg.str());
    return args.empty() ? tk::Obj() : args.front();
  });
  for (const std::string& text : kAwkward) {
    SCOPED_TRACE(text);
    // Taking the range from 0 to end returns the whole string, so a difference can only come from
    // passing the text in or reading it out.
    EXPECT_EQ(interp.call({"string", "range", text, 0, "end"}).str(), text);
    label.configure({"-text", text});
    EXPECT_EQ(label.cget("-text").str(), text);
    // The same entry serves every pass and insertion at 0 goes before what is there. Without the
    // erase, the third pass would read "[exit 3].pngtwo words".
    entry.erase(0, "end");
    entry.insert(0, text);
    EXPECT_EQ(entry.get(), text);
    seen.clear();
    // The callback receives the arguments without the command's own name and hands the first one
    // back, so this call checks both directions at once.
    EXPECT_EQ(interp.call({echo.name(), text, "x"}).str(), text);
    EXPECT_EQ(seen, (std::vector<std::string>{text, "x"}));
    // A list built from the text keeps it as one element.
    EXPECT_EQ(tk::Obj::list({text, "b"}).elements().at(0).str(), text);
  }
}

TEST(TkBinding, BindingSubstitutesPercentCodesAsSingleWords) {
  tk::Interp interp;
  tk::Root root(interp);
  tk::Frame frame(root);
  std::vector<std::string> got;
  frame.bind("<<Probe>>",
             [&](const tk::Args& args) {
               for (const tk::Obj& arg : args) got.push_back(arg.str());
             },
             {"%d", "%W"});
  for (const std::string& text : kAwkward) {
    got.clear();
    // The event is handled before this call returns, so the loop needs no event pump before it
    // looks at the result.
    interp.call({"event", "generate", frame.path(), "<<Probe>>", "-data", text});
    // Text that was split at its space would give three words instead of two. The assertion also
    // guards the indexing below.
    ASSERT_EQ(got.size(), 2u) << text;
    EXPECT_EQ(got[0], text);
    EXPECT_EQ(got[1], frame.path());
  }
}

TEST(TkBinding, ExceptionInCallbackIsBackgroundErrorAndLoopGoesOn) {
  tk::Interp interp;
  // Collect background errors instead of printing them.
  interp.eval("set ::errors {}; proc bgerror {msg} { lappend ::errors $msg }");
  int later = 0;
  tk::After failing(interp, 1, [] { throw std::runtime_error("handler failed [on purpose]"); });
  tk::After next(interp, 20, [&] { ++later; });
  // The failing timer is due first, so a run of the second one proves that the loop survived. The
  // limit of 200 events ends the test even if that never happens.
  for (int i = 0; i < 200 && later == 0; ++i) interp.do_one_event(true);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(interp.get_var("errors").elements().at(0).str(), "handler failed [on purpose]");
  EXPECT_FALSE(failing.pending());
  // The thrown exception also comes back to a direct call as tk::Error.
  tk::Command bad(interp, [](const tk::Args&) -> tk::Obj { throw std::runtime_error("no"); });
  EXPECT_THROW(interp.call({bad.name()}), tk::Error);
}

TEST(TkBinding, CancelledTimerNeverRunsAndCommandsGoWithTheirOwner) {
  tk::Interp interp;
  int runs = 0;
  std::string name;
  {
    tk::After timer(interp, 1, [&] { ++runs; });
    EXPECT_TRUE(timer.pending());
    timer.cancel();
    tk::Command command(interp, [](const tk::Args&) { return tk::Obj(); });
    // The name is copied out because the command object ends with this block, and the lookup after
    // it needs the name.
    name = command.name();
    EXPECT_EQ(interp.call({"info", "commands", name}).str(), name);
  }
  EXPECT_EQ(interp.call({"info", "commands", name}).str(), "");
  // This form of after sleeps without handling events, well past the timer's 1 ms. The update then
  // runs whatever is due, so a timer that was still alive would raise the count.
  interp.call({"after", 30});
  interp.update();
  EXPECT_EQ(runs, 0);
}

TEST(TkBinding, PhotoTakesRgbaPixels) {
  tk::Interp interp;
  tk::Photo photo(interp);
  const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
  photo.put_rgba(2, 1, pixels);
  EXPECT_EQ(photo.width(), 2);
  EXPECT_EQ(photo.height(), 1);
  // Pixel 1,0 is the second group of four bytes, which is blue. Only the first three list elements
  // are compared, so the alpha byte plays no part.
  EXPECT_EQ(interp.call({"lrange", interp.call({photo.name(), "get", 1, 0}), 0, 2}).str(),
            "0 0 255");
  EXPECT_THROW(photo.put_rgba(-1, 1, pixels), tk::Error);
}

}  // namespace
