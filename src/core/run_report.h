// The report of a run of logs, as File > Decode Report... shows it: a part
// for each log, the archive's answer for a log kept beside that log's part
// (the answer may come before the part or long after it), then what
// follows the logs.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <unordered_map>

namespace tirvane {

class RunReport {
 public:
  void clear();
  // A part of its own (a sum, a failure, a folder).
  void add(const QString& part);
  // A log's part; `kept` is the archive writer's number for the log (0
  // where it is not kept), whose answer goes right after the part.
  void addLog(const QString& part, std::uint64_t kept);
  // The archive's answer for a log: in its place where the log's part is
  // there, kept for it where `partToCome`, else dropped. An empty answer
  // takes the place and says nothing.
  void answer(std::uint64_t kept, const QString& said, bool partToCome);
  // The whole report in place of what was there (a live session's), with
  // no answers awaited any more.
  void replaceWith(const QString& whole);
  // Answers that come from now on are dropped.
  void stopAwaiting();
  QString text() const { return parts_.join(QString()); }

 private:
  QStringList parts_;
  std::unordered_map<std::uint64_t, qsizetype> places_;  // the answer's part of each log kept
  std::unordered_map<std::uint64_t, QString> early_;     // answers that came before their log's part
};

}  // namespace tirvane
