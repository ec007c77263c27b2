// Decoding speed against a plain scan of the same bytes. Compare the
// decoders with the memchr baseline of the same run: ratios, not seconds.
#include <benchmark/benchmark.h>
#include <cstring>

#include "decoder/decoder_session.h"
#include "logkit/sample_log.h"

namespace {

const tirvane::logkit::Bytes& Log() {
  static const auto log = tirvane::logkit::MakeSampleLog({.minimumBytes = 32u << 20});
  return log;
}

// Baseline: finding every FEND with memchr, as fast as a scan gets.
void BM_ScanForFend(benchmark::State& state) {
  const auto& log = Log();
  for (auto _ : state) {
    std::size_t fends = 0;
    const auto* p = log.data();
    const auto* end = p + log.size();
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, 0xC0, end - p)))) {
      ++fends;
      ++p;
    }
    benchmark::DoNotOptimize(fends);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ScanForFend)->Unit(benchmark::kMillisecond);

class DiscardingPanes : public tirvane::PaneSink {
 public:
  void appendLine(tirvane::Pane, std::string_view line) override { bytes += line.size(); }
  std::size_t bytes = 0;
};

void BM_DecodeRecordsOnly(benchmark::State& state) {
  const auto& log = Log();
  tirvane::DecoderSession session;
  for (auto _ : state) {
    session.beginRun();
    session.decodeLogBytes(log);
    benchmark::DoNotOptimize(session.recordCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_DecodeRecordsOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeWithAllPanes(benchmark::State& state) {
  const auto& log = Log();
  DiscardingPanes panes;
  tirvane::DecoderSession session(&panes);
  for (auto _ : state) {
    session.beginRun();
    session.decodeLogBytes(log);
    benchmark::DoNotOptimize(panes.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_DecodeWithAllPanes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
