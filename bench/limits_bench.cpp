// --check-limits over an archive: the levels-guided check beside a plain
// scan of every record with the same limits, side by side, each the best
// of three runs (milliseconds), and how many records each read.
//   limits_bench ARCHIVE
#include <chrono>
#include <cstdio>
#include <functional>

#include "archive/archive.h"
#include "archive/archive_csv.h"
#include "archive/archive_limits.h"

namespace {

double BestMs(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: limits_bench ARCHIVE\n");
    return 2;
  }
  using namespace tirvane;
  const auto archive = OpenArchive(argv[1], ArchiveUse::Read);
  // Limits a healthy mission keeps, and one an ageing battery crosses now and then.
  const struct {
    const char* name;
    const char* text;
  } sets[] = {{"within", "[Nice Batt Voltage]\nwarning_low = 6\n[IMU Temp]\nwarning_high = 60\n[Battery Current]\nwarning_low = -400\n"},
              {"crossed", "[Nice Batt Voltage]\nwarning_low = 7.75\ncritical_low = 7.6\nafter = 3\n[IMU Temp]\nwarning_high = 30\n"}};
  for (const auto& set : sets) {
    const Limits limits = *ReadLimits(set.text).limits;
    std::uint64_t scanAlarms = 0, guidedAlarms = 0, scanned = 0;
    ArchiveCheck check;
    const double scan = BestMs([&] {
      AlarmWatch watch(limits);
      scanAlarms = scanned = 0;
      archive->queryTelemetry({}, [&](const ArchivedRecord& r) {
        ++scanned;
        watch.judge({r.values, r.stationGiven}, ArchiveTimeText(r.timeMs), r.timeMs, r.stations,
                    [&](const Alarm&) { ++scanAlarms; });
      });
    });
    const double guided = BestMs([&] {
      AlarmWatch watch(limits);
      guidedAlarms = 0;
      check = CheckArchiveLimits(*archive, limits, {}, watch, [&](const Alarm&) { ++guidedAlarms; });
    });
    std::printf("%-8s scan %9.1f ms (%llu records)  levels %9.1f ms (%llu of %llu records read)  ratio %.3f  alarms %llu %s\n",
                set.name, scan, static_cast<unsigned long long>(scanned), guided,
                static_cast<unsigned long long>(check.recordsRead), static_cast<unsigned long long>(check.records),
                guided / scan, static_cast<unsigned long long>(guidedAlarms),
                guidedAlarms == scanAlarms ? "(the same)" : "(DIFFERENT)");
  }
  return 0;
}
