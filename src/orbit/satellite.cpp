#include "orbit/satellite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace tirvane {
namespace {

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
  if (catalogNumber) {
    pick.sets = Of(sets, *catalogNumber);
    if (pick.sets.empty()) pick.error = "satellite " + std::to_string(*catalogNumber) + " is not in " + where;
    return pick;
  }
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
  if (std::fabs(ageDays) <= kStaleElementDays) return std::nullopt;
  const long long epochSeconds = set.epochMs() / 1000;
  const long long day = epochSeconds / 86400 - (epochSeconds % 86400 < 0);
  const long long secondOfDay = epochSeconds - day * 86400;
  // The epoch as a calendar date (days since 1970 to year, month, day).
  long long z = day + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  const long long y = yoe + era * 400 + (m <= 2);
  char epoch[96];
  std::snprintf(epoch, sizeof epoch, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", y, m, d, secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60);
  const std::string age = ageDays < 0 ? " is used " + ElementAgeText(ageDays) + " before its epoch"
                                      : " is " + ElementAgeText(ageDays) + " old there";
  return "the element set of " + std::string(epoch) + age + "; past " +
         std::to_string(static_cast<int>(kStaleElementDays)) + " days positions drift by kilometres a day";
}

}  // namespace tirvane
