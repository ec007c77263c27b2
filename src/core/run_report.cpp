/*
 * Pairs each kept log with the archive's answer in whichever order they come: an answer without a
 * place waits in early_, a log without an answer leaves an empty part whose index places_ holds.
 */
#include "core/run_report.h"

namespace tirvane {

void RunReport::clear() {
  parts_.clear();
  stopAwaiting();
}

void RunReport::add(const QString& part) { parts_ << part; }

void RunReport::addLog(const QString& part, std::uint64_t kept) {
  parts_ << part;
  if (!kept) return;
  // Taken before the empty part is appended, so it is that part's own index: with three parts
  // there, 3.
  places_[kept] = parts_.size();
  parts_ << QString();
  if (const auto it = early_.find(kept); it != early_.end()) {
    const QString said = std::move(it->second);
    early_.erase(it);
    answer(kept, said, false);
  }
}

void RunReport::answer(std::uint64_t kept, const QString& said, bool partToCome) {
  if (const auto it = places_.find(kept); it != places_.end()) {
    if (!said.isEmpty()) parts_[it->second] = QStringLiteral("  archive: ") + said + QLatin1Char('\n');
    places_.erase(it);
  } else if (partToCome) {
    early_[kept] = said;
  }
}

void RunReport::replaceWith(const QString& whole) {
  parts_ = QStringList{whole};
  stopAwaiting();
}

void RunReport::stopAwaiting() {
  places_.clear();
  early_.clear();
}

}  // namespace tirvane
