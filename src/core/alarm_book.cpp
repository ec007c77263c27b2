/*
 * Judges telemetry records against the loaded limits and gathers the alarms in one list, filled
 * through judge() by decoded runs and live sessions alike. A session judges by its own copy of the
 * limits, so load() can replace limits_ meanwhile. A batch of records sends changed() at most
 * once.
 */
#include "core/alarm_book.h"

#include <QFile>
#include <algorithm>

namespace tirvane {

AlarmBook::AlarmBook(char decimalMark, QObject* parent) : QObject(parent), decimalMark_(decimalMark) {}

AlarmBook::~AlarmBook() = default;

bool AlarmBook::load(const std::string& path, std::string& text) {
  LimitsRead read = ReadLimitsFile(path);
  if (!read.limits) {
    problem_ = QString::fromLocal8Bit(read.error.c_str());
    emit changed();
    return false;
  }
  problem_.clear();
  limits_ = std::move(read.limits);
  file_ = QFile::decodeName(path.c_str());
  text = std::move(read.text);
  emit limitsChanged();
  return true;
}

void AlarmBook::acknowledge(const std::vector<int>& rows) {
  if (rows.empty())
    for (RunAlarm& a : alarms_) a.acknowledged = true;
  for (const int row : rows)
    if (row >= 0 && static_cast<std::size_t>(row) < alarms_.size()) alarms_[static_cast<std::size_t>(row)].acknowledged = true;
  emit changed();
}

void AlarmBook::clear() {
  alarms_.clear();
  emit changed();
}

void AlarmBook::judgeRun(const TelemetryStore& store) {
  alarms_.clear();
  if (limits_) {
    AlarmWatch watch(*limits_);
    judge(watch, store, 1, store.recordCount());
  }
  emit changed();
}

// The alarm list is not emptied here: without a clear() before it, an earlier run's alarms count
// as the session's.
void AlarmBook::beginLive() {
  live_ = true;
  // The watch goes before the limits it was built from, the order in which the members are
  // destroyed too.
  liveWatch_.reset();
  liveLimits_.reset();
  announced_ = 0;
  if (limits_) {
    liveLimits_ = std::make_unique<Limits>(*limits_);
    liveWatch_ = std::make_unique<AlarmWatch>(*liveLimits_);
  }
}

void AlarmBook::endLive() { live_ = false; }

void AlarmBook::judgeLive(const TelemetryStore& store, int from, int to) {
  if (!liveWatch_) return;
  judge(*liveWatch_, store, from, to);
  // With 3 alarms announced and 5 held now, changed() goes out once; while the count stays at 3,
  // nothing is sent.
  if (alarms_.size() != announced_) {
    announced_ = alarms_.size();
    emit changed();
  }
}

void AlarmBook::judge(AlarmWatch& watch, const TelemetryStore& store, int from, int to) {
  for (int n = from; n <= to; ++n)
    watch.judge(store.record(n), [this](const Alarm& alarm) { alarms_.push_back({alarm, false}); });
}

std::uint64_t AlarmBook::liveCritical() const {
  if (!liveCount()) return 0;
  return static_cast<std::uint64_t>(std::count_if(alarms_.begin(), alarms_.end(), [](const RunAlarm& a) {
    return a.alarm.level == LimitLevel::Critical;
  }));
}

QString AlarmBook::lastLive() const {
  // A count above 0 also means back() has an element to give.
  return liveCount() ? QString::fromLocal8Bit(AlarmSentence(alarms_.back().alarm, decimalMark_).c_str()) : QString();
}

}  // namespace tirvane
