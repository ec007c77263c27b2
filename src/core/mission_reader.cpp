#include "core/mission_reader.h"

namespace tirvane {

MissionReader::MissionReader(QObject* parent) : QObject(parent), thread_([this] { run(); }) {}

MissionReader::~MissionReader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  wake_.notify_all();
  thread_.join();
}

void MissionReader::ask(Ask ask) {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = std::move(ask);
  }
  wake_.notify_all();
}

bool MissionReader::reading() const {
  const std::lock_guard lock(mutex_);
  return busy_ || waiting_.has_value();
}

void MissionReader::run() {
  // The connection stays open from one ask to the next while the archive
  // stays the same.
  std::unique_ptr<Archive> archive;
  std::string openPath;
  for (;;) {
    Ask ask;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      ask = std::move(*waiting_);
      waiting_.reset();
      busy_ = true;
    }
    auto drawing = std::make_shared<MissionDrawing>();
    QString error;
    try {
      if (!archive || openPath != ask.archivePath) {
        archive.reset();
        archive = OpenArchive(ask.archivePath, ArchiveUse::Read);
        openPath = ask.archivePath;
      }
      *drawing = ask.pairsAtMost > 0 && ask.channels.size() == 2
                     ? ReadPairs(*archive, ask.channels[0], ask.channels[1], ask.fromMs, ask.toMs, ask.pairsAtMost)
                     : DrawMission(*archive, ask.channels, ask.fromMs, ask.toMs, ask.pixels);
    } catch (const ArchiveError& e) {
      // Opened afresh at the next ask: the server may be back by then.
      archive.reset();
      error = QString::fromLocal8Bit(e.what());
    }
    bool newer;
    {
      const std::lock_guard lock(mutex_);
      newer = waiting_.has_value() || stopping_;
      if (!newer) busy_ = false;
    }
    // A newer ask makes this drawing stale: only the newest is shown.
    if (newer) continue;
    QMetaObject::invokeMethod(
        this, [this, channels = std::move(ask.channels), drawing, error] { emit drawn(channels, *drawing, error); },
        Qt::QueuedConnection);
  }
}

}  // namespace tirvane
