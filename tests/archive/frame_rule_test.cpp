// The one-frame rule's decision, as both engines take it: what a reception
// is, and which questions of the archive it needed.
#include <gtest/gtest.h>

#include "archive/frame_rule.h"

namespace tirvane::store {
namespace {

// Runs a table of receptions through Judge, handing it the two archive questions as callbacks that
// count their calls. Each row fixes the verdict and which questions were put, so a right verdict
// reached through a needless question still fails.
TEST(FrameRule, JudgesEachReceptionAndAsksOnlyWhatDecides) {
  using enum ReceptionIs;
  // Empty is not a delay of 0: its row expects Later with neither question asked, while every 0
  // row asks at least heard.
  const std::optional<std::int64_t> untimed;
  struct Case {
    const char* what;
    bool found;
    std::optional<std::int64_t> delay;
    bool crowded, telemetry, heard, precedes;
    ReceptionIs is;
    bool asksHeard, asksPrecedes;
  };
  // Unasked answers can be set to mislead: at -5 uncrowded, heard is true yet Earlier is expected.
  // At 0, precedes is asked only for uncrowded telemetry not yet heard.
  const Case cases[] = {
      {"no frame near", false, 5, false, true, true, true, NewFrame, false, false},
      {"untimed copies are receptions of their own", true, untimed, false, true, true, true, Later, false, false},
      {"earlier moves the frame", true, -5, false, true, true, true, Earlier, false, false},
      {"earlier but crowded stays", true, -5, true, true, false, true, Later, true, false},
      {"earlier, crowded, heard", true, -5, true, true, true, true, HeardAlready, true, false},
      {"later", true, 5, false, true, false, true, Later, true, false},
      {"later, heard", true, 5, false, true, true, true, HeardAlready, true, false},
      {"same time, heard", true, 0, false, true, true, true, HeardAlready, true, false},
      {"same time, station values first", true, 0, false, true, false, true, Earlier, true, true},
      {"same time, station values after", true, 0, false, true, false, false, Later, true, true},
      {"same time, not a record", true, 0, false, false, false, true, Later, true, false},
      {"same time, crowded", true, 0, true, true, false, true, Later, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int heardAsked = 0, precedesAsked = 0;
    // The comma operator counts the call, then returns the row's answer.
    const ReceptionIs is = Judge(
        c.found, c.delay, c.crowded, c.telemetry, [&] { return ++heardAsked, c.heard; },
        [&] { return ++precedesAsked, c.precedes; });
    EXPECT_EQ(is, c.is);
    // An exact count, so asking twice fails too.
    EXPECT_EQ(heardAsked, c.asksHeard ? 1 : 0);
    EXPECT_EQ(precedesAsked, c.asksPrecedes ? 1 : 0);
  }
}

}  // namespace
}  // namespace tirvane::store
