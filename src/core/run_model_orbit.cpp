// The run model's orbit: the station's place, the satellite's element sets,
// the values computed from them, and the passes.
#include <QFile>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "archive/archive_elements.h"
#include "core/run_model.h"
#include "orbit/satellite.h"

namespace tirvane {

bool RunModel::setLocationText(const QString& text) {
  locationText_ = text.trimmed();
  if (locationText_.isEmpty()) {
    location_.reset();
    rebuildTrack();
    return true;
  }
  const LocationRead read = ReadLocation(locationText_.toStdString());
  location_ = read.location;
  if (!read.location) setStatus(QStringLiteral("Station location: %1").arg(QString::fromStdString(read.error)));
  rebuildTrack();
  return read.location.has_value();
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
  const SatellitePick pick = PickSatellite(read.sets, norad_, QFile::decodeName(path.c_str()).toStdString());
  if (!pick.error.empty()) return QString::fromStdString(pick.error);
  // Sets of another satellite than the one known replace them.
  if (!elementSets_.empty() && elementSets_.front().catalogNumber != pick.sets.front().catalogNumber)
    elementSets_.clear();
  for (const ElementSet& set : pick.sets) {
    const bool known = std::any_of(elementSets_.begin(), elementSets_.end(), [&](const ElementSet& s) {
      return s.line1 == set.line1 && s.line2 == set.line2;
    });
    if (!known) elementSets_.push_back(set);
  }
  // Kept aside; the status line says so once the archive has them.
  QString kept;
  if (ArchiveWriter* w = writer()) {
    w->keepElementSets(pick.sets);
    kept = kKeepingElements;
  }
  rebuildTrack();
  const ElementSet& newest = pick.sets.back();
  setStatus(QStringLiteral("%1 element set%2 of %3 loaded%4")
                .arg(pick.sets.size())
                .arg(pick.sets.size() == 1 ? "" : "s")
                .arg(newest.name.empty() ? QString::number(newest.catalogNumber)
                                         : QString::fromStdString(newest.name))
                .arg(kept));
  return {};
}

void RunModel::loadKeptElements() {
  if (archivePath_.empty() || !ArchiveIsThere(archivePath_)) return;
  Archive* a = archive();
  if (!a) return;
  try {
    const SatellitePick pick = PickSatellite(KeptElementSets(*a), norad_, "the archive");
    if (!pick.error.empty()) return;
    elementSets_ = pick.sets;
    rebuildTrack();
  } catch (const ArchiveError&) {
    // An archive that cannot be read now leaves the window without sets.
  }
}

void RunModel::rebuildTrack() {
  if (location_ && !elementSets_.empty())
    track_.emplace(elementSets_, *location_);
  else
    track_.reset();
  emit orbitChanged();
}

std::optional<ComputedView> RunModel::computedView(int record) const {
  if (!track_ || record < 1 || record > recordCount()) return std::nullopt;
  return ComputeView(*track_, session_.store().record(record));
}

std::vector<double> RunModel::loggedMinusComputed(ChannelIndex channel) const {
  const int count = recordCount();
  std::vector<double> values(static_cast<std::size_t>(count), std::nan(""));
  if (!track_) return values;
  for (int n = 1; n <= count; ++n) {
    const TelemetryRecord& record = session_.store().record(n);
    if (!HasValue(record, channel)) continue;
    const auto view = ComputeView(*track_, record);
    if (!view) continue;
    const double logged = record.values[static_cast<std::size_t>(channel)];
    double difference = logged - (channel == channel::kAzimuth ? view->azimuthDeg : view->elevationDeg);
    if (channel == channel::kAzimuth) difference = std::remainder(difference, 360.0);
    values[static_cast<std::size_t>(n - 1)] = difference;
  }
  return values;
}

void RunModel::setChartsPointingError(bool on) {
  if (on == pointingError_) return;
  pointingError_ = on;
  emit chartedChannelsChanged();
}

PassSearch RunModel::passes(double fromMs, double days, double minElevationDeg) const {
  if (!track_) return {};
  return FindPasses(*track_, fromMs, fromMs + days * 86'400'000.0, minElevationDeg);
}

QString RunModel::nextPassText(double nowMs) const {
  if (!track_) return {};
  // Elements too old to plan with are said first.
  const ElementSet& set = track_->setFor(nowMs);
  const double age = (nowMs - static_cast<double>(set.epochMs())) / 86'400'000.0;
  const QString stale = std::fabs(age) > kStaleElementDays
                            ? QStringLiteral(" (elements %1 old)").arg(QString::fromStdString(ElementAgeText(age)))
                            : QString();
  const PassSearch search = passes(nowMs, 2);
  if (search.passes.empty())
    return (search.fault != Sgp4Fault::None ? QStringLiteral("no next pass: %1").arg(QString::fromStdString(Sgp4FaultText(search.fault)))
                                            : QStringLiteral("no pass within two days")) +
           stale;
  const Pass& next = search.passes.front();
  const QString highest = QStringLiteral("up to %1\u00B0").arg(std::lround(next.maxElevationDeg));
  if (next.aosMs <= nowMs) return QStringLiteral("pass now, %1").arg(highest) + stale;
  const auto minutes = static_cast<long long>(std::ceil((next.aosMs - nowMs) / 60'000.0));
  const QString in = minutes >= 60 ? QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60)
                                   : QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("next pass in %1, %2").arg(in, highest) + stale;
}

const TelemetryStore& RunModel::exportStore() {
  if (!exportComputed_ || !track_) return session_.store();
  withComputed_ = session_.store();
  FillComputedViews(withComputed_, *track_);
  return withComputed_;
}

}  // namespace tirvane
