/*
 * Opens the listening port for an HttpService and runs the Qt event loop until SIGINT or SIGTERM.
 * The signal handler only writes a byte to a pipe; a notifier in the loop reads it and ends the
 * loop, so no Qt code runs inside the handler.
 */
#include "serving/listener.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <csignal>

#include "serving/bounded_http.h"
#include "serving/http_service.h"

namespace tirvane {
namespace {

// Stays at -1 until the first RunUntilStopped, then stays open and is used again by later runs.
int gStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 's';
  (void)!::write(gStopPipe[1], &byte, 1);
}

}  // namespace

HttpListener::HttpListener(HttpService& service) : service_(service), tcp_(new BoundedTcpServer(&service)) {}

bool HttpListener::listen(const std::string& host, unsigned port, std::string& why) {
  const QHostAddress address = host.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(QString::fromStdString(host));
  // The port is checked before the cast, which would turn 65616 into 80. A host must be a numeric
  // address: a name gives a null one.
  if (address.isNull() || port > 65535 || !tcp_->listen(address, static_cast<quint16>(port))) {
    why = "cannot listen on " + (host.empty() ? std::string("*") : host) + ":" + std::to_string(port) + ": " +
          tcp_->errorString().toStdString();
    return false;
  }
  service_.bind(tcp_);
  return true;
}

quint16 HttpListener::port() const { return tcp_->serverPort(); }

void HttpListener::close() { tcp_->close(); }

int RunUntilStopped() {
  if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stop(gStopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, [] {
    char drained[16];
    // Empties the pipe, as several signals may have come. The read end is non-blocking, so the
    // last read fails instead of holding up the loop.
    while (::read(gStopPipe[0], drained, sizeof drained) > 0) {
    }
    QCoreApplication::exit(0);
  });
  // Installed once the pipe and notifier exist. A signal that comes before exec leaves its byte in
  // the pipe, and the loop finds it on starting.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  // A write to a connection the client has closed then fails with an error instead of ending the
  // process. This one stays ignored after the return.
  std::signal(SIGPIPE, SIG_IGN);
  const int status = QCoreApplication::exec();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  return status;
}

}  // namespace tirvane
