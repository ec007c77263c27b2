/*
 * Runs archive reads one at a time on a thread of its own. Requests pass through a queue guarded
 * by the mutex, and each answer is posted back to the context's thread to be sent. The archive is
 * opened by the first read.
 */
#include "web/archive_reads.h"

#include "web/dashboard_api.h"

namespace tirvane {

// The thread starts here and uses the other members at once, so thread_ must stay declared last.
ArchiveReads::ArchiveReads(std::string where, QObject* context)
    : where_(std::move(where)), context_(context), thread_([this] { run(); }) {}

ArchiveReads::~ArchiveReads() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ArchiveReads::ask(Read read, HttpReply reply) {
  {
    const std::lock_guard lock(mutex_);
    if (jobs_.size() < kMostWaiting && !stopping_) {
      jobs_.push_back({std::move(read), std::move(reply)});
      wake_.notify_one();
      return;
    }
  }
  // Sent from the caller's thread, after the lock is released.
  HttpAnswer busy = DashboardApi::Error(503, "the archive is busy; try again in a moment");
  busy.headers.emplace_back("Retry-After", "1");
  reply.send(std::move(busy));
}

HttpAnswer ArchiveReads::answer(const Read& read) {
  try {
    if (!archive_) archive_ = OpenArchive(where_, ArchiveUse::Read, 2'000);
    return read(*archive_);
  } catch (const ArchiveError& error) {
    // Opened afresh for the next read: a server that restarted is found again.
    archive_.reset();
    HttpAnswer unreachable = DashboardApi::Error(503, std::string("the archive is unreachable: ") + error.what());
    unreachable.headers.emplace_back("Retry-After", "2");
    return unreachable;
  }
}

void ArchiveReads::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Stopping alone does not end the loop: jobs already queued are still run, and the
      // destructor waits for them.
      if (jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    HttpAnswer answered = answer(job.read);
    QMetaObject::invokeMethod(
        context_, [reply = std::move(job.reply), answered = std::move(answered)]() mutable { reply.send(std::move(answered)); },
        Qt::QueuedConnection);
  }
  archive_.reset();
}

}  // namespace tirvane
