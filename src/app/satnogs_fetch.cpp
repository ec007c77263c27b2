/*
 * Fetches one satellite's frames over HTTP and stores them page by page. RunFetchSatnogs settles
 * the number, the token and the archive, turns the stored marks and the time options into one or
 * two windows, and follows the next-page links of each. Get and Wait each run a local event loop,
 * so the page loop reads as plain sequential code. Marks in the archive carry the state between
 * runs: the resume marks move after a page's frames are stored, the main mark only at the end of a
 * run without a broken page.
 */
#include "app/satnogs_fetch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/archive_commands.h"
#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/progress_line.h"
#include "archive/frame_intake.h"
#include "satnogs/satnogs_frames.h"
#include "satnogs/satnogs_keeper.h"
#include "app/version.h"

namespace tirvane {
namespace {

constexpr const char* kDefaultUrl = "https://db.satnogs.org/api/";
constexpr qint64 kMostPageBytes = 8 << 20;
constexpr int kRequestMs = 60'000;
constexpr int kTries = 5;              // a network fault or 5xx, then given up
constexpr int kMostThrottles = 50;     // in a row
// Ten minutes, by which a window reaches past a stored mark, so that frames close to the mark are
// asked for again.
constexpr std::int64_t kOverlapMs = 10 * 60'000;
constexpr long long kDefaultMostFrames = 1'000'000;

struct Token {
  std::string value;
  std::string from;  // "SATNOGS_DB_TOKEN", or "SATNOGS_TOKEN_FILE= FILE"
};

// The environment goes before the file, and a variable that is set but empty counts as not set.
// Messages name the variable or the path, not the token itself.
std::optional<Token> ReadToken(const Configuration& config, std::ostream& err) {
  if (const char* env = std::getenv("SATNOGS_DB_TOKEN"); env && *env) return Token{env, "SATNOGS_DB_TOKEN"};
  if (config.satnogsTokenFile.empty()) {
    Say(err, "no SatNOGS DB token: set SATNOGS_DB_TOKEN, or SATNOGS_TOKEN_FILE = FILE in ", ConfigurationFileName(),
        " (your token is on your SatNOGS DB profile page)");
    return std::nullopt;
  }
  const std::string& path = config.satnogsTokenFile;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Say(err, "SATNOGS_TOKEN_FILE ", path, ": no such file");
    return std::nullopt;
  }
  // A secret others may read is no secret.
  if (st.st_mode & 077) {
    Say(err, "SATNOGS_TOKEN_FILE ", path, " may be read by others; make it yours alone: chmod 600 ", path);
    return std::nullopt;
  }
  std::ifstream in(path);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  // Only trailing spaces and carriage returns were taken off, so a blank at the start or in the
  // middle is refused here. A file that could not be opened leaves the value empty and ends here
  // too.
  if (value.empty() || value.size() > 256 || value.find_first_of(" \t\r\n") != std::string::npos) {
    Say(err, "SATNOGS_TOKEN_FILE ", path, " holds no token on its first line");
    return std::nullopt;
  }
  return Token{value, "SATNOGS_TOKEN_FILE= " + path};
}

// `fault` goes with status 0: it says why there is no answer to use, be it the network or a page
// over the size bound.
struct Answer {
  int status = 0;  // 0: no answer (the network)
  QByteArray body;
  QByteArray link, retryAfter;
  std::string fault;
};

// Sends one GET and blocks in a local event loop until the reply has finished, whether by success,
// error, timeout or abort.
Answer Get(QNetworkAccessManager& net, const QUrl& url, const Token& token) {
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", QByteArray("Token ") + QByteArray::fromStdString(token.value));
  request.setRawHeader("Accept", "application/json");
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("tirvane-decoder/") + kVersion);
  // A redirect is not followed, so the Authorization header goes only to the URL asked for. The
  // caller sees the 3xx status and ends the run.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kRequestMs);
  QNetworkReply* reply = net.get(request);
  QEventLoop loop;
  Answer answer;
  // The size is watched while the page comes in. Aborting makes the reply finish, which ends the
  // loop below with `fault` already set.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
    if (received > kMostPageBytes) {
      answer.fault = "a page larger than " + std::to_string(kMostPageBytes >> 20) + " MB";
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (answer.fault.empty()) {
    answer.body = reply->readAll();
    if (answer.status == 0) answer.fault = reply->errorString().toStdString();
  } else {
    // The server may have answered 200 before the abort; with 0 the caller treats the page as a
    // failed try and not as an answer.
    answer.status = 0;
  }
  answer.link = reply->rawHeader("Link");
  answer.retryAfter = reply->rawHeader("Retry-After");
  reply->deleteLater();
  return answer;
}

void Wait(int seconds) {
  // The event loop turns meanwhile (nothing else waits on it here).
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
}

// Ports are compared with the scheme's default filled in, so an https address without a port
// equals the same one with :443.
bool SameServer(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port(a.scheme() == "https" ? 443 : 80) ==
                                                                   b.port(b.scheme() == "https" ? 443 : 80);
}

}  // namespace

int RunFetchSatnogs(const CommandLine& cl) {
  const Configuration config = ReadConfiguration();
  const NoradRead read = NoradOf(cl.norad, config, ConfigurationFileName());
  if (!read.error.empty()) {
    Say(std::cerr, read.error);
    return 1;
  }
  if (!read.norad) {
    Say(std::cerr, "which satellite's frames? Give --norad N or NORAD= in ", ConfigurationFileName());
    return 1;
  }
  const int norad = *read.norad;
  // Asked for before the archive is opened, so a run without a token does not touch the archive.
  const std::optional<Token> token = ReadToken(config, std::cerr);
  if (!token) return 1;
  const std::unique_ptr<Archive> archive = OpenArchive(cl, ArchiveUse::Keep, std::cerr);
  if (!archive) return 1;
  // "telemetry/" is joined to this as plain text, so it must end in a slash as the default does.
  // It is also part of the mark's key: another spelling of the same server has marks of its own.
  const std::string base = cl.satnogsUrl.empty() ? kDefaultUrl : cl.satnogsUrl;
  const QUrl server(QString::fromStdString(base));
  // What this archive fetched from there: the newest frame of the last
  // whole run, and where an unfinished run had got to.
  const std::string key = "satnogs " + std::to_string(norad) + " " + base + (cl.observer.empty() ? "" : " " + cl.observer);
  // The span still to be fetched by a stopped run. A start of -1 stands for no lower limit, and an
  // end of 0 for nothing left over.
  const std::string resumeFrom = key + " resume from", resumeBefore = key + " resume before";
  std::optional<std::int64_t> done, unfinishedFrom, unfinishedBefore;
  try {
    done = archive->fetchMark(key);
    unfinishedFrom = archive->fetchMark(resumeFrom);
    unfinishedBefore = archive->fetchMark(resumeBefore);
  } catch (const ArchiveError& error) {
    Say(std::cerr, error.what());
    return 1;
  }
  const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  // A span asked for with its own chain of pages; without `from` the request has no start.
  struct Window {
    std::optional<std::int64_t> from;
    std::int64_t to;
    bool newest;  // its end is the newest this run fetches
  };
  std::vector<Window> windows;
  // First what a stopped run left (newest first, it got down to `before`).
  if (unfinishedBefore && *unfinishedBefore > 0 && !cl.since && !cl.until)
    windows.push_back({*unfinishedFrom >= 0 ? std::optional(*unfinishedFrom) : std::nullopt,
                       *unfinishedBefore + kOverlapMs, false});
  // A given --since is taken as it is, from seconds to milliseconds. Otherwise a mark at 12:00
  // makes the run ask from 11:50, and without a mark there is no lower limit.
  const std::optional<std::int64_t> since =
      cl.since ? std::optional(static_cast<std::int64_t>(*cl.since * 1000))
               : done ? std::optional(*done - kOverlapMs) : std::nullopt;
  const std::int64_t until = cl.until ? static_cast<std::int64_t>(*cl.until * 1000) : nowMs;
  windows.push_back({since, until, true});

  QNetworkAccessManager net;
  FrameIntake intake;
  ProgressLine progress(std::cerr);
  const long long most = cl.maxFrames.value_or(kDefaultMostFrames);
  std::uint64_t pages = 0, fetched = 0, kept = 0, passedOver = 0;
  // Starts at the stored mark and only grows, so a run that meets older frames alone cannot move
  // the mark back.
  std::optional<std::int64_t> newest = done;
  // Cleared by a page that could not be read: the run goes on, but the main mark stays and the
  // status is 1.
  bool whole = true;
  // Each return from here on goes through this, so the progress line is gone and the counts are
  // told however the run ends.
  const auto finish = [&](int status) {
    progress.clear();
    Say(std::cout, fetched, fetched == 1 ? " frame" : " frames", " in ", pages, pages == 1 ? " page" : " pages",
        " from ", base, ": ", kept, " kept, ", passedOver, " passed over");
    return status;
  };
  for (const Window& window : windows) {
    QUrl url(QString::fromStdString(base + "telemetry/"));
    QUrlQuery query;
    query.addQueryItem("satellite", QString::number(norad));
    if (window.from) query.addQueryItem("start", QString::fromStdString(SatnogsTimeText(*window.from)));
    query.addQueryItem("end", QString::fromStdString(SatnogsTimeText(window.to)));
    if (!cl.observer.empty()) query.addQueryItem("observer", QString::fromStdString(cl.observer));
    query.addQueryItem("format", "json");
    url.setQuery(query);
    // Belongs to one window: the next one starts without it, so the resume mark follows the window
    // being fetched.
    std::optional<std::int64_t> oldest;
    int tries = 0, throttles = 0;
    while (url.isValid()) {
      progress.say("page " + std::to_string(pages + 1) + ": " + std::to_string(fetched) + " frames, " +
                   std::to_string(kept) + " kept");
      const Answer answer = Get(net, url, *token);
      const std::string where = url.toString(QUrl::RemoveUserInfo).toStdString();
      if (answer.status == 401 || answer.status == 403) {
        progress.clear();
        Say(std::cerr, "SatNOGS DB refused the token from ", token->from, " (", answer.status, ")");
        return finish(1);
      }
      if (answer.status == 429) {
        bool given = false;
        int seconds = answer.retryAfter.toInt(&given);
        // Retry-After may also be a date, which does not parse as a number; then the answer's body
        // is asked, and failing that it is 60 seconds.
        if (!given) seconds = ThrottledSeconds(answer.body.toStdString()).value_or(60);
        // Fifty waits are allowed and the 51st throttled answer in a row ends the run.
        if (++throttles > kMostThrottles) {
          progress.clear();
          Say(std::cerr, "SatNOGS DB throttled ", kMostThrottles, " times in a row; try again later");
          return finish(1);
        }
        seconds = std::clamp(seconds, 1, 3600);
        progress.say("page " + std::to_string(pages + 1) + ": " + std::to_string(fetched) + " frames, " +
                     std::to_string(kept) + " kept; throttled: waiting " + std::to_string(seconds) + " s");
        Wait(seconds);
        continue;
      }
      // Any answer but 429 ends the row of throttles. `tries` is cleared further down, so a 429
      // between two server errors does not start their count anew.
      throttles = 0;
      if (answer.status == 0 || answer.status >= 500) {
        // Four failures are waited out, 15 seconds in all, and the fifth ends the run.
        if (++tries >= kTries) {
          progress.clear();
          Say(std::cerr, where, ": ", answer.status ? "the server answered " + std::to_string(answer.status)
                                                    : answer.fault,
              " (", kTries, " tries); what was fetched is kept, the next run goes on from there");
          return finish(1);
        }
        Wait(1 << (tries - 1));  // 1, 2, 4, 8 s
        continue;
      }
      tries = 0;
      if (answer.status != 200) {
        progress.clear();
        Say(std::cerr, where, ": the server answered ", answer.status);
        return finish(1);
      }
      ++pages;
      const SatnogsPage page = ReadSatnogsPage(answer.body.toStdString(), answer.link.toStdString());
      if (!page.error.empty()) {
        progress.clear();
        // Nothing of it kept; its frames asked for again by the next run.
        Say(std::cerr, where, ": ", page.error, "; ",
            page.items ? "its " + std::to_string(page.items) + " frames passed over" : std::string("passed over"));
        passedOver += page.items;
        whole = false;
      } else {
        fetched += page.frames.size();
        try {
          const SatnogsKeeping k = KeepSatnogsFrames(*archive, intake, page.frames, "satnogs/" + base, "SatNOGS", norad);
          kept += k.kept;
          passedOver += k.passedOver;
          // Reached only once the page's frames are stored; if storing throws, the marks still
          // point at the page before.
          for (const SatnogsFrame& f : page.frames) {
            oldest = oldest ? std::min(*oldest, f.timeMs) : f.timeMs;
            newest = newest ? std::max(*newest, f.timeMs) : f.timeMs;
          }
          // Where this run got to, so that one stopped here goes on.
          if (oldest && !cl.since && !cl.until) {
            // The start is written before the end, because the next run reads the start without a
            // check wherever it finds an end above 0.
            archive->keepFetchMark(resumeFrom, window.from.value_or(-1));
            archive->keepFetchMark(resumeBefore, *oldest);
          }
        } catch (const ArchiveError& error) {
          progress.clear();
          Say(std::cerr, error.what());
          return finish(1);
        }
      }
      // Checked after the page is stored, so a run can go over the bound by part of a page: with a
      // bound of 100 and pages of 60 it stops at 120.
      if (static_cast<long long>(fetched) >= most) {
        progress.clear();
        Say(std::cerr, "stopped at ", most, " frames (--max-frames); the next run goes on from there");
        return finish(1);
      }
      if (!page.next) break;
      // Resolved against the current page, so a relative link works as well as a full one.
      const QUrl next = url.resolved(QUrl(QString::fromStdString(*page.next)));
      // Each request carries the token, so a next page is asked for only on the scheme, host and
      // port the run began with.
      if (!SameServer(next, server)) {
        progress.clear();
        Say(std::cerr, where, ": its next page is on another server (", next.host().toStdString(), "); not followed");
        return finish(1);
      }
      url = next;
    }
  }
  try {
    if (whole) {
      // A whole run: the next asks from its newest frame.
      if (newest) archive->keepFetchMark(key, *newest);
      // Nothing is left to resume. A run with --since or --until neither reads the resume marks
      // for its windows nor changes them.
      if (!cl.since && !cl.until) archive->keepFetchMark(resumeBefore, 0);
    }
  } catch (const ArchiveError& error) {
    Say(std::cerr, error.what());
    return finish(1);
  }
  return finish(whole ? 0 : 1);
}

}  // namespace tirvane
