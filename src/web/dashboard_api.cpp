/*
 * Answers the dashboard's requests from an archive passed in with each call, as JSON, CSV or
 * metrics text. Query parameters are checked first and a bad one is answered 400 with the reason;
 * then the archive is queried and its records are turned into the answer. Limits given at
 * construction take precedence over the versions kept in the archive, and the answers about limits
 * follow that choice. Station summaries are costly enough to be cached between calls, and the
 * station list and the metrics share that cache.
 */
#include "web/dashboard_api.h"

#include "web/api_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "archive/archive_csv.h"
#include "archive/archive_limits.h"
#include "core/chart_layout.h"
#include "orbit/station_view.h"
#include "decoder/value_text.h"
#include "time/calendar.h"

namespace tirvane {

using api::AsRecord;
using api::Json;
using api::LevelOf;
using api::Number;
using api::Params;
using api::ReadParams;
using api::Stations;
using api::Text;
using api::Time;
using api::Value;
constexpr const char* kJson = api::kJson;

namespace {
// "observation 5678, station 42, network" of "SatNOGS observation 5678,
// station 42, network".
std::string SatnogsPart(const std::string& name) {
  // Expects a name that begins with the seven characters of "SatNOGS" and skips the commas and
  // spaces after them. A name of nothing more gives an empty text.
  std::size_t at = std::string_view("SatNOGS").size();
  while (at < name.size() && (name[at] == ',' || name[at] == ' ')) ++at;
  return name.substr(std::min(at, name.size()));
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A label value of the metrics' text format: backslash, quote and line
// feed escaped.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A quote or backslash gets a backslash before it and is then added itself below, while a line
    // feed is replaced whole and skips that last step. So a"b becomes a\"b, and a line feed
    // becomes a backslash and an n.
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// The counts are kept as a plain pointer: they may be null, which leaves them out of the metrics,
// and otherwise must outlive this object. An empty folder name means there are no layouts.
DashboardApi::DashboardApi(char decimalMark, std::optional<Limits> limits, const SidsCounts* sids,
                           std::string layoutsDir)
    : mark_(decimalMark), limits_(std::move(limits)), sids_(sids), layoutsDir_(std::move(layoutsDir)) {}

namespace {

// The name becomes part of a file path in layout(), so dots and slashes are left out and it cannot
// lead to another folder. The cast is needed because isalnum is undefined for negative values,
// which a plain char can have.
bool IsLayoutName(std::string_view name) {
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

}  // namespace

HttpAnswer DashboardApi::layouts() const {
  QJsonArray names;
  // With an error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code error;
  if (!layoutsDir_.empty())
    for (const auto& entry : std::filesystem::directory_iterator(layoutsDir_, error)) {
      const std::filesystem::path& path = entry.path();
      // Files whose names layout() would refuse are not offered either. The cap of 200 applies in
      // the order the folder is read, before the sorting.
      if (path.extension() == ".layout" && IsLayoutName(path.stem().string()) && names.size() < 200)
        names.append(Text(path.stem().string()));
    }
  // A directory is read in no particular order, so the names are sorted to give the same list each
  // time.
  QStringList sorted;
  for (const QJsonValue& n : names) sorted << n.toString();
  sorted.sort();
  return Json({{"layouts", QJsonArray::fromStringList(sorted)}});
}

HttpAnswer DashboardApi::layout(const QUrlQuery& query) const {
  const std::string name = Value(query, "name");
  // Comes before the path is put together, and only the first 40 characters of a refused name are
  // repeated in the answer.
  if (!IsLayoutName(name)) return Error(400, "a layout's name is letters, digits, - and _, not \"" + name.substr(0, 40) + "\"");
  if (layoutsDir_.empty()) return Error(404, "no layouts here: the server was started without --layouts DIR");
  const std::string path = layoutsDir_ + "/" + name + ".layout";
  if (!std::filesystem::is_regular_file(path)) return Error(404, "no layout \"" + name + "\"");
  const ChartLayoutRead read = ReadChartLayoutFile(path);
  if (!read.layout) return Error(500, "the layout \"" + name + "\" cannot be read: " + read.error.substr(read.error.find(": ") + 2));
  QJsonArray plots;
  for (const ChartLayout::Plot& plot : read.layout->plots) {
    QJsonArray channels;
    for (const ChannelIndex c : plot.channels) channels.append(c);
    plots.append(QJsonObject{{"channels", channels}, {"size", plot.size}});
  }
  return Json({{"name", Text(name)}, {"plots", plots}});
}

// Needs no object, so ArchiveReads uses it as well for its own failures.
HttpAnswer DashboardApi::Error(int status, const std::string& why) {
  QJsonObject object{{"error", Text(why)}};
  return {status, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(), kJson};
}

HttpAnswer DashboardApi::latest(ArchiveReading& archive, const QUrlQuery& query) const {
  const auto times = archive.telemetryTimes();
  if (!times) return Error(404, "the archive holds no telemetry records yet");
  if (const std::string after = Value(query, "after"); !after.empty()) {
    // Sixteen digits fit a 64-bit integer with room to spare, so stoll below cannot overflow; a
    // sign or a space is refused here too.
    const bool digits = after.size() <= 16 && std::all_of(after.begin(), after.end(), ::isdigit);
    if (!digits) return Error(400, "after is milliseconds since 1970, not \"" + after.substr(0, 40) + "\"");
    // A viewer that polls with the time it last got receives an empty 204 until a newer record
    // comes, which spares building the whole record.
    if (times->second <= std::stoll(after)) return {204, ""};
  }
  TelemetryQuery newest;
  // Both ends are the newest time, so the query covers a single millisecond.
  newest.fromMs = newest.toMs = times->second;
  ArchivedRecord found;
  archive.queryTelemetry(newest, [&](const ArchivedRecord& r) { found = r; });
  QJsonObject answer = recordJson(archive, found);
  // The next pass over each station whose place is known, the server's
  // first, then the soonest.
  if (tracks_.known()) {
    std::vector<std::pair<std::string, Pass>> passes;
    for (const std::string& name : tracks_.placedStations(archive))
      if (const std::optional<Pass> next = tracks_.nextPassOf(archive, name)) passes.emplace_back(name, *next);
    // The server's own station keeps the front place only if it has a next pass and came first in
    // the list; the sorting then starts behind it. With its own pass at 12:00, B at 11:00 and C at
    // 10:00 the order is own, C, B.
    const bool own = !passes.empty() && passes.front().first == tracks_.ownStation();
    std::stable_sort(passes.begin() + (own ? 1 : 0), passes.end(),
                     [](const auto& a, const auto& b) { return a.second.aosMs < b.second.aosMs; });
    QJsonArray list;
    for (const auto& [name, pass] : passes)
      list.append(QJsonObject{{"station", Text(name)},
                              {"aos", Time(static_cast<std::int64_t>(pass.aosMs))},
                              {"los", Time(static_cast<std::int64_t>(pass.losMs))},
                              {"maxElevation", pass.maxElevationDeg}});
    // The single next pass is the list's first, so it is the own station's where that has one,
    // even if another station's comes sooner.
    if (!list.isEmpty()) answer.insert("nextPass", list.first());
    answer.insert("nextPasses", list);
  }
  return Json(answer);
}

QJsonObject DashboardApi::recordJson(ArchiveReading& archive, const ArchivedRecord& found) const {
  const TelemetryRecord record = AsRecord(found);
  // Kept limits are those of the record's own time, so an old record is judged by what applied
  // then and not by the newest version. They are not looked up at all when limits were given.
  const std::optional<Limits> kept = limits_ ? std::nullopt : KeptLimitsAt(archive.limitVersions(), found.timeMs);
  // Points into limits_ or the local kept, and is null when there are neither; LevelOf then
  // answers null for each channel.
  const Limits* limits = limits_ ? &*limits_ : kept ? &*kept : nullptr;
  const std::array<std::string, kChannelCount> texts = ShownValueTexts(record, mark_);
  QJsonArray channels;
  std::vector<std::string_view> groupOrder;
  std::map<std::string_view, QJsonArray> groups;
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(c)];
    channels.append(QJsonObject{{"number", c},
                                {"name", Text(ChannelName(c))},
                                {"unit", Text(info.unit)},
                                {"value", HasValue(record, c) ? Number(record.values[static_cast<std::size_t>(c)])
                                                              : QJsonValue(QJsonValue::Null)},
                                {"text", Text(texts[static_cast<std::size_t>(c)])},
                                {"level", LevelOf(limits, record, c)}});
    // The map sorts its captions by name, so the order in which the groups first appear in the
    // channel table is kept separately and used for the answer.
    if (!groups.count(info.group)) groupOrder.push_back(info.group);
    groups[info.group].append(c);
  }
  QJsonArray groupList;
  for (const std::string_view caption : groupOrder)
    groupList.append(QJsonObject{{"caption", Text(caption)}, {"channels", groups[caption]}});
  // A mode without a name is sent as its number, so a reader of the answer must expect either a
  // text or a number.
  const std::optional<std::string_view> mode = ModeName(record.values[channel::kMode]);
  return {{"time", Time(found.timeMs)},
          {"timeMs", static_cast<double>(found.timeMs)},
          {"stations", Stations(found.stations)},
          {"mode", mode ? QJsonValue(Text(*mode)) : Number(record.values[channel::kMode])},
          {"limits", limits ? QJsonValue(limits_ ? "given" : "kept") : QJsonValue(QJsonValue::Null)},
          {"channels", channels},
          {"groups", groupList}};
}

HttpAnswer DashboardApi::record(ArchiveReading& archive, const QUrlQuery& query) const {
  const std::string text = Value(query, "time");
  const std::optional<std::int64_t> at = ReadIsoUtc(text);
  if (!at) return Error(400, "time is needed, a time such as 2026-06-01T10:00:00.000Z, not \"" + text.substr(0, 40) + "\"");
  // The record at the time, else the nearest within kNearMs (a point of a
  // plot that stands for many records names its stretch's start).
  TelemetryQuery around;
  // The window reaches equally far to both sides. An exact match has distance 0 and wins over its
  // neighbours.
  around.fromMs = *at - kNearMs;
  around.toMs = *at + kNearMs;
  std::optional<ArchivedRecord> nearest;
  std::int64_t apart = 0;
  archive.queryTelemetry(around, [&](const ArchivedRecord& r) {
    const std::int64_t d = r.timeMs > *at ? r.timeMs - *at : *at - r.timeMs;
    // Only a smaller distance replaces the choice, so of two records equally far away the one
    // delivered first stays. With 10:00 asked for and records at 09:58 and 10:01, the distances
    // are 2 minutes and 1, and 10:01 is taken.
    if (!nearest || d < apart) nearest = r, apart = d;
  });
  if (!nearest) return Error(404, "no record within " + std::to_string(kNearMs / 60'000) + " minutes of " + IsoUtcText(*at));
  QJsonObject answer = recordJson(archive, *nearest);
  // Frames are looked up at the time of the record found, not at the time asked for, which may lie
  // minutes away.
  const std::vector<ArchivedFrame> frames = archive.telemetryFramesAt(nearest->timeMs);
  if (!frames.empty()) {
    QString hex;
    // Two digits for each byte, with a leading zero where needed: 10 becomes "0A".
    for (const std::uint8_t b : frames.front().bytes) hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    answer.insert("frame", hex);
    QJsonArray receptions;
    // Bytes and receptions both come from the first frame of that time, so they belong together.
    for (const ArchivedReception& r : frames.front().receptions) {
      const bool stream = r.sourceKind == ArchiveSource::Kind::Stream;
      // SatNOGS's sources name the observation: "SatNOGS observation 5678,
      // station 42, network".
      const bool satnogs = stream && r.sourceName.starts_with("SatNOGS");
      // These two kinds of stream are named as the source in the answer. Other streams are called
      // "live" and give their source name under "from", and what is no stream is a "log".
      const bool named = stream && (r.sourceName == "SiDS" || satnogs);
      // A log by its file's name only: where it lies on the keeper's disk
      // is nobody's business.
      const std::string file = r.sourceName.substr(r.sourceName.find_last_of('/') + 1);
      QJsonObject computed;
      // A place in the sky is computed only for a reception with a time, at a station that has a
      // track; otherwise "computed" stays null. It is sent beside the logged azimuth and elevation
      // and does not replace them.
      if (const Track* track = r.timeMs ? tracks_.trackOf(archive, r.station) : nullptr) {
        TelemetryRecord at;
        at.timestamp = ArchiveTimeText(*r.timeMs);
        at.timeMs = r.timeMs;
        if (const std::optional<ComputedView> view = ComputeView(*track, at))
          computed = {{"azimuth", view->azimuthDeg}, {"elevation", view->elevationDeg},
                      {"illumination", view->illumination}};
      }
      receptions.append(QJsonObject{{"station", Text(r.station)},
                                    {"computed", computed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(computed)},
                                    {"time", r.timeMs ? Time(*r.timeMs) : QJsonValue(QJsonValue::Null)},
                                    {"azimuth", r.azimuth ? QJsonValue(*r.azimuth) : QJsonValue(QJsonValue::Null)},
                                    {"elevation", r.elevation ? QJsonValue(*r.elevation) : QJsonValue(QJsonValue::Null)},
                                    {"illumination", r.illumination ? QJsonValue(*r.illumination) : QJsonValue(QJsonValue::Null)},
                                    {"source", satnogs ? QStringLiteral("SatNOGS")
                                               : named ? Text(r.sourceName)
                                               : stream ? QStringLiteral("live") : QStringLiteral("log")},
                                    {"from", Text(satnogs ? SatnogsPart(r.sourceName)
                                                  : named ? std::string() : stream ? r.sourceName : file)}});
    }
    answer.insert("receptions", receptions);
  }
  return Json(answer);
}

HttpAnswer DashboardApi::series(ArchiveReading& archive, const QUrlQuery& query) const {
  const Params p = ReadParams(query, true);
  if (!p.error.empty()) return Error(400, p.error);
  const auto times = archive.telemetryTimes();
  // An end that was not given is taken from the archive's first or last record.
  const std::int64_t from = p.fromMs.value_or(times ? times->first : 0);
  // Keeps the range from running backwards, for instance when only a start after the newest record
  // was given. ReadParams can compare the two ends only when both are in the request.
  const std::int64_t to = std::max(p.toMs.value_or(times ? times->second : 0), from);
  // Each channel's limits as lines: those for any mode, of the limits in
  // force at the range's end.
  const std::optional<Limits> kept = limits_ ? std::nullopt : KeptLimitsAt(archive.limitVersions(), to);
  const Limits* limits = limits_ ? &*limits_ : kept ? &*kept : nullptr;
  QJsonArray series;
  // An empty archive gives an empty list of series, not an error.
  if (times) {
    const MissionDrawing drawing = DrawMission(archive, p.channels, from, to, p.points);
    // Each channel's points, a bucket each of the range's `points` parts:
    // the least, greatest and mean value and how many records.
    const double bucketMs = std::max(1.0, static_cast<double>(to - from + 1) / p.points);
    for (const int c : p.channels) {
      struct Bucket {
        std::int64_t timeMs = 0;
        // Starting from the infinities lets the first value taken set both bounds.
        double min = INFINITY, max = -INFINITY, sum = 0;
        std::uint64_t count = 0;
        bool spans = false;
      };
      std::map<std::int64_t, Bucket> buckets;
      const auto bucketOf = [&](std::int64_t t) {
        // A span may start before the range; it is counted in the first bucket instead of getting
        // a negative index.
        return static_cast<std::int64_t>(std::floor(static_cast<double>(std::max(t, from) - from) / bucketMs));
      };
      const auto take = [&](std::int64_t t, double lo, double hi, std::uint64_t n, bool span) {
        // A channel without a value in a span or record adds nothing here, so the count is of
        // values of this channel only.
        if (!std::isfinite(lo) || !std::isfinite(hi) || n == 0) return;
        Bucket& b = buckets[bucketOf(t)];
        if (b.count == 0) b.timeMs = std::max(t, from);
        b.min = std::min(b.min, lo);
        b.max = std::max(b.max, hi);
        // For a single record lo and hi are the same, so this adds the value itself: 3 and 5 give
        // a sum of 8, a count of 2 and a mean of 4. For a span it is only a midpoint.
        b.sum += (lo + hi) / 2 * static_cast<double>(n);
        b.count += n;
        // One span is enough to make the bucket's mean null, as its true mean cannot be had from a
        // least and a greatest value.
        b.spans = b.spans || span;
      };
      for (const ArchiveSpan& s : drawing.spans)
        take(s.startMs, s.min[static_cast<std::size_t>(c)], s.max[static_cast<std::size_t>(c)], s.records, true);
      for (const ArchivedRecord& r : drawing.records) {
        const TelemetryRecord record = AsRecord(r);
        // A record can hold some of the channels asked for and not others, so this is tested for
        // each channel anew.
        if (!HasValue(record, c)) continue;
        const double v = r.values[static_cast<std::size_t>(c)];
        take(r.timeMs, v, v, 1, false);
      }
      QJsonArray points;
      // The map goes through the buckets in time order. Buckets without values do not exist in it,
      // so a gap in the data is a gap in the points.
      for (const auto& [index, b] : buckets)
        points.append(QJsonArray{static_cast<double>(b.timeMs), b.min, b.max,
                                 b.spans ? QJsonValue(QJsonValue::Null) : QJsonValue(b.sum / static_cast<double>(b.count)),
                                 static_cast<double>(b.count)});
      QJsonObject bounds;
      // The bounds come from the first limit listed for the channel, and a bound that is not set
      // is left out of the object.
      if (const std::vector<const ChannelLimit*> of = limits ? limits->ofChannel(c) : std::vector<const ChannelLimit*>{};
          !of.empty())
        for (auto [name, bound] : {std::pair{"warning_low", of.front()->warningLow}, std::pair{"warning_high", of.front()->warningHigh},
                                   std::pair{"critical_low", of.front()->criticalLow},
                                   std::pair{"critical_high", of.front()->criticalHigh}})
          if (bound) bounds.insert(QLatin1String(name), *bound);
      series.append(QJsonObject{{"channel", c}, {"name", Text(ChannelName(c))},
                                {"unit", Text(ChannelTable[static_cast<std::size_t>(c)].unit)},
                                {"limits", bounds}, {"points", points}});
    }
  }
  return Json({{"from", Time(from)}, {"to", Time(to)}, {"series", series}});
}

HttpAnswer DashboardApi::recordsCsv(ArchiveReading& archive, const QUrlQuery& query) const {
  const Params p = ReadParams(query, true);
  if (!p.error.empty()) return Error(400, p.error);
  TelemetryQuery q;
  q.fromMs = p.fromMs;
  q.toMs = p.toMs;
  q.channels = p.channels;
  std::string body;
  bool tooMuch = false;
  // A type of its own, so the catch below takes only this stop and lets the archive's errors
  // through to the caller.
  struct TooMuch {};
  try {
    WriteArchiveCsv(archive, q, mark_, [&](std::string_view piece) {
      // The whole text is built in memory before it is sent. The test comes before the append, so
      // the body does not grow past the maximum, and throwing is what ends the writer early.
      if (body.size() + piece.size() > kMostCsvBytes) throw TooMuch{};
      body.append(piece);
    });
  } catch (const TooMuch&) {
    tooMuch = true;
  }
  if (tooMuch)
    return Error(413, "the range holds more than " + std::to_string(kMostCsvBytes >> 20) +
                          " MB of CSV; ask for a shorter one, or use --query");
  HttpAnswer answer(200, std::move(body), "text/csv; charset=utf-8");
  answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"records.csv\"");
  return answer;
}

HttpAnswer DashboardApi::alarms(ArchiveReading& archive, const QUrlQuery& query) const {
  const Params p = ReadParams(query, false);
  if (!p.error.empty()) return Error(400, p.error);
  TelemetryQuery q;
  q.fromMs = p.fromMs;
  q.toMs = p.toMs;
  std::vector<Alarm> raised;
  std::uint64_t count = 0;
  const AlarmWatch::AlarmSink raise = [&](const Alarm& alarm) {
    // Counts the alarms that are later dropped too, so the answer can give the full number beside
    // the number shown.
    ++count;
    raised.push_back(alarm);
    // The newest are kept: the oldest half goes when the list is full.
    if (raised.size() >= 2 * kMostAlarms) raised.erase(raised.begin(), raised.begin() + kMostAlarms);
  };
  // A kept version of the limits that cannot be read does not fail the request; it is listed under
  // "problems" with its loading time and the reason.
  std::vector<std::string> unread;
  LimitLevel worst = LimitLevel::InLimits;
  if (limits_) {
    AlarmWatch watch(*limits_);
    CheckArchiveLimits(archive, *limits_, q, watch, raise);
  } else {
    CheckByKeptVersions(archive, archive.limitVersions(), q, raise, worst,
                        [&](const ArchivedLimits& version, const std::string& why) {
                          unread.push_back("the limits loaded at " + IsoUtcText(version.loadedMs) + ": " + why);
                        });
  }
  QJsonArray list;
  // Alarms were collected oldest first, so going backwards gives the newest. The list may hold
  // nearly twice the maximum at this point, and the rest is left off here.
  for (auto it = raised.rbegin(); it != raised.rend() && static_cast<std::size_t>(list.size()) < kMostAlarms; ++it)
    list.append(QJsonObject{{"time", it->timeMs ? Time(*it->timeMs) : QJsonValue(Text(it->time))},
                            {"channel", it->channel},
                            {"name", Text(ChannelName(it->channel))},
                            {"value", Number(it->value)},
                            {"level", Text(LevelName(it->level))},
                            {"bound", Text(it->bound)},
                            {"limit", Number(it->limit)},
                            {"stations", Stations(it->stations)}});
  QJsonArray problems;
  for (const std::string& u : unread) problems.append(Text(u));
  return Json({{"alarms", list}, {"count", static_cast<double>(count)}, {"shown", list.size()},
               {"limits", limits_ ? "given" : "kept"}, {"problems", problems}});
}

HttpAnswer DashboardApi::passes(ArchiveReading& archive, const QUrlQuery& query) const {
  const Params p = ReadParams(query, false);
  if (!p.error.empty()) return Error(400, p.error);
  const auto times = archive.telemetryTimes();
  if (!times) return Json({{"passes", QJsonArray()}});
  // Without a range the week before the newest record.
  const std::int64_t to = p.toMs.value_or(times->second);
  // Counted back from the end of the range, so a request with only an end gets the week before
  // that end. A request with only a start runs up to the newest record and can exceed the most
  // days allowed.
  const std::int64_t from = p.fromMs.value_or(to - 7 * 86'400'000LL);
  if (to - from > kMostPassDays * 86'400'000LL)
    return Error(400, "ask for passes of at most " + std::to_string(kMostPassDays) + " days");
  // A pass: records no more than kPassGapMs apart.
  struct Pass_ {
    std::int64_t first = 0, last = 0;
    std::uint64_t records = 0;
    std::map<std::string, std::uint64_t> stations;
  };
  std::vector<Pass_> found;
  TelemetryQuery q;
  q.fromMs = from;
  q.toMs = to;
  // Only times and stations are used below, so one channel is asked for instead of all.
  q.channels = {channel::kUptime};
  archive.queryTelemetry(q, [&](const ArchivedRecord& r) {
    // Compares with the last record of the latest run, which relies on the records coming in time
    // order. With a gap of 10 minutes, records at 10:00, 10:08 and 10:19 would make two runs, as
    // 11 minutes separate the last two.
    if (found.empty() || r.timeMs - found.back().last > kPassGapMs) found.push_back({r.timeMs, r.timeMs, 0, {}});
    Pass_& pass = found.back();
    pass.last = r.timeMs;
    ++pass.records;
    // A record heard by two stations counts once for each, so the stations' numbers can add up to
    // more than the run's records.
    for (const std::string_view name : api::StationNames(r.stations)) ++pass.stations[std::string(name)];
  });
  // With elements, the passes over a station whose place is known
  // (station=NAME, else the server's own) are the orbit's: the records
  // within each, and how much of it was heard.
  const std::string over = Value(query, "station").empty() ? tracks_.ownStation() : Value(query, "station");
  // Without a track for the station, the runs of records found above are themselves the answer,
  // further down.
  if (const Track* track = tracks_.trackOf(archive, over)) {
    const PassSearch search = FindPasses(*track, static_cast<double>(from), static_cast<double>(to), 0);
    std::vector<Pass> orbit = search.passes;
    QJsonArray list;
    for (auto it = orbit.rbegin(); it != orbit.rend(); ++it) {
      std::uint64_t records = 0;
      std::int64_t first = 0, last = 0;
      std::map<std::string, std::uint64_t> stations;
      // A run belongs to a pass when the two overlap at all, and it then brings its full count of
      // records and stations. A pass without any run stays in the list with 0 records.
      for (const Pass_& run : found)
        if (run.last >= it->aosMs && run.first <= it->losMs) {
          records += run.records;
          // Zero stands for not yet set, so the first run that overlaps sets the start and later
          // ones can only move it earlier.
          first = first ? std::min(first, run.first) : run.first;
          last = std::max(last, run.last);
          for (const auto& [name, n] : run.stations) stations[name] += n;
        }
      QJsonArray by;
      for (const auto& [name, n] : stations) by.append(QJsonObject{{"station", Text(name)}, {"records", static_cast<double>(n)}});
      // The time from first to last record, cut to the pass, over the length of the pass: for
      // 10:00 to 10:10 heard from 10:02 to 10:08 it is 6 of 10 minutes, or 0.6. Silence between
      // the first and the last record is not taken off.
      const double share = records ? std::clamp((static_cast<double>(std::min<std::int64_t>(last, static_cast<std::int64_t>(it->losMs))) -
                                                 std::max(static_cast<double>(first), it->aosMs)) / (it->losMs - it->aosMs), 0.0, 1.0)
                                   : 0.0;
      list.append(QJsonObject{{"aos", Time(static_cast<std::int64_t>(it->aosMs))}, {"los", Time(static_cast<std::int64_t>(it->losMs))},
                              {"maxElevation", it->maxElevationDeg}, {"first", records ? Time(first) : QJsonValue(QJsonValue::Null)},
                              {"last", records ? Time(last) : QJsonValue(QJsonValue::Null)},
                              {"records", static_cast<double>(records)}, {"stations", by}, {"heard", share}});
    }
    return Json({{"from", Time(from)}, {"to", Time(to)}, {"station", Text(over)}, {"passes", list}});
  }
  QJsonArray list;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    QJsonArray stations;
    for (const auto& [name, n] : it->stations)
      stations.append(QJsonObject{{"station", Text(name)}, {"records", static_cast<double>(n)}});
    list.append(QJsonObject{{"first", Time(it->first)}, {"last", Time(it->last)},
                            {"records", static_cast<double>(it->records)}, {"stations", stations}});
  }
  return Json({{"from", Time(from)}, {"to", Time(to)}, {"passes", list}});
}

const std::vector<StationSummary>& DashboardApi::stationSummaries(ArchiveReading& archive) const {
  // Read again once the archive holds receptions it did not, at most
  // every kStationsSeconds.
  const auto now = std::chrono::steady_clock::now();
  // The count is read before the summaries, so receptions that arrive in between make it differ at
  // the next call and lead to another reading.
  const std::uint64_t receptions = archive.summary().telemetryReceptions;
  // The first call reads at once. Later ones read only when the count has changed and the interval
  // is over, so the list may lag a little behind the archive. The steady clock keeps a change of
  // the system time from upsetting the interval.
  if (!stationsRead_ || (receptions != stationsReceptions_ && now - *stationsRead_ >= std::chrono::seconds(kStationsSeconds))) {
    stations_ = archive.stationSummaries();
    stationsRead_ = now;
    stationsReceptions_ = receptions;
  }
  // Refers to the cache itself, whose contents a later call may replace.
  return stations_;
}

HttpAnswer DashboardApi::stations(ArchiveReading& archive) const {
  // Each station's newest place, where it said one.
  std::map<std::string, std::string> places;
  // A later entry for the same station overwrites the earlier one, so the result depends on the
  // archive listing its places oldest first.
  for (const StationPlace& p : archive.stationPlaces()) places[p.station] = p.place;
  QJsonArray list;
  for (const StationSummary& s : stationSummaries(archive))
    list.append(QJsonObject{{"station", Text(s.station)},
                            {"place", places.count(s.station) ? QJsonValue(Text(places[s.station])) : QJsonValue(QJsonValue::Null)},
                            {"receptions", static_cast<double>(s.receptions)},
                            {"first", s.firstMs ? Time(*s.firstMs) : QJsonValue(QJsonValue::Null)},
                            {"last", s.lastMs ? Time(*s.lastMs) : QJsonValue(QJsonValue::Null)},
                            {"onlyItHeard", static_cast<double>(s.onlyItHeard)}});
  return Json({{"stations", list}});
}

HttpAnswer DashboardApi::metrics(ArchiveReading& archive) const {
  const ArchiveSummary summary = archive.summary();
  std::string text;
  text += "# HELP tirvane_records Telemetry records in the archive.\n# TYPE tirvane_records gauge\n";
  text += "tirvane_records " + std::to_string(summary.telemetryRecords) + "\n";
  text += "# HELP tirvane_receptions Receptions of telemetry records in the archive.\n# TYPE tirvane_receptions gauge\n";
  // These numbers come from the cache and can lag behind the record count above, which is fresh
  // for each request.
  for (const StationSummary& s : stationSummaries(archive))
    text += "tirvane_receptions{station=\"" + LabelValue(s.station) + "\"} " + std::to_string(s.receptions) + "\n";
  text += "# HELP tirvane_stations Stations whose frames the archive keeps.\n# TYPE tirvane_stations gauge\n";
  text += "tirvane_stations " + std::to_string(summary.stations.size()) + "\n";
  // Age and alarms need a newest record; for an empty archive these metrics are left out instead
  // of being sent as 0.
  if (summary.lastMs) {
    text += "# HELP tirvane_newest_record_age_seconds Age of the newest telemetry record.\n"
            "# TYPE tirvane_newest_record_age_seconds gauge\n";
    // Whole seconds, cut off: 90,500 ms gives 90.
    text += "tirvane_newest_record_age_seconds " + std::to_string((NowMs() - *summary.lastMs) / 1000) + "\n";
    // The alarms of the 24 hours before the newest record.
    std::uint64_t warnings = 0, criticals = 0;
    const AlarmWatch::AlarmSink count = [&](const Alarm& a) {
      ++(a.level == LimitLevel::Critical ? criticals : warnings);
    };
    TelemetryQuery day;
    // The day ends at the newest record and not now, so the alarm numbers stay as they are while
    // nothing new arrives. The age above shows how old they are.
    day.fromMs = *summary.lastMs - 86'400'000;
    day.toMs = *summary.lastMs;
    LimitLevel worst = LimitLevel::InLimits;
    if (limits_) {
      AlarmWatch watch(*limits_);
      CheckArchiveLimits(archive, *limits_, day, watch, count);
    } else {
      // Versions of the limits that cannot be read are passed over here; the alarms answer is the
      // one that lists them.
      CheckByKeptVersions(archive, archive.limitVersions(), day, count, worst, [](const ArchivedLimits&, const std::string&) {});
    }
    text += "# HELP tirvane_alarms Alarms in the 24 hours before the newest record.\n# TYPE tirvane_alarms gauge\n";
    text += "tirvane_alarms{level=\"warning\"} " + std::to_string(warnings) + "\n";
    text += "tirvane_alarms{level=\"critical\"} " + std::to_string(criticals) + "\n";
  }
  if (sids_) {
    text += "# HELP tirvane_sids_reports_total SiDS reports answered, by answer.\n"
            "# TYPE tirvane_sids_reports_total counter\n";
    // Each counter is loaded separately, so a report answered meanwhile may show in one number and
    // not yet in another.
    for (auto [answer, n] : {std::pair{"kept", sids_->kept.load()}, std::pair{"refused", sids_->refused.load()},
                             std::pair{"failed", sids_->failed.load()}})
      text += "tirvane_sids_reports_total{answer=\"" + LabelValue(answer) + "\"} " + std::to_string(n) + "\n";
  }
  return {200, std::move(text), "text/plain; version=0.0.4; charset=utf-8"};
}

}  // namespace tirvane
