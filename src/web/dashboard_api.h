// The dashboard's JSON API (and its CSV and metrics), answered from an
// archive opened for reading: what the pages ask and what a team's own
// tools may ask (docs/web.md shows each answer). Every answer is bounded:
// so many points a channel, so many alarms, so many bytes of CSV.
//
// Runs on the archive's reading thread; the answers go back to the serving
// thread as they are.
#pragma once

#include <QJsonObject>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "limits/limits.h"
#include "web/station_tracks.h"
#include "serving/http_service.h"

namespace tirvane {

// What the SiDS receiver answered, when it serves beside the dashboard:
// counted on the serving thread, read for /metrics.
struct SidsCounts {
  std::atomic<std::uint64_t> kept{0}, refused{0}, failed{0};
};

class DashboardApi {
 public:
  static constexpr std::size_t kMostAlarms = 1000;
  static constexpr std::size_t kMostCsvBytes = 64u << 20;

  // `limits`: those given (--limits), in force for every record; without
  // them each record is judged by the archive's version in force at its
  // time. `sids` is given where the receiver serves beside it.
  DashboardApi(char decimalMark, std::optional<Limits> limits, const SidsCounts* sids = nullptr,
               std::string layoutsDir = {});

  // The satellite's element sets, and the server's own station with its
  // place where known: for every station whose place is known (the
  // server's, and those the archive keeps from SiDS and SatNOGS) the next
  // pass on the front page, the passes from the elements, and the pointing
  // computed beside the logged one.
  void setOrbit(std::vector<ElementSet> sets, std::string ownStation, std::optional<Location> ownPlace) {
    tracks_.setOrbit(std::move(sets), std::move(ownStation), ownPlace);
  }

  // GET /api/latest[?after=MS]: the newest record (204 when it is not
  // newer than `after`, 404 when the archive holds none).
  HttpAnswer latest(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/record?time=T: the record at T (else the nearest within
  // kNearMs), its frame and every reception of it.
  static constexpr std::int64_t kNearMs = 10 * 60'000;
  HttpAnswer record(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/series?channels=9,31&from=T&to=T&points=N (points: at most
  // api::kMostPoints, default api::kDefaultPoints)
  HttpAnswer series(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/records.csv?channels=9,31&from=T&to=T: as --query writes it.
  HttpAnswer recordsCsv(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/alarms?from=T&to=T: newest first.
  HttpAnswer alarms(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/passes?from=T&to=T (default: the week before the newest
  // record, at most kMostPassDays): newest first, a pass being records no
  // more than kPassGapMs apart, with how many each station heard.
  static constexpr std::int64_t kPassGapMs = 10 * 60'000;
  static constexpr int kMostPassDays = 31;
  HttpAnswer passes(ArchiveReading& archive, const QUrlQuery& query) const;
  // GET /api/stations: each station's receptions, first and last heard,
  // the records only it heard (read anew when the archive gained
  // receptions, at most every kStationsSeconds).
  static constexpr int kStationsSeconds = 2;
  HttpAnswer stations(ArchiveReading& archive) const;
  // GET /api/layouts: the names of the layouts in the folder given;
  // GET /api/layout?name=NAME: one of them, its plots and their channels.
  // A name is letters, digits, '-' and '_' only: nothing leaves the folder.
  HttpAnswer layouts() const;
  HttpAnswer layout(const QUrlQuery& query) const;
  // GET /metrics, in Prometheus's text format.
  HttpAnswer metrics(ArchiveReading& archive) const;

  // A JSON error answer: {"error": why}.
  static HttpAnswer Error(int status, const std::string& why);

 private:
  // A record's time, stations, mode and 37 channels with their levels.
  QJsonObject recordJson(ArchiveReading& archive, const ArchivedRecord& record) const;
  const std::vector<StationSummary>& stationSummaries(ArchiveReading& archive) const;

  char mark_;
  std::optional<Limits> limits_;
  const SidsCounts* sids_;
  std::string layoutsDir_;
  // Read on the archive's reading thread only.
  mutable StationTracks tracks_;
  // Read on the archive's reading thread only: the stations' parts read
  // every reception, and /metrics is asked for every few seconds.
  mutable std::vector<StationSummary> stations_;
  mutable std::optional<std::chrono::steady_clock::time_point> stationsRead_;
  mutable std::uint64_t stationsReceptions_ = 0;
};

}  // namespace tirvane
