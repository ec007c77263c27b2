// The limits in force and the alarms they raised over the run shown: the
// limits read from a file, a run's records judged at once when it is
// decoded, a live session's as they come (by the limits as they stood when
// it began: limits loaded later judge the sessions after it, never rewrite
// what was judged), and the alarms acknowledged one by one or all.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/telemetry_store.h"
#include "limits/limits.h"

namespace tirvane {

class AlarmBook : public QObject {
  Q_OBJECT

 public:
  explicit AlarmBook(char decimalMark, QObject* parent = nullptr);
  ~AlarmBook() override;

  // The limits in force; nullptr while none are.
  const Limits* limits() const { return limits_ ? &*limits_ : nullptr; }
  // The file they came from.
  const QString& file() const { return file_; }
  // Why the limits last read are not in force (said until limits are).
  const QString& problem() const { return problem_; }
  // Reads a limits file: true when its limits are in force (limitsChanged;
  // `text` as read, to keep); else problem() says why and the limits
  // before stay.
  bool load(const std::string& path, std::string& text);

  // An alarm of the run, and whether it was acknowledged.
  struct RunAlarm {
    Alarm alarm;
    bool acknowledged = false;
  };
  const std::vector<RunAlarm>& alarms() const { return alarms_; }
  // These rows acknowledged (none given: all of them).
  void acknowledge(const std::vector<int>& rows = {});
  // A run begins: no alarms yet.
  void clear();
  // A decoded run's records judged in their order.
  void judgeRun(const TelemetryStore& store);

  // A live session's run began: its records are judged as they come, by
  // the limits in force now; endLive() when the session ends.
  void beginLive();
  void endLive();
  // The records from..to of the session's store, new since the last turn.
  void judgeLive(const TelemetryStore& store, int from, int to);
  // The live session's alarms, those of them critical, and the last in
  // words; none outside a session.
  std::uint64_t liveCount() const { return live_ ? alarms_.size() : 0; }
  std::uint64_t liveCritical() const;
  QString lastLive() const;

 signals:
  void limitsChanged();
  // The alarms, their acknowledgement or the problem changed.
  void changed();

 private:
  void judge(AlarmWatch& watch, const TelemetryStore& store, int from, int to);

  char decimalMark_;
  std::optional<Limits> limits_;
  QString file_;
  QString problem_;
  std::vector<RunAlarm> alarms_;
  bool live_ = false;
  std::unique_ptr<Limits> liveLimits_;  // as they stood when the session began
  std::unique_ptr<AlarmWatch> liveWatch_;
  std::size_t announced_ = 0;  // alarms the last changed() told of
};

}  // namespace tirvane
