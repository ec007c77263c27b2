/*
 * Carries out the command-line work on the telemetry archive: importing logs and SatNOGS files,
 * copying between two archives, summing one up and writing its records as CSV. Each command opens
 * its archive first, does its work through the archive library, puts results on `out` and
 * complaints on `err`, and returns 0 or kExitFailure. ArchiveError is caught around the archive
 * calls made here and turned into a message. Import carries on past a log or file that fails and
 * reports the failure in its exit status, while a query stops at its first error.
 */
#include "app/archive_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/setup.h"
#include "app/limits_command.h"
#include "app/progress_line.h"
#include "app/satnogs_import.h"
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


// "sample.kss: 45.2 of 100.0 MB, 120000 records, 8.1 MB/s, 7 s left",
// told at most five times a second over the line before.
class ImportProgressLine {
 public:
  ImportProgressLine(const std::string& log, std::ostream& err)
      : log_(log), line_(err), start_(std::chrono::steady_clock::now()) {}
  bool shown() const { return line_.shown(); }
  // Called over and over during one import. The rate is the average since construction, not the
  // speed of the moment, so the time left settles as the log is read. A call within 200 ms of the
  // last one told is dropped, even if it is the final one; the line may therefore stop short of
  // the full size.
  void operator()(std::uint64_t read, std::uint64_t size, std::uint64_t records) {
    const auto now = std::chrono::steady_clock::now();
    if (now - told_ < std::chrono::milliseconds(200)) return;
    told_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(read) / seconds : 0;
    // Megabytes, or kilobytes for a log under one.
    const bool small = size < 1'000'000;
    // The size of the whole log picks the unit, so it cannot change midway: a log of 450000 bytes
    // counts up to "450 of 450 kB" without decimals, one of 100000000 bytes reads "45.2 of 100.0
    // MB". The rate stays in MB/s for both.
    const double unit = small ? 1e3 : 1e6;
    const char* name = small ? "kB" : "MB";
    char text[200];
    std::snprintf(text, sizeof text, "%.*f of %.*f %s, %llu records, %.1f MB/s", small ? 0 : 1,
                  static_cast<double>(read) / unit, small ? 0 : 1, static_cast<double>(size) / unit, name,
                  static_cast<unsigned long long>(records), rate / 1e6);
    // The log's name is joined on outside the fixed buffer, so a long path cannot push the figures
    // out of it.
    std::string said = log_ + ": " + text;
    // Both tests guard the sum below: a rate of zero would divide by zero, and the sizes are
    // unsigned, so reading past the size first told would wrap to a huge number. With 54.8 MB to
    // go at 8.1 MB/s it gives 6.77, told as 7 s.
    if (rate > 0 && size > read)
      said += ", " + std::to_string(std::llround(static_cast<double>(size - read) / rate)) + " s left";
    line_.say(said);
  }
  // The line taken away again, for what is said of the log.
  void clear() { line_.clear(); }

 private:
  std::string log_;
  ProgressLine line_;
  std::chrono::steady_clock::time_point start_, told_{};
};

// Rounds to the nearest millisecond, where a cast alone would cut off: 12.3456 s becomes 12346,
// not 12345.
std::int64_t Milliseconds(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000)); }

}  // namespace

// Callers need only test the pointer: the reason has already been said, so they return
// kExitFailure without a message of their own.
std::unique_ptr<Archive> OpenArchive(const CommandLine& cl, ArchiveUse use, std::ostream& err) {
  try {
    return tirvane::OpenArchive(cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath, use);
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return nullptr;
  }
}

// The name must match exactly, case included. False also means that the archive could not be read;
// either way the reason is already on `err`.
bool StationIsKept(Archive& archive, const std::string& station, std::ostream& err) {
  // A name not kept (a typo) is said, with those that are.
  try {
    const std::vector<std::string> known = archive.stations();
    if (std::find(known.begin(), known.end(), station) != known.end()) return true;
    std::string list;
    for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
    Say(err, "no station \"", station, "\" in ", archive.path(), "; it holds ",
        known.empty() ? std::string("none yet") : list);
  } catch (const ArchiveError& error) {
    Say(err, error.what());
  }
  return false;
}

std::string StationOf(const CommandLine& cl) { return ResolveSetup(cl, ReadConfiguration()).station.name; }

int RunImport(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  const auto archive = OpenArchive(cl, ArchiveUse::Keep, err);
  if (!archive) return kExitFailure;
  const std::string station = StationOf(cl);
  // A folder gives every log under it, and SatNOGS's files beside them.
  std::vector<std::string> logs, satnogs;
  bool failed = false;
  for (const std::string& given : cl.files) {
    struct stat st {};
    // A path that stat fails on is not taken for a folder; it goes on as a file, and the import
    // that tries to read it reports the trouble.
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<std::string> unreadable;
      const auto under = LogsUnder(given, &unreadable);
      logs.insert(logs.end(), under.begin(), under.end());
      const auto files = SatnogsFilesUnder(given);
      satnogs.insert(satnogs.end(), files.begin(), files.end());
      for (const std::string& folder : unreadable) {
        Say(err, folder);
        failed = true;
      }
      // Said only when no folder was unreadable, since those were named just above and may be why
      // nothing was found.
      if (under.empty() && files.empty() && unreadable.empty()) {
        Say(err, "no .kss log under ", given);
        failed = true;
      }
    } else if (IsSatnogsFile(given)) {
      satnogs.push_back(given);
    } else {
      logs.push_back(given);
    }
  }
  // An export names no station: --station's, else SatNOGS.
  for (const std::string& file : satnogs)
    if (!ImportSatnogsFile(*archive, file, cl.station.value_or("SatNOGS"), out, err)) failed = true;
  // On a terminal, how far each log is, on one line written over.
  for (const std::string& log : logs) {
    ImportProgressLine line(log, err);
    // Passed by std::ref so that the import updates this very object, the one cleared below. When
    // the line is not shown, an empty ImportProgress goes in its place.
    const ImportOutcome outcome = ImportLog(
        *archive, log, station, line.shown() ? ImportProgress(std::ref(line)) : ImportProgress(),
        [&](const std::string& why) {
          line.clear();
          Say(err, why, ": another program is writing to the archive; waiting for it");
        });
    line.clear();
    if (!outcome.ok) {
      Say(err, outcome.error);
      failed = true;
      continue;
    }
    // Not a failure: importing the same log again still exits with 0.
    if (outcome.alreadyKept) {
      out << log << ": already in the archive from " << station << "\n";
      continue;
    }
    out << log << ": " << CountsText(outcome.counts) << "\n";
  }
  return failed ? kExitFailure : 0;
}

int RunSync(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  // Both names must be there already: nothing here checks that two were given.
  const std::string& fromName = cl.files[0];
  const std::string& toName = cl.files[1];
  try {
    // Copying from an archive makes none.
    const auto from = tirvane::OpenArchive(fromName, ArchiveUse::Read);
    // Opened second, so a source that cannot be opened throws before the target is touched.
    const auto to = tirvane::OpenArchive(toName);
    const SyncOutcome outcome = SyncArchives(*from, *to, [&](const std::string& line) { out << line << "\n"; });
    out << outcome.sourcesCopied << " sources copied (" << outcome.receptions << " receptions), "
        << outcome.sourcesThere << " there already";
    if (outcome.elementSets) out << ", " << outcome.elementSets << " element sets new";
    if (outcome.limitVersions)
      out << ", " << outcome.limitVersions << (outcome.limitVersions == 1 ? " version" : " versions") << " of the limits new";
    if (outcome.stationPlaces)
      out << ", " << outcome.stationPlaces << (outcome.stationPlaces == 1 ? " station's place" : " stations' places")
          << " new";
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
    // Where the receptions came from: logs, live sessions, SiDS, SatNOGS.
    std::uint64_t logs = 0, live = 0, sids = 0, satnogs = 0;
    for (const KeptSource& kept : archive->keptSources()) {
      const ArchiveSource& source = kept.source;
      // The order decides: the kind is tested before the names, so a log counts as a log whatever
      // it is called, and whatever matches nothing counts as a live session.
      if (source.kind == ArchiveSource::Kind::Log) ++logs;
      else if (source.name == "SiDS") ++sids;
      else if (source.name.starts_with("SatNOGS")) ++satnogs;
      else ++live;
    }
    const auto count = [](std::uint64_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string from;
    // Kinds with a count of zero are left out: 3 logs and 1 SiDS source give "3 logs, 1 SiDS
    // source", and no sources at all leave the text empty, shown as "-".
    for (const auto& [n, text] : {std::pair{logs, count(logs, "log", "logs")},
                                  std::pair{live, count(live, "live session", "live sessions")},
                                  std::pair{sids, count(sids, "SiDS source", "SiDS sources")},
                                  std::pair{satnogs, count(satnogs, "SatNOGS source", "SatNOGS sources")}})
      if (n) from += (from.empty() ? "" : ", ") + text;
    // (The sources come last: what reads the lines before keeps reading them.)
    out << "\n"
        << "first: " << (s.firstMs ? ArchiveTimeText(*s.firstMs) : std::string("-")) << "\n"
        << "last: " << (s.lastMs ? ArchiveTimeText(*s.lastMs) : std::string("-")) << "\n"
        << "size: " << s.sizeBytes << " bytes\n"
        << "sources: " << (from.empty() ? "-" : from) << "\n";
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
  // Checked before any output is begun, so a mistyped station gives an error and not an empty
  // table.
  if (cl.station && !StationIsKept(*archive, *cl.station, err)) return kExitFailure;
  // With --limits each value's level in a column after it.
  std::optional<Limits> limits;
  if (!cl.limitsPath.empty()) {
    limits = LoadLimits(cl, err);
    if (!limits) return kExitFailure;
  }

  // A file through the atomic writer: never half a file, never over the
  // archive.
  InputFiles inputs;
  // Declared before the writer, which holds on to a pointer to it, so that it is destroyed after
  // it.
  inputs.add(archive->path());
  std::optional<AtomicFileWriter> file;
  if (!cl.outPath.empty()) file.emplace(cl.outPath, &inputs);
  try {
    WriteArchiveCsv(
        *archive, query, decimalMark,
        [&](std::string_view piece) {
          if (file) file->write(piece);
          else out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        },
        {}, limits ? &*limits : nullptr);
  } catch (const ArchiveError& error) {
    // Returning here skips commit(). Without an output file, the pieces already sent to `out` stay
    // there, and only the exit status tells that the table is incomplete.
    Say(err, error.what());
    return kExitFailure;
  }
  if (!file) {
    // Flushed before the stream is tested, so that a write that fails only when the buffer is
    // emptied, as on a full disk, still shows in the exit status.
    out.flush();
    return out ? 0 : kExitFailure;
  }
  const WriteOutcome outcome = file->commit();
  if (!outcome.ok) {
    Say(err, outcome.message());
    return kExitFailure;
  }
  // Reached only when the table went to a file, so this message never mixes with CSV on `out`.
  out << outcome.message() << "\n";
  return 0;
}

}  // namespace tirvane
