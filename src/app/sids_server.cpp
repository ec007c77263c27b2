/*
 * Receives satellite reports over HTTP and keeps them in the archive in batches. BoundedTcpServer
 * accepts the connections, and SidsHttpServer parses and checks each request as it comes, puts
 * good reports into batch_ and notes an answer for every request in pending_. keepBatch then
 * stores the batch in one go and sends the answers in order, so a sender hears "OK" only after its
 * report was kept. RunSidsServer sets this up and runs the event loop until a signal handler
 * writes to a pipe that the loop watches.
 */
#include "app/sids_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <csignal>
#include <iostream>
#include <optional>
#include <vector>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "archive/archive.h"
#include "sids/sids_keeper.h"

namespace tirvane {
namespace {

// Read end first, write end second. RunSidsServer fills both in before it installs the signal
// handler that writes here.
int gStopPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions. write is one of them, quitting the
// Qt loop is not, so the loop is left from the notifier on the other end of the pipe.
extern "C" void OnStopSignal(int) {
  const char byte = 's';
  (void)!::write(gStopPipe[1], &byte, 1);
}

// A connection that counts what it reads and ends itself past the limits:
// too many bytes, or too long from its first byte.
class BoundedSocket final : public QTcpSocket {
 public:
  // The time runs from the socket's creation and traffic does not restart it, so a connection kept
  // open for several requests ends after 10 seconds too. With the socket as context, the timer
  // does nothing once the socket is gone.
  explicit BoundedSocket(QObject* parent) : QTcpSocket(parent) {
    QTimer::singleShot(kConnectionMs, this, [this] { abort(); });
  }

 protected:
  qint64 readData(char* data, qint64 size) override {
    const qint64 n = QTcpSocket::readData(data, size);
    if (n > 0) read_ += n;
    if (read_ > kMaxRequestBytes * 4) {
      // Past what a few requests on one connection could need: no more.
      QTimer::singleShot(0, this, [this] { abort(); });
      return -1;
    }
    return n;
  }

 private:
  qint64 read_ = 0;
};

// Takes connections while fewer than kMaxConnections are open.
class BoundedTcpServer final : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr handle) override {
    // With 128 connections open the next one is closed at once, without an HTTP answer.
    if (open_ >= kMaxConnections) {
      ::close(static_cast<int>(handle));
      return;
    }
    auto* socket = new BoundedSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
      delete socket;
      return;
    }
    ++open_;
    // The count falls when the socket object is destroyed, not when it disconnects; the disconnect
    // only schedules the deletion. It was raised after the descriptor was accepted, so the two
    // stay in balance.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    addPendingConnection(socket);
  }

 private:
  int open_ = 0;
};

// Answers in the order the requests came, once what they brought is kept:
// the reports of one turn of the event loop (or kBatch of them) are kept in
// one go, then every one of them is answered. A wait for more would only
// hold up stations that wait for their answer before they send again.
class SidsHttpServer final : public QAbstractHttpServer {
 public:
  static constexpr int kBatch = 512;
  static constexpr int kBatchMs = 0;

  explicit SidsHttpServer(SidsKeeper& keeper) : keeper_(keeper) {
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &SidsHttpServer::keepBatch);
  }

 protected:
  // Sends nothing itself: refused requests also wait in pending_, which keeps the answers in the
  // order of the requests.
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    Pending pending{QPointer<QTcpSocket>(socket), 200, "OK", false, std::nullopt};
    const QByteArray connection = request.value("Connection").toLower();
    pending.close = connection.contains("close");
    const auto method = request.method();
    const QByteArray body = request.body();
    std::string why;
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Post) {
      pending.status = 405;
      pending.text = "Error: GET or POST a report";
    } else if (body.size() > kMaxRequestBytes) {
      pending.status = 413;
      pending.text = "Error: the report is too long";
    } else {
      // The query stays percent-encoded for the parser. The views passed on point into `query` and
      // `body`, which must outlive the call.
      const QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
      SidsParse parse = ParseSidsReport(std::string_view(query.constData(), static_cast<std::size_t>(query.size())),
                                        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
      if (!parse.report) {
        pending.status = 400;
        pending.text = "Error: " + parse.error;
      } else if (auto checked = keeper_.check(std::move(*parse.report), why)) {
        // The index is taken before the push, so it is the report's own place. For a good, a bad
        // and a good request the places are 0, none and 1, with three entries in pending_.
        pending.report = batch_.size();
        batch_.push_back(std::move(*checked));
      } else {
        pending.status = 400;
        pending.text = "Error: " + why;
      }
    }
    pending_.push_back(std::move(pending));
    // Only accepted reports count towards the 512. Otherwise the timer of 0 ms fires once the
    // event loop has handled the events already there, and requests read until then join the
    // batch.
    if (batch_.size() >= kBatch) keepBatch();
    else if (!batchTimer_.isActive()) batchTimer_.start();
    return true;
  }

  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  struct Pending {
    QPointer<QTcpSocket> socket;
    int status;
    std::string text;
    bool close;
    std::optional<std::size_t> report;  // its place in the batch
  };

  void keepBatch() {
    // A batch that was full may come here with the timer still running; stopping it saves a
    // second, empty round.
    batchTimer_.stop();
    std::string why;
    // One flag for each entry of batch_, in the same order. The batch is empty when every request
    // of this round was refused.
    const std::vector<bool> kept = keeper_.keep(batch_, why);
    if (!why.empty()) Say(std::cerr, why);
    for (Pending& p : pending_) {
      // Entries without a place in the batch were refused earlier and keep their own status and
      // text.
      if (p.report && !kept[*p.report]) {
        // Not kept: the sender tries again later.
        p.status = 503;
        p.text = "Error: " + why;
      }
      answer(p);
    }
    pending_.clear();
    batch_.clear();
  }

  static void answer(const Pending& p) {
    // The client may have gone while its report waited. The QPointer is null once the socket is
    // deleted, and the report stays kept all the same.
    if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState) return;
    const char* reason = p.status == 200   ? "OK"
                         : p.status == 400 ? "Bad Request"
                         : p.status == 405 ? "Method Not Allowed"
                         : p.status == 413 ? "Payload Too Large"
                                           : "Service Unavailable";
    // The line break belongs to the body and is counted in Content-Length: "OK" gives 3.
    const std::string body = p.text + "\n";
    const std::string head = "HTTP/1.1 " + std::to_string(p.status) + " " + reason +
                             "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                             (p.close ? "\r\nConnection: close" : "") + "\r\n\r\n";
    p.socket->write(QByteArray::fromStdString(head + body));
    // disconnectFromHost closes only after the bytes written above have gone out; abort would
    // discard them.
    if (p.close) p.socket->disconnectFromHost();
  }

  SidsKeeper& keeper_;
  std::vector<SidsKeeper::Checked> batch_;
  std::vector<Pending> pending_;
  QTimer batchTimer_;
};

}  // namespace

int RunSidsServer(const CommandLine& cl) {
  const Configuration config = ReadConfiguration();
  const NoradRead read = NoradOf(cl.norad, config, ConfigurationFileName());
  if (!read.error.empty()) {
    Say(std::cerr, read.error);
    return 1;
  }
  const std::optional<int> norad = read.norad;
  if (!norad) {
    Say(std::cerr, "which satellite's reports? Give --norad N or NORAD= in ", ConfigurationFileName());
    return 1;
  }
  std::unique_ptr<Archive> archive;
  try {
    archive = OpenArchive(cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath);
  } catch (const ArchiveError& error) {
    Say(std::cerr, error.what());
    return 1;
  }
  // The keeper uses the archive and the server uses the keeper by reference, so they are declared
  // in this order and destroyed in reverse.
  SidsKeeper keeper(*archive, *norad);
  SidsHttpServer http(keeper);
  auto* tcp = new BoundedTcpServer(&http);
  // serveSids must be set before this command is called.
  const HostPort& at = *cl.serveSids;
  // The host has to be a numeric address. A name is not looked up: it gives a null address and
  // ends in the message below.
  const QHostAddress address = at.host.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(QString::fromStdString(at.host));
  if (address.isNull() || !tcp->listen(address, static_cast<quint16>(at.port))) {
    Say(std::cerr, "cannot listen on ", (at.host.empty() ? std::string("*") : at.host), ":", at.port, ": ",
        tcp->errorString().toStdString());
    return 1;
  }
  http.bind(tcp);
  // Prints the port really in use, which differs from the one asked for when that is 0 and the
  // system picks one.
  Say(std::cout, "taking SiDS reports of satellite ", *norad, " on port ", tcp->serverPort(),
      ", keeping them in ", archive->path());
  std::cout.flush();

  // Non-blocking, so that a full pipe cannot hold up the signal handler.
  if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stop(gStopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  // Writing to a connection the client has closed then gives an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  const int status = QCoreApplication::exec();
  // From here on a further signal ends the process in the default way, as no loop is left to read
  // the pipe.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  Say(std::cout, keeper.kept(), " reports kept");
  std::cout.flush();
  return status;
}

}  // namespace tirvane
