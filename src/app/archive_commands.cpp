#include "app/archive_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/station_settings.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "archive/archive.h"
#include "archive/archive_csv.h"
#include "archive/archive_import.h"
#include "archive/archive_sync.h"
#include "decoder/log_folder.h"
#include "decoder/timestamp_frame.h"
#include "decoder/value_text.h"
#include "export/atomic_file.h"
#include "export/csv_export.h"

namespace tirvane {
namespace {

std::unique_ptr<Archive> OpenArchive(const CommandLine& cl, ArchiveUse use, std::ostream& err) {
  try {
    return tirvane::OpenArchive(cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath, use);
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return nullptr;
  }
}

std::int64_t Milliseconds(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000)); }

}  // namespace

std::string StationOf(const CommandLine& cl) { return ResolveStation(cl, ReadConfiguration()).name; }

int RunImport(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const auto archive = OpenArchive(cl, ArchiveUse::Keep, err);
  if (!archive) return kExitFailure;
  const std::string station = StationOf(cl);
  // A folder gives every log under it.
  std::vector<std::string> logs;
  bool failed = false;
  for (const std::string& given : cl.files) {
    struct stat st {};
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<std::string> unreadable;
      const auto under = LogsUnder(given, &unreadable);
      logs.insert(logs.end(), under.begin(), under.end());
      for (const std::string& folder : unreadable) {
        Say(err, folder);
        failed = true;
      }
    } else {
      logs.push_back(given);
    }
  }
  for (const std::string& log : logs) {
    const ImportOutcome outcome = ImportLog(*archive, log, station);
    if (!outcome.ok) {
      Say(err, outcome.error);
      failed = true;
      continue;
    }
    if (outcome.alreadyKept) {
      out << log << ": already in the archive from " << station << "\n";
      continue;
    }
    out << log << ": " << CountsText(outcome.counts) << "\n";
  }
  return failed ? kExitFailure : 0;
}

int RunSync(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const std::string& fromName = cl.files[0];
  const std::string& toName = cl.files[1];
  try {
    // Copying from an archive makes none.
    const auto from = tirvane::OpenArchive(fromName, ArchiveUse::Read);
    const auto to = tirvane::OpenArchive(toName);
    const SyncOutcome outcome = SyncArchives(*from, *to, [&](const std::string& line) { out << line << "\n"; });
    out << outcome.sourcesCopied << " sources copied (" << outcome.receptions << " receptions), "
        << outcome.sourcesThere << " there already";
    if (outcome.elementSets) out << ", " << outcome.elementSets << " element sets new";
    if (!outcome.failures.empty()) out << ", " << outcome.failures.size() << " could not be copied";
    out << "\n";
    for (const std::string& failure : outcome.failures) Say(err, failure);
    if (!outcome.failures.empty()) return kExitFailure;
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return kExitFailure;
  }
  return 0;
}

int RunArchiveInfo(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const auto archive = OpenArchive(cl, ArchiveUse::Read, err);
  if (!archive) return kExitFailure;
  try {
    const ArchiveSummary s = archive->summary();
    out << "archive: " << archive->path() << "\n"
        << "telemetry records: " << s.telemetryRecords << "\n"
        << "telemetry receptions: " << s.telemetryReceptions << "\n"
        << "frames: " << s.frames << "\n"
        << "stations: ";
    for (std::size_t i = 0; i < s.stations.size(); ++i) out << (i ? ", " : "") << s.stations[i];
    out << "\n"
        << "first: " << (s.firstMs ? ArchiveTimeText(*s.firstMs) : std::string("-")) << "\n"
        << "last: " << (s.lastMs ? ArchiveTimeText(*s.lastMs) : std::string("-")) << "\n"
        << "size: " << s.sizeBytes << " bytes\n";
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return kExitFailure;
  }
  return 0;
}

int RunQuery(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  const auto archive = OpenArchive(cl, ArchiveUse::Read, err);
  if (!archive) return kExitFailure;
  TelemetryQuery query;
  if (cl.range) {
    query.fromMs = Milliseconds(cl.range->first);
    query.toMs = Milliseconds(cl.range->second);
  }
  query.station = cl.station;
  query.channels = cl.channels;

  // A file through the atomic writer: never half a file, never over the
  // archive.
  InputFiles inputs;
  inputs.add(archive->path());
  std::optional<AtomicFileWriter> file;
  if (!cl.outPath.empty()) file.emplace(cl.outPath, &inputs);
  try {
    WriteArchiveCsv(*archive, query, decimalMark, [&](std::string_view piece) {
      if (file) file->write(piece);
      else out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return kExitFailure;
  }
  if (!file) {
    out.flush();
    return out ? 0 : kExitFailure;
  }
  const WriteOutcome outcome = file->commit();
  if (!outcome.ok) {
    Say(err, outcome.message());
    return kExitFailure;
  }
  out << outcome.message() << "\n";
  return 0;
}

}  // namespace tirvane
