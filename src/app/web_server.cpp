/*
 * Builds the dashboard from a command line and can run it as a server of its own. MakeDashboard
 * does the set-up for RunWebServer and for the SiDS server: limits first, then the archive reads,
 * then the orbit data if there is any. RunWebServer turns the result into routes, adds its
 * fallbacks, listens and blocks until it is stopped.
 */
#include "app/web_server.h"

#include <iostream>
#include <sstream>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/limits_command.h"
#include "app/orbit_commands.h"
#include "app/setup.h"
#include "serving/http_service.h"
#include "serving/listener.h"
#include "web/dashboard_routes.h"

namespace tirvane {

std::unique_ptr<Dashboard> MakeDashboard(const CommandLine& cl, char decimalMark, QObject* context,
                                         const SidsCounts* sids, std::ostream& err) {
  std::optional<Limits> limits;
  // Limits that are named but fail to load end the set-up, so the dashboard does not start without
  // them.
  if (!ResolveSetup(cl, ReadConfiguration()).limitsPath.empty()) {
    limits = LoadLimits(cl, err);
    if (!limits) return nullptr;
  }
  const std::string where = cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath;
  auto dashboard = std::unique_ptr<Dashboard>(
      new Dashboard{DashboardApi(decimalMark, std::move(limits), sids, cl.layoutsDir), ArchiveReads(where, context)});
  // Where the station is known (--location, LOCATION=), its passes and
  // pointing from the elements (--tle, else the archive's); without them
  // the dashboard does without.
  const Setup setup = ResolveSetup(cl, ReadConfiguration());
  // A place that was given but does not read ends the set-up; one that was not given passes.
  if (!setup.station.placeText.empty() && !setup.station.place) {
    Say(err, setup.station.placeError);
    return nullptr;
  }
  std::ostringstream why;
  // Missing elements do not end the set-up. The message goes to a buffer first, so that it can be
  // dropped when neither elements nor a place were given.
  if (std::optional<std::vector<ElementSet>> sets = SatelliteSets(cl, setup.station.norad, why))
    dashboard->api.setOrbit(std::move(*sets), setup.station.name, setup.station.place);
  else if (!cl.tlePath.empty() || setup.station.place) {
    // Asked for (elements or a place given): said; else the dashboard does without.
    std::string said = why.str().substr(why.str().find(": ") + 2);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    Say(err, "no passes or computed pointing on the dashboard: ", said);
  }
  return dashboard;
}

int RunWebServer(const CommandLine& cl, char decimalMark) {
  // The archive is opened for reading here once, so that a wrong name is
  // said at once; the reading thread opens its own.
  std::string where;
  {
    // The inner scope releases this archive before the server starts; only its path is kept, for
    // the start message.
    const std::unique_ptr<Archive> archive = OpenArchive(cl, ArchiveUse::Read, std::cerr);
    if (!archive) return 1;
    where = archive->path();
  }
  // Declared before the dashboard, which is handed its address, so it is destroyed after it.
  QObject context;
  const std::unique_ptr<Dashboard> dashboard = MakeDashboard(cl, decimalMark, &context, nullptr, std::cerr);
  if (!dashboard) return 1;
  std::vector<HttpRoute> routes = DashboardRoutes(dashboard->api, dashboard->reads);
  // An empty path stands for any path, so the two fallbacks come after the dashboard's routes: an
  // unknown page gets 404 for GET, and 405 from the next route for POST.
  routes.push_back({HttpRoute::kGet | HttpRoute::kHead, "",
                    [](const QHttpServerRequest&, HttpReply reply) { reply.send({404, "no such page\n"}); }});
  routes.push_back({HttpRoute::kAny, "", [](const QHttpServerRequest&, HttpReply reply) {
                      HttpAnswer answer(405, "the dashboard is read-only: GET or HEAD\n");
                      answer.headers.emplace_back("Allow", "GET, HEAD");
                      reply.send(std::move(answer));
                    }});
  HttpService http(std::move(routes));
  HttpListener listener(http);
  const HostPort& at = *cl.serveWeb;
  std::string why;
  if (!listener.listen(at.host, at.port, why)) {
    Say(std::cerr, why);
    return 1;
  }
  // A host with colons is an IPv6 address and needs brackets to keep the port apart: ::1 and 8080
  // print as [::1]:8080.
  Say(std::cout, "serving the dashboard of ", where, " on http://", at.host.find(':') != std::string::npos ? "[" + at.host + "]" : at.host,
      ":", listener.port(), "/");
  // Flushed now because the next call blocks until the server is stopped, and piped output could
  // sit in the buffer until then.
  std::cout.flush();
  const int status = RunUntilStopped();
  listener.close();
  return status;
}

}  // namespace tirvane
