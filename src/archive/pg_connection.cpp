#include "archive/pg_connection.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

namespace tirvane::pg {
namespace {

// libpq's message, first line only ("connection to server at ... failed:
// Connection refused"), without "ERROR:  ".
std::string FirstLine(const char* message) {
  std::string text = message ? message : "";
  if (text.starts_with("ERROR:  ")) text.erase(0, 8);
  if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  return text.empty() ? "unknown database error" : text;
}

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int64_t Result::integer(int row, int column) const {
  const std::string_view t = text(row, column);
  std::int64_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

std::vector<std::uint8_t> Result::bytes(int row, int column) const {
  const std::string_view t = text(row, column);
  std::vector<std::uint8_t> out;
  if (!t.starts_with("\\x")) return out;
  out.reserve((t.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < t.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(HexValue(t[i]) << 4 | HexValue(t[i + 1])));
  return out;
}

std::uint64_t Result::affected() const {
  const char* n = PQcmdTuples(result_);
  std::uint64_t v = 0;
  if (n) std::from_chars(n, n + std::char_traits<char>::length(n), v);
  return v;
}

namespace {

// libpq's own words for an address it cannot read, without the address or
// the part of it that they quote (which may be a password).
std::string AddressFault(const char* message) {
  std::string text = FirstLine(message);
  if (const auto quote = text.find(": \""); quote != std::string::npos) text.resize(quote);
  else if (const auto any = text.find('"'); any != std::string::npos) text.resize(any);
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  return text;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// A query parameter's key as libpq reads it: %XX decoded, in any case.
std::string KeyOf(std::string_view key) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '%' && i + 2 < key.size() && hex(key[i + 1]) >= 0 && hex(key[i + 2]) >= 0) {
      out += static_cast<char>(hex(key[i + 1]) * 16 + hex(key[i + 2]));
      i += 2;
    } else {
      out += key[i];
    }
  }
  return Lowered(out);
}

bool IsPasswordKey(std::string_view key) {
  const std::string k = KeyOf(key);
  return k == "password" || k == "sslpassword";
}

// The address as it may be shown, and whether it names a password at all
// (even an empty one, or one a later parameter seems to take back).
struct ShownAddress {
  std::string text;
  bool password = false;
};

ShownAddress Shown(std::string_view uri) {
  ShownAddress shown;
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string_view::npos) return {"postgresql://...", false};
  const std::size_t start = scheme + 3;
  std::size_t end = uri.find_first_of("/?", start);
  if (end == std::string_view::npos) end = uri.size();
  shown.text = Lowered(uri.substr(0, start));
  const std::string_view authority = uri.substr(start, end - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    if (const std::size_t colon = user.find(':'); colon != std::string_view::npos) {
      user = user.substr(0, colon);
      shown.password = true;
    }
    shown.text += std::string(user) + (shown.password ? ":...@" : "@") + std::string(authority.substr(at + 1));
  } else {
    shown.text += authority;
  }
  std::string_view rest = uri.substr(end);
  const std::size_t question = rest.find('?');
  shown.text += rest.substr(0, question);
  if (question == std::string_view::npos) return shown;
  std::string_view query = rest.substr(question + 1);
  shown.text += '?';
  for (bool first = true; !query.empty() || first; first = false) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    if (!first) shown.text += '&';
    if (IsPasswordKey(key)) {
      shown.password = true;
      shown.text += std::string(key) + "=...";
    } else {
      shown.text += pair;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return shown;
}

}  // namespace

Connection::Connection(const std::string& given) : where_(Shown(given).text) {
  // libpq takes its two schemes in lower case only.
  std::string uri = given;
  if (const std::size_t scheme = uri.find("://"); scheme != std::string::npos)
    uri.replace(0, scheme, Lowered(uri.substr(0, scheme)));
  // A password belongs in ~/.pgpass or PGPASSWORD: an address is shown in
  // messages, process lists and shell histories, and then without any
  // password it names. An address that cannot be read is never repeated:
  // where its password would be is unknown.
  if (Shown(uri).password) {
    where_ = "postgresql://...";
    throw Error("the archive's address holds a password: give it in ~/.pgpass or PGPASSWORD instead", "");
  }
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
  if (!options) {
    const std::string why = AddressFault(parseError);
    PQfreemem(parseError);
    where_ = "postgresql://...";
    throw Error("the archive's address is not a PostgreSQL connection URI (" + why + ")", "");
  }
  bool password = false;
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if ((std::string_view(o->keyword) == "password" || std::string_view(o->keyword) == "sslpassword") && o->val &&
        *o->val)
      password = true;
  PQconninfoFree(options);
  if (password) {
    where_ = "postgresql://...";
    throw Error("the archive's address holds a password: give it in ~/.pgpass or PGPASSWORD instead", "");
  }
  // The program's name for the server's lists, and an end to waiting for a
  // server that does not answer; the address's own settings win.
  const char* keywords[] = {"application_name", "connect_timeout", "dbname", nullptr};
  const char* values[] = {"tirvane-decoder", "10", uri.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string why = FirstLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw Error(where_ + ": " + why, "");
  }
  // The server's notices (a shutdown's "terminating connection") are not
  // printed raw: what fails because of them is said as an error, with the
  // archive's name.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  setForSession("SET client_min_messages = warning");
}

void Connection::setForSession(const std::string& sql) {
  exec(sql);
  session_.push_back(sql);
}

void Connection::reconnect() {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  if (now < nextTryMs_)
    throw Error(where_ + ": the connection to the server was lost; trying again in " +
                    std::to_string((nextTryMs_ - now + 999) / 1000) + " s",
                "");
  waitMs_ = std::clamp(waitMs_ * 2, 1000, 30'000);
  nextTryMs_ = now + waitMs_;
  prepared_.clear();  // a new session has none of them
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK)
    throw Error(where_ + ": " + FirstLine(PQerrorMessage(conn_)), "");
  waitMs_ = 0;
  nextTryMs_ = 0;
  for (const std::string& sql : session_) exec(sql);
}

void Connection::fail(PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = FirstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  if (message == "unknown database error") message = FirstLine(PQerrorMessage(conn_));
  Error error(where_ + ": " + message, state ? state : "");
  PQclear(result);
  throw error;
}

Result Connection::exec(const std::string& sql, const std::vector<Param>& params) {
  const bool ends = sql == "COMMIT" || sql == "ROLLBACK";
  // The program's transaction ends here, whatever the server answers.
  if (ends) inTransaction_ = false;
  const bool outside = !inTransaction_ && !ends;
  if (outside && PQstatus(conn_) != CONNECTION_OK) reconnect();
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
  const auto run = [&]() -> PGresult* {
    if (params.empty()) return PQexec(conn_, sql.c_str());
    const int n = static_cast<int>(values.size());
    // A statement with parameters is parsed once a session and its plan
    // kept (the server plans it anew while a plan of its own values is
    // better): the archive runs the same few again and again.
    auto named = prepared_.find(sql);
    if (named == prepared_.end() && prepared_.size() < kMaxPrepared) {
      const std::string name = "tirvane_" + std::to_string(prepared_.size() + 1);
      PGresult* made = PQprepare(conn_, name.c_str(), sql.c_str(), n, nullptr);
      if (PQresultStatus(made) != PGRES_COMMAND_OK) return made;  // the statement's own fault
      PQclear(made);
      named = prepared_.emplace(sql, name).first;
    }
    if (named == prepared_.end()) return PQexecParams(conn_, sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0);
    return PQexecPrepared(conn_, named->second.c_str(), n, values.data(), nullptr, nullptr, 0);
  };
  PGresult* result = run();
  auto status = PQresultStatus(result);
  // Outside a transaction a statement the server never answered, its
  // connection gone (a restart it learns of only now), goes once more on
  // a new connection: those the archive runs there may run twice.
  if (outside && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(conn_) != CONNECTION_OK) {
    PQclear(result);
    reconnect();
    result = run();
    status = PQresultStatus(result);
  }
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
  if (sql == "BEGIN") inTransaction_ = true;
  return Result(result);
}

void Connection::copy(const std::string& sql, std::string_view rows) {
  PGresult* start = PQexec(conn_, sql.c_str());
  if (PQresultStatus(start) != PGRES_COPY_IN) fail(start);
  PQclear(start);
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t at = 0; at < rows.size(); at += kChunk) {
    const auto n = std::min(kChunk, rows.size() - at);
    if (PQputCopyData(conn_, rows.data() + at, static_cast<int>(n)) != 1) fail(nullptr);
  }
  if (PQputCopyEnd(conn_, nullptr) != 1) fail(nullptr);
  PGresult* result = PQgetResult(conn_);
  const auto status = PQresultStatus(result);
  // The rest of the results of the statement, none expected.
  for (PGresult* more; (more = PQgetResult(conn_)) != nullptr;) PQclear(more);
  if (status != PGRES_COMMAND_OK) fail(result);
  PQclear(result);
}

void AppendCopyText(std::string& row, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': row += "\\\\"; break;
      case '\t': row += "\\t"; break;
      case '\n': row += "\\n"; break;
      case '\r': row += "\\r"; break;
      default: row += c;
    }
  }
}

void AppendCopyBytes(std::string& row, std::span<const std::uint8_t> bytes) {
  row += "\\\\x";
  const std::size_t at = row.size();
  row.resize(at + 2 * bytes.size());
  char* out = row.data() + at;
  for (const std::uint8_t b : bytes) *out++ = kHex[b >> 4], *out++ = kHex[b & 15];
}

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

}  // namespace tirvane::pg
