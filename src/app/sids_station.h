// The station as its SiDS reports name it, from what the command was set
// up with (app/setup.h): the satellite, the station's name and place; and
// where reports wait for their servers. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/setup.h"
#include "sids/report.h"

namespace tirvane {

// The station, or why it cannot send reports (no place, no satellite).
std::optional<SidsStation> SidsStationOf(const Setup& setup, std::string& why);

// Where the reports wait for their servers:
// $XDG_DATA_HOME/tirvane-decoder/sids-queue (or under ~/.local/share).
std::string SidsQueueFolder();

}  // namespace tirvane
