// Where the satellite is, without any toolkit: --position and --passes,
// and the satellite and station that they, the exports and the window's
// start take from the command line and conf.ini.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/command_line.h"
#include "orbit/track.h"

namespace tirvane {

// The element sets (--tle FILE, else those kept in the archive), the
// satellite among them (--norad, else NORAD= in conf.ini, else the only one
// or the one named like TIRVANE) and the station's place (--location, else
// LOCATION= in conf.ini). What is missing or wrong is told on `err`. The
// place as it was given goes to `placeText` where one is asked.
std::optional<Track> TrackOf(const CommandLine& cl, std::ostream& err, std::string* placeText = nullptr);
// The element sets alone, of the satellite numbered `norad` (else as
// above).
std::optional<std::vector<ElementSet>> SatelliteSets(const CommandLine& cl, std::optional<int> norad,
                                                     std::ostream& err);

// "2014-11-17 10:28:00.000 UTC;195.23;60.12;543.2;1"
std::string PositionLine(double unixMs, const Sighting& seen, char decimalMark);
// "AOS;LOS;max time;max elevation;azimuth at AOS;azimuth at LOS"
std::string PassLine(const Pass& pass, char decimalMark);
// "YYYY-MM-DD HH:MM:SS UTC", to the nearest second.
std::string SecondsTimeText(double unixMs);

int RunPosition(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err);
int RunPasses(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err);

}  // namespace tirvane
