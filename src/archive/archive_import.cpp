#include "archive/archive_import.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "decoder/value_text.h"

namespace tirvane {

ImportOutcome ImportLog(Archive& archive, const std::string& path, const std::string& station,
                        const ImportProgress& progress, const ImportBusy& busy) {
  ImportOutcome outcome;
  std::uint64_t hash = 0, size = 0;
  std::string reason;
  if (!HashLog(path, hash, size, reason)) {
    outcome.ok = false;
    outcome.error = path + ": " + reason;
    return outcome;
  }
  // A log kept at the same moment as another program's, whose frames each
  // needs in an order the other holds, is begun again after a while: one
  // of the two then goes first. A lock held longer than the archive waits
  // for it is waited for again, however long: the archive is only busy.
  bool told = false;
  for (int attempt = 1;; ++attempt) {
    try {
      SourceTransaction kept(archive, {ArchiveSource::Kind::Log, station, path, hash, size, {}});
      if (!kept.begun()) {
        outcome.alreadyKept = true;
        return outcome;
      }
      ArchiveFrameSink sink(archive);
      DecoderSession session;
      session.setFrameSink(&sink);
      session.beginRunForSinkOnly();  // every telemetry frame, however many, straight to the archive
      FileOutcome read = session.beginLogFile(path);
      if (read.ok()) {
        for (;;) {
          if (const auto done = session.decodeLogStep()) {
            read = *done;
            break;
          }
          if (progress) {
            const ArchiveCounts& counts = archive.counts();
            const DecodeProgress step = session.stepProgress();
            progress(step.bytesRead, step.bytesTotal, counts.newRecords + counts.keptRecords);
          }
        }
      }
      if (!read.ok()) {
        outcome.ok = false;
        outcome.error = path + ": " + read.reason + "; nothing of it was kept";
        return outcome;
      }
      const DecodeReport report = session.fileReport();
      // An empty file holds no frame either: one rule for both.
      if (report.noKissLog() || size == 0) {
        outcome.ok = false;
        outcome.error = path + ": not a KISS log (no frame in its " + std::to_string(size) +
                        " bytes); nothing of it was kept";
        return outcome;
      }
      kept.commit();
      outcome.counts = archive.counts();
      return outcome;
    } catch (const ArchiveError& error) {
      if (error.tryAgain()) {
        if (busy && !told) busy(error.what());
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::min(attempt, 10) + std::rand() % 200));
        continue;
      }
      outcome.ok = false;
      outcome.error = error.what();
      return outcome;
    }
  }
}

}  // namespace tirvane
