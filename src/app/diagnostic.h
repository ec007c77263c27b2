// How the program speaks for itself: every message on stderr (and the SiDS
// receiver's notices on stdout) starts with its name and ends its line.
#pragma once

#include <string_view>

namespace tirvane {

inline constexpr std::string_view kProgramPrefix = "tirvane-decoder: ";

// Writes "tirvane-decoder: " and the parts, then a line end, on `out` (a
// std::ostream or anything that takes the parts with <<).
template <typename Out, typename... Parts>
void Say(Out& out, const Parts&... parts) {
  out << kProgramPrefix;
  ((out << parts), ...);
  out << std::string_view("\n");
}

}  // namespace tirvane
