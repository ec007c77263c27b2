// What the dashboard's API answers are made of: JSON text of the archive's
// values and times (a value that is none is null, a time ISO 8601 UTC),
// and the parameters of a request read, or why not.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "limits/limits.h"
#include "serving/http_service.h"

namespace tirvane::api {

inline constexpr const char* kJson = "application/json";
inline constexpr int kDefaultPoints = 1000;
inline constexpr int kMostPoints = 5000;

QString Text(std::string_view text);
QJsonValue Number(double v);              // null for no value
QJsonValue Time(std::int64_t ms);         // "2026-06-01T10:00:00.000Z"
HttpAnswer Json(const QJsonObject& object);  // 200, not to be cached
std::vector<std::string_view> StationNames(std::string_view joined);  // "A,B": A, B
QJsonArray Stations(const std::string& joined);  // "A,B" as ["A", "B"]

// A request's parameters: channels=9,31, from=T, to=T, points=N.
struct Params {
  std::vector<int> channels;
  std::optional<std::int64_t> fromMs, toMs;
  int points = kDefaultPoints;
  std::string error;  // what is wrong, for a 400
};
std::string Value(const QUrlQuery& query, const char* name);
Params ReadParams(const QUrlQuery& query, bool channelsNeeded);

// An archived record as the decoder's (its value texts made as the panel's).
TelemetryRecord AsRecord(const ArchivedRecord& record);
// "warning", "critical" or null: the channel's value under the limits in force.
QJsonValue LevelOf(const Limits* limits, const TelemetryRecord& record, ChannelIndex channel);

}  // namespace tirvane::api
