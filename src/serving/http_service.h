// The HTTP side of a server: each request goes to the first route of a
// table that takes its method and path, and is answered whenever its
// handler has the answer (at once, or later, from the serving thread).
// A connection's answers keep the order of its requests, whatever order
// the handlers finish in; no connection waits on another's.
//
// Connections are bounded as serving/bounded_http.h says. Needs a running
// QCoreApplication; everything here runs on the serving thread.
#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QPointer>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tirvane {

class BoundedSocket;
class HttpService;

struct HttpAnswer {
  HttpAnswer() = default;
  HttpAnswer(int status, std::string body, std::string contentType = "text/plain")
      : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  // More header lines, each a name and its value (the server's own text).
  std::vector<std::pair<std::string, std::string>> headers;
};

// One request's answer to come. Copies name the same answer; the first
// send is the one written, later ones are not.
class HttpReply {
 public:
  void send(HttpAnswer answer) const;
  bool sent() const;

 private:
  friend class HttpService;
  struct Slot {
    QPointer<HttpService> service;
    QPointer<BoundedSocket> socket;
    bool close = false;  // the client asked for the connection to end
    bool head = false;   // a HEAD request: the answer's head only
    bool filled = false;
    HttpAnswer answer;
  };
  std::shared_ptr<Slot> slot_;
};

struct HttpRoute {
  enum Method : unsigned { kGet = 1, kPost = 2, kHead = 4, kOther = 8, kAny = 15 };
  unsigned methods = kAny;
  // The path itself ("/api/now"), one ending in "/*" for every path under
  // it ("/static/*"), or empty for any path.
  std::string path;
  std::function<void(const QHttpServerRequest&, HttpReply)> handle;

  bool takes(unsigned method, const std::string& requestPath) const;
};

class HttpService final : public QAbstractHttpServer {
 public:
  explicit HttpService(std::vector<HttpRoute> routes);

  // The route's bit for a request's method.
  static unsigned MethodOf(const QHttpServerRequest& request);
  // "HTTP/1.1 200 OK" and the rest of the head, then the body (none to a
  // HEAD request, whose head tells the body's length all the same).
  static std::string AnswerText(const HttpAnswer& answer, bool close, bool headOnly = false);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  friend class HttpReply;
  // Writes the socket's answers that are ready, in order.
  void writeReady(BoundedSocket* socket);

  std::vector<HttpRoute> routes_;
  std::map<const BoundedSocket*, std::deque<std::shared_ptr<HttpReply::Slot>>> waiting_;
};

}  // namespace tirvane
