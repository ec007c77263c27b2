// The serving room over real sockets on loopback: which route takes a
// request, and answers in each connection's order whatever order they are
// given in.
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>
#include <vector>

#include "serving/http_service.h"
#include "serving/listener.h"

using namespace tirvane;

// Runs an HttpService behind an HttpListener on a free loopback port and speaks raw HTTP to it, so
// that routing and ordering are judged by the bytes a client gets. The client sockets live in the
// test's own thread and make progress only while its event loop turns, which Connect, Exchange and
// the QTRY and qWait macros see to. One test reads the chosen route from the answer's body; the
// other keeps the HttpReply objects and answers them out of turn.
class HttpServiceTest : public QObject {
  Q_OBJECT

 private:
  // What a client got back once `answers` answers came (or five seconds).
  static QByteArray Exchange(QTcpSocket& client, const QByteArray& requests, int answers) {
    client.write(requests);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Each answer is counted by its status line. With `answers` 0 the loop never runs: the
    // requests are only queued, and go out when the caller next turns the event loop.
    while (got.count("HTTP/1.1 ") < answers && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      got += client.readAll();
    }
    return got;
  }

  static bool Connect(QTcpSocket& client, quint16 port) {
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer clock;
    clock.start();
    while (client.state() != QAbstractSocket::ConnectedState && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return client.state() == QAbstractSocket::ConnectedState;
  }

 private slots:
  void routesTakeTheFirstThatFits() {
    // Each route answers with its own name, so the body tells which one took the request.
    const auto answering = [](std::string name) {
      return [name](const QHttpServerRequest&, HttpReply reply) { reply.send({200, name}); };
    };
    // The order counts: POST /static/x passes the second route, which takes only GET and HEAD, and
    // falls to the POST route, whose empty pattern takes any path.
    HttpService service({{HttpRoute::kGet, "/api/now", answering("now")},
                         {HttpRoute::kGet | HttpRoute::kHead, "/static/*", answering("static")},
                         {HttpRoute::kPost, "", answering("report")},
                         {HttpRoute::kGet, "/", answering("front")}});
    HttpListener listener(service);
    std::string why;
    // Port 0 lets the system pick a free port, which listener.port() then gives.
    QVERIFY2(listener.listen("127.0.0.1", 0, why), why.c_str());
    const struct {
      const char* request;
      const char* answer;
    } cases[] = {
        {"GET /api/now HTTP/1.1", "200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nnow"},
        {"GET /api/now/more HTTP/1.1", "404 Not Found"},
        {"GET /static/uplot.js HTTP/1.1", "static"},
        {"GET /static/ HTTP/1.1", "static"},
        {"GET /staticx HTTP/1.1", "404"},
        {"POST /static/x HTTP/1.1", "report"},
        {"POST /anything?a=b HTTP/1.1", "report"},
        {"GET /?a=b HTTP/1.1", "front"},
        {"DELETE / HTTP/1.1", "404"},
    };
    for (const auto& c : cases) {
      QTcpSocket client;
      QVERIFY(Connect(client, listener.port()));
      const QByteArray got = Exchange(client, QByteArray(c.request) + "\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 1);
      QVERIFY2(got.contains(c.answer), (QByteArray(c.request) + " got " + got).constData());
    }
  }

  void answersKeepEachConnectionsOrder() {
    // Declared before the service, whose handler holds a reference to it, so it is destroyed after
    // both service and listener.
    std::vector<HttpReply> held;
    HttpService service({{HttpRoute::kAny, "", [&](const QHttpServerRequest& r, HttpReply reply) {
                            if (r.url().path() == QStringLiteral("/now")) reply.send({200, "now"});
                            else held.push_back(reply);
                          }}});
    HttpListener listener(service);
    std::string why;
    QVERIFY2(listener.listen("127.0.0.1", 0, why), why.c_str());
    QTcpSocket first, other;
    QVERIFY(Connect(first, listener.port()));
    QVERIFY(Connect(other, listener.port()));
    // Two requests at once on one connection, both held.
    QCOMPARE(Exchange(first, "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n", 0), QByteArray());
    // Both handlers have run though /a is unanswered; held[0] is /a and held[1] is /b.
    QTRY_COMPARE(held.size(), std::size_t(2));
    // The second answered first waits for the first; another connection
    // meanwhile is answered at once.
    held[1].send({200, "second"});
    held[1].send({500, "again"});  // a reply is sent once
    QVERIFY(Exchange(other, "GET /now HTTP/1.1\r\nHost: x\r\n\r\n", 1).endsWith("now"));
    QCOMPARE(Exchange(first, "", 0), QByteArray());
    held[0].send({503, "first"});
    // Sends nothing more, only collects the two answers.
    const QByteArray got = Exchange(first, "", 2);
    QCOMPARE(got.count("HTTP/1.1 "), 2);
    QVERIFY(got.startsWith("HTTP/1.1 503 Service Unavailable"));
    QVERIFY(got.endsWith("first") == false && got.endsWith("second"));
    QVERIFY(!got.contains("again"));
    // An answer for a connection gone is dropped.
    QCOMPARE(Exchange(first, "GET /c HTTP/1.1\r\nConnection: close\r\nHost: x\r\n\r\n", 0), QByteArray());
    QTRY_COMPARE(held.size(), std::size_t(3));
    first.abort();
    // Turns the event loop so that the closed connection can be noticed before the late answer is
    // given.
    QTest::qWait(50);
    held[2].send({200, "late"});
    QVERIFY(held[2].sent());
  }
};

QTEST_GUILESS_MAIN(HttpServiceTest)
#include "http_service_test.moc"
