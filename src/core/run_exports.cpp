/*
 * Writes one of a run's exports to a path derived from its log, and turns the outcome into text
 * for the status line. An empty result leaves the status line as it is.
 */
#include "core/run_exports.h"

#include <QFile>
#include <array>

#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"

namespace tirvane {
namespace {

QString Said(const WriteOutcome& outcome) { return QFile::decodeName(outcome.message().c_str()); }

}  // namespace

std::optional<QString> WriteRunExport(RunExport kind, const std::string& log, const TelemetryStore& store, int shown,
                                      char decimalMark, const InputFiles& inputs) {
  switch (kind) {
    case RunExport::Csv:
      // Without a log the CSV export ends silently, while the other two say that there is no input
      // file.
      if (log.empty()) return std::nullopt;
      return Said(WriteCsvFile(OutputPathFor(log, kCsvSuffix), store, decimalMark, &inputs));
    case RunExport::Tlm: {
      if (log.empty()) return QStringLiteral("no input file");
      // The record on the panel, from its values: the same texts the panel shows.
      std::array<std::string, kChannelCount> texts;
      // A run without records has no record to look up; the report is then written with empty
      // texts.
      if (store.recordCount() > 0) texts = RecordValueTexts(store.record(shown), decimalMark);
      return Said(WriteTlmFile(OutputPathFor(log, kTlmSuffix), texts, &inputs));
    }
    case RunExport::Mag: {
      if (log.empty()) return QStringLiteral("no input file");
      const WriteOutcome outcome = WriteMagFile(OutputPathFor(log, kMagSuffix), store, decimalMark, &inputs);
      // Only a failure is told here; a magnetometer file that was written gives no message.
      if (!outcome.ok) return Said(outcome);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace tirvane
