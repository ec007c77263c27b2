// The window's book of limits and alarms: a decoded run judged whole, a
// live session by the limits it began with, whatever is loaded meanwhile.
#include "core/alarm_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tirvane {
namespace {

// Records of uptime (channel 0) with these values.
void Fill(TelemetryStore& store, std::initializer_list<double> uptimes) {
  for (const double u : uptimes) {
    const int n = *store.takeNextPosition();
    store.record(n).values.fill(0);
    store.record(n).values[0] = u;
    store.record(n).timestamp = "2014-11-17 10:00:0" + std::to_string(n) + " UTC";
  }
}

// The book loads a limits file of this text (gone again after).
bool Load(AlarmBook& book, const std::string& name, const std::string& limits, std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("alarm_book_" + name + ".ini");
  std::ofstream(path) << limits;
  const bool loaded = book.load(path.string(), text);
  std::filesystem::remove(path);
  return loaded;
}

TEST(AlarmBook, ARunIsJudgedWholeAndAcknowledgedRowByRow) {
  AlarmBook book('.');
  int changes = 0;
  QObject::connect(&book, &AlarmBook::changed, [&] { ++changes; });
  std::string text;
  ASSERT_TRUE(Load(book, "run", "[uptime]\nwarning_high = 10\ncritical_high = 20\n", text));
  EXPECT_NE(text.find("critical_high"), std::string::npos);
  TelemetryStore store;
  Fill(store, {5, 15, 25, 5, 25});
  book.judgeRun(store);
  ASSERT_EQ(book.alarms().size(), 3u);  // warning, critical; ended; critical again
  EXPECT_EQ(book.alarms()[1].alarm.level, LimitLevel::Critical);
  EXPECT_EQ(book.liveCount(), 0u);  // no session
  book.acknowledge({1, 7});
  EXPECT_TRUE(!book.alarms()[0].acknowledged && book.alarms()[1].acknowledged);
  book.acknowledge();
  EXPECT_TRUE(book.alarms()[0].acknowledged && book.alarms()[2].acknowledged);
  // A file that cannot be read leaves the limits in force and says why.
  EXPECT_FALSE(Load(book, "bad", "[uptime]\nwarning_high = x\n", text));
  ASSERT_NE(book.limits(), nullptr);
  EXPECT_NE(book.problem().toStdString().find("line 2"), std::string::npos) << book.problem().toStdString();
  EXPECT_EQ(changes, 4);
}

TEST(AlarmBook, ALiveSessionIsJudgedByTheLimitsItBeganWith) {
  AlarmBook book('.');
  std::string text;
  ASSERT_TRUE(Load(book, "live", "[uptime]\ncritical_high = 20\n", text));
  TelemetryStore store;
  book.beginLive();
  Fill(store, {5, 25});
  book.judgeLive(store, 1, 2);
  EXPECT_EQ(book.liveCount(), 1u);
  EXPECT_EQ(book.liveCritical(), 1u);
  EXPECT_NE(book.lastLive().toStdString().find("critical_high"), std::string::npos) << book.lastLive().toStdString();
  // Limits loaded now are for the sessions after this one.
  ASSERT_TRUE(Load(book, "later", "[uptime]\ncritical_high = 1000\n", text));
  Fill(store, {5, 30});
  book.judgeLive(store, 3, 4);
  EXPECT_EQ(book.liveCount(), 2u);
  book.endLive();
  EXPECT_EQ(book.liveCount(), 0u);
  EXPECT_EQ(book.lastLive(), QString());
  // The next session: the new limits.
  book.clear();
  book.beginLive();
  book.judgeLive(store, 1, 4);
  EXPECT_EQ(book.liveCount(), 0u);
}

}  // namespace
}  // namespace tirvane
