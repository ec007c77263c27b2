/*
 * Opens the archive at the set path on demand, to read and to write separately, and runs at most
 * one range export at a time. The reader and the writer stay until setPath() names another place.
 */
#include "core/mission_archive.h"

#include "core/archive_export.h"

namespace tirvane {

MissionArchive::MissionArchive(QObject* parent) : QObject(parent) {}

MissionArchive::~MissionArchive() = default;

void MissionArchive::setPath(std::string path) {
  if (path == path_) return;
  // Listeners are told while the old writer still exists, so they can take its sink out of use
  // first.
  emit leaving();
  writer_.reset();
  reader_.reset();
  readError_.clear();
  path_ = std::move(path);
}

Archive* MissionArchive::reader() {
  if (reader_ || path_.empty()) return reader_.get();
  try {
    reader_ = OpenArchive(path_, ArchiveUse::Read);
    readError_.clear();
  } catch (const ArchiveError& error) {
    // The reader stays null after a failure, so the next call tries to open the archive again.
    readError_ = QString::fromLocal8Bit(error.what());
  }
  return reader_.get();
}

ArchiveWriter* MissionArchive::writer() {
  // Turning keeping off only withholds a writer already made; it lives on and writerIfMade() still
  // returns it.
  if (!keeping_ || path_.empty()) return nullptr;
  if (writer_) return writer_.get();
  writer_ = std::make_unique<ArchiveWriter>(path_);
  connect(writer_.get(), &ArchiveWriter::grew, this, &MissionArchive::grew);
  emit writerMade(writer_.get());
  return writer_.get();
}

bool MissionArchive::exportRange(const std::string& outPath, TelemetryQuery query, char decimalMark,
                                 InputFiles inputs, std::optional<Limits> limits) {
  if (rangeExport_) return false;
  inputs.add(path_);
  rangeExport_ = new ArchiveRangeExport(path_, outPath, std::move(query), decimalMark, std::move(inputs),
                                        std::move(limits), this);
  connect(rangeExport_, &ArchiveRangeExport::progress, this, &MissionArchive::rangeProgress);
  connect(rangeExport_, &ArchiveRangeExport::finished, this, [this](const QString& message, bool written) {
    // Its thread ends as it tells: gone at the next turn of the loop.
    rangeExport_->deleteLater();
    // Cleared before the signal, so a handler of rangeFinished() can start the next export at
    // once.
    rangeExport_ = nullptr;
    emit rangeFinished(written, message);
  });
  rangeExport_->start();
  return true;
}

void MissionArchive::cancelRange() {
  if (rangeExport_) rangeExport_->cancel();
}

}  // namespace tirvane
