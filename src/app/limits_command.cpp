/*
 * Judges telemetry records against limits, prints a line for each alarm and turns the worst level
 * into an exit status. Given log files, RunCheckLimits() decodes each in a session of its own,
 * whose records reach the AlarmWatch through JudgingSink. Otherwise it queries the archive, under
 * the limits named or else the versions kept there. Both ways report through the same raise
 * callback, which counts, and meet again in one summary and StatusOf(). A log that cannot be read
 * sets failed instead of returning, so the alarms of the others still count.
 */
#include "app/limits_command.h"

#include <algorithm>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/setup.h"
#include "archive/archive_csv.h"
#include "archive/archive_limits.h"
#include "decoder/decoder_session.h"

namespace tirvane {
namespace {

// The records of a log as they are decoded, beyond the store too, each
// judged in turn.
class JudgingSink final : public FrameSink {
 public:
  // Both arguments are held by reference and must outlive the sink.
  JudgingSink(AlarmWatch& watch, const AlarmWatch::AlarmSink& raise) : watch_(watch), raise_(raise) {}
  void frameHeard(FrameKind kind, FrameBytes, const FileState&, std::uint64_t, const TelemetryRecord* record) override {
    if (kind != FrameKind::Telemetry || !record) return;
    ++records;
    watch_.judge(*record, raise_);
  }
  std::uint64_t records = 0;

 private:
  AlarmWatch& watch_;
  const AlarmWatch::AlarmSink& raise_;
};

// A warning in one log and another log unreadable gives kExitFailure; the same warning with
// everything read gives kExitWarnings.
int StatusOf(LimitLevel worst, bool failed) {
  // A critical alarm is certain whatever else could not be read; warnings
  // alone are not all there is to say where a part went unread.
  if (worst == LimitLevel::Critical) return kExitCritical;
  if (failed) return kExitFailure;
  return worst == LimitLevel::Warning ? kExitWarnings : 0;
}

}  // namespace

std::optional<Limits> LoadLimits(const CommandLine& cl, std::ostream& err) {
  const std::string path = ResolveSetup(cl, ReadConfiguration()).limitsPath;
  if (path.empty()) {
    Say(err, "no limits: give --limits FILE, or LIMITS = FILE in ", ConfigurationFileName());
    return std::nullopt;
  }
  LimitsRead read = ReadLimitsFile(path);
  if (!read.limits) {
    Say(err, read.error);
    return std::nullopt;
  }
  // A plain return of a member would copy the limits; std::move hands them over.
  return std::move(read.limits);
}

int RunCheckLimits(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  // Limits named (--limits, LIMITS=), or for the archive the versions it keeps.
  const bool named = !ResolveSetup(cl, ReadConfiguration()).limitsPath.empty();
  std::optional<Limits> limits;
  // Logs carry no limits of their own, so they need named ones. For the archive, limits may stay
  // empty, which selects the kept versions further down.
  if (named || !cl.files.empty()) {
    limits = LoadLimits(cl, err);
    if (!limits) return kExitFailure;
  }
  std::uint64_t warnings = 0, criticals = 0, records = 0;
  LimitLevel worst = LimitLevel::InLimits;
  const AlarmWatch::AlarmSink raise = [&](const Alarm& alarm) {
    // Both counters have the same type, so the conditional yields the counter itself and ++
    // changes it in place.
    ++(alarm.level == LimitLevel::Critical ? criticals : warnings);
    // Relies on LimitLevel rising from InLimits through Warning to Critical.
    worst = std::max(worst, alarm.level);
    out << AlarmLine(alarm, decimalMark) << '\n';
  };
  bool failed = false;
  if (!cl.files.empty()) {
    AlarmWatch watch(*limits);
    // Each log on its own: a stretch does not run on from one log into the next.
    for (const std::string& path : cl.files) {
      DecoderSession session;
      JudgingSink sink(watch, raise);
      session.setFrameSink(&sink);
      session.beginRunForSinkOnly();
      watch.reset();
      const FileOutcome outcome = session.decodeLogFile(path);
      // Added before the outcome is looked at: records judged ahead of a read error count, as
      // their alarms do.
      records += sink.records;
      if (!outcome.ok()) {
        Say(err, path, " could not be read: ", outcome.reason);
        failed = true;
      } else if (session.fileReport().noKissLog()) {
        Say(err, path, ": not a KISS log (no frame in it)");
        failed = true;
      }
    }
  } else {
    const auto archive = OpenArchive(cl, ArchiveUse::Read, err);
    if (!archive) return kExitFailure;
    if (cl.station && !StationIsKept(*archive, *cl.station, err)) return kExitFailure;
    TelemetryQuery query;
    if (cl.range) {
      // The query takes milliseconds, so a bound of 2 becomes 2000. Without a range the query
      // keeps its own defaults.
      query.fromMs = static_cast<std::int64_t>(cl.range->first * 1000);
      query.toMs = static_cast<std::int64_t>(cl.range->second * 1000);
    }
    query.station = cl.station;
    try {
      if (limits) {
        AlarmWatch watch(*limits);
        records = CheckArchiveLimits(*archive, *limits, query, watch, raise).records;
      } else {
        const std::vector<ArchivedLimits> versions = archive->limitVersions();
        if (versions.empty()) {
          Say(err, "no limits: give --limits FILE, or LIMITS = FILE in ", ConfigurationFileName(),
              ", or load them in the window (File > Limits...) to keep them in ", archive->path());
          return kExitFailure;
        }
        // A version that cannot be used does not stop the check, but it sets failed, so the status
        // is kExitFailure unless a critical alarm was raised.
        records = CheckByKeptVersions(*archive, versions, query, raise, worst,
                                      [&](const ArchivedLimits& version, const std::string& why) {
                                        Say(err, "the limits kept in ", archive->path(), " as loaded at ",
                                            ArchiveTimeText(version.loadedMs), ": ", why,
                                            "; the records until the next version are not judged");
                                        failed = true;
                                      })
                      .records;
      }
    } catch (const ArchiveError& error) {
      Say(err, error.what());
      failed = true;
    }
  }
  // Buffered lines may fail only when they are written out, so the flush has to come before out is
  // tested below.
  out.flush();
  Say(err, warnings + criticals, warnings + criticals == 1 ? " alarm" : " alarms", " (", criticals, " critical, ",
      warnings, warnings == 1 ? " warning" : " warnings", ") in ", records, records == 1 ? " record" : " records");
  if (!out) {
    // The alarms are not where they were asked for: say so. A critical
    // alarm is certain all the same.
    Say(err, "the alarms could not be written to standard output");
    failed = true;
  }
  return StatusOf(worst, failed);
}

}  // namespace tirvane
