// Where a server listens, and its life: it listens on one address (every
// address when none is given) and runs until SIGINT or SIGTERM.
#pragma once

#include <QtGlobal>
#include <string>

namespace tirvane {

class BoundedTcpServer;
class HttpService;

class HttpListener {
 public:
  explicit HttpListener(HttpService& service);

  // False, with why ("cannot listen on 127.0.0.1:80: ..."), when it cannot.
  bool listen(const std::string& host, unsigned port, std::string& why);
  quint16 port() const;
  // Takes no new connection; those open stay until the service goes.
  void close();

 private:
  HttpService& service_;
  BoundedTcpServer* tcp_;  // the service's child
};

// Runs the event loop until SIGINT or SIGTERM comes, then gives the
// signals back to their default: the loop's status (0 after a signal).
int RunUntilStopped();

}  // namespace tirvane
