// Keeps SiDS reports in the mission archive: each a reception of a frame
// by the station that sent it, at the time it names, where its antenna
// pointed. Only the satellite's own frames are kept.
#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"
#include "sids/report.h"

namespace tirvane {

class SidsKeeper {
 public:
  // The archive, and the satellite's catalog number reports must carry.
  SidsKeeper(Archive& archive, int norad) : archive_(archive), norad_(norad) {}
  ~SidsKeeper();

  enum class Outcome { Kept, Refused, ArchiveFailed };
  // Keeps a report durably before it returns Kept; why not in `why`.
  Outcome keep(const SidsReport& report, std::string& why);

  std::uint64_t kept() const { return kept_; }

 private:
  Archive& archive_;
  int norad_;
  std::optional<std::string> station_;  // of the source now open
  std::uint64_t kept_ = 0;
};

}  // namespace tirvane
