/*
 * Narrows an element file's sets to one satellite and words how far a time lies from a set's
 * epoch. The pick tries a given number first, then a lone satellite, then a single match by name,
 * and returns either sets or an error, the other left empty. The text functions take a signed age
 * in days that the caller works out.
 */
#include "orbit/satellite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "time/calendar.h"

namespace tirvane {
namespace {

// The name of a two-line set is empty and so never matches; otherwise the word may stand anywhere
// in the name, in either case.
bool NamedLikeOurs(const std::string& name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("TIRVANE") != std::string::npos;
}

std::string Numbers(const std::set<int>& numbers) {
  std::string text;
  for (const int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

std::vector<ElementSet> Of(const std::vector<ElementSet>& sets, int number) {
  std::vector<ElementSet> out;
  for (const ElementSet& s : sets)
    if (s.catalogNumber == number) out.push_back(s);
  return out;
}

}  // namespace

SatellitePick PickSatellite(const std::vector<ElementSet>& sets, std::optional<int> catalogNumber,
                            const std::string& where) {
  SatellitePick pick;
  if (sets.empty()) {
    pick.error = where + " holds no element set";
    return pick;
  }
  // A given number settles it: when no set carries it the pick fails and does not fall back to the
  // name.
  if (catalogNumber) {
    pick.sets = Of(sets, *catalogNumber);
    if (pick.sets.empty()) pick.error = "satellite " + std::to_string(*catalogNumber) + " is not in " + where;
    return pick;
  }
  // Distinct numbers are counted, not sets, so ten sets of one satellite still make a lone one.
  std::set<int> all, named;
  for (const ElementSet& s : sets) {
    all.insert(s.catalogNumber);
    if (NamedLikeOurs(s.name)) named.insert(s.catalogNumber);
  }
  if (all.size() == 1) {
    pick.sets = sets;
  } else if (named.size() == 1) {
    pick.sets = Of(sets, *named.begin());
  } else {
    pick.error = where + " holds " + std::to_string(all.size()) + " satellites (" + Numbers(all) + ")" +
                 (named.empty() ? ", none named like TIRVANE" : ", " + std::to_string(named.size()) +
                                                                     " named like TIRVANE") +
                 ": pick one with --norad N or NORAD= in conf.ini";
  }
  return pick;
}

// The sign is dropped, so the caller has to say before or after: -0.5 gives "12 hours", 3.24 gives
// "3.2 days".
std::string ElementAgeText(double ageDays) {
  const double days = std::fabs(ageDays);
  char text[48];
  if (days < 1)
    std::snprintf(text, sizeof text, "%.0f hours", days * 24);
  else
    std::snprintf(text, sizeof text, "%.1f days", days);
  return text;
}

std::optional<std::string> StaleElementsWarning(const ElementSet& set, double ageDays) {
  // Exactly 14 days, on either side of the epoch, still counts as fresh.
  if (std::fabs(ageDays) <= kStaleElementDays) return std::nullopt;
  // The epoch to the second: "2014-11-17 00:00:00 UTC".
  const std::string epoch =
      UtcText(static_cast<double>(std::max<std::int64_t>(set.epochMs(), 0)), TimeUnit::Second, TimeRounding::Down);
  const std::string age = ageDays < 0 ? " is used " + ElementAgeText(ageDays) + " before its epoch"
                                      : " is " + ElementAgeText(ageDays) + " old there";
  return "the element set of " + epoch + age + "; past " +
         std::to_string(static_cast<int>(kStaleElementDays)) + " days positions drift by kilometres a day";
}

}  // namespace tirvane
