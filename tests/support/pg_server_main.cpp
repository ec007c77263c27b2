// Starts and stops the PostgreSQL server the tests share:
//   tirvane-test-postgres start STATE [NAME=VALUE...]   (the server's pid,
//       port, folder, user, password; settings over the tests' own)
//   tirvane-test-postgres stop STATE
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "pg_server.h"

int main(int argc, char** argv) {
  using namespace tirvane::testing;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s start STATE [NAME=VALUE...] | stop STATE\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1], state = argv[2];
  try {
    if (command == "start") {
      const PostgresServer server = StartPostgres(std::vector<std::string>(argv + 3, argv + argc));
      if (!SavePostgres(server, state)) {
        StopPostgres(server);
        throw std::runtime_error("cannot write " + state);
      }
      std::printf("PostgreSQL %d on port %d in %s\n", server.pid, server.port, server.folder.c_str());
      return 0;
    }
    if (command == "stop") {
      PostgresServer server;
      if (!LoadPostgres(state, server)) return 0;  // none started
      StopPostgres(server);
      std::remove(state.c_str());
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s start STATE [NAME=VALUE...] | stop STATE\n", argv[0]);
  return 2;
}
