/*
 * Turns the text of two- and three-line element sets into ElementSet values, or into an error that
 * carries a line number. ReadElementSets splits the text into numbered lines, checks both lines of
 * a pair for length, line digit and checksum, and then hands them to ParseFields;
 * ElementSetFromLines goes to ParseFields without those checks. ParseFields cuts fixed columns
 * with Field and converts them with small parsers that answer nothing when a field does not fit.
 * Field relies on its line reaching the columns asked for, so both callers see to 69 characters
 * first.
 */
#include "orbit/elements.h"

#include <charconv>
#include <cmath>

#include "time/calendar.h"

namespace tirvane {
namespace {

// Columns `from` to `to` (1-based, both included) without the blanks around.
std::string_view Field(std::string_view line, int from, int to) {
  // Columns 3 to 7 become substr(2, 5). A count past the end is shortened by substr, but a start
  // past the end throws, so a line must not be shorter than `from` - 1.
  std::string_view f = line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  return f;
}

std::optional<double> Number(std::string_view f) {
  // from_chars takes a leading minus but no plus.
  if (!f.empty() && f.front() == '+') f.remove_prefix(1);
  if (f.empty()) return std::nullopt;
  // A leading point (".00002182", "-.00002182") is a number here.
  std::string text(f);
  if (text.front() == '.') text.insert(0, "0");
  // The zero goes in after the sign: "-.00002182" becomes "-0.00002182".
  if (text.size() > 1 && text[0] == '-' && text[1] == '.') text.insert(1, "0");
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill the field: "12.5x" stops at the x and gives nothing, as does a value out
  // of double's range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<int> Whole(std::string_view f) {
  if (f.empty()) return std::nullopt;
  int v = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc() || end != f.data() + f.size()) return std::nullopt;
  return v;
}

// " 12345-3" is 0.12345e-3: a sign, digits after an implied point, and a
// signed power of ten.
std::optional<double> ImpliedPoint(std::string_view f) {
  // "-11606-4" runs through as sign -1, digits 11606 and power 4 with a minus: 11606 / 10^5 =
  // 0.11606, times 10^-4, gives -0.000011606.
  if (f.empty()) return std::nullopt;
  double sign = 1;
  if (f.front() == '-' || f.front() == '+') {
    sign = f.front() == '-' ? -1 : 1;
    f.remove_prefix(1);
  }
  // The shortest form is one digit, the power's sign and the power's digit.
  if (f.size() < 3) return std::nullopt;
  const char exponentSign = f[f.size() - 2];
  if (exponentSign != '-' && exponentSign != '+') return std::nullopt;
  const auto digits = Whole(f.substr(0, f.size() - 2));
  const auto power = Whole(f.substr(f.size() - 1));
  // The leading sign is already off, so a negative number here means a second sign in the field.
  if (!digits || !power || *digits < 0) return std::nullopt;
  // The size less two is the count of digits, leading zeros included, so "00123-2" starts from
  // 0.00123 and not from 0.123.
  const double mantissa = *digits / std::pow(10.0, static_cast<double>(f.size() - 2));
  return sign * mantissa * std::pow(10.0, exponentSign == '-' ? -*power : *power);
}

// A catalog number, digits or Alpha-5 ("A0001" is 100001).
std::optional<int> Catalog(std::string_view f) {
  if (f.size() == 5 && f[0] >= 'A' && f[0] <= 'Z' && f[0] != 'I' && f[0] != 'O') {
    int first = f[0] - 'A' + 10;
    if (f[0] > 'I') --first;
    if (f[0] > 'O') --first;
    const auto rest = Whole(f.substr(1));
    if (!rest || *rest < 0) return std::nullopt;
    return first * 10000 + *rest;
  }
  const auto n = Whole(f);
  if (!n || *n < 0) return std::nullopt;
  return n;
}


// Every field of a set's two lines, read where the format puts it.
std::optional<ElementsError> ParseFields(std::string_view l1, std::string_view l2, int at1, int at2, ElementSet& set) {
  // The set is filled while the fields are read, so after an error it is partly written; both
  // callers drop it then.
  const auto number1 = Catalog(Field(l1, 3, 7));
  const auto number2 = Catalog(Field(l2, 3, 7));
  if (!number1) return ElementsError{at1, "the catalog number is not one: \"" + std::string(Field(l1, 3, 7)) + "\""};
  if (!number2) return ElementsError{at2, "the catalog number is not one: \"" + std::string(Field(l2, 3, 7)) + "\""};
  if (*number1 != *number2)
    return ElementsError{at2, "the catalog number " + std::to_string(*number2) + " is not the first line's " +
                         std::to_string(*number1)};
  set.catalogNumber = *number1;

  // Each field read where the format puts it; what is not a number is named.
  struct {
    const char* name;
    int line, from, to;
    double* into;
    bool impliedPoint;
  } const fields[] = {
      {"the epoch's day", 1, 21, 32, &set.epochDay, false},
      {"the first derivative of the mean motion", 1, 34, 43, &set.meanMotionDot, false},
      {"the second derivative of the mean motion", 1, 45, 52, &set.meanMotionDdot, true},
      {"the drag term", 1, 54, 61, &set.bstar, true},
      {"the inclination", 2, 9, 16, &set.inclinationDeg, false},
      {"the right ascension of the ascending node", 2, 18, 25, &set.raanDeg, false},
      {"the argument of perigee", 2, 35, 42, &set.argumentOfPerigeeDeg, false},
      {"the mean anomaly", 2, 44, 51, &set.meanAnomalyDeg, false},
      {"the mean motion", 2, 53, 63, &set.meanMotion, false},
  };
  for (const auto& f : fields) {
    const std::string_view line = f.line == 1 ? l1 : l2;
    const std::string_view raw = Field(line, f.from, f.to);
    const auto v = f.impliedPoint ? ImpliedPoint(raw) : Number(raw);
    // An empty field ends here too, since both parsers give nothing for it. The error takes the
    // line number the caller passed for that line.
    if (!v) return ElementsError{f.line == 1 ? at1 : at2, std::string(f.name) + " is not a number: \"" + std::string(raw) + "\""};
    *f.into = *v;
  }
  const auto year = Whole(Field(l1, 19, 20));
  if (!year || *year < 0) return ElementsError{at1, "the epoch's year is not one: \"" + std::string(Field(l1, 19, 20)) + "\""};
  set.epochYear = *year < 57 ? 2000 + *year : 1900 + *year;
  // The eccentricity's point is implied before its seven digits.
  const std::string_view e = Field(l2, 27, 33);
  const auto eccentricity = Whole(e);
  // A field short of seven digits would put the point in the wrong place, so it is refused.
  // "0006703" gives 6703 / 1e7 = 0.0006703.
  if (!eccentricity || *eccentricity < 0 || e.size() != 7)
    return ElementsError{at2, "the eccentricity is not a number: \"" + std::string(e) + "\""};
  set.eccentricity = *eccentricity / 1e7;
  const auto revolutions = Field(l2, 64, 68);
  // A blank field counts as revolution 0, while text that is no number becomes -1 and falls to the
  // check below, together with negative numbers.
  set.revolutionNumber = revolutions.empty() ? 0 : Whole(revolutions).value_or(-1);
  if (set.revolutionNumber < 0)
    return ElementsError{at2, "the revolution number is not a number: \"" + std::string(revolutions) + "\""};
  return std::nullopt;
}

}  // namespace

std::int64_t ElementSet::epochMs() const {
  // Day 1.0 is the year's start, so one day is taken off: day 32.25 adds 31.25 days, or
  // 2,700,000,000 ms.
  return DaysFromCivil(epochYear, 1, 1) * 86'400'000 + std::llround((epochDay - 1) * 86'400'000.0);
}

int ElementsChecksum(std::string_view line) {
  int sum = 0;
  // The 69th character is the checksum itself and stays out of the sum. Letters, points, blanks
  // and plus signs add nothing: "1 25544U" sums to 21, which leaves 1.
  for (const char c : line.substr(0, 68)) {
    if (c >= '0' && c <= '9') sum += c - '0';
    else if (c == '-') sum += 1;
  }
  return sum % 10;
}

ElementsRead ReadElementSets(std::string_view text) {
  ElementsRead read;
  // The views point into the caller's text; what a set keeps is copied into its own strings
  // further down.
  std::vector<std::pair<int, std::string_view>> lines;  // number, text
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The carriage return goes first, as it would otherwise stand behind the trailing blanks and
    // stop their removal.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    // Trailing blanks some sites add are no part of the line.
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Blank lines are counted but not kept, so the numbers in errors match the lines of the file.
    if (!line.empty()) lines.emplace_back(number, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }

  const auto fail = [&](int line, std::string what) {
    // The sets read so far go back together with the error.
    read.error = ElementsError{line, std::move(what)};
    return read;
  };
  // A data line as the format has it: its number, its length, its checksum.
  const auto check = [&](int at, std::string_view line, char which) -> std::optional<ElementsError> {
    // The length comes first because the tests after it index characters 0, 1 and 68.
    if (line.size() != 69)
      return ElementsError{at, "a line of an element set has 69 characters, this one " + std::to_string(line.size())};
    if (line[0] != which || line[1] != ' ')
      return ElementsError{at, std::string("the ") + (which == '1' ? "first" : "second") +
                                   " line of an element set starts with \"" + which + " \""};
    const char last = line[68];
    if (last < '0' || last > '9') return ElementsError{at, "the checksum (the last character) is not a digit"};
    if (const int sum = ElementsChecksum(line); sum != last - '0')
      return ElementsError{at, "checksum is " + std::to_string(sum) + ", the line's last digit says " + last};
    return std::nullopt;
  };

  // The loop has no step of its own, since a set takes two lines or three.
  for (std::size_t i = 0; i < lines.size();) {
    ElementSet set;
    // A name line before the set: anything that is not a data line.
    if (!lines[i].second.starts_with("1 ") && !lines[i].second.starts_with("2 ")) {
      std::string_view name = lines[i].second;
      if (name.starts_with("0 ")) name.remove_prefix(2);  // Space-Track's three-line form
      set.name = std::string(name);
      ++i;
      if (i == lines.size()) return fail(lines[i - 1].first, "the set \"" + set.name + "\" has no lines after its name");
    }
    if (i + 1 >= lines.size()) return fail(lines[i].first, "the set ends before its second line");
    const auto [at1, l1] = lines[i];
    const auto [at2, l2] = lines[i + 1];
    // The pair is checked in file order, so with its lines swapped the error names the upper one.
    if (const auto bad = check(at1, l1, '1')) return fail(bad->line, bad->what);
    if (const auto bad = check(at2, l2, '2')) return fail(bad->line, bad->what);

    if (auto bad = ParseFields(l1, l2, at1, at2, set)) return fail(bad->line, std::move(bad->what));
    set.line1 = std::string(l1);
    set.line2 = std::string(l2);
    read.sets.push_back(std::move(set));
    i += 2;
  }
  return read;
}

std::variant<ElementSet, ElementsError> ElementSetFromLines(std::string_view line1, std::string_view line2) {
  // Cut and padded to 69, both lines have the columns ParseFields reads. A field lost from a short
  // line is then blank and gives an error, except the revolution number, which becomes 0.
  std::string l1(line1.substr(0, 69)), l2(line2.substr(0, 69));
  l1.resize(69, ' ');
  l2.resize(69, ' ');
  ElementSet set;
  if (auto bad = ParseFields(l1, l2, 1, 2, set)) return *bad;
  // The kept text is cut at 69 characters but carries no padding.
  set.line1 = std::string(line1.substr(0, 69));
  set.line2 = std::string(line2.substr(0, 69));
  return set;
}

}  // namespace tirvane
