/*
 * Runs one worker that takes batches off a queue in order and passes them to the keeper. The mutex
 * guards the queue, the count and both flags, but is released while the keeper and done_ run, so
 * hand() need not wait for the archive. Call finish() before destruction: the destructor only
 * joins, and run() returns only once stopping_ is set.
 */
#include "app/keeping_thread.h"

#include <chrono>

namespace tirvane {

KeepingThread::KeepingThread(SidsKeeper& keeper, Done done) : keeper_(keeper), done_(std::move(done)) {
  thread_ = std::thread([this] { run(); });
}

KeepingThread::~KeepingThread() {
  if (thread_.joinable()) thread_.join();
}

bool KeepingThread::hand(std::uint64_t batch, std::vector<SidsKeeper::Checked> reports,
                         std::shared_ptr<std::atomic<bool>> abandoned) {
  std::lock_guard lock(mutex_);
  // With 4000 reports waiting, a batch of 96 still fits; one of 97 is refused whole.
  if (waiting_ + reports.size() > kMaxWaiting) return false;
  waiting_ += reports.size();
  queue_.push_back({batch, std::move(reports), std::move(abandoned)});
  wake_.notify_one();
  return true;
}

bool KeepingThread::finish(int ms) {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_one();
  if (!ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished_; })) return false;
  lock.unlock();
  thread_.join();
  return true;
}

void KeepingThread::run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        finished_ = true;
        ended_.notify_all();
        return;
      }
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    std::string why;
    std::vector<bool> kept(batch.reports.size(), false);
    if (!batch.abandoned->load()) kept = keeper_.keep(batch.reports, why);
    {
      std::lock_guard lock(mutex_);
      // Counted off only now, so the batch being kept still takes up room in kMaxWaiting.
      waiting_ -= batch.reports.size();
    }
    done_(batch.id, std::move(kept), std::move(why));
  }
}

}  // namespace tirvane
