// One order for every value a command is set up with: the command line,
// the window's settings where they count, conf.ini; each with its origin.
#include "app/setup.h"

#include <gtest/gtest.h>

namespace tirvane {
namespace {

TEST(CommandSetup, TheCommandLineThenTheWindowThenConfIni) {
  Configuration conf;
  conf.sidsUrls = {"http://conf/"};
  conf.limitsPath = "conf.ini-limits";
  conf.norad = "99002";
  conf.location = "JO62qm";
  WindowSide window;
  window.sidsUrls = {"http://window/"};
  window.limitsPath = "window-limits";
  window.norad = 12345;
  window.place = "52.5,13.4";
  CommandLine cl;
  struct Case {
    const char* name;
    bool givenOnCommandLine, windowSettings;
    const char* sids;
    const char* limits;
    const char* place;
    int norad;
  } cases[] = {
      {"conf.ini alone", false, false, "http://conf/", "conf.ini-limits", "JO62qm", 99002},
      {"the window before conf.ini", false, true, "http://window/", "window-limits", "52.5,13.4", 99002},
      {"the command line before both", true, true, "http://cl/", "cl-limits", "JO62qn", 11111},
  };
  for (const Case& c : cases) {
    if (c.givenOnCommandLine) {
      cl.sidsUrls = {"http://cl/"};
      cl.limitsPath = "cl-limits";
      cl.location = "JO62qn";
      cl.norad = 11111;
    }
    const tirvane::Setup setup = ResolveSetup(cl, conf, c.windowSettings ? window : WindowSide{});
    ASSERT_EQ(setup.sidsUrls.size(), 1u) << c.name;
    EXPECT_EQ(setup.sidsUrls[0], c.sids) << c.name;
    EXPECT_EQ(setup.limitsPath, c.limits) << c.name;
    EXPECT_EQ(setup.station.placeText, c.place) << c.name;
    EXPECT_EQ(setup.station.norad, c.norad) << c.name;
  }
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf).sidsOrigin.rfind("conf.ini (", 0), 0u);
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf, window).limitsOrigin, "File > Limits...");
}

// The commands take the window's place only where conf.ini gives none,
// and the window's satellite only where NORAD= gives none.
TEST(CommandSetup, TheCommandsTakeTheWindowsPlaceLast) {
  Configuration conf;
  WindowSide window;
  window.place = "52.5,13.4";
  window.placeBeforeConfiguration = false;
  window.norad = 12345;
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf, window).station.placeText, "52.5,13.4");
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf, window).station.norad, 12345);
  conf.location = "JO62qm";
  conf.norad = "99002";
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf, window).station.placeText, "JO62qm");
  EXPECT_EQ(ResolveSetup(CommandLine{}, conf, window).station.norad, 99002);
  // A bad NORAD= is said, never passed over for the window's.
  conf.norad = "x";
  const tirvane::Setup bad = ResolveSetup(CommandLine{}, conf, window);
  EXPECT_FALSE(bad.station.norad);
  EXPECT_FALSE(bad.station.noradError.empty());
}

}  // namespace
}  // namespace tirvane
