#include "archive/archive.h"

#include "keyfile/plain_text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder/value_text.h"

namespace tirvane {

std::string DefaultArchivePath() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') base = data;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
  else base = ".";
  return base + "/tirvane-decoder/archive.sqlite";
}

bool ArchiveIsThere(const std::string& where) {
  struct stat st {};
  return IsDatabaseAddress(where) || ::stat(where.c_str(), &st) == 0;
}

std::string RandomText(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  std::ifstream device("/dev/urandom", std::ios::binary);
  device.read(reinterpret_cast<char*>(random.data()), static_cast<std::streamsize>(bytes));
  std::string text;
  for (const unsigned char b : random) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
  return text;
}

bool IsStationName(std::string_view name) {
  return !name.empty() && name.find_first_of(";,") == std::string_view::npos && IsUtf8(name) &&
         WithoutControls(name);
}

std::string StationName(const std::string& configured) {
  if (IsStationName(configured)) return configured;
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && IsStationName(host)) return host;
  return "unnamed station";
}

std::uint64_t ContentHash(std::span<const std::uint8_t> bytes, std::uint64_t previous) {
  // Eight bytes a step, each step mixed well enough that equal hashes of
  // unequal frames are as rare as chance makes them; the archive compares
  // the bytes themselves before it calls two frames one.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = previous ^ (bytes.size() * kMultiplier);
  const auto mix = [&](std::uint64_t word) {
    h ^= word;
    h *= kMultiplier;
    h ^= h >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    mix(word);
  }
  std::uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  mix(tail);
  h ^= h >> 32;
  h *= kMultiplier;
  return h ^ (h >> 29);
}

std::optional<std::int64_t> Hundredths(double v) {
  if (std::isnan(v)) return std::nullopt;
  const double a = std::abs(v);
  const double scaled = a * 100;
  if (!(scaled < 0x1p52)) {
    // Beyond the fractions a double holds: the text decides.
    const std::string text = FormatFixed(v, 2, '.');
    std::int64_t whole = 0;
    for (const char c : text)
      if (c >= '0' && c <= '9') whole = whole * 10 + (c - '0');
    return v < 0 ? -whole : whole;
  }
  // Far from a half, the product's rounding (at most half its last place)
  // cannot decide.
  const auto truncated = static_cast<std::int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(truncated);
  if (std::abs(fraction - 0.5) > scaled * 0x1p-50) {
    const std::int64_t magnitude = truncated + (fraction > 0.5 ? 1 : 0);
    return v < 0 ? -magnitude : magnitude;
  }
  // Near it: a * 100 is exactly scaled + error (the product's rounding
  // error, which fma gives exactly), so the exact fraction is compared with
  // a half, and an exact half goes away from zero, as the exact decimal
  // expansion the CSV export writes rounds.
  const double error = std::fma(a, 100, -scaled);
  const double whole = std::floor(scaled);
  const double belowHalf = (scaled - whole) - 0.5;  // both steps exact where it matters
  const auto magnitude = static_cast<std::int64_t>(whole) + (belowHalf >= -error ? 1 : 0);
  return v < 0 ? -magnitude : magnitude;
}

}  // namespace tirvane

namespace tirvane {

std::size_t Ax25HeadLength(std::span<const std::uint8_t> bytes) {
  // Addresses of seven bytes each, the last with its lowest bit set: two
  // (destination and source) up to ten (eight repeaters).
  std::size_t end = 0;
  for (std::size_t i = 6; i < bytes.size() && i < 70; i += 7)
    if (bytes[i] & 1u) {
      end = i + 1;
      break;
    }
  if (end < 14 || end >= bytes.size()) return 0;
  const std::uint8_t control = bytes[end];
  // Information and unnumbered-information frames carry a protocol byte.
  const bool withProtocol = (control & 1u) == 0 || (control & 0xEFu) == 0x03u;
  const std::size_t head = end + 1 + (withProtocol ? 1 : 0);
  return head <= bytes.size() ? head : 0;
}

SourceTransaction::SourceTransaction(ArchiveWriting& archive, const ArchiveSource& source) : archive_(archive) {
  try {
    begun_ = archive.beginSource(source);
  } catch (...) {
    try {
      archive.abandonSource();
    } catch (...) {  // forgotten all the same: nothing of it was committed
    }
    throw;
  }
}

SourceTransaction::~SourceTransaction() {
  if (!begun_ || ended_) return;
  try {
    archive_.abandonSource();
  } catch (...) {  // forgotten all the same: nothing of it was committed
  }
}

void SourceTransaction::commit() {
  archive_.commitSource();
  ended_ = true;
}

MissionDrawing DrawMission(ArchiveReading& archive, const std::vector<int>& channels, std::int64_t fromMs,
                           std::int64_t toMs, int pixels) {
  MissionDrawing drawing;
  pixels = std::max(pixels, 1);
  const double perPixel = static_cast<double>(toMs - fromMs) / pixels;
  TelemetryQuery query;
  query.fromMs = fromMs;
  query.toMs = toMs;
  query.channels = channels;
  // The widest level whose spans are at most four pixels wide, or where
  // none is that narrow, the finest. Its spans are drawn when they stand
  // for more records than the pixels can show one by one; else the
  // records themselves are few enough to read.
  auto width = std::find_if(kLevelWidthsMs.rbegin(), kLevelWidthsMs.rend(),
                            [&](std::int64_t w) { return w <= 4 * perPixel; });
  if (width == kLevelWidthsMs.rend()) width = std::prev(kLevelWidthsMs.rend());
  TelemetryQuery spans = query;
  spans.fromMs = fromMs - *width + 1;  // the span the range starts in
  // How many records lie in the range: those of a span the range cuts
  // counted by the part of it inside (records spread over a span).
  double records = 0;
  archive.queryLevels(*width, spans, [&](const ArchiveSpan& span) {
    drawing.spans.push_back(span);
    const std::int64_t inside =
        std::min(toMs, span.startMs + span.widthMs) - std::max(fromMs, span.startMs);
    records += static_cast<double>(span.records) * static_cast<double>(std::max<std::int64_t>(inside, 0)) /
               static_cast<double>(span.widthMs);
  });
  if (records > 2.0 * pixels) {
    drawing.spanWidthMs = *width;
    return drawing;
  }
  drawing.spans.clear();
  archive.queryTelemetry(query, [&](const ArchivedRecord& record) { drawing.records.push_back(record); });
  return drawing;
}

MissionDrawing ReadPairs(ArchiveReading& archive, int x, int y, std::int64_t fromMs, std::int64_t toMs,
                         std::uint64_t most) {
  MissionDrawing pairs;
  TelemetryQuery query;
  query.fromMs = fromMs;
  query.toMs = toMs;
  query.channels = {x, y};
  // Counted by the finest level's spans within the range (a span the
  // range cuts counted whole: the thinning errs towards fewer points).
  TelemetryQuery spans = query;
  spans.channels = {x};
  spans.fromMs = fromMs - kLevelWidthsMs.front() + 1;
  archive.queryLevels(kLevelWidthsMs.front(), spans, [&](const ArchiveSpan& span) { pairs.inRange += span.records; });
  most = std::max<std::uint64_t>(most, 1);
  pairs.every = pairs.inRange > most ? (pairs.inRange + most - 1) / most : 1;
  std::uint64_t n = 0;
  archive.queryTelemetry(query, [&](const ArchivedRecord& record) {
    if (n++ % pairs.every == 0) pairs.records.push_back(record);
  });
  if (pairs.every == 1) pairs.inRange = n;  // counted exactly
  return pairs;
}

}  // namespace tirvane
