/*
 * Writes a range of the archive as CSV on a worker thread and answers by signals. start() launches
 * run(), which streams the text through an AtomicFileWriter and commits it last. cancel() only
 * sets a flag; run() looks at it as records pass and once more before the commit.
 */
#include "core/archive_export.h"

#include <QFile>
#include <algorithm>

#include "archive/archive_csv.h"

namespace tirvane {
namespace {

struct Cancelled {};

}  // namespace

ArchiveRangeExport::ArchiveRangeExport(std::string archivePath, std::string outPath, TelemetryQuery query,
                                       char decimalMark, InputFiles inputs, std::optional<Limits> limits,
                                       QObject* parent)
    : QObject(parent),
      archivePath_(std::move(archivePath)),
      outPath_(std::move(outPath)),
      query_(std::move(query)),
      decimalMark_(decimalMark),
      inputs_(std::move(inputs)),
      limits_(std::move(limits)) {}

ArchiveRangeExport::~ArchiveRangeExport() {
  // Set first, so that join() need not wait for the whole export.
  cancel();
  if (thread_.joinable()) thread_.join();
}

void ArchiveRangeExport::start() {
  // The thread stays joinable after run() returns, so an export starts once at most.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void ArchiveRangeExport::run() {
  QString message;
  bool written = false;
  try {
    const auto archive = OpenArchive(archivePath_, ArchiveUse::Read);
    AtomicFileWriter writer(outPath_, &inputs_);
    // How far: the share of the range's time written, told at each step.
    const std::int64_t from = query_.fromMs.value_or(0), to = query_.toMs.value_or(from);
    int told = -1;
    const auto each = [&](const ArchivedRecord& record) {
      if (cancelled_) throw Cancelled{};
      // Without an end `to` equals `from`: no progress is told, and the division below never meets
      // 0.
      if (to <= from) return;
      // 30 s into a 120 s range gives 30000 * 100 / 120000 = 25.
      const int percent = static_cast<int>(std::clamp<std::int64_t>((record.timeMs - from) * 100 / (to - from), 0, 100));
      if (percent != told) emit progress(told = percent);
    };
    WriteArchiveCsv(
        *archive, query_, decimalMark_, [&](std::string_view piece) { writer.write(piece); }, each,
        limits_ ? &*limits_ : nullptr);
    if (cancelled_) throw Cancelled{};
    // From here on a cancel comes too late.
    const WriteOutcome outcome = writer.commit();
    message = QFile::decodeName(outcome.message().c_str());
    written = outcome.ok;
  } catch (const Cancelled&) {
    message = QStringLiteral("Export Range cancelled: nothing was written");
  } catch (const ArchiveError& error) {
    message = QString::fromLocal8Bit(error.what());
  }
  emit finished(message, written);
}

}  // namespace tirvane
