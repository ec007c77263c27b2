/*
 * Answers where a satellite is at one moment and which passes lie in a span of time, printed as
 * semicolon-separated lines. RunPosition and RunPasses both start with TrackOf, which settles the
 * station's place, gets element sets through SatelliteSets from a file or the archive, and joins
 * the two into a Track. The Track then gives sightings or is searched for passes. Results go to
 * `out` and messages to `err`; a failed step tells its reason and returns nothing, so callers just
 * pass the failure on.
 */
#include "app/orbit_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/configuration.h"
#include "app/diagnostic.h"
#include "app/exit_status.h"
#include "app/setup.h"
#include "archive/archive.h"
#include "archive/archive_elements.h"
#include "decoder/timestamp_frame.h"
#include "decoder/value_text.h"
#include "orbit/satellite.h"
#include "time/calendar.h"

namespace tirvane {
namespace {

// Element files are a few megabytes when they hold a whole catalog.
constexpr std::uintmax_t kElementFileMaxBytes = 64u << 20;

// The file is looked at with stat before it is opened, so a folder or a pipe is refused without
// reading and the size bound holds before the text is taken into memory.
std::optional<std::vector<ElementSet>> ReadElementFile(const std::string& path, std::ostream& err) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Say(err, path, ": no such element file");
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kElementFileMaxBytes) {
    Say(err, path, ": too large for an element file");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A failed open sets failbit without eofbit, and that is what this test sees.
  if (!in && !in.eof()) {
    Say(err, path, ": cannot be read");
    return std::nullopt;
  }
  ElementsRead read = ReadElementSets(text.str());
  if (read.error) {
    Say(err, path, ": ", read.error->text());
    return std::nullopt;
  }
  return std::move(read.sets);
}

// `where` is filled in before anything can fail; the caller hands it on as the name of the source.
std::optional<std::vector<ElementSet>> ArchivedSets(const CommandLine& cl, std::ostream& err, std::string& where) {
  const std::string path = cl.archivePath.empty() ? DefaultArchivePath() : cl.archivePath;
  where = "the archive " + path;
  // Asking where the satellite is makes no archive.
  if (!ArchiveIsThere(path)) {
    Say(err,
        "no element sets: give --tle FILE, or load them once with File > Load Elements... to keep them in "
        "the archive");
    return std::nullopt;
  }
  try {
    // Opening and reading can both throw ArchiveError, so both stand inside the try and end as a
    // message and an empty result.
    const auto archive = OpenArchive(path, ArchiveUse::Read);
    return KeptElementSets(*archive);
  } catch (const ArchiveError& error) {
    Say(err, error.what());
    return std::nullopt;
  }
}

double NowMs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::string Degrees(double v, char mark) {
  return FormatFixed(v, 2, mark);
}

// An azimuth to two places, 360.00 told as 0.00.
std::string Azimuth(double v, char mark) {
  // Rounded before the comparison: 359.996 becomes 360.00 and then 0.00, while a test on the
  // unrounded value would let it print as 360.00.
  double rounded = std::round(v * 100) / 100;
  if (rounded >= 360) rounded -= 360;
  return FormatFixed(rounded, 2, mark);
}

void WarnIfStale(const Track& track, double unixMs, std::ostream& err) {
  const ElementSet& set = track.setFor(unixMs);
  // Milliseconds to days: an epoch 172,800,000 ms before the moment gives an age of 2. The age is
  // negative where the epoch lies after the moment.
  const double age = (unixMs - static_cast<double>(set.epochMs())) / 86'400'000.0;
  if (const auto warning = StaleElementsWarning(set, age)) Say(err, "warning: ", *warning);
}

}  // namespace

std::optional<Track> TrackOf(const CommandLine& cl, std::ostream& err, std::string* placeText) {
  const Configuration config = ReadConfiguration();
  const std::string confName = ConfigurationFileName();

  // The station's place first: it is quickest to get wrong.
  const StationSettings station = ResolveSetup(cl, config, CommandsWindowSide()).station;
  if (station.placeText.empty()) {
    Say(err,
        "where is the station? Give --location LAT,LON[,ALT_M] (or a Maidenhead locator), LOCATION= in ",
        confName, ", or set it in the window (File > Station Location...)");
    return std::nullopt;
  }
  // A place was given but could not be used. This is told apart from no place at all, so that the
  // message speaks of the value given.
  if (!station.place) {
    Say(err, station.placeError);
    return std::nullopt;
  }
  if (!station.noradError.empty()) {
    Say(err, station.noradError);
    return std::nullopt;
  }

  // Element sets are read last, after the settings have been checked, so a wrong place or number
  // is told without opening a file or the archive.
  std::optional<std::vector<ElementSet>> sets = SatelliteSets(cl, station.norad, err);
  if (!sets) return std::nullopt;
  // Written on success only; after a failure the caller's string is as it was.
  if (placeText) *placeText = station.placeText;
  return Track(std::move(*sets), *station.place);
}

std::optional<std::vector<ElementSet>> SatelliteSets(const CommandLine& cl, std::optional<int> norad,
                                                     std::ostream& err) {
  std::string where = cl.tlePath;
  // With --tle the archive is not touched, and `where` stays the file's path; otherwise
  // ArchivedSets replaces it.
  const auto sets = cl.tlePath.empty() ? ArchivedSets(cl, err, where) : ReadElementFile(cl.tlePath, err);
  if (!sets) return std::nullopt;
  SatellitePick pick = PickSatellite(*sets, norad, where);
  if (!pick.error.empty()) {
    Say(err, pick.error);
    return std::nullopt;
  }
  return std::move(pick.sets);
}

std::string SecondsTimeText(double unixMs) { return UtcText(unixMs, TimeUnit::Second, TimeRounding::Nearest); }

// Fields are split by semicolons, so a comma as decimal mark cannot be taken for a separator. The
// last field is 1 in sunlight and 0 otherwise.
std::string PositionLine(double unixMs, const Sighting& seen, char mark) {
  return UtcText(unixMs, TimeUnit::Millisecond, TimeRounding::Nearest) + ";" +
         Azimuth(seen.look.azimuthDeg, mark) + ";" + Degrees(seen.look.elevationDeg, mark) + ";" +
         FormatFixed(seen.look.rangeKm, 1, mark) + ";" + (seen.sunlit ? "1" : "0");
}

std::string PassLine(const Pass& p, char mark) {
  return SecondsTimeText(p.aosMs) + ";" + SecondsTimeText(p.losMs) + ";" + SecondsTimeText(p.maxMs) + ";" +
         Degrees(p.maxElevationDeg, mark) + ";" + Azimuth(p.aosAzimuthDeg, mark) + ";" +
         Azimuth(p.losAzimuthDeg, mark);
}

int RunPosition(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  const auto track = TrackOf(cl, err);
  if (!track) return kExitFailure;
  // The caller must have made sure that positionTime is set. It is in seconds, the track works in
  // milliseconds.
  const double t = *cl.positionTime * 1000;
  Sighting seen;
  if (const Sgp4Fault fault = track->at(t, seen); fault != Sgp4Fault::None) {
    Say(err, "satellite ", track->setFor(t).catalogNumber, " at ", SecondsTimeText(t), ": ",
        Sgp4FaultText(fault));
    return kExitFailure;
  }
  WarnIfStale(*track, t, err);
  out << PositionLine(t, seen, decimalMark) << "\n";
  // Flushed before the stream is tested, so a write that fails only when the buffer goes out still
  // changes the exit status.
  out.flush();
  return out ? 0 : kExitFailure;
}

int RunPasses(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  const auto track = TrackOf(cl, err);
  if (!track) return kExitFailure;
  const double from = cl.from ? *cl.from * 1000 : NowMs();
  // One day where --days is not given; 2 days add 172,800,000 ms to the start.
  const double to = from + cl.days.value_or(1) * 86'400'000.0;
  const double minElevation = cl.minElevation.value_or(0);
  const PassSearch search = FindPasses(*track, from, to, minElevation);
  // A fault met in the search ends the command before any pass is printed, so a partial list is
  // never taken for a whole one.
  if (search.fault != Sgp4Fault::None) {
    Say(err, "satellite ", track->setFor(search.faultMs).catalogNumber, " at ",
        SecondsTimeText(search.faultMs), ": ", Sgp4FaultText(search.fault));
    return kExitFailure;
  }
  WarnIfStale(*track, from, err);
  // The end of the span is checked as well where another element set serves it, or where the start
  // gave no warning. One set that is stale at both ends is thus warned of once.
  if (track->setFor(to).epochMs() != track->setFor(from).epochMs() ||
      !StaleElementsWarning(track->setFor(from), (from - static_cast<double>(track->setFor(from).epochMs())) / 86'400'000.0))
    WarnIfStale(*track, to, err);
  for (const Pass& p : search.passes) out << PassLine(p, decimalMark) << "\n";
  // Finding no pass is an answer, not a failure: it is told on `err`, `out` stays empty and the
  // status is still 0.
  if (search.passes.empty())
    Say(err, "no pass above ", FormatFixed(minElevation, 2, '.'), " degrees from ", SecondsTimeText(from),
        " to ", SecondsTimeText(to));
  out.flush();
  return out ? 0 : kExitFailure;
}

}  // namespace tirvane
