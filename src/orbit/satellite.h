// Which satellite of an element file is ours, and how far a time is from
// the set that tells where the satellite is then.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orbit/elements.h"

namespace tirvane {

// Past this many days from its epoch a set's positions mean little: for a
// low orbit the model's error grows by kilometres a day (drag), to a pass
// early or late within two weeks. The commands tell such positions with a
// warning; the window shows none.
inline constexpr double kStaleElementDays = 14;

struct SatellitePick {
  std::vector<ElementSet> sets;  // of the one satellite, as they came
  std::string error;             // when none could be picked
};

// The sets of the satellite numbered `catalogNumber` when one is given,
// else of the only satellite there is, else of the one named like TIRVANE.
// `where` names the sets' origin in messages ("elements.tle").
SatellitePick PickSatellite(const std::vector<ElementSet>& sets, std::optional<int> catalogNumber,
                            const std::string& where);

// "the element set of 2014-11-10 12:00:00 UTC is 20.3 days old there; past
// 14 days positions drift by kilometres a day", or nothing while the set is
// fresh enough.
std::optional<std::string> StaleElementsWarning(const ElementSet& set, double ageDays);

// "3.2 days" or "5 hours": a set's age as the window shows it.
std::string ElementAgeText(double ageDays);

}  // namespace tirvane
