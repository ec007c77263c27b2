// The run's report: the archive's answer for a log stands right after that
// log's part, whether it came before the part was written or long after.
#include "core/run_report.h"

#include <gtest/gtest.h>

namespace tirvane {
namespace {

TEST(RunReport, TheArchivesAnswerStandsAfterItsLogWhenEverItCame) {
  RunReport report;
  report.answer(2, "kept 5 frames", true);  // log 2's answer before its part
  report.addLog("a.kss\n", 1);
  report.addLog("b.kss\n", 2);
  report.addLog("c.kss\n", 0);  // not kept
  report.add("the end\n");
  report.answer(1, "not kept: disk full", false);  // log 1's after everything
  EXPECT_EQ(report.text().toStdString(),
            "a.kss\n  archive: not kept: disk full\nb.kss\n  archive: kept 5 frames\nc.kss\nthe end\n");
}

TEST(RunReport, AnswersWithoutAPlaceOrAwaitedNoLongerAreDropped) {
  RunReport report;
  report.answer(7, "early, but no part will come", false);
  report.addLog("a.kss\n", 7);
  report.answer(7, "", false);  // an empty answer says nothing
  report.answer(7, "a second answer", false);
  report.addLog("b.kss\n", 8);
  report.stopAwaiting();
  report.answer(8, "too late", false);
  EXPECT_EQ(report.text().toStdString(), "a.kss\nb.kss\n");

  report.replaceWith("live session\n");
  report.answer(8, "after the session", true);
  report.addLog("c.kss\n", 8);
  EXPECT_EQ(report.text().toStdString(), "live session\nc.kss\n  archive: after the session\n");
  report.clear();
  EXPECT_TRUE(report.text().isEmpty());
}

}  // namespace
}  // namespace tirvane
