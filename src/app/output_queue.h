// Text for a file descriptor that nobody may be reading: the recorder's
// standard output into a pipe that is not read (a paused `less`, a terminal
// held with Ctrl+S). A thread of its own writes it, so that the recorder
// never waits for it: frames go on into the log, and a stop signal ends the
// program at once. What waits is bounded; beyond the bound lines are not
// printed and counted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tirvane {

class OutputQueue {
 public:
  static constexpr std::size_t kMaxWaitingBytes = 16 << 20;

  // onFailure runs on the writing thread, once, with the errno of a write
  // that failed (EPIPE: the reader is gone); nothing is written after it.
  OutputQueue(int fd, std::function<void(int error)> onFailure);
  // Waits for what is queued to be written, as long as `drainMs` allows.
  ~OutputQueue();
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  // Queues one whole line (or message); returns at once.
  void push(std::string_view text);
  // Gives the writer up to `ms` to write what waits; true when it did. The
  // queue takes nothing after this.
  bool drain(int ms);
  // Lines left out because more than kMaxWaitingBytes waited.
  std::uint64_t dropped() const;

 private:
  // Shared with the writing thread, which may outlive the queue when it is
  // stuck in a write as the program ends.
  struct State {
    int fd;
    std::function<void(int)> onFailure;
    std::mutex mutex;
    std::condition_variable wake, drained;
    std::string waiting;
    std::uint64_t dropped = 0;
    bool closing = false;
    bool abandoned = false;  // the queue is gone: tell nobody anything
    bool failed = false;
    bool writing = false;
  };
  static void run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace tirvane
