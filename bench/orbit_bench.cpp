// Where the satellite is, how fast: positions from the orbit model, the
// station's view of them, and ten days of passes over a station.
#include <benchmark/benchmark.h>

#include "orbit/track.h"

namespace {

using namespace tirvane;

// The example set of the sample log, and a half-day orbit of the deep-space
// model.
ElementSet Set(const char* text) { return ReadElementSets(text).sets.at(0); }
const ElementSet kLeo = Set(
    "TIRVANE-2\n"
    "1 99002U 14063A   14321.00000000  .00000500  00000-0  12000-3 0  9996\n"
    "2 99002  97.6200 231.7867 0012000  90.0000 150.1600 14.84710000 12340\n");
const ElementSet kMolniya = Set(
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n");
const Location kBerlin{52.52, 13.41, 34};

void Positions(benchmark::State& state, const ElementSet& set) {
  const Sgp4 model(set);
  TemeState s;
  double minutes = 0;
  for (auto _ : state) {
    model.propagate(minutes, s);
    benchmark::DoNotOptimize(s);
    minutes += 1.0 / 6;  // every ten seconds of a day, over and over
    if (minutes > 1440) minutes = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(Positions, near_earth, kLeo);
BENCHMARK_CAPTURE(Positions, deep_space, kMolniya);

// Position, Earth's turn, azimuth, elevation, range and sunlight.
void StationView(benchmark::State& state) {
  const Track track({kLeo}, kBerlin);
  const double epoch = static_cast<double>(kLeo.epochMs());
  double t = epoch;
  Sighting seen;
  for (auto _ : state) {
    track.at(t, seen);
    benchmark::DoNotOptimize(seen);
    t += 10'000;
    if (t > epoch + 86'400'000) t = epoch;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StationView);

void TenDaysOfPasses(benchmark::State& state) {
  const Track track({kLeo}, kBerlin);
  const double from = static_cast<double>(kLeo.epochMs());
  std::size_t passes = 0;
  for (auto _ : state) {
    const PassSearch search = FindPasses(track, from, from + 10 * 86'400'000.0, 0);
    passes = search.passes.size();
    benchmark::DoNotOptimize(passes);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(TenDaysOfPasses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
