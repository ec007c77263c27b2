#include "core/archive_writer.h"

#include <chrono>

#include "archive/archive_elements.h"
#include "archive/archive_keeper.h"

namespace tirvane {
namespace {

using Clock = std::chrono::steady_clock;

// How long one try waits for another program's write lock: short, so that
// the writer stops at once when told to; it tries again until it gets in.
constexpr int kTryWaitMs = 250;
constexpr auto kLiveEvery = std::chrono::seconds(1);

// Numbers logs across writers: an answer of a writer gone never passes
// for one of the writer that followed it.
std::atomic<std::uint64_t> gLastLog{0};

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

}  // namespace

ArchiveWriter::ArchiveWriter(std::string archivePath, QObject* parent)
    : QObject(parent), archivePath_(std::move(archivePath)), thread_([this] { run(); }) {
  connect(this, &ArchiveWriter::settled, this, [this](quint64 done) {
    answered_ = done;
    if (!busy()) emit idle();
  });
}

ArchiveWriter::~ArchiveWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ArchiveWriter::push(Job job) {
  if (job.kind == Job::Kind::Frame) ++framesWaiting_;
  ++handed_;
  ++pending_;
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

std::uint64_t ArchiveWriter::beginLog(const std::string& path, const std::string& station) {
  lastLog_ = ++gLastLog;
  Job job{Job::Kind::BeginLog};
  job.log = lastLog_;
  job.text = path;
  job.station = station;
  push(std::move(job));
  return lastLog_;
}

void ArchiveWriter::endLog(bool whole) {
  // A log dropped is not waited for.
  if (!whole) ++logsDropped_;
  Job job{Job::Kind::EndLog};
  job.whole = whole;
  push(std::move(job));
}

void ArchiveWriter::beginLive(const std::string& server, const std::string& station) {
  Job job{Job::Kind::BeginLive};
  job.text = server;
  job.station = station;
  push(std::move(job));
}

void ArchiveWriter::endLive() {
  push(Job{Job::Kind::EndLive});
}

void ArchiveWriter::keepElementSets(std::vector<ElementSet> sets) {
  Job job{Job::Kind::Elements};
  job.sets = std::move(sets);
  push(std::move(job));
}

void ArchiveWriter::keepLimits(ArchivedLimits version) {
  Job job{Job::Kind::Limits};
  job.limits = std::move(version);
  push(std::move(job));
}

void ArchiveWriter::frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                               const TelemetryRecord* record) {
  // A log's frames are placed by where they end in it; a live session's
  // are numbered as they come, where they are kept.
  Job job{Job::Kind::Frame};
  job.frame = Heard(kind, bytes, state, end, record);
  push(std::move(job));
}

QString ArchiveWriter::waitingFor() const {
  const std::lock_guard lock(mutex_);
  return Text(waitingFor_);
}

void ArchiveWriter::setWaitingFor(const std::string& why) {
  const std::lock_guard lock(mutex_);
  waitingFor_ = why;
}

template <typename Work>
void ArchiveWriter::patiently(Work work) {
  for (;;) {
    std::string busy;
    if (work(busy)) break;
    setWaitingFor(busy);
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::milliseconds(kTryWaitMs),
                       [this] { return stopping_ || logsDropped_.load() > 0; }))
      break;
  }
  setWaitingFor({});
}

template <typename Work>
void ArchiveWriter::patientlyTry(Work work, std::string& failed) {
  patiently([&](std::string& busy) {
    try {
      work();
      failed.clear();
      return true;
    } catch (const ArchiveError& error) {
      failed = error.what();
      if (error.tryAgain()) busy = failed;
      return !error.tryAgain();
    }
  });
}

void ArchiveWriter::run() {
  std::unique_ptr<Archive> archive;
  std::unique_ptr<ArchiveKeeper> keeper;
  std::string openError;
  // Opened at the first work, and again after a failure to open: the
  // archive may be there by then.
  const auto open = [&] {
    if (archive) return true;
    patientlyTry(
        [&] {
          archive = OpenArchive(archivePath_, ArchiveUse::Keep, kTryWaitMs);
          keeper = std::make_unique<ArchiveKeeper>(*archive, std::string());
        },
        openError);
    return archive != nullptr;
  };
  std::uint64_t log = 0;  // the log being kept, answered at its end
  std::uint64_t done = 0;
  auto lastKept = Clock::now();
  const auto keepLive = [&] {
    keeper->flush();
    lastKept = Clock::now();
    emit liveKept(Text(keeper->error()), keeper->liveNotKept());
    emit grew();
  };

  for (;;) {
    Job job{Job::Kind::EndLive};
    {
      std::unique_lock lock(mutex_);
      const bool live = keeper && keeper->live();
      const auto due = [this] { return stopping_ || !jobs_.empty(); };
      if (live)
        wake_.wait_until(lock, lastKept + kLiveEvery, due);
      else
        wake_.wait(lock, due);
      if (jobs_.empty()) {
        if (stopping_) break;
        lock.unlock();
        if (live) keepLive();
        continue;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    switch (job.kind) {
      case Job::Kind::BeginLog:
        log = job.log;
        if (!open()) {
          emit logKept(log, {}, Text(openError));
          log = 0;
          break;
        }
        keeper->setStation(job.station);
        patiently([&](std::string& busy) {
          if (keeper->beginLog(job.text) || !keeper->busy()) return true;
          busy = keeper->error();
          return false;
        });
        if (keeper->error().empty() && keeper->result().empty()) break;  // begun
        // There already, or refused: said now, and its frames pass by.
        emit logKept(log, Text(keeper->result()), Text(keeper->error()));
        log = 0;
        break;
      case Job::Kind::Frame:
        if (keeper) keeper->keep(std::move(job.frame));
        --framesWaiting_;
        break;
      case Job::Kind::EndLog:
        if (!job.whole) --logsDropped_;
        if (!log) break;
        keeper->end(job.whole);
        emit logKept(log, job.whole ? Text(keeper->result()) : QString(), Text(keeper->error()));
        if (job.whole && keeper->error().empty()) emit grew();
        log = 0;
        break;
      case Job::Kind::BeginLive:
        if (!open()) {
          emit liveKept(Text(openError), 0);
          break;
        }
        keeper->setStation(job.station);
        keeper->beginLive(job.text);
        lastKept = Clock::now();
        break;
      case Job::Kind::EndLive:
        if (keeper && keeper->live()) {
          keeper->end(true);
          emit liveKept(Text(keeper->error()), keeper->liveNotKept());
          emit grew();
        }
        break;
      case Job::Kind::Limits: {
        if (!open()) {
          emit limitsKept(Text(openError));
          break;
        }
        std::string failed;
        patientlyTry(
            [&] {
              // The same limits loaded again (at every start) are no new version.
              const std::vector<ArchivedLimits> kept = archive->limitVersions();
              if (kept.empty() || kept.back().text != job.limits.text) archive->keepLimits({job.limits});
            },
            failed);
        emit limitsKept(Text(failed));
        break;
      }
      case Job::Kind::Elements: {
        if (!open()) {
          emit elementSetsKept(Text(openError));
          break;
        }
        std::string failed;
        patientlyTry([&] { KeepElementSets(*archive, job.sets); }, failed);
        emit elementSetsKept(Text(failed));
        break;
      }
    }
    ++done;
    if (--pending_ == 0) emit settled(done);
    if (keeper && keeper->live() && Clock::now() - lastKept >= kLiveEvery) keepLive();
  }
  // What a live session heard is kept; a log not ended is forgotten.
  keeper.reset();
}

}  // namespace tirvane
