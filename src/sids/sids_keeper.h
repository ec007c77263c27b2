// Keeps SiDS reports in the mission archive: each a reception of a frame
// by the station that sent it, at the time it names, where its antenna
// pointed. Only the satellite's own frames are kept. Reports are checked
// one by one and kept in batches: what keep says is kept is durable when
// it returns.
//
// Each station's reports of one run of the receiver and one UTC day (the
// receiver's clock) are one live source, numbered in the order they
// arrived: a mission's reports make few sources, and --sync copies every
// one.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/frame_intake.h"
#include "decoder/frame_dispatch.h"
#include "sids/report.h"

namespace tirvane {

class SidsKeeper {
 public:
  // The archive, and the satellite's catalog number reports must carry.
  SidsKeeper(Archive& archive, int norad);

  // A report checked and decoded (as the next frame of its station, by
  // way of the archive's intake), ready to keep.
  using Checked = FrameIntake::Frame;
  // The report decoded, or why it is not one to keep (another satellite, a
  // frame that is not the satellite's, a time more than a day ahead of the
  // clock or before the earliest the satellite can have been heard).
  std::optional<Checked> check(SidsReport report, std::string& why);

  // Keeps a batch durably, station by station: for each report whether it
  // was kept. A station whose reports the archive failed to keep (why says
  // why) holds up no other; a report sent again is kept once.
  std::vector<bool> keep(const std::vector<Checked>& batch, std::string& why);

  std::uint64_t kept() const { return kept_; }

  // The clock that names a day's source (milliseconds since 1970, UTC).
  void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  // The earliest time a report may name (milliseconds since 1970, UTC):
  // the epoch of the satellite's first element set in the archive where it
  // has one (the constructor looks), else the start of 1990.
  void setEarliest(std::int64_t ms) { earliestMs_ = ms; }
  std::int64_t earliest() const { return earliestMs_; }

 private:
  // A station's source of the day: its origin, which finds it again, and
  // the number of its next reception.
  struct DaySource {
    std::string origin;
    std::uint64_t next = 1;
  };

  std::int64_t now() const;

  Archive& archive_;
  int norad_;
  std::int64_t earliestMs_ = kNineteenNinetyMs;
  static constexpr std::int64_t kNineteenNinetyMs = 631'152'000'000;
  std::uint64_t kept_ = 0;
  FrameIntake intake_;
  std::function<std::int64_t()> clock_;
  std::map<std::string, DaySource> sources_;  // by station, of day_
  std::string day_;
  std::string run_;  // names this run's sources (random)
};

}  // namespace tirvane
