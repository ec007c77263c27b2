// Keeps the SiDS receiver's batches of reports on a thread of its own, in
// the order they were handed over: an archive that is slow, locked by
// another program or not answering at all holds up no answer on the
// serving thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sids/sids_keeper.h"

namespace tirvane {

class KeepingThread {
 public:
  // Told on the keeping thread, for each batch kept or failed.
  using Done = std::function<void(std::uint64_t batch, std::vector<bool> kept, std::string why)>;

  // No more than this many reports wait for the archive at once.
  static constexpr std::size_t kMaxWaiting = 4096;

  KeepingThread(SidsKeeper& keeper, Done done);
  ~KeepingThread();

  // False when too many reports wait already. A batch abandoned before its
  // turn (its senders were told to try again) is not kept.
  bool hand(std::uint64_t batch, std::vector<SidsKeeper::Checked> reports,
            std::shared_ptr<std::atomic<bool>> abandoned);

  // Keeps what waits, then ends the thread: true when that took less than
  // ms; false when the archive still had not answered by then.
  bool finish(int ms);

 private:
  struct Batch {
    std::uint64_t id = 0;
    std::vector<SidsKeeper::Checked> reports;
    std::shared_ptr<std::atomic<bool>> abandoned;
  };

  void run();

  SidsKeeper& keeper_;
  Done done_;
  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<Batch> queue_;
  std::size_t waiting_ = 0;
  bool stopping_ = false, finished_ = false;
  std::thread thread_;
};

}  // namespace tirvane
