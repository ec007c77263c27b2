// The SiDS receiver's keeping, as a mission's worth of reports arrives:
// REPORTS reports from STATIONS stations (each frame heard by every
// station, passes of 60 frames 10 s apart), kept in batches of BATCH as the
// receiver gathers them. Prints the time of the first and the last tenth
// (their ratio: keeping must not slow as reports pile up), the sources the
// archive holds, and the time --sync takes to copy it all to a fresh
// archive of the same engine.
//   sids_keeper_bench ARCHIVE COPY [REPORTS [STATIONS [BATCH]]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_sync.h"
#include "logkit/frame_builder.h"
#include "sids/sids_keeper.h"

using namespace tirvane;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

logkit::Bytes Frame(std::uint32_t uptime) {
  logkit::Ax25Frame frame;
  frame.source = "TIRVN2";
  frame.info = logkit::TelemetryInfo({.uptime = uptime});
  return frame.bytes();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sids_keeper_bench ARCHIVE COPY [REPORTS [STATIONS [BATCH]]]\n");
    return 2;
  }
  const int reports = argc > 3 ? std::atoi(argv[3]) : 100'000;
  const int stations = argc > 4 ? std::atoi(argv[4]) : 50;
  const int batchSize = argc > 5 ? std::atoi(argv[5]) : 16;
  try {
    const auto archive = OpenArchive(argv[1]);
    SidsKeeper keeper(*archive, 99002);
    const std::int64_t start = 1'797'120'000'000;  // a pass in 2026
    std::vector<SidsKeeper::Checked> batch;
    std::string why;
    const int tenth = reports / 10;
    double first = 0, last = 0;
    auto clock = std::chrono::steady_clock::now();
    for (int n = 0; n < reports; ++n) {
      // Frame n / stations, heard by every station within a second; passes
      // of 60 frames 10 s apart, one every 90 minutes.
      SidsReport report;
      report.noradId = 99002;
      report.source = "ST" + std::to_string(n % stations);
      const std::int64_t frame = n / stations;
      report.timeMs = start + frame / 60 * 5'400'000 + frame % 60 * 10'000 + n % stations;
      const logkit::Bytes bytes = Frame(static_cast<std::uint32_t>(n / stations));
      report.frame.assign(bytes.begin() + 1, bytes.end());
      auto checked = keeper.check(std::move(report), why);
      if (!checked) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
      }
      batch.push_back(std::move(*checked));
      if (static_cast<int>(batch.size()) == batchSize || n + 1 == reports) {
        for (const bool kept : keeper.keep(batch, why))
          if (!kept) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
          }
        batch.clear();
      }
      if (n + 1 == tenth) first = Seconds(clock);
      if (n + 1 == reports - tenth) clock = std::chrono::steady_clock::now();
    }
    last = Seconds(clock);
    std::printf("%d reports from %d stations in batches of %d: first tenth %.2f s, last tenth %.2f s (ratio %.2f)\n",
                reports, stations, batchSize, first, last, last / first);
    std::printf("sources: %zu\n", archive->keptSources().size());
    const auto copy = OpenArchive(argv[2]);
    clock = std::chrono::steady_clock::now();
    const SyncOutcome outcome = SyncArchives(*archive, *copy);
    std::printf("--sync to a fresh archive: %.2f s, %llu receptions\n", Seconds(clock),
                static_cast<unsigned long long>(outcome.receptions));
  } catch (const ArchiveError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
