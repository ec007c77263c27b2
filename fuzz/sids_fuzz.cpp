// libFuzzer target: a SiDS report as any client could send it, the query
// before the first line break and the body after it. The reader must never
// crash, and what it accepts must read back the same from what a forwarder
// would send of it. A difference aborts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sids/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  const std::string_view query = input.substr(0, cut);
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const tirvane::SidsParse parse = tirvane::ParseSidsReport(query, body);
  if (!parse.report) {
    if (parse.error.empty()) std::abort();
    return 0;
  }
  const tirvane::SidsReport& r = *parse.report;
  const tirvane::SidsParse again = tirvane::ParseSidsReport("", tirvane::SidsReportFields(r));
  if (!again.report) std::abort();
  const tirvane::SidsReport& s = *again.report;
  if (s.noradId != r.noradId || s.source != r.source || s.timeMs != r.timeMs || s.frame != r.frame ||
      s.tncPort != r.tncPort || s.version != r.version)
    std::abort();
  return 0;
}
