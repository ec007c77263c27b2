// tirvane-make-log: writes a realistic KISS log of satellite passes.
//   tirvane-make-log [--telemetry N | --size MB] [--binary-times] [--clock-wraps SECONDS] OUT.kss
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logkit/sample_log.h"

namespace {

constexpr char kUsage[] =
    "usage: tirvane-make-log [--telemetry N | --size MB] [--binary-times] [--clock-wraps SECONDS] OUT.kss\n"
    "Writes a realistic KISS log of Tirvane-2 passes: N telemetry frames, or\n"
    "passes until the log holds at least MB megabytes. With --binary-times the\n"
    "times are binary, as gr-satellites writes them, without the satellite's\n"
    "azimuth, elevation and illumination. With --clock-wraps the station's\n"
    "clock starts again every SECONDS, so that frames crowd into one stretch.\n";

}  // namespace

// Exit status is 0 for success or help, 2 for a bad command line and 1 when the file can't be
// opened, written or closed.
int main(int argc, char* argv[]) {
  tirvane::logkit::SampleLogOptions options;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An option that takes a value matches only if another argument follows; as the last argument
    // it falls through to the usage error.
    if (!std::strcmp(argv[i], "--telemetry") && i + 1 < argc) {
      options.telemetryFrames = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--binary-times")) {
      options.binaryTimes = true;
    } else if (!std::strcmp(argv[i], "--clock-wraps") && i + 1 < argc) {
      options.clockWrapSeconds = std::atoll(argv[++i]);
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      // The shift turns megabytes of 2^20 into bytes: 3 becomes 3,145,728.
      options.minimumBytes = std::strtoull(argv[++i], nullptr, 10) << 20;
    } else if (argv[i][0] != '-' && !out) {
      out = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!out) {
    std::fprintf(stderr, "usage: tirvane-make-log [--telemetry N | --size MB] [--binary-times] [--clock-wraps SECONDS] OUT.kss\n");
    return 2;
  }
  // Binary mode keeps newline bytes in the frames from being translated on Windows.
  std::FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::perror(out);
    return 1;
  }
  bool ok = true;
  tirvane::logkit::WriteSampleLog(options, [&](std::span<const std::uint8_t> piece) {
    // Once a write falls short, ok stays false and later pieces are skipped.
    ok = ok && std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
  });
  // fclose comes first so that it runs even after a failed write; it also flushes buffered bytes,
  // which can fail on a full disk.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::perror(out);
    return 1;
  }
  return 0;
}
