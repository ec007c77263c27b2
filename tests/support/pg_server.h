// A real PostgreSQL server for the tests: made by initdb in a temporary
// folder (as the `postgres` user when the tests run as root), listening on
// a free loopback port, with a password the tests give by PGPASSWORD as
// users give theirs, stopped by its process id and its folder removed.
//
// ctest starts one for every test that needs it (the postgres fixture) and
// names it in TIRVANE_TEST_POSTGRES; a test program run alone starts its
// own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tirvane::testing {

struct PostgresServer {
  pid_t pid = 0;
  int port = 0;
  std::string folder;  // removed when stopped
  std::string user, password;
  // "postgresql://user@127.0.0.1:port/" + database
  std::string uri(const std::string& database) const;
};

// A loopback port nobody listens on at the moment.
int FreePort();

// Starts a server, with further settings ("shared_buffers=1GB") over the
// tests' own; throws std::runtime_error with initdb's or the server's words
// when it cannot.
PostgresServer StartPostgres(const std::vector<std::string>& settings = {});
void StopPostgres(const PostgresServer& server);
bool SavePostgres(const PostgresServer& server, const std::string& file);
bool LoadPostgres(const std::string& file, PostgresServer& server);

// A fresh, empty database on the tests' server (the shared one, else one
// started for this program and stopped at its end); sets PGPASSWORD.
std::string FreshDatabase();
// Runs SQL on a database of the tests' server as its superuser; gives the
// first column of the first row ("" for none), or throws.
std::string RunSql(const std::string& uri, const std::string& sql);

}  // namespace tirvane::testing
