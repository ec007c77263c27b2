// The dashboard's reads of the archive, on a thread of their own with a
// connection of their own, opened for reading only: a slow query holds up
// no other viewer's answer on the serving thread, nor a SiDS report. Reads
// run in the order asked; no more than kMostWaiting wait at once (the
// next is answered 503 at once). An archive that cannot be reached (a
// PostgreSQL restart) is answered 503 with why, and opened again at the
// next read.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "serving/http_service.h"

namespace tirvane {

class ArchiveReads {
 public:
  static constexpr std::size_t kMostWaiting = 64;
  using Read = std::function<HttpAnswer(Archive& archive)>;

  // `where`: a file or a postgresql:// address. Answers are sent on
  // `context`'s thread (the serving thread).
  ArchiveReads(std::string where, QObject* context);
  ~ArchiveReads();

  // Runs the read on the reading thread, then sends its answer.
  void ask(Read read, HttpReply reply);

 private:
  struct Job {
    Read read;
    HttpReply reply;
  };
  void run();
  HttpAnswer answer(const Read& read);

  std::string where_;
  QObject* context_;
  std::unique_ptr<Archive> archive_;  // the reading thread's
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tirvane
