// Where the satellite is, as the window knows it: the station's place, the
// satellite's catalog number and element sets, the track they give, and
// what is computed from it for the run's records and the coming passes.
// A new place or new sets are signalled: computed values, passes and the
// chart of the pointing error follow.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "decoder/telemetry_store.h"
#include "orbit/station_view.h"
#include "orbit/track.h"

namespace tirvane {

class OrbitState : public QObject {
  Q_OBJECT

 public:
  explicit OrbitState(QObject* parent = nullptr) : QObject(parent) {}

  // The station's place, as --location and LOCATION= take it (blanks
  // around it ignored; empty: none). A text that is no place leaves none;
  // the error says why (empty when it is one).
  std::string setLocationText(const QString& text);
  const QString& locationText() const { return locationText_; }
  std::optional<Location> location() const { return location_; }
  // The satellite's catalog number among element sets of several (--norad,
  // NORAD=); none: the only one, or the one named like TIRVANE.
  void setNorad(std::optional<int> norad) { norad_ = norad; }
  std::optional<int> norad() const { return norad_; }
  // Sets of the satellite join those known, each once; sets of another
  // satellite replace them.
  void addSets(const std::vector<ElementSet>& sets);
  void setSets(std::vector<ElementSet> sets);
  const std::vector<ElementSet>& elementSets() const { return elementSets_; }

  // The satellite seen from the station: once the place and sets are known.
  const Track* track() const { return track_ ? &*track_ : nullptr; }
  // Azimuth, elevation and illumination computed for a record (1-based);
  // nothing without place, sets or a time of the record, nor from a set
  // more than kStaleElementDays from the record's time (`whyNot` says so).
  std::optional<ComputedView> computedView(const TelemetryStore& store, int record, QString* whyNot = nullptr) const;
  // Why nothing is computed for this time: the set for it is too old (or
  // too far before its epoch), and how to load others; empty when it is
  // not, or without a track.
  QString tooOldAt(double timeMs) const;
  // How the user loads other element sets, as the sentence that ends
  // tooOldAt's: the window's menu unless a command says its option.
  void setElementsHint(QString hint) { elementsHint_ = std::move(hint); }
  // Per record (index record - 1): the logged azimuth or elevation minus the
  // computed one (azimuth within -180 to 180), NaN where either is missing.
  std::vector<double> loggedMinusComputed(const TelemetryStore& store, ChannelIndex channel) const;
  // The passes from a time over some days; empty without a track.
  PassSearch passes(double fromMs, double days, double minElevationDeg = 0) const;
  // "next pass in 1 h 12 min, up to 47°" (or "pass now, up to 47°"); empty
  // without a track.
  QString nextPassText(double nowMs) const;
  // The store with computed values where it has none; the store itself
  // without a track.
  const TelemetryStore& withComputed(const TelemetryStore& store, TelemetryStore& filled) const;

 signals:
  // setLocationText, addSets (with sets) and setSets.
  void changed();

 private:
  void rebuildTrack();

  QString locationText_;
  std::optional<Location> location_;
  std::optional<int> norad_;
  std::vector<ElementSet> elementSets_;
  std::optional<Track> track_;
  QString elementsHint_ = QStringLiteral("File > Load Elements... loads sets of the time.");
};

}  // namespace tirvane
