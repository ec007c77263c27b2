#include "archive/archive_limits.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_csv.h"

namespace tirvane {
namespace {

class Checker {
 public:
  Checker(ArchiveReading& archive, const Limits& limits, AlarmWatch& watch, const AlarmWatch::AlarmSink& raise)
      : archive_(archive), limits_(limits), watch_(watch), raise_(raise) {
    for (ChannelIndex c = 0; c < kChannelCount; ++c)
      if (!limits.ofChannel(c).empty()) channels_.push_back(c);
  }

  // The records from `fromMs` to `toMs` (both included), by the spans of
  // level `level` and finer; below the finest, record by record.
  void check(std::int64_t fromMs, std::int64_t toMs, int level) {
    if (fromMs > toMs) return;
    if (level < 0) {
      read(fromMs, toMs);
      return;
    }
    const std::int64_t width = kLevelWidthsMs[static_cast<std::size_t>(level)];
    std::vector<ArchiveSpan> spans;
    TelemetryQuery query;
    query.fromMs = fromMs;
    query.toMs = toMs;
    query.channels = channels_;
    archive_.queryLevels(width, query, [&](const ArchiveSpan& span) { spans.push_back(span); });
    // Spans of the finest level next to each other that cross a limit are
    // read in one query: where limits are often crossed, many small ones
    // cost more than the records.
    std::optional<std::pair<std::int64_t, std::int64_t>> toRead;
    const auto below = [&](std::int64_t from, std::int64_t to) {
      if (from > to) return;
      if (level == 0) {
        if (toRead && toRead->second + 1 == from) toRead->second = to;
        else {
          flush(toRead);
          toRead = std::pair(from, to);
        }
        return;
      }
      check(from, to, level - 1);
    };
    std::int64_t cursor = fromMs;
    for (const ArchiveSpan& span : spans) {
      // Before the span: the part of one that began before the range, or none.
      below(cursor, span.startMs - 1);
      const std::int64_t end = span.startMs + width - 1;
      if (end > toMs) {
        below(span.startMs, toMs);  // runs past the range: its part in it
        cursor = toMs + 1;
        break;
      }
      if (clean(span)) {
        flush(toRead);
        steps_.push_back({Step::Pass, span, 0, 0});
      } else {
        if (level == 0) toReadRecords_ += span.records;
        below(span.startMs, end);
      }
      cursor = end + 1;
    }
    below(cursor, toMs);
    flush(toRead);
  }

  // What check() found to do, done: the spans passed and the stretches
  // read in their order; or, where more than a third of the records would
  // be read anyway, every record in one read, which costs less than many
  // small ones (a server's round trips, a cursor each).
  void run(std::int64_t fromMs, std::int64_t toMs) {
    std::uint64_t passed = 0;
    for (const Step& step : steps_) passed += step.kind == Step::Pass ? step.span.records : 0;
    if (toReadRecords_ * 2 > passed) {
      read(fromMs, toMs);
      return;
    }
    for (const Step& step : steps_) {
      if (step.kind == Step::Pass) pass(step.span);
      else read(step.fromMs, step.toMs);
    }
  }

  // The query's records, one by one.
  void read(const TelemetryQuery& query) {
    archive_.queryTelemetry(query, [&](const ArchivedRecord& r) {
      ++result.records;
      ++result.recordsRead;
      watch_.judge({r.values, r.stationGiven}, ArchiveTimeText(r.timeMs), r.timeMs, r.stations, raise_);
    });
  }

  ArchiveCheck result;

 private:
  // Every value of every limited channel within all its limits, in any mode.
  bool clean(const ArchiveSpan& span) const {
    for (const ChannelIndex c : channels_) {
      const auto i = static_cast<std::size_t>(c);
      if (std::isnan(span.min[i])) continue;  // no value: never an alarm
      if (!limits_.withinAll(c, span.min[i], span.max[i])) return false;
    }
    return true;
  }
  // A clean span ends every stretch of a channel it holds values of (its
  // first value is within the limits), and raises nothing.
  void pass(const ArchiveSpan& span) {
    for (const ChannelIndex c : channels_)
      if (!std::isnan(span.min[static_cast<std::size_t>(c)])) watch_.endStretch(c);
    result.records += span.records;
  }
  void flush(std::optional<std::pair<std::int64_t, std::int64_t>>& range) {
    if (range) steps_.push_back({Step::Read, {}, range->first, range->second});
    range.reset();
  }
  void read(std::int64_t fromMs, std::int64_t toMs) {
    TelemetryQuery query;
    query.fromMs = fromMs;
    query.toMs = toMs;
    read(query);
  }

  struct Step {
    enum Kind { Pass, Read } kind;
    ArchiveSpan span;               // Pass: a clean span
    std::int64_t fromMs, toMs;      // Read: a stretch of records
  };

  ArchiveReading& archive_;
  const Limits& limits_;
  AlarmWatch& watch_;
  const AlarmWatch::AlarmSink& raise_;
  std::vector<int> channels_;
  std::vector<Step> steps_;
  std::uint64_t toReadRecords_ = 0;  // of the finest spans that cross a limit
};

}  // namespace

ArchiveCheck CheckArchiveLimits(ArchiveReading& archive, const Limits& limits, const TelemetryQuery& query,
                                AlarmWatch& watch, const AlarmWatch::AlarmSink& raise) {
  Checker checker(archive, limits, watch, raise);
  if (query.station) {
    checker.read(query);
    return checker.result;
  }
  const auto times = archive.telemetryTimes();
  if (!times) return {};
  const std::int64_t from = std::max(query.fromMs.value_or(times->first), times->first);
  const std::int64_t to = std::min(query.toMs.value_or(times->second), times->second);
  checker.check(from, to, static_cast<int>(kLevelWidthsMs.size()) - 1);
  checker.run(from, to);
  return checker.result;
}

ArchiveCheck CheckByKeptVersions(ArchiveReading& archive, const std::vector<ArchivedLimits>& versions,
                                 const TelemetryQuery& query, const AlarmWatch::AlarmSink& raise, LimitLevel& worst,
                                 const std::function<void(const ArchivedLimits&, const std::string& why)>& unread) {
  ArchiveCheck check;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    TelemetryQuery part = query;
    part.fromMs = std::max(query.fromMs.value_or(versions[i].loadedMs), versions[i].loadedMs);
    if (i + 1 < versions.size())
      part.toMs = std::min(query.toMs.value_or(versions[i + 1].loadedMs - 1), versions[i + 1].loadedMs - 1);
    if (part.toMs && *part.toMs < *part.fromMs) continue;
    const LimitsRead read = ReadLimits(versions[i].text);
    if (!read.limits) {
      unread(versions[i], read.error);
      continue;
    }
    AlarmWatch watch(*read.limits);
    const ArchiveCheck checked = CheckArchiveLimits(archive, *read.limits, part, watch, raise);
    check.records += checked.records;
    check.recordsRead += checked.recordsRead;
    worst = std::max(worst, watch.worst());
  }
  return check;
}

std::optional<Limits> KeptLimitsAt(const std::vector<ArchivedLimits>& versions, std::int64_t timeMs) {
  const ArchivedLimits* inForce = nullptr;
  for (const ArchivedLimits& version : versions)
    if (version.loadedMs <= timeMs) inForce = &version;
  if (!inForce) return std::nullopt;
  return ReadLimits(inForce->text).limits;
}

}  // namespace tirvane
