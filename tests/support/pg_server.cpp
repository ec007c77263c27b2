/*
 * Sets up a throwaway PostgreSQL cluster in a temporary folder, runs it as a child process, and
 * gives tests databases on it. A start goes from the folder through initdb and a port choice to
 * polling until connections are taken; a stop signals the process, waits and then removes the
 * folder. A server can be written to a state file and read back, so one program starts it and
 * others use or stop it. Connection strings hold no password: it travels in PGPASSWORD.
 */
#include "pg_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>
#include <stdexcept>
#include <thread>

namespace tirvane::testing {
namespace {

std::string PostgresBin() {
  // The greatest path as text wins, so 17 is taken before 16; a missing folder leaves the loop
  // without a turn and ends in the throw.
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
    if (std::filesystem::exists(entry.path() / "bin/initdb") && entry.path().string() > best)
      best = entry.path().string();
  if (best.empty()) throw std::runtime_error("no PostgreSQL server under /usr/lib/postgresql (scripts/install-deps)");
  return best + "/bin/";
}

// Runs a program as the server's user, its output into `log`; `wait`: its
// exit status, else its process id (the server).
int Run(const std::vector<std::string>& args, const std::string& log, bool wait, bool detach) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (detach) ::setsid();
    // Root is given up before the death signal is asked for, because Linux clears that setting
    // when the effective user changes.
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam("postgres");
      // Group first: after setuid the process may no longer change it.
      if (!pw || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) ::_exit(126);
    }
    // A server of a test program that dies goes with it.
    if (!detach) ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Opened after the change of user, so that a new log belongs to the server's user. The copies
    // on 1 and 2 survive execv, the original does not.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (!wait) return child;
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PostgresServer StartOnce(bool detach, const std::vector<std::string>& settings) {
  const std::string bin = PostgresBin();
  PostgresServer server;
  // mkdtemp replaces the X's in place, hence an array. StopPostgres removes a folder by this same
  // prefix, so the two must agree.
  char pattern[] = "/tmp/tirvane-postgres-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  server.folder = pattern;
  server.user = "tirvane";
  server.password = "pw-" + std::to_string(std::random_device{}());
  const auto owned = [&](const std::string& path) {
    if (::geteuid() == 0)
      if (const passwd* pw = ::getpwnam("postgres")) [[maybe_unused]] int r = ::chown(path.c_str(), pw->pw_uid, pw->pw_gid);
  };
  owned(server.folder);
  const std::string pwfile = server.folder + "/password", log = server.folder + "/server.log";
  std::ofstream(pwfile) << server.password << "\n";
  owned(pwfile);
  if (Run({bin + "initdb", "-D", server.folder + "/data", "-U", server.user, "--auth=scram-sha-256",
           "--pwfile=" + pwfile, "-E", "UTF8", "--locale=C", "--no-sync"},
          log, true, false) != 0) {
    // The log lies in the folder, so it is read before the folder goes.
    std::ifstream in(log);
    const std::string words = "initdb failed: " + std::string(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove_all(server.folder);
    throw std::runtime_error(words);
  }
  owned(log);
  server.port = FreePort();
  std::vector<std::string> command = {
      bin + "postgres", "-D", server.folder + "/data", "-p", std::to_string(server.port), "-c",
      "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + server.folder, "-c", "fsync=off", "-c",
      "deadlock_timeout=100ms", "-c", "max_connections=200", "-c", "shared_buffers=64MB"};
  // Last on the command line: of two values for one name PostgreSQL takes the later.
  for (const std::string& setting : settings) command.insert(command.end(), {"-c", setting});
  server.pid = Run(command, log, false, detach);
  ::setenv("PGPASSWORD", server.password.c_str(), 1);
  const std::string uri = server.uri("postgres");
  for (int i = 0; i < 300; ++i) {
    if (PQping(uri.c_str()) == PQPING_OK) return server;
    // An exited child still answers signal 0 until it is collected, so waitpid is asked too and a
    // failed start ends early.
    if (::kill(server.pid, 0) != 0 || ::waitpid(server.pid, nullptr, WNOHANG) == server.pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  StopPostgres(server);
  throw std::runtime_error("the PostgreSQL server did not start");
}

// Ended: no such process, or one that has exited and waits for a parent
// that is not this program to collect it.
bool Gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The state letter follows the name in parentheses, which may itself hold a ')': in "4711
  // (postgres) Z" the last one is at 14 and the letter at 16.
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose, and getsockname tells which it took. Closing frees the port
  // again, so another program can take it before the server does.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string PostgresServer::uri(const std::string& database) const {
  return "postgresql://" + user + "@127.0.0.1:" + std::to_string(port) + "/" + database;
}

PostgresServer StartPostgres(const std::vector<std::string>& settings) {
  // A port taken between its choice and the server's start: another try.
  for (int attempt = 0;; ++attempt) {
    try {
      return StartOnce(true, settings);
    } catch (const std::runtime_error&) {
      // Attempts 0, 1 and 2: the third failure goes to the caller.
      if (attempt == 2) throw;
    }
  }
}

void StopPostgres(const PostgresServer& server) {
  // kill with 0 or less would reach whole groups of processes.
  if (server.pid > 0) {
    // Fast shutdown; the server is this program's child or, started by
    // another, polled until it is gone.
    ::kill(server.pid, SIGINT);
    // 600 turns of 50 ms, some 30 seconds; SIGKILL comes after about 20 if the fast shutdown has
    // not finished.
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid || Gone(server.pid)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (i == 400) ::kill(server.pid, SIGKILL);
    }
  }
  std::error_code ec;
  if (!server.folder.empty() && server.folder.starts_with("/tmp/tirvane-postgres-"))
    std::filesystem::remove_all(server.folder, ec);
}

bool SavePostgres(const PostgresServer& s, const std::string& file) {
  // LoadPostgres reads these in the same order, split at white space, so no value may hold any.
  std::ofstream out(file);
  out << s.pid << "\n" << s.port << "\n" << s.folder << "\n" << s.user << "\n" << s.password << "\n";
  return static_cast<bool>(out);
}

bool LoadPostgres(const std::string& file, PostgresServer& s) {
  std::ifstream in(file);
  return static_cast<bool>(in >> s.pid >> s.port >> s.folder >> s.user >> s.password);
}

namespace {

struct OwnServer {
  PostgresServer server;
  bool started = false;
  // A server read from the state file belongs to others and keeps running.
  ~OwnServer() {
    if (started) StopPostgres(server);
  }
};

const PostgresServer& TestsServer() {
  static OwnServer own;
  static bool loaded = false;
  if (!loaded) {
    const char* shared = std::getenv("TIRVANE_TEST_POSTGRES");
    if (!(shared && *shared && LoadPostgres(shared, own.server))) {
      own.server = StartOnce(false, {});
      own.started = true;
    }
    // Set after success, so a start that throws is tried anew at the next call.
    loaded = true;
  }
  ::setenv("PGPASSWORD", own.server.password.c_str(), 1);
  return own.server;
}

}  // namespace

std::string RunSql(const std::string& uri, const std::string& sql) {
  PGconn* conn = PQconnectdb(uri.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string why = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error(why);
  }
  PGresult* r = PQexec(conn, sql.c_str());
  const auto status = PQresultStatus(r);
  std::string value;
  if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) value = PQgetvalue(r, 0, 0);
  // Copied before PQclear, like the value above; the throw waits until both result and connection
  // are freed.
  const std::string why = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(conn);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw std::runtime_error(why);
  return value;
}

std::string FreshDatabase() {
  static std::atomic<int> made{0};
  const PostgresServer& server = TestsServer();
  // The process id keeps programs on a shared server apart, the count the databases of one
  // program: test_4711_0, test_4711_1.
  const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
  RunSql(server.uri("postgres"), "CREATE DATABASE " + name);
  return server.uri(name);
}

}  // namespace tirvane::testing
