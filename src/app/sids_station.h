// The station as its SiDS reports name it: the satellite (--norad, NORAD=),
// the station's name (--station, STATION=, the computer's name) and place
// (--location, LOCATION=); and the servers (--sids, SIDS=). Plain C++.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "sids/report.h"

namespace tirvane {

// The servers named on the command line, else in conf.ini.
std::vector<std::string> SidsUrlsOf(const CommandLine& cl);

// The station, or why it cannot send reports (no place, no satellite).
std::optional<SidsStation> SidsStationOf(const CommandLine& cl, std::string& why);

// Where the reports wait for their servers:
// $XDG_DATA_HOME/tirvane-decoder/sids-queue (or under ~/.local/share).
std::string SidsQueueFolder();

}  // namespace tirvane
