// Keeps SiDS reports in the mission archive: each a reception of a frame
// by the station that sent it, at the time it names, where its antenna
// pointed. Only the satellite's own frames are kept. Reports are checked
// one by one and kept in batches: a batch is durable, all of it, when keep
// returns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoder/frame_dispatch.h"
#include "sids/report.h"

namespace tirvane {

class SidsKeeper {
 public:
  // The archive, and the satellite's catalog number reports must carry.
  SidsKeeper(Archive& archive, int norad) : archive_(archive), norad_(norad) {}

  // A report checked and decoded, ready to keep.
  struct Checked {
    SidsReport report;
    FrameKind kind = FrameKind::Other;
    TelemetryRecord record;
  };
  // The report decoded, or why it is not one to keep (another satellite, a
  // frame that is not the satellite's).
  std::optional<Checked> check(SidsReport report, std::string& why) const;

  // Keeps a batch durably, each station's reports a live source of its own;
  // false (and why) when the archive failed. What was kept before the
  // failure stays; a report sent again is kept once.
  bool keep(const std::vector<Checked>& batch, std::string& why);

  std::uint64_t kept() const { return kept_; }

 private:
  Archive& archive_;
  int norad_;
  std::uint64_t kept_ = 0;
};

}  // namespace tirvane
