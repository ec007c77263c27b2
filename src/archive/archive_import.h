// --import: a log decoded as File > Open decodes it (every telemetry
// frame, however many) and kept in the archive as one source, all of it or
// nothing, waiting for a busy archive as long as it is only busy.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/archive.h"
#include "archive/archive_keeper.h"

namespace tirvane {

struct ImportOutcome {
  bool ok = true;
  bool alreadyKept = false;  // this log from this station was kept before
  ArchiveCounts counts;
  std::string error;  // when not ok: the path and why
};

// How far an import is: bytes of the log read, of how many, and telemetry
// records taken so far (new and kept before).
using ImportProgress = std::function<void(std::uint64_t bytesRead, std::uint64_t size, std::uint64_t records)>;

// Keeps a log. A file in which no KISS frame is found among its bytes is
// no log (an element set, a text) and is refused, nothing of it kept.
// A busy archive (another program holds its write lock, or a deadlock
// with one) is waited for as long as it is only busy: `busy` is told why
// once, the first time.
using ImportBusy = std::function<void(const std::string& why)>;
ImportOutcome ImportLog(Archive& archive, const std::string& path, const std::string& station,
                        const ImportProgress& progress = {}, const ImportBusy& busy = {});

}  // namespace tirvane
