// The mission chart's reading of the archive, on a thread of its own with
// a connection of its own: the window asks for a range drawn and goes on
// answering; the newest ask replaces one not yet begun, and the drawing
// comes back by a signal, in the window's thread.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"

namespace tirvane {

class MissionReader : public QObject {
  Q_OBJECT

 public:
  struct Ask {
    std::string archivePath;
    std::vector<int> channels;
    std::int64_t fromMs = 0, toMs = 0;
    int pixels = 0;
    // Of one channel against another (the two channels): the records'
    // values, thinned to at most this many, in place of a drawing.
    std::uint64_t pairsAtMost = 0;
  };

  explicit MissionReader(QObject* parent = nullptr);
  ~MissionReader() override;  // waits for the read under way, drops the others

  void ask(Ask ask);
  // Whether an ask waits or is being read.
  bool reading() const;

 signals:
  // The newest ask's drawing of its channels, or why the archive could not
  // be read.
  void drawn(const std::vector<int>& channels, const tirvane::MissionDrawing& drawing, const QString& error);

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Ask> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tirvane
