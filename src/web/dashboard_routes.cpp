/*
 * Maps the dashboard's URL paths to handlers. Pages and static files come from resources built
 * into the program and are answered at once with hardening headers. Questions that need the
 * archive are queued through ArchiveReads, and the reply travels with them to be sent when the
 * read is done. The handlers hold references to the API object and the queue, so both must outlive
 * the returned routes.
 */
#include "web/dashboard_routes.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QUrlQuery>

namespace tirvane {
namespace {

// What every page and file is served with: scripts and styles from this
// server only and none inline, no frames, nothing guessed of a type.
void Harden(HttpAnswer& answer) {
  // Kinds without a directive of their own, fonts for instance, fall to default-src 'none' and are
  // blocked.
  answer.headers.emplace_back("Content-Security-Policy",
                              "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                              "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  answer.headers.emplace_back("Referrer-Policy", "no-referrer");
}

// The suffix match is case-sensitive. With nosniff set the browser won't correct a type, so a new
// kind of script or style needs its line here.
const char* TypeOf(const std::string& name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".svg")) return "image/svg+xml";
  if (name.ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

std::optional<HttpAnswer> Resource(const std::string& name) {
  // Only names of the built-in files: letters, digits, '-', '_' and one '.'.
  if (name.empty() || name.size() > 64) return std::nullopt;
  // A slash is refused too, so a name can't reach into a subfolder. The cast matters because
  // isalnum is undefined for negative char values.
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return std::nullopt;
  if (name.find("..") != std::string::npos) return std::nullopt;
  QFile file(QStringLiteral(":/web/") + QString::fromStdString(name));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  HttpAnswer answer(200, file.readAll().toStdString(), TypeOf(name));
  // A browser may keep the file but must ask again before using it.
  answer.headers.emplace_back("Cache-Control", "no-cache");
  Harden(answer);
  return answer;
}

// The query is copied out of the request, so the queued question doesn't depend on the request
// still existing. `read` is copied for each request because the handler is called many times.
HttpRoute Api(const char* path, std::function<HttpAnswer(Archive&, const QUrlQuery&)> read, ArchiveReads& reads) {
  return {HttpRoute::kGet | HttpRoute::kHead, path,
          [read = std::move(read), &reads](const QHttpServerRequest& request, HttpReply reply) {
            reads.ask([read, query = QUrlQuery(request.url())](Archive& archive) { return read(archive, query); },
                      std::move(reply));
          }};
}

// `file` must name a built-in resource that Resource accepts, since its result is dereferenced
// untested. The pointer is kept, not the text, so pass a string literal.
HttpRoute Page(const char* path, const char* file) {
  return {HttpRoute::kGet | HttpRoute::kHead, path, [file](const QHttpServerRequest&, HttpReply reply) {
            reply.send(*Resource(file));
          }};
}

}  // namespace

std::optional<HttpAnswer> DashboardFile(const std::string& path) {
  if (!path.starts_with("/static/")) return std::nullopt;
  // 8 is the length of "/static/": "/static/app.css" gives "app.css", and a bare "/static/" gives
  // an empty name, which Resource refuses.
  return Resource(path.substr(8));
}

std::vector<HttpRoute> DashboardRoutes(const DashboardApi& api, ArchiveReads& reads) {
  const auto none = [](const QHttpServerRequest&, HttpReply reply) {
    reply.send(DashboardApi::Error(404, "no such thing here: the API is /api/latest, /api/record, /api/series, "
                                        "/api/records.csv, /api/alarms, /api/passes, /api/stations and /metrics"));
  };
  return {
      Page("/", "index.html"),
      Page("/plots", "plots.html"),
      Page("/alarms", "alarms.html"),
      Page("/record", "record.html"),
      Page("/stations", "stations.html"),
      Page("/passes", "passes.html"),
      {HttpRoute::kGet | HttpRoute::kHead, "/static/*",
       [](const QHttpServerRequest& request, HttpReply reply) {
         const std::optional<HttpAnswer> file = DashboardFile(request.url().path().toStdString());
         reply.send(file ? *file : HttpAnswer{404, "no such file\n"});
       }},
      Api("/api/latest", [&api](Archive& a, const QUrlQuery& q) { return api.latest(a, q); }, reads),
      Api("/api/record", [&api](Archive& a, const QUrlQuery& q) { return api.record(a, q); }, reads),
      Api("/api/series", [&api](Archive& a, const QUrlQuery& q) { return api.series(a, q); }, reads),
      Api("/api/records.csv", [&api](Archive& a, const QUrlQuery& q) { return api.recordsCsv(a, q); }, reads),
      Api("/api/alarms", [&api](Archive& a, const QUrlQuery& q) { return api.alarms(a, q); }, reads),
      Api("/api/passes", [&api](Archive& a, const QUrlQuery& q) { return api.passes(a, q); }, reads),
      Api("/api/stations", [&api](Archive& a, const QUrlQuery&) { return api.stations(a); }, reads),
      {HttpRoute::kGet | HttpRoute::kHead, "/api/layouts",
       [&api](const QHttpServerRequest&, HttpReply reply) { reply.send(api.layouts()); }},
      {HttpRoute::kGet | HttpRoute::kHead, "/api/layout",
       [&api](const QHttpServerRequest& request, HttpReply reply) { reply.send(api.layout(QUrlQuery(request.url()))); }},
      Api("/metrics", [&api](Archive& a, const QUrlQuery&) { return api.metrics(a); }, reads),
      {HttpRoute::kGet | HttpRoute::kHead, "/api/*", none},
  };
}

}  // namespace tirvane
