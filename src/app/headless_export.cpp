/*
 * Decodes the given logs in one run and writes the chosen exports beside the last one. Pane text
 * streams into pending files through PaneFiles while the session decodes, whereas CSV, MAG and TLM
 * are made afterwards from the session's record store. No export gets its final name until all
 * logs have been read whole and a wanted track has been found, so an early return leaves earlier
 * exports alone. A full store or a failed write is remembered in the exit status while the
 * remaining exports go ahead.
 */
#include "app/headless_export.h"

#include <algorithm>
#include <array>
#include <memory>

#include "app/diagnostic.h"
#include "app/orbit_commands.h"
#include "decoder/decoder_session.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"
#include "orbit/satellite.h"
#include "orbit/station_view.h"

namespace tirvane {
namespace {

// Ties a pane to the export kind that selects it, both when PaneFiles opens its files and when the
// export loop commits them. Csv, Mag and Tlm are missing because they have no pane.
constexpr std::array<std::pair<Pane, ExportKind>, 4> kPaneExports = {{
    {Pane::Beacons, ExportKind::Beacons},
    {Pane::Experiments, ExportKind::Experiments},
    {Pane::Images, ExportKind::Images},
    {Pane::TelemetryDump, ExportKind::Dump},
}};

std::string_view PaneSuffix(Pane pane) {
  switch (pane) {
    case Pane::Beacons: return "_beacons.txt";
    case Pane::Experiments: return "_experiments.txt";
    case Pane::Images: return "_images.txt";
    case Pane::TelemetryDump: return "_dump.txt";
  }
  return {};
}

// Streams the chosen panes straight into their files while decoding, so
// memory does not grow with the log.
class PaneFiles final : public PaneSink {
 public:
  PaneFiles(const std::vector<ExportKind>& chosen, const std::string& lastLog,
            const InputFiles& inputs) {
    // Walking the table and not the chosen list means a kind named twice still opens one writer.
    // Panes that were not chosen keep a null writer, which the methods below test.
    for (const auto& [pane, kind] : kPaneExports) {
      if (std::find(chosen.begin(), chosen.end(), kind) == chosen.end()) continue;
      auto& writer = writers_[static_cast<std::size_t>(pane)];
      writer = std::make_unique<AtomicFileWriter>(OutputPathFor(lastLog, PaneSuffix(pane)), &inputs);
      if (pane == Pane::TelemetryDump)
        for (const auto& line : TelemetryDumpHeader()) writer->writeLine(line);
    }
  }

  bool wantsLines(Pane pane) const override {
    return writers_[static_cast<std::size_t>(pane)] != nullptr;
  }
  void appendLine(Pane pane, std::string_view line) override {
    if (auto& writer = writers_[static_cast<std::size_t>(pane)]) writer->writeLine(line);
  }

  std::unique_ptr<AtomicFileWriter>& writer(Pane pane) {
    return writers_[static_cast<std::size_t>(pane)];
  }

 private:
  // Indexed by the numeric value of Pane, so those values must stay within 0 to 3; a further pane
  // needs a larger array as well as a row in the table.
  std::array<std::unique_ptr<AtomicFileWriter>, 4> writers_;
};

}  // namespace

int StoreFullStatus(std::uint64_t framesNotStored, std::ostream& err) {
  if (framesNotStored == 0) return 0;
  Say(err, framesNotStored, " telemetry frames were not stored: the decoder holds at most ",
      TelemetryStore::kCapacity, " records");
  return kExitStoreFull;
}

int RunHeadlessExport(const CommandLine& commandLine, char decimalMark, std::ostream& out,
                      std::ostream& err) {
  int status = 0;
  const std::string& lastLog = commandLine.files.back();
  InputFiles inputs;
  // All logs are registered before the first writer is made, since each writer gets this list to
  // keep an export from landing on a log.
  for (const auto& file : commandLine.files) inputs.add(file);
  PaneFiles panes(commandLine.exports, lastLog, inputs);
  // The session holds a pointer to panes, so panes is declared first and outlives it.
  DecoderSession session(&panes);

  session.beginRun();
  int unread = 0;
  for (const auto& file : commandLine.files) {
    const FileOutcome outcome = session.decodeLogFile(file);
    if (!outcome.ok()) {
      Say(err, file, ": ", outcome.reason);
      ++unread;
      continue;
    }
    // What each log gave, so that a log with fewer records than expected
    // explains itself.
    const DecodeReport report = session.fileReport();
    Say(err, ReportSummary(file, report));
    if (commandLine.verbose) err << ReportText(file, report);
  }
  // Exports of a partly read run would replace good files with poorer ones;
  // the pane files written so far are unnamed and vanish with their writers.
  if (unread > 0) {
    Say(err, "nothing was written: ", unread, " of ", commandLine.files.size(), " log",
        (commandLine.files.size() == 1 ? "" : "s"), (unread == 1 ? " was" : " were"), " not read whole");
    return kExitFailure;
  }
  if (const auto lost = session.framesNotStored()) {
    Say(err, lost, " telemetry frame", (lost == 1 ? " was" : "s were"),
        " not stored: the decoder holds at most ", TelemetryStore::kCapacity, " records");
    // Not final: the exports are still written, and a failed one turns this 3 into 1, never the
    // other way round.
    status = kExitStoreFull;
  }

  const auto report = [&](const WriteOutcome& outcome) {
    if (outcome.ok) {
      out << outcome.message() << '\n';
    } else {
      Say(err, outcome.message());
      status = kExitFailure;
    }
  };

  // Computed azimuth, elevation and illumination where the logs have none,
  // only when asked: files keep their meaning otherwise.
  TelemetryStore withComputed;
  if (commandLine.computedPosition) {
    const auto track = TrackOf(commandLine, err);
    if (!track) {
      Say(err, "nothing was written");
      return kExitFailure;
    }
    // Filled in on a copy, so the session's own records stay as decoded.
    withComputed = session.store();
    const FilledViews filled = FillComputedViews(withComputed, *track);
    Say(err, "computed azimuth, elevation and illumination for ", filled.records, " record",
        (filled.records == 1 ? "" : "s"));
    if (filled.oldestSet)
      if (const auto warning = StaleElementsWarning(*filled.oldestSet, filled.oldestAgeDays))
        Say(err, "warning: ", *warning);
  }
  const TelemetryStore& store = commandLine.computedPosition ? withComputed : session.store();
  for (const ExportKind kind : commandLine.exports) {
    switch (kind) {
      case ExportKind::Csv:
        report(WriteCsvFile(OutputPathFor(lastLog, kCsvSuffix), store, decimalMark, &inputs));
        break;
      case ExportKind::Mag:
        report(WriteMagFile(OutputPathFor(lastLog, kMagSuffix), store, decimalMark, &inputs));
        break;
      case ExportKind::Tlm: {
        // The record the panel would show: N brought into 1..RecordCount as
        // the scroll bar does; no texts at all without records.
        std::array<std::string, kChannelCount> texts;
        // The count test also guards the clamp, whose upper bound must not be below 1. With 5
        // records, a request for 9 gives record 5, while 0 or no request gives record 1.
        if (const int count = store.recordCount(); count > 0) {
          const long long n = std::clamp<long long>(commandLine.record.value_or(1), 1, count);
          texts = RecordValueTexts(store.record(static_cast<int>(n)), decimalMark);
        }
        report(WriteTlmFile(OutputPathFor(lastLog, kTlmSuffix), texts, &inputs));
        break;
      }
      default:
        // The pane's lines are already in its file, and commit() gives it the final name. Only
        // chosen kinds get here, so the constructor has made the writer.
        for (const auto& [pane, paneKind] : kPaneExports)
          if (paneKind == kind) report(panes.writer(pane)->commit());
        break;
    }
  }
  return status;
}

}  // namespace tirvane
