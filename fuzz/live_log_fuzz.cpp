// libFuzzer target: arbitrary bytes as a KISS TCP server would send them,
// fed to the live decoder in random pieces with arrival times that jump or
// stand still, connections that break and come back, and the log moved away
// while recording (as log rotation does); the logs it records are then
// decoded as files, one after the other. The log must give back exactly what was shown
// live: every record with its time, values and station values, and every
// pane line. A difference aborts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "decoder/decoder_session.h"
#include "decoder/live_stream.h"

namespace {

using tirvane::Pane;

struct RecordingPanes : tirvane::PaneSink {
  std::vector<std::string> lines[4];
  void appendLine(Pane pane, std::string_view line) override {
    lines[static_cast<int>(pane)].emplace_back(line);
  }
};

// What a run leaves for the user.
struct Seen {
  std::vector<std::string> times;
  std::vector<std::array<double, tirvane::kChannelCount>> values;
  RecordingPanes panes;
};

void SameOrDie(const Seen& live, const Seen& reopened) {
  bool same = live.times == reopened.times && live.values.size() == reopened.values.size();
  for (std::size_t i = 0; same && i < live.values.size(); ++i)  // NaN is NaN here
    same = std::memcmp(live.values[i].data(), reopened.values[i].data(),
                       sizeof(live.values[i])) == 0;
  for (int p = 0; same && p < 4; ++p) same = live.panes.lines[p] == reopened.panes.lines[p];
  if (same) return;
  std::fprintf(stderr, "the log does not give back what was shown live: %zu records live, %zu reopened\n",
               live.times.size(), reopened.times.size());
  for (std::size_t i = 0; i < live.times.size() && i < reopened.times.size(); ++i)
    if (live.times[i] != reopened.times[i])
      std::fprintf(stderr, "record %zu: \"%s\" live, \"%s\" reopened\n", i + 1,
                   live.times[i].c_str(), reopened.times[i].c_str());
  for (std::size_t i = 0; i < live.values.size() && i < reopened.values.size(); ++i)
    for (std::size_t c = 0; c < live.values[i].size(); ++c)
      if (std::memcmp(&live.values[i][c], &reopened.values[i][c], sizeof(double)) != 0)
        std::fprintf(stderr, "record %zu, channel %zu: %.17g live, %.17g reopened\n", i + 1, c,
                     live.values[i][c], reopened.values[i][c]);
  for (int p = 0; p < 4; ++p)
    for (std::size_t i = 0; i < live.panes.lines[p].size() || i < reopened.panes.lines[p].size(); ++i) {
      const char* a = i < live.panes.lines[p].size() ? live.panes.lines[p][i].c_str() : "(none)";
      const char* b = i < reopened.panes.lines[p].size() ? reopened.panes.lines[p][i].c_str() : "(none)";
      if (std::strcmp(a, b) != 0) {
        std::fprintf(stderr, "pane %d, line %zu: \"%s\" live, \"%s\" reopened\n", p, i + 1, a, b);
        break;
      }
    }
  std::abort();
}

void Collect(const tirvane::DecoderSession& session, Seen& seen) {
  for (int n = 1; n <= session.recordCount(); ++n) {
    seen.times.push_back(session.store().record(n).timestamp);
    seen.values.push_back(session.store().record(n).values);
  }
}

const std::string& LogPath() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "live-log-fuzz-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return pattern;
  }();
  return path;
}

// Made before the path it removes, so that it is destroyed after it.
struct RemoveLogAtExit {
  RemoveLogAtExit() { LogPath(); }
  ~RemoveLogAtExit() { std::filesystem::remove(LogPath()); }
} removeLogAtExit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes choose how the rest arrives.
  std::uint32_t arrival = 0;
  for (std::size_t i = 0; i < 4 && i < size; ++i) arrival = arrival << 8 | data[i];
  const std::span<const std::uint8_t> stream(data + std::min<std::size_t>(4, size),
                                             size - std::min<std::size_t>(4, size));
  std::mt19937 random(arrival);

  std::filesystem::remove(LogPath());
  std::vector<std::string> logs;  // moved away, in order
  Seen live;
  {
    tirvane::DecoderSession session(&live.panes);
    session.beginRun();
    session.startStream();
    tirvane::LiveLog log;
    if (!log.open(LogPath())) std::abort();
    log.setPlaceCheckMs(0);
    tirvane::LiveDecoder decoder(session, &log);
    decoder.startConnection();
    // About the present, in steps of whole and part seconds, or none.
    std::uint64_t arrivalMs = 1'797'121'114'058 + random() % 1'000'000;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + random() % 64);
      if (!decoder.feed(stream.subspan(at, n), arrivalMs)) std::abort();
      at += n;
      switch (random() % 8) {
        case 0: arrivalMs += 1000; break;
        case 1: arrivalMs += random() % 400; break;
        case 2:  // the connection breaks and comes back
          decoder.connectionEnded();
          decoder.startConnection();
          break;
        case 3:  // the log is moved away: the next frame starts a new one
          if (random() % 4 == 0 && logs.size() < 3 && std::filesystem::exists(LogPath())) {
            logs.push_back(LogPath() + "." + std::to_string(logs.size() + 1));
            std::filesystem::rename(LogPath(), logs.back());
          }
          break;
        default: break;  // the same moment
      }
    }
    decoder.connectionEnded();
    Collect(session, live);
  }
  Seen reopened;
  tirvane::DecoderSession session(&reopened.panes);
  session.beginRun();
  // A recording that never logged a frame made no log.
  logs.push_back(LogPath());
  for (const std::string& path : logs) {
    if (std::filesystem::exists(path) && !session.decodeLogFile(path).ok()) std::abort();
    if (path != LogPath()) std::filesystem::remove(path);
  }
  Collect(session, reopened);
  SameOrDie(live, reopened);
  return 0;
}
