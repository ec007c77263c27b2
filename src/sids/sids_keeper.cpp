/*
 * Sorts out which incoming reports belong to the satellite and writes them to the archive in
 * batches. A report goes through check, which refuses or decodes it; the decoded frames then go to
 * keep, which numbers each station's receptions under one live source per UTC day. Both steps
 * share one FrameIntake and one clock, and sources_ carries the numbering from batch to batch
 * until the day changes.
 */
#include "sids/sids_keeper.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "orbit/observer.h"
#include "time/calendar.h"


namespace tirvane {

SidsKeeper::SidsKeeper(Archive& archive, int norad) : archive_(archive), norad_(norad), run_(RandomText(8)) {
  try {
    for (const ArchivedElementSet& set : archive_.elementSets())
      if (set.catalogNumber == norad_) {
        earliestMs_ = set.epochMs;  // by epoch: the first is the earliest
        break;
      }
  } catch (const ArchiveError&) {
    // No element sets to go by: the start of 1990 stands.
  }
}

std::int64_t SidsKeeper::now() const {
  return clock_ ? clock_()
                : std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
}

// The three plain tests run before decode, which takes the frame's bytes out of the report. Both
// time limits are inclusive: a report exactly one day ahead, or exactly at earliestMs_, passes. On
// success why is left as it was.
std::optional<SidsKeeper::Checked> SidsKeeper::check(SidsReport report, std::string& why) {
  if (report.noradId != norad_) {
    why = "noradID " + std::to_string(report.noradId) + " is not this server's satellite " + std::to_string(norad_);
    return std::nullopt;
  }
  constexpr std::int64_t kDayMs = 86'400'000;
  if (report.timeMs > now() + kDayMs) {
    why = "timestamp " + SidsTimestamp(report.timeMs) + " is more than a day ahead of this server's clock";
    return std::nullopt;
  }
  if (report.timeMs < earliestMs_) {
    why = "timestamp " + SidsTimestamp(report.timeMs) + " is before the satellite could be heard (" +
          SidsTimestamp(earliestMs_) + ")";
    return std::nullopt;
  }
  std::optional<Checked> checked = intake_.decode(report.source, std::move(report.frame), report.timeMs,
                                                  report.azimuth, report.elevation);
  if (!checked) why = "the frame is not Tirvane-2's";
  else checked->place = LocationText({report.latitude, report.longitude, 0});
  return checked;
}

std::vector<bool> SidsKeeper::keep(const std::vector<Checked>& batch, std::string& why) {
  // A negative clock counts as 0, since the cast to unsigned would make a huge time of it.
  const std::string day = UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(now(), 0)))
                              .value_or("9999-12-31")
                              .substr(0, 10);
  std::vector<const Checked*> frames;
  frames.reserve(batch.size());
  for (const Checked& c : batch) frames.push_back(&c);
  // Each station's reports of the day one live source, numbered on; the
  // sources of days gone are not held any more.
  if (day != day_) {
    day_ = day;
    sources_.clear();
  }
  const std::vector<bool> kept = intake_.keep(
      archive_, frames,
      [&](const std::string& station) {
        DaySource& source = sources_[station];
        const std::string origin = archive_.identity() + "/sids/" + run_ + "/" + day + "/" + station;
        // A new map entry has an empty origin, which never matches, so a station's first batch of
        // the day starts at 1.
        if (source.origin != origin) source = {origin, 1};
        return FrameIntake::Source{{ArchiveSource::Kind::Stream, station, "SiDS", 0, 0, origin}, source.next};
      },
      why);
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (kept[i]) {
      // Numbers move on only for kept frames: from 1, three frames with two kept leave next at 3.
      ++sources_[batch[i].station].next;
      ++kept_;
    }
  return kept;
}

}  // namespace tirvane
