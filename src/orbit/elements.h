// Orbital elements as CelesTrak and Space-Track publish them: two-line
// element sets, each line 69 characters with a checksum in the last, and
// three-line sets with the satellite's name on a line before them.
//
// A set's epoch is counted from 1957 to 2056 by its two-digit year, as the
// format defines it; catalog numbers past 99999 are written in Alpha-5 (a
// letter for the first two digits, I and O left out).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tirvane {

struct ElementSet {
  std::string name;       // from a three-line set; empty for a two-line one
  int catalogNumber = 0;  // the NORAD number
  int epochYear = 0;      // four digits
  double epochDay = 0;    // day of the year and its fraction, 1.0 = 1 January 0 h UTC
  double meanMotionDot = 0;        // revolutions a day squared, halved, as published
  double meanMotionDdot = 0;       // revolutions a day cubed, divided by six
  double bstar = 0;                // drag term, 1 / Earth radii
  double inclinationDeg = 0;
  double raanDeg = 0;              // right ascension of the ascending node
  double eccentricity = 0;
  double argumentOfPerigeeDeg = 0;
  double meanAnomalyDeg = 0;
  double meanMotion = 0;           // revolutions a day
  int revolutionNumber = 0;
  std::string line1, line2;        // as read, without line ends

  // The epoch in milliseconds since 1970 (UTC), rounded.
  std::int64_t epochMs() const;
};

// What is wrong with an element file, and where: "line 7: checksum is 3,
// the line's last digit says 4".
struct ElementsError {
  int line = 0;  // 1-based
  std::string what;
  std::string text() const { return "line " + std::to_string(line) + ": " + what; }
};

struct ElementsRead {
  std::vector<ElementSet> sets;
  std::optional<ElementsError> error;  // the first fault; the sets before it are kept
};

// Reads every set of a file's text. Blank lines are passed over; CR LF
// line ends are accepted.
ElementsRead ReadElementSets(std::string_view text);

// One set from its two lines, each field read where the format puts it,
// without checking lengths or checksums: for collections of test cases,
// whose lines carry more columns after the set's.
std::variant<ElementSet, ElementsError> ElementSetFromLines(std::string_view line1, std::string_view line2);

// The modulo-10 checksum of a line's first 68 characters: the sum of its
// digits, each "-" counting one.
int ElementsChecksum(std::string_view line);

}  // namespace tirvane
