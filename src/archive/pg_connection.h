// A connection to a PostgreSQL server through libpq, as the archive uses
// it: statements with text parameters, results read by row and column,
// COPY of rows in its text format, and every failure an ArchiveError that
// names the archive and carries the server's SQLSTATE.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace tirvane::pg {

class Error : public ArchiveError {
 public:
  Error(const std::string& what, std::string state)
      : ArchiveError(what, state == "40P01" || state == "40001"), state_(std::move(state)) {}
  // "23505" (unique violation), "40P01" (deadlock), ...; empty when
  // the connection failed.
  const std::string& state() const { return state_; }

 private:
  std::string state_;
};

class Result {
 public:
  explicit Result(PGresult* result = nullptr) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result& operator=(Result&& other) noexcept {
    std::swap(result_, other.result_);
    return *this;
  }
  int rows() const { return PQntuples(result_); }
  bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  std::string_view text(int row, int column) const {
    return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
  }
  std::int64_t integer(int row, int column) const;
  std::optional<std::int64_t> optionalInteger(int row, int column) const {
    return isNull(row, column) ? std::nullopt : std::optional(integer(row, column));
  }
  // A bytea column's bytes (its text is hex: "\x0102").
  std::vector<std::uint8_t> bytes(int row, int column) const;
  // The rows a command touched.
  std::uint64_t affected() const;

 private:
  PGresult* result_;
};

using Param = std::optional<std::string>;

class Connection {
 public:
  // `uri`: a libpq connection URI; where() names it in messages, without
  // a password.
  explicit Connection(const std::string& uri);
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A connection the server dropped (a restart, a killed backend) is made
  // anew before the next statement outside a transaction, at most once a
  // second at first and less often the longer the server stays away; in a
  // transaction the statement fails, and the program's ROLLBACK ends it.
  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  // A setting of the session ("SET ..."), made again on a new connection.
  void setForSession(const std::string& sql);
  // Runs COPY ... FROM STDIN with rows already in COPY's text format.
  void copy(const std::string& sql, std::string_view rows);
  // Whether the server is in a transaction that failed (only ROLLBACK helps).
  bool transactionFailed() const { return PQtransactionStatus(conn_) == PQTRANS_INERROR; }
  const std::string& where() const { return where_; }

 private:
  [[noreturn]] void fail(PGresult* result);
  void reconnect();

  // Statements of this session prepared, by their text: at most so many
  // (those beyond are sent whole each time).
  static constexpr std::size_t kMaxPrepared = 256;
  std::unordered_map<std::string, std::string> prepared_;

  PGconn* conn_ = nullptr;
  std::string where_;
  std::vector<std::string> session_;
  bool inTransaction_ = false;  // between the program's BEGIN and its COMMIT or ROLLBACK
  std::int64_t nextTryMs_ = 0;  // no new connection before this (steady clock)
  int waitMs_ = 0;              // since the last try
};

// Text for COPY's text format: a field (tabs, line breaks and backslashes
// escaped), bytes as bytea, and the field for no value.
void AppendCopyText(std::string& row, std::string_view text);
void AppendCopyBytes(std::string& row, std::span<const std::uint8_t> bytes);
inline void AppendCopyNull(std::string& row) { row += "\\N"; }
// An integer's digits, as a row of COPY text or an array's text takes them.
void AppendNumber(std::string& text, std::int64_t value);

}  // namespace tirvane::pg
