#include "app/sids_server.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/keeping_thread.h"
#include "app/web_server.h"
#include "archive/archive.h"
#include "serving/bounded_http.h"
#include "serving/http_service.h"
#include "serving/listener.h"
#include "sids/sids_keeper.h"
#include "web/dashboard_routes.h"

namespace tirvane {
namespace {

// Answers once what the requests brought is kept: the reports of one turn
// of the event loop (or kBatch of them) go to the keeping thread as one
// batch, and every report of the batch is answered when it comes back, or
// after kKeepMs with 503 if the archive has not kept it by then (the
// sender tries again; a report kept twice is kept once). A wait for more
// would only hold up stations that wait for their answer before they send
// again.
class SidsReceiver {
 public:
  static constexpr int kBatch = 512;
  static constexpr int kKeepMs = 5'000;

  explicit SidsReceiver(SidsKeeper& keeper)
      : keeper_(keeper),
        keeping_(keeper, [this](std::uint64_t batch, std::vector<bool> kept, std::string why) {
          QMetaObject::invokeMethod(
              &context_, [this, batch, kept = std::move(kept), why = std::move(why)] { keptBatch(batch, kept, why); },
              Qt::QueuedConnection);
        }) {
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(0);
    QObject::connect(&batchTimer_, &QTimer::timeout, &context_, [this] { handBatch(); });
  }

  // The receiver's routes: reports at any path, by GET or POST.
  std::vector<HttpRoute> routes() {
    return {{HttpRoute::kGet | HttpRoute::kPost, "",
             [this](const QHttpServerRequest& request, HttpReply reply) { take(request, std::move(reply)); }},
            {HttpRoute::kAny, "",
             [](const QHttpServerRequest&, HttpReply reply) {
               HttpAnswer answer(405, "Error: GET or POST a report\n");
               answer.headers.emplace_back("Allow", "GET, POST");
               reply.send(std::move(answer));
             }}};
  }

  // What it answered so far.
  const SidsCounts& counts() const { return counts_; }

  // Hands what came last to the archive and waits for it, at most ms.
  bool finish(int ms) {
    handBatch();
    return keeping_.finish(ms);
  }

 private:
  struct Flight {
    std::uint64_t id = 0;
    std::vector<HttpReply> replies;  // the reports' senders, in the batch's order
    std::vector<SidsKeeper::Checked> reports;
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
  };

  void take(const QHttpServerRequest& request, HttpReply reply) {
    const QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
    const QByteArray body = request.body();
    SidsParse parse = ParseSidsReport(std::string_view(query.constData(), static_cast<std::size_t>(query.size())),
                                      std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    std::string why;
    if (!parse.report) {
      ++counts_.refused;
      reply.send({400, "Error: " + parse.error + "\n"});
    } else if (auto checked = keeper_.check(std::move(*parse.report), why)) {
      collecting_.replies.push_back(std::move(reply));
      collecting_.reports.push_back(std::move(*checked));
      if (collecting_.reports.size() >= kBatch) handBatch();
      else if (!batchTimer_.isActive()) batchTimer_.start();
    } else {
      ++counts_.refused;
      reply.send({400, "Error: " + why + "\n"});
    }
  }

  void handBatch() {
    batchTimer_.stop();
    if (collecting_.reports.empty()) return;
    Flight flight = std::move(collecting_);
    collecting_ = Flight();
    flight.id = ++lastId_;
    if (!keeping_.hand(flight.id, std::move(flight.reports), flight.abandoned)) {
      NotKept(flight, "the archive is busy; try again later");
      return;
    }
    flight.reports.clear();
    QTimer::singleShot(kKeepMs, &context_, [this, id = flight.id] {
      if (const auto at = flights_.find(id); at != flights_.end()) {
        at->second.abandoned->store(true);
        NotKept(at->second, "the archive did not keep it within " + std::to_string(kKeepMs / 1000) +
                                " s; try again later");
        flights_.erase(at);
      }
    });
    flights_.emplace(flight.id, std::move(flight));
  }

  void keptBatch(std::uint64_t id, const std::vector<bool>& kept, const std::string& why) {
    if (!why.empty()) Say(std::cerr, why);
    const auto at = flights_.find(id);
    if (at == flights_.end()) return;  // its senders were told to try again
    const std::vector<HttpReply>& replies = at->second.replies;
    for (std::size_t i = 0; i < replies.size(); ++i) {
      ++(kept[i] ? counts_.kept : counts_.failed);
      replies[i].send(kept[i] ? HttpAnswer{200, "OK\n"} : HttpAnswer{503, "Error: " + why + "\n"});
    }
    flights_.erase(at);
  }

  void NotKept(const Flight& flight, const std::string& why) {
    counts_.failed += flight.replies.size();
    for (const HttpReply& reply : flight.replies) reply.send({503, "Error: " + why + "\n"});
  }

  SidsKeeper& keeper_;
  SidsCounts counts_;
  QObject context_;  // what the receiver's queued calls and timers run in
  KeepingThread keeping_;
  Flight collecting_;
  std::map<std::uint64_t, Flight> flights_;  // handed to the archive, not yet answered
  std::uint64_t lastId_ = 0;
  QTimer batchTimer_;
};

}  // namespace

int RunSidsServer(const CommandLine& cl, char decimalMark) {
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
  SidsReceiver receiver(keeper);
  // With --web the dashboard's pages and API first, the reports after.
  QObject context;
  std::unique_ptr<Dashboard> dashboard;
  std::vector<HttpRoute> routes;
  if (cl.web) {
    dashboard = MakeDashboard(cl, decimalMark, &context, &receiver.counts(), std::cerr);
    if (!dashboard) return 1;
    routes = DashboardRoutes(dashboard->api, dashboard->reads);
  }
  for (HttpRoute& route : receiver.routes()) routes.push_back(std::move(route));
  HttpService http(std::move(routes));
  HttpListener listener(http);
  const HostPort& at = *cl.serveSids;
  std::string why;
  if (!listener.listen(at.host, at.port, why)) {
    Say(std::cerr, why);
    return 1;
  }
  Say(std::cout, "taking SiDS reports of satellite ", *norad, " on port ", listener.port(),
      ", keeping them in ", archive->path(), cl.web ? "; the dashboard on the same port" : "");
  std::cout.flush();
  const int status = RunUntilStopped();
  listener.close();
  if (!receiver.finish(kConnectionMs)) {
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
