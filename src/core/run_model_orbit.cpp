// The run model's orbit: the station's place and the satellite's element
// sets as the window's commands give them, kept in the archive and said.
#include <QFile>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "archive/archive_elements.h"
#include "core/run_model.h"
#include "orbit/satellite.h"

namespace tirvane {

bool RunModel::setLocationText(const QString& text) {
  const std::string error = orbit_.setLocationText(text);
  if (!error.empty()) setStatus(QStringLiteral("Station location: %1").arg(QString::fromStdString(error)));
  emit orbitChanged();
  return error.empty();
}

QString RunModel::loadElementFile(const std::string& path) {
  const QString name = QFile::decodeName(path.c_str());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return name + QStringLiteral(": no such element file");
  if (st.st_size > (64 << 20)) return name + QStringLiteral(": too large for an element file");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const ElementsRead read = ReadElementSets(text.str());
  if (read.error) return name + QStringLiteral(": ") + QString::fromStdString(read.error->text());
  const SatellitePick pick = PickSatellite(read.sets, orbit_.norad(), QFile::decodeName(path.c_str()).toStdString());
  if (!pick.error.empty()) return QString::fromStdString(pick.error);
  orbit_.addSets(pick.sets);
  // Kept aside; the status line says so once the archive has them.
  QString kept;
  if (ArchiveWriter* w = writer()) {
    w->keepElementSets(pick.sets);
    kept = kKeepingElements;
  }
  emit orbitChanged();
  const ElementSet& newest = pick.sets.back();
  setStatus(QStringLiteral("%1 element set%2 of %3 loaded%4")
                .arg(pick.sets.size())
                .arg(pick.sets.size() == 1 ? "" : "s")
                .arg(newest.name.empty() ? QString::number(newest.catalogNumber)
                                         : QString::fromStdString(newest.name))
                .arg(kept));
  return {};
}

void RunModel::setElementSets(std::vector<ElementSet> sets) {
  orbit_.setSets(std::move(sets));
  emit orbitChanged();
}

void RunModel::loadKeptElements() {
  if (archive_.path().empty() || !ArchiveIsThere(archive_.path())) return;
  Archive* a = archive_.reader();
  if (!a) return;
  try {
    const SatellitePick pick = PickSatellite(KeptElementSets(*a), orbit_.norad(), "the archive");
    if (!pick.error.empty()) return;
    orbit_.setSets(pick.sets);
    emit orbitChanged();
  } catch (const ArchiveError&) {
    // An archive that cannot be read now leaves the window without sets.
  }
}

const TelemetryStore& RunModel::exportStore() {
  if (!exportComputed_) return session_.store();
  return orbit_.withComputed(session_.store(), withComputed_);
}

}  // namespace tirvane
