/*
 * Turns archive values into JSON and request queries into checked parameters. ReadParams stops at
 * the first thing wrong and leaves the reason in the error text, so a caller must look at that
 * before using the other fields. AsRecord bridges the archive's records to the decoder's type,
 * which LevelOf needs to judge a value.
 */
#include "web/api_json.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "archive/archive_csv.h"
#include "time/calendar.h"

namespace tirvane::api {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// JSON has no way to write NaN or infinity, so both become null.
QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

QJsonValue Time(std::int64_t ms) { return Text(IsoUtcText(ms)); }

HttpAnswer Json(const QJsonObject& object) {
  const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
  HttpAnswer answer(200, bytes.toStdString(), kJson);
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

std::string Value(const QUrlQuery& query, const char* name) {
  return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded).toStdString();
}

Params ReadParams(const QUrlQuery& query, bool channelsNeeded) {
  Params p;
  const std::string channels = Value(query, "channels");
  if (channels.empty() && channelsNeeded) {
    p.error = "channels are needed: channels=9,31 (numbers 0 to 36)";
    return p;
  }
  // For "9,31" the first round takes "9" and goes on at 2; the second finds no comma, takes "31"
  // up to the end and stops. A comma at the end is accepted, while "9,,31" gives an empty piece
  // and is refused.
  for (std::size_t start = 0; start < channels.size();) {
    const std::size_t comma = std::min(channels.find(',', start), channels.size());
    const std::string one = channels.substr(start, comma - start);
    // At most two characters, all digits, are let through to stoi, which therefore has nothing to
    // throw about.
    const std::optional<ChannelIndex> channel = one.empty() || one.size() > 2 || !std::all_of(one.begin(), one.end(), ::isdigit)
                                                    ? std::nullopt
                                                    : std::optional<ChannelIndex>(std::stoi(one));
    if (!channel || *channel >= kChannelCount) {
      p.error = "unknown channel \"" + one.substr(0, 40) + "\": channels are numbers 0 to 36";
      return p;
    }
    // A channel named twice is kept once, at its first place.
    if (std::find(p.channels.begin(), p.channels.end(), *channel) == p.channels.end()) p.channels.push_back(*channel);
    if (p.channels.size() > 37) break;
    start = comma + 1;
  }
  for (auto [name, into] : {std::pair{"from", &p.fromMs}, std::pair{"to", &p.toMs}}) {
    const std::string text = Value(query, name);
    // A missing time stays unset, which leaves that end of the range for the caller to fill in or
    // leave open.
    if (text.empty()) continue;
    *into = ReadIsoUtc(text);
    if (!*into) {
      p.error = std::string(name) + " is not a time such as 2026-06-01T10:00:00.000Z: \"" + text.substr(0, 40) + "\"";
      return p;
    }
  }
  if (p.fromMs && p.toMs && *p.toMs < *p.fromMs) {
    p.error = "the range runs the other way: to is before from";
    return p;
  }
  if (const std::string points = Value(query, "points"); !points.empty()) {
    // Five digits fit an int, so stoi cannot overflow. Anything else becomes 0, which the range
    // test below refuses with the same message.
    const bool digits = points.size() <= 5 && std::all_of(points.begin(), points.end(), ::isdigit);
    p.points = digits ? std::stoi(points) : 0;
    if (p.points < 1 || p.points > kMostPoints) {
      p.error = "points is a number 1 to " + std::to_string(kMostPoints) + ", not \"" +
                points.substr(0, 40) + "\"";
      return p;
    }
  }
  return p;
}

// The names are views into the joined text, which must outlive them. An empty text gives no names.
std::vector<std::string_view> StationNames(std::string_view joined) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start < joined.size();) {
    const std::size_t comma = std::min(joined.find(',', start), joined.size());
    names.push_back(joined.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

QJsonArray Stations(const std::string& joined) {
  QJsonArray stations;
  for (const std::string_view name : StationNames(joined)) stations.append(Text(name));
  return stations;
}

TelemetryRecord AsRecord(const ArchivedRecord& r) {
  TelemetryRecord record;
  record.timestamp = ArchiveTimeText(r.timeMs);
  record.timeMs = r.timeMs;
  record.values = r.values;
  record.stationGiven = r.stationGiven;
  return record;
}

QJsonValue LevelOf(const Limits* limits, const TelemetryRecord& record, ChannelIndex channel) {
  if (!limits || !HasValue(record, channel)) return QJsonValue(QJsonValue::Null);
  // Limits can depend on the satellite's mode, so the mode is taken from the same record as the
  // value.
  const ChannelLimit* limit = limits->inForce(channel, record.values[channel::kMode]);
  if (!limit) return QJsonValue(QJsonValue::Null);
  const LimitLevel level = JudgeValue(*limit, record.values[static_cast<std::size_t>(channel)]).level;
  if (level == LimitLevel::InLimits) return QJsonValue(QJsonValue::Null);
  return Text(LevelName(level));
}

}  // namespace tirvane::api
