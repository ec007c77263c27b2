// Reports waiting for a SiDS server, kept on disk so that nothing heard is
// lost while the server or the network is down: appended durably before
// they are sent, taken off once the server said it has them, oldest first.
//
// A folder per server: "queue", the reports a line each, and "sent", how
// many of its bytes the server has (written whole by renaming). Once every
// report is sent both start afresh. A crash at any point leaves at worst a
// report sent twice, which the receiver's one-frame rules make harmless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tirvane {

class SidsQueue {
 public:
  // Opens (making it where needed) the queue in `folder`; error() says why
  // it could not.
  explicit SidsQueue(std::string folder);

  // Adds a report (one line of url-encoded fields), durably.
  bool append(const std::string& report);
  // The oldest report not yet sent.
  std::optional<std::string> front();
  // The server has the oldest report.
  bool popFront();
  std::uint64_t waiting() const { return waiting_; }
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }

 private:
  bool writeSent(std::uint64_t sent);
  std::string folder_;
  std::string error_;
  std::uint64_t sent_ = 0;     // bytes of the queue the server has
  std::uint64_t size_ = 0;     // bytes of the queue
  std::uint64_t waiting_ = 0;  // reports not yet sent
};

// The folder name for a server's queue: its URL with every character but
// letters and digits as "_", and a hash against clashes.
std::string SidsQueueName(const std::string& url);

}  // namespace tirvane
