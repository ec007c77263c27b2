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

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "archive/archive.h"
#include "sids/sids_keeper.h"

namespace tirvane {
namespace {

int gStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 's';
  (void)!::write(gStopPipe[1], &byte, 1);
}

// A connection that counts what it reads and ends itself past the limits:
// too many bytes, or too long from its first byte.
class BoundedSocket final : public QTcpSocket {
 public:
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
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    addPendingConnection(socket);
  }

 private:
  int open_ = 0;
};

class SidsHttpServer final : public QAbstractHttpServer {
 public:
  explicit SidsHttpServer(SidsKeeper& keeper) : keeper_(keeper) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Post) {
      answer(responder, QHttpServerResponder::StatusCode::MethodNotAllowed, "Error: GET or POST a report");
      return true;
    }
    const QByteArray body = request.body();
    if (body.size() > kMaxRequestBytes) {
      answer(responder, QHttpServerResponder::StatusCode::PayloadTooLarge, "Error: the report is too long");
      return true;
    }
    const QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
    const SidsParse parse = ParseSidsReport(std::string_view(query.constData(), static_cast<std::size_t>(query.size())),
                                            std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!parse.report) {
      answer(responder, QHttpServerResponder::StatusCode::BadRequest, "Error: " + parse.error);
      return true;
    }
    std::string why;
    switch (keeper_.keep(*parse.report, why)) {
      case SidsKeeper::Outcome::Kept:
        answer(responder, QHttpServerResponder::StatusCode::Ok, "OK");
        break;
      case SidsKeeper::Outcome::Refused:
        answer(responder, QHttpServerResponder::StatusCode::BadRequest, "Error: " + why);
        break;
      case SidsKeeper::Outcome::ArchiveFailed:
        std::cerr << "tirvane-decoder: " << why << "\n";
        answer(responder, QHttpServerResponder::StatusCode::ServiceUnavailable, "Error: " + why);
        break;
    }
    return true;
  }

  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  static void answer(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                     const std::string& text) {
    responder.write(QByteArray::fromStdString(text + "\n"), "text/plain", status);
  }

  SidsKeeper& keeper_;
};

}  // namespace

int RunSidsServer(const CommandLine& cl) {
  const Configuration config = ReadConfiguration();
  std::optional<int> norad = cl.norad;
  if (!norad && !config.norad.empty()) {
    bool ok = false;
    const int n = QString::fromStdString(config.norad).toInt(&ok);
    if (ok && n > 0) norad = n;
  }
  if (!norad) {
    std::cerr << "tirvane-decoder: which satellite's reports? Give --norad N or NORAD= in conf.ini ("
              << ConfigurationFilePath() << ")\n";
    return 1;
  }
  std::unique_ptr<Archive> archive;
  try {
    archive = OpenSqliteArchive(cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath);
  } catch (const ArchiveError& error) {
    std::cerr << "tirvane-decoder: " << error.what() << "\n";
    return 1;
  }
  SidsKeeper keeper(*archive, *norad);
  SidsHttpServer http(keeper);
  auto* tcp = new BoundedTcpServer(&http);
  const HostPort& at = *cl.serveSids;
  const QHostAddress address = at.host.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(QString::fromStdString(at.host));
  if (address.isNull() || !tcp->listen(address, static_cast<quint16>(at.port))) {
    std::cerr << "tirvane-decoder: cannot listen on " << (at.host.empty() ? std::string("*") : at.host) << ":"
              << at.port << ": " << tcp->errorString().toStdString() << "\n";
    return 1;
  }
  http.bind(tcp);
  std::cout << "tirvane-decoder: taking SiDS reports of satellite " << *norad << " on port " << tcp->serverPort()
            << ", keeping them in " << archive->path() << std::endl;

  if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stop(gStopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);
  const int status = QCoreApplication::exec();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::cout << "tirvane-decoder: " << keeper.kept() << " reports kept" << std::endl;
  return status;
}

}  // namespace tirvane
