// The stretches of time an engine loads for the one-frame rule: each
// loaded once while few frames are held, however the clock jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "archive/store_common.h"

namespace tirvane::store {
namespace {

using Loads = std::vector<std::pair<std::int64_t, std::int64_t>>;
constexpr std::int64_t kS = kSameFrameMs, kAhead = 30 * 60 * 1000;

TEST(FrameWindow, LoadsEachStretchOnceHoweverTheClockJumps) {
  FrameWindow window;
  const std::int64_t day = 24 * 60 * 60 * 1000;
  struct Step {
    std::int64_t timeMs;
    Loads loads;
  };
  const Step steps[] = {
      {day, {{day - kS, day + kS + kAhead}}},  // the first: ten minutes before, half an hour ahead
      {day + kAhead, {}},                      // held
      {day + kAhead + kS / 2, {{day + kS + kAhead + 1, day + kAhead + kS / 2 + kS + kAhead}}},
      {0, {{-kS, kS + kAhead}}},  // back a day: a stretch of its own
      {day, {}},                  // and forward again: held still
      // Just before the first stretch: the gap up to it, joined to it.
      {day - 2 * kS, {{day - 3 * kS, day - kS - 1}}},
      {day - 2 * kS + 1, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.timeMs);
    const FrameWindow::Plan plan = window.cover(step.timeMs, 1000);
    EXPECT_FALSE(plan.restart);
    EXPECT_EQ(plan.loads, step.loads);
  }
  // Between the two stretches, touching both: only the gap.
  const std::int64_t gapFrom = kS + kAhead + 1, gapTo = day - 3 * kS - 1;
  const FrameWindow::Plan fill = window.cover(gapFrom + kS, 1000);
  ASSERT_FALSE(fill.loads.empty());
  EXPECT_EQ(fill.loads.front().first, gapFrom);
  EXPECT_LE(fill.loads.back().second, gapTo);
}

// Found empty up to the next frame (a sparse archive): nothing is loaded
// there again, and the stretch joins those held around it.
TEST(FrameWindow, AStretchFoundEmptyIsHeld) {
  FrameWindow window;
  const std::int64_t day = 24 * 60 * 60 * 1000;
  window.cover(0, 0);
  window.cover(day, 0);
  window.holdEmpty(kS + kAhead + 1, day - kS - 1);  // between the two
  for (const std::int64_t t : {kS, day / 2, day - kS, day + kAhead})
    EXPECT_TRUE(window.cover(t, 0).loads.empty()) << t;
  EXPECT_EQ(window.cover(day + kAhead + kS / 2, 0).loads, (Loads{{day + kS + kAhead + 1, day + kAhead + kS / 2 + kS + kAhead}}));
  window.holdEmpty(5, 4);  // no stretch
  EXPECT_EQ(window.cover(-kS, 0).loads, (Loads{{-2 * kS, -kS - 1}}));
}

TEST(FrameWindow, StartsAfreshWhenItHoldsTooMany) {
  FrameWindow window;
  window.cover(0, 0);
  EXPECT_TRUE(window.cover(0, FrameWindow::kMostHeld + 1).loads.empty());  // held: nothing to do
  const FrameWindow::Plan far = window.cover(10 * kAhead, FrameWindow::kMostHeld + 1);
  EXPECT_TRUE(far.restart);
  EXPECT_EQ(far.loads, (Loads{{10 * kAhead - kS, 10 * kAhead + kS + kAhead}}));
  // What was held before is forgotten: loaded again when needed.
  EXPECT_EQ(window.cover(0, 10).loads, (Loads{{-kS, kS + kAhead}}));
}

// The frames' index: every value of a key found, however many share it or
// collide with it, through growth and removals.
TEST(HashIndex, FindsEveryValueOfAKeyThroughGrowthAndRemovals) {
  HashIndex<int> index;
  std::multimap<std::uint64_t, int> want;
  // Keys that collide often (a few hundred of them), values many.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t key = static_cast<std::uint64_t>(i % 377) << 40;
    index.add(key, i);
    want.emplace(key, i);
    if (i % 3 == 0) {
      ASSERT_TRUE(index.remove(key, i));
      want.erase(std::prev(want.upper_bound(key)));
    }
  }
  EXPECT_FALSE(index.remove(5, 1));
  EXPECT_EQ(index.size(), want.size());
  for (std::uint64_t k = 0; k < 380; ++k) {
    const std::uint64_t key = k << 40;
    std::vector<int> got, expected;
    index.forEach(key, [&](int v) { got.push_back(v); });
    for (auto [at, end] = want.equal_range(key); at != end; ++at) expected.push_back(at->second);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << k;
  }
  // Emptied again and again (a live session's every second), it starts
  // small each time.
  for (int round = 0; round < 40; ++round) {
    index.clear();
    index.add(7, round);
  }
  int seen = 0;
  index.forEach(7, [&](int v) { seen += v; });
  EXPECT_EQ(seen, 39);
  index.forEach(0, [&](int) { ++seen; });
  EXPECT_EQ(seen, 39);
}

}  // namespace
}  // namespace tirvane::store
