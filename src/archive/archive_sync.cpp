#include "archive/archive_sync.h"

#include "archive/archive_keeper.h"

namespace tirvane {
namespace {

// A live session's receptions are made durable every so many, so that an
// interrupted copy loses little.
constexpr std::uint64_t kLiveStep = 5000;

}  // namespace

SyncOutcome SyncArchives(Archive& from, Archive& to, const std::function<void(const std::string&)>& copied) {
  SyncOutcome outcome;
  // A copy of an archive's file carries its identity: what each of the two
  // holds of the other cannot be told apart.
  if (from.identity() == to.identity())
    throw ArchiveError(from.path() + " and " + to.path() +
                       " are copies of one archive: --sync cannot tell what either lacks");
  const std::string back = to.identity() + "/";
  for (const KeptSource& kept : from.keptSources()) {
    ArchiveSource source = kept.source;
    if (source.origin.empty()) source.origin = from.identity() + "/" + std::to_string(kept.id);
    // What TO kept first and FROM copied from it.
    if (source.origin.starts_with(back)) {
      ++outcome.sourcesThere;
      continue;
    }
    const std::optional<std::uint64_t> upTo = to.keptUpTo(source.origin);
    const bool log = source.kind == ArchiveSource::Kind::Log;
    if (log && upTo) {
      ++outcome.sourcesThere;
      continue;
    }
    std::uint64_t sent = 0;
    try {
      if (!IsStationName(source.station))
        throw ArchiveError("the station's name is not one this program keeps (not UTF-8, or with \";\", \",\" "
                           "or control characters)");
      SourceTransaction copy(to, source);
      if (!copy.begun()) {  // the same log, kept by TO itself
        ++outcome.sourcesThere;
        continue;
      }
      // A source copied for the first time is copied whole, receptions at
      // offset 0 (reports kept by earlier receivers) too.
      from.replaySource(kept.id, upTo,
                        [&](FrameKind kind, std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
                            const TelemetryRecord* record) {
                          to.addFrame(kind, bytes, reception, record);
                          if (!log && ++sent % kLiveStep == 0) to.flush();
                        });
      copy.commit();
    } catch (const ArchiveError& error) {
      // One source that cannot be copied holds up none of the others.
      outcome.failures.push_back(source.station + " " + source.name + ": " + error.what());
      continue;
    }
    const ArchiveCounts& counts = to.counts();
    if (counts.receptions == 0 && counts.keptRecords == 0 && counts.newRecords == 0 && counts.otherFrames == 0) {
      ++outcome.sourcesThere;
      continue;
    }
    ++outcome.sourcesCopied;
    outcome.receptions += counts.receptions;
    if (copied) copied(source.station + " " + source.name + ": " + CountsText(counts));
  }
  outcome.elementSets = to.keepElementSets(from.elementSets());
  outcome.limitVersions = to.keepLimits(from.limitVersions());
  outcome.stationPlaces = to.keepStationPlaces(from.stationPlaces());
  return outcome;
}

}  // namespace tirvane
