/*
 * Combines the station's place and the satellite's element sets into a track, and answers every
 * question about views and passes from that track. Each change of place or sets rebuilds the track
 * before changed() goes out, so listeners read the new state. Without a track the answers are
 * empty, NaN or the unchanged store. Times are in milliseconds, and element sets too far from the
 * time asked about are refused.
 */
#include "core/orbit_state.h"

#include <algorithm>
#include <cmath>

#include "orbit/satellite.h"
#include "time/calendar.h"

namespace tirvane {

std::string OrbitState::setLocationText(const QString& text) {
  locationText_ = text.trimmed();
  std::string error;
  if (locationText_.isEmpty()) {
    location_.reset();
  } else {
    const LocationRead read = ReadLocation(locationText_.toStdString());
    // A text that cannot be read also clears the place known before, and the track goes with it.
    location_ = read.location;
    if (!read.location) error = read.error;
  }
  rebuildTrack();
  emit changed();
  return error;
}

void OrbitState::addSets(const std::vector<ElementSet>& sets) {
  if (sets.empty()) return;
  // Only the first set of each list is compared, so the sets of one call are expected to belong to
  // one satellite.
  if (!elementSets_.empty() && elementSets_.front().catalogNumber != sets.front().catalogNumber)
    elementSets_.clear();
  for (const ElementSet& set : sets) {
    // The search includes sets added earlier in this loop, so a duplicate within the call is
    // dropped too.
    const bool known = std::any_of(elementSets_.begin(), elementSets_.end(), [&](const ElementSet& s) {
      return s.line1 == set.line1 && s.line2 == set.line2;
    });
    if (!known) elementSets_.push_back(set);
  }
  rebuildTrack();
  emit changed();
}

void OrbitState::setSets(std::vector<ElementSet> sets) {
  elementSets_ = std::move(sets);
  rebuildTrack();
  emit changed();
}

void OrbitState::rebuildTrack() {
  if (location_ && !elementSets_.empty())
    track_.emplace(elementSets_, *location_);
  else
    track_.reset();
}

QString OrbitState::tooOldAt(double timeMs) const {
  if (!track_) return {};
  const ElementSet& set = track_->setFor(timeMs);
  // Signed days: 216,000,000 ms after the epoch gives 2.5, and a time before the epoch gives a
  // negative age. An age of exactly kStaleElementDays is still accepted.
  const double age = (timeMs - static_cast<double>(set.epochMs())) / 86'400'000.0;
  if (std::fabs(age) <= kStaleElementDays) return {};
  const QString epoch = QString::fromStdString(
      UtcText(static_cast<double>(std::max<std::int64_t>(set.epochMs(), 0)), TimeUnit::Day, TimeRounding::Down));
  // The hint is filled in last, so a percent marker in its text cannot be taken for a place of
  // another argument.
  return QStringLiteral("The element set of %1 is %2 %3: too far to compute from (%4 days at most). %5")
      .arg(epoch, QString::fromStdString(ElementAgeText(age)), age < 0 ? QStringLiteral("before its epoch")
                                                                        : QStringLiteral("old"))
      .arg(static_cast<int>(kStaleElementDays))
      .arg(elementsHint_);
}

std::optional<ComputedView> OrbitState::computedView(const TelemetryStore& store, int record, QString* whyNot) const {
  // Only elements that are too old fill whyNot; the other empty answers leave it as the caller set
  // it.
  if (!track_ || record < 1 || record > store.recordCount()) return std::nullopt;
  const TelemetryRecord& r = store.record(record);
  if (!r.timeMs) return std::nullopt;
  if (const QString old = tooOldAt(static_cast<double>(*r.timeMs)); !old.isEmpty()) {
    if (whyNot) *whyNot = old;
    return std::nullopt;
  }
  return ComputeView(*track_, r);
}

std::vector<double> OrbitState::loggedMinusComputed(const TelemetryStore& store, ChannelIndex channel) const {
  const int count = store.recordCount();
  std::vector<double> values(static_cast<std::size_t>(count), std::nan(""));
  if (!track_) return values;
  for (int n = 1; n <= count; ++n) {
    const TelemetryRecord& record = store.record(n);
    if (!HasValue(record, channel)) continue;
    const auto view = computedView(store, n);
    if (!view) continue;
    const double logged = record.values[static_cast<std::size_t>(channel)];
    // Any channel other than azimuth is compared with the elevation, so callers must pass one of
    // these two.
    double difference = logged - (channel == channel::kAzimuth ? view->azimuthDeg : view->elevationDeg);
    // Takes the short way round the circle: 359 logged and 2 computed differ by 357, which becomes
    // -3.
    if (channel == channel::kAzimuth) difference = std::remainder(difference, 360.0);
    values[static_cast<std::size_t>(n - 1)] = difference;
  }
  return values;
}

PassSearch OrbitState::passes(double fromMs, double days, double minElevationDeg) const {
  // The age is checked at the start of the search only, not at its end.
  if (!track_ || !tooOldAt(fromMs).isEmpty()) return {};
  return FindPasses(*track_, fromMs, fromMs + days * 86'400'000.0, minElevationDeg);
}

QString OrbitState::nextPassText(double nowMs) const {
  if (!track_) return {};
  // Elements too old to plan with are said first.
  const ElementSet& set = track_->setFor(nowMs);
  const double age = (nowMs - static_cast<double>(set.epochMs())) / 86'400'000.0;
  // Checked here although passes() checks too: its empty result would otherwise read as no pass
  // within two days.
  if (std::fabs(age) > kStaleElementDays)
    return QStringLiteral("no next pass: the elements are %1 %2, too far to predict from")
        .arg(QString::fromStdString(ElementAgeText(age)), age < 0 ? QStringLiteral("ahead") : QStringLiteral("old"));
  const PassSearch search = passes(nowMs, 2);
  if (search.passes.empty())
    return search.fault != Sgp4Fault::None
               ? QStringLiteral("no next pass: %1").arg(QString::fromStdString(Sgp4FaultText(search.fault)))
               : QStringLiteral("no pass within two days");
  const Pass& next = search.passes.front();
  const QString highest = QStringLiteral("up to %1\u00B0").arg(std::lround(next.maxElevationDeg));
  if (next.aosMs <= nowMs) return QStringLiteral("pass now, %1").arg(highest);
  // Rounded up, so a pass still to come is never 0 minutes away: 90 s gives 2 min, and 71.5
  // minutes give 72, shown as 1 h 12 min.
  const auto minutes = static_cast<long long>(std::ceil((next.aosMs - nowMs) / 60'000.0));
  const QString in = minutes >= 60 ? QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60)
                                   : QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("next pass in %1, %2").arg(in, highest);
}

// The result refers to one of the two arguments, so both must outlive its use. The run's own store
// is never changed; the computed values go into the copy.
const TelemetryStore& OrbitState::withComputed(const TelemetryStore& store, TelemetryStore& filled) const {
  if (!track_) return store;
  filled = store;
  FillComputedViews(filled, *track_);
  return filled;
}

}  // namespace tirvane
