/*
 * Gives each request to the first route that takes it and writes the answers of a connection in
 * the order its requests came. Each request gets a slot at the back of its socket's queue in
 * waiting_, and the handler gets an HttpReply that shares the slot. Sending fills the slot, and
 * writeReady then writes from the front of the queue up to the first slot still unfilled. An early
 * answer to a second request therefore waits in its slot for the first.
 */
#include "serving/http_service.h"

#include <QTcpSocket>

#include "serving/bounded_http.h"

namespace tirvane {
namespace {

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace

// The slot is marked filled before anything is written, so a second send through another copy
// returns at once. The service and socket are QPointers: when either is gone by the time a late
// answer comes, nothing is written.
void HttpReply::send(HttpAnswer answer) const {
  if (!slot_ || slot_->filled) return;
  slot_->filled = true;
  slot_->answer = std::move(answer);
  if (slot_->service && slot_->socket) slot_->service->writeReady(slot_->socket.data());
}

bool HttpReply::sent() const { return slot_ && slot_->filled; }

bool HttpRoute::takes(unsigned method, const std::string& requestPath) const {
  if ((methods & method) == 0) return false;
  if (path.empty() || path == requestPath) return true;
  if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0)
    return requestPath.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
  return false;
}

HttpService::HttpService(std::vector<HttpRoute> routes) : routes_(std::move(routes)) {}

unsigned HttpService::MethodOf(const QHttpServerRequest& request) {
  switch (request.method()) {
    case QHttpServerRequest::Method::Get: return HttpRoute::kGet;
    case QHttpServerRequest::Method::Post: return HttpRoute::kPost;
    case QHttpServerRequest::Method::Head: return HttpRoute::kHead;
    default: return HttpRoute::kOther;
  }
}

std::string HttpService::AnswerText(const HttpAnswer& answer, bool close, bool headOnly) {
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                     "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: " +
                     std::to_string(answer.body.size());
  for (const auto& [name, value] : answer.headers) head += "\r\n" + name + ": " + value;
  if (close) head += "\r\nConnection: close";
  return head + "\r\n\r\n" + (headOnly ? std::string() : answer.body);
}

bool HttpService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  auto* bounded = static_cast<BoundedSocket*>(socket);  // the listener makes only these
  bounded->requestTaken();
  HttpReply reply;
  reply.slot_ = std::make_shared<HttpReply::Slot>();
  reply.slot_->service = this;
  reply.slot_->socket = bounded;
  reply.slot_->close = request.value("Connection").toLower().contains("close");
  // Only the first request of a connection adds a queue, so the cleanup below is connected once
  // per socket. It must erase the entry, or a later socket at the same address would inherit the
  // old queue.
  const auto [queue, first] = waiting_.try_emplace(bounded);
  if (first) connect(bounded, &QObject::destroyed, this, [this, bounded] { waiting_.erase(bounded); });
  // Queued before the handler runs, because a handler may send at once and writeReady finds only
  // queued slots. For the same reason the close and head flags are set before the route is called.
  queue->second.push_back(reply.slot_);
  const unsigned method = MethodOf(request);
  reply.slot_->head = method == HttpRoute::kHead;
  const std::string path = request.url().path().toStdString();
  for (const HttpRoute& route : routes_)
    if (route.takes(method, path)) {
      route.handle(request, reply);
      return true;
    }
  // Sent through the slot like a handler's answer, so a 404 also waits for earlier answers on its
  // connection.
  reply.send({404, "Error: no such page\n"});
  return true;
}

void HttpService::writeReady(BoundedSocket* socket) {
  const auto at = waiting_.find(socket);
  if (at == waiting_.end()) return;
  auto& queue = at->second;
  while (!queue.empty() && queue.front()->filled) {
    // The copied pointer keeps the slot alive after pop_front, even when the handler has let go of
    // its reply.
    const std::shared_ptr<HttpReply::Slot> slot = queue.front();
    queue.pop_front();
    // Answers for a connection that has ended are taken off the queue unwritten. This also drops
    // those queued behind an answer that closed the connection.
    if (socket->state() != QAbstractSocket::ConnectedState) continue;
    socket->answered();
    socket->write(QByteArray::fromStdString(AnswerText(slot->answer, slot->close, slot->head)));
    if (slot->close) socket->disconnectFromHost();
  }
}

}  // namespace tirvane
