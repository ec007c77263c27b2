/*
 * Moves text to a file descriptor through a thread of its own. push appends to a shared string
 * under the mutex, run swaps that string out and writes it unlocked, and drain closes the queue
 * and waits until nothing is waiting or being written. Both sides hold the state by shared
 * pointer, so a detached writer can still use it.
 */
#include "app/output_queue.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tirvane {

OutputQueue::OutputQueue(int fd, std::function<void(int error)> onFailure)
    : state_(std::make_shared<State>()) {
  state_->fd = fd;
  state_->onFailure = std::move(onFailure);
  thread_ = std::thread(run, state_);
}

OutputQueue::~OutputQueue() {
  const bool done = drain(0);
  {
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
  }
  // A writer stuck in write() on a pipe nobody reads is left behind; the
  // program ends without it.
  if (done) thread_.join();
  else thread_.detach();
}

void OutputQueue::push(std::string_view text) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (s.closing || s.failed) return;
  // A message is dropped whole, not cut. The batch being written does not count towards the bound.
  if (s.waiting.size() + text.size() > kMaxWaitingBytes) {
    ++s.dropped;
    return;
  }
  s.waiting += text;
  s.wake.notify_one();
}

bool OutputQueue::drain(int ms) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.closing = true;
  s.wake.notify_one();
  // A failed write also ends the wait: the writer is finished then, and the destructor can join
  // it.
  return s.drained.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return s.failed || (s.waiting.empty() && !s.writing); });
}

std::uint64_t OutputQueue::dropped() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

void OutputQueue::run(std::shared_ptr<State> state) {
  State& s = *state;
  std::string batch;
  for (;;) {
    {
      std::unique_lock lock(s.mutex);
      s.writing = false;
      s.drained.notify_all();
      s.wake.wait(lock, [&] { return s.closing || !s.waiting.empty(); });
      if (s.waiting.empty()) return;  // closing, and nothing left
      batch.swap(s.waiting);
      s.waiting.clear();
      // Set under the same lock as the swap, or drain could take the emptied string for written
      // text.
      s.writing = true;
    }
    for (std::size_t at = 0; at < batch.size();) {
      const ssize_t n = ::write(s.fd, batch.data() + at, batch.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        std::unique_lock lock(s.mutex);
        s.failed = true;
        s.writing = false;
        s.waiting.clear();
        s.drained.notify_all();
        // Runs with the mutex held, so onFailure must not call push, drain or dropped.
        if (!s.abandoned && s.onFailure) s.onFailure(error);
        return;
      }
      at += static_cast<std::size_t>(n);
    }
    batch.clear();
  }
}

}  // namespace tirvane
