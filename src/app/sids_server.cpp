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
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <iostream>
#include <optional>
#include <vector>

#include "app/archive_commands.h"
#include "app/bounded_http.h"
#include "app/keeping_thread.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "archive/archive.h"
#include "sids/sids_keeper.h"

namespace tirvane {
namespace {

int gStopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 's';
  (void)!::write(gStopPipe[1], &byte, 1);
}

// Answers in the order the requests came, once what they brought is kept:
// the reports of one turn of the event loop (or kBatch of them) go to the
// keeping thread as one batch, and every request of the batch is answered
// when it comes back, or after kKeepMs with 503 if the archive has not
// kept it by then (the sender tries again; a report kept twice is kept
// once). A wait for more would only hold up stations that wait for their
// answer before they send again.
class SidsHttpServer final : public QAbstractHttpServer {
 public:
  static constexpr int kBatch = 512;
  static constexpr int kKeepMs = 5'000;

  explicit SidsHttpServer(SidsKeeper& keeper)
      : keeper_(keeper),
        keeping_(keeper, [this](std::uint64_t batch, std::vector<bool> kept, std::string why) {
          QMetaObject::invokeMethod(
              this, [this, batch, kept = std::move(kept), why = std::move(why)] { keptBatch(batch, kept, why); },
              Qt::QueuedConnection);
        }) {
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(0);
    connect(&batchTimer_, &QTimer::timeout, this, &SidsHttpServer::handBatch);
  }

  // Hands what came last to the archive and waits for it, at most ms.
  bool finish(int ms) {
    handBatch();
    return keeping_.finish(ms);
  }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    auto* bounded = static_cast<BoundedSocket*>(socket);  // the server makes only these
    bounded->requestTaken();
    Pending pending{QPointer<BoundedSocket>(bounded), 200, "OK", false, std::nullopt, false};
    const QByteArray connection = request.value("Connection").toLower();
    pending.close = connection.contains("close");
    const auto method = request.method();
    const QByteArray body = request.body();
    std::string why;
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Post) {
      pending.status = 405;
      pending.text = "Error: GET or POST a report";
    } else {
      const QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
      SidsParse parse = ParseSidsReport(std::string_view(query.constData(), static_cast<std::size_t>(query.size())),
                                        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
      if (!parse.report) {
        pending.status = 400;
        pending.text = "Error: " + parse.error;
      } else if (auto checked = keeper_.check(std::move(*parse.report), why)) {
        pending.report = collecting_.reports.size();
        collecting_.reports.push_back(std::move(*checked));
      } else {
        pending.status = 400;
        pending.text = "Error: " + why;
      }
    }
    collecting_.pending.push_back(std::move(pending));
    if (collecting_.reports.size() >= kBatch) handBatch();
    else if (!batchTimer_.isActive()) batchTimer_.start();
    return true;
  }

  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  struct Pending {
    QPointer<BoundedSocket> socket;
    int status;
    std::string text;
    bool close;
    std::optional<std::size_t> report;  // its place in the batch
    bool sent = false;
  };
  struct Flight {
    std::uint64_t id = 0;
    std::vector<Pending> pending;
    std::vector<SidsKeeper::Checked> reports;
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    bool answered = false;
  };

  void handBatch() {
    batchTimer_.stop();
    if (collecting_.pending.empty()) return;
    Flight flight = std::move(collecting_);
    collecting_ = Flight();
    flight.id = ++lastId_;
    if (flight.reports.empty()) {
      flight.answered = true;
    } else if (!keeping_.hand(flight.id, std::move(flight.reports), flight.abandoned)) {
      notKept(flight, "the archive is busy; try again later");
    } else {
      QTimer::singleShot(kKeepMs, this, [this, id = flight.id] {
        if (Flight* f = find(id); f && !f->answered) {
          f->abandoned->store(true);
          notKept(*f, "the archive did not keep it within " + std::to_string(kKeepMs / 1000) + " s; try again later");
          answerInOrder();
        }
      });
    }
    flight.reports.clear();
    flights_.push_back(std::move(flight));
    answerInOrder();
  }

  void keptBatch(std::uint64_t id, const std::vector<bool>& kept, const std::string& why) {
    if (!why.empty()) Say(std::cerr, why);
    Flight* flight = find(id);
    if (!flight || flight->answered) return;  // its senders were told to try again
    for (Pending& p : flight->pending)
      if (p.report && !kept[*p.report]) {
        p.status = 503;
        p.text = "Error: " + why;
      }
    flight->answered = true;
    answerInOrder();
  }

  static void notKept(Flight& flight, const std::string& why) {
    for (Pending& p : flight.pending)
      if (p.report) {
        p.status = 503;
        p.text = "Error: " + why;
      }
    flight.answered = true;
  }

  Flight* find(std::uint64_t id) {
    for (Flight& f : flights_)
      if (f.id == id) return &f;
    return nullptr;
  }

  // A connection's answers keep the order of its requests: a request is
  // answered once its batch is and no earlier request of its connection
  // still waits.
  void answerInOrder() {
    std::vector<const BoundedSocket*> waiting;
    for (Flight& flight : flights_) {
      for (Pending& p : flight.pending) {
        if (p.sent) continue;
        if (flight.answered && std::find(waiting.begin(), waiting.end(), p.socket.data()) == waiting.end()) {
          answer(p);
          p.sent = true;
        } else {
          waiting.push_back(p.socket.data());
        }
      }
    }
    while (!flights_.empty() && flights_.front().answered &&
           std::all_of(flights_.front().pending.begin(), flights_.front().pending.end(),
                       [](const Pending& p) { return p.sent; }))
      flights_.pop_front();
  }

  static void answer(const Pending& p) {
    if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState) return;
    p.socket->answered();
    const char* reason = p.status == 200   ? "OK"
                         : p.status == 400 ? "Bad Request"
                         : p.status == 405 ? "Method Not Allowed"
                                           : "Service Unavailable";
    const std::string body = p.text + "\n";
    const std::string head = "HTTP/1.1 " + std::to_string(p.status) + " " + reason +
                             "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                             (p.close ? "\r\nConnection: close" : "") + "\r\n\r\n";
    p.socket->write(QByteArray::fromStdString(head + body));
    if (p.close) p.socket->disconnectFromHost();
  }

  SidsKeeper& keeper_;
  KeepingThread keeping_;
  Flight collecting_;
  std::deque<Flight> flights_;
  std::uint64_t lastId_ = 0;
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
  SidsKeeper keeper(*archive, *norad);
  SidsHttpServer http(keeper);
  auto* tcp = new BoundedTcpServer(&http);
  const HostPort& at = *cl.serveSids;
  const QHostAddress address = at.host.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(QString::fromStdString(at.host));
  if (address.isNull() || !tcp->listen(address, static_cast<quint16>(at.port))) {
    Say(std::cerr, "cannot listen on ", (at.host.empty() ? std::string("*") : at.host), ":", at.port, ": ",
        tcp->errorString().toStdString());
    return 1;
  }
  http.bind(tcp);
  Say(std::cout, "taking SiDS reports of satellite ", *norad, " on port ", tcp->serverPort(),
      ", keeping them in ", archive->path());
  std::cout.flush();

  if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  QSocketNotifier stop(gStopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);
  const int status = QCoreApplication::exec();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  tcp->close();
  if (!http.finish(kConnectionMs)) {
    // Nothing it did not answer was said to be kept: the senders try again.
    Say(std::cerr, "the archive did not answer within ", kConnectionMs / 1000, " s; stopping without it");
    std::cerr.flush();
    std::_Exit(1);
  }
  Say(std::cout, keeper.kept(), " reports kept");
  std::cout.flush();
  return status;
}

}  // namespace tirvane
