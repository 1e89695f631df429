// The defect diagnosis of one measurement, and of all 50,000 measurements of a large
// generated set of machine units.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/ref_tables.h"

namespace {

using namespace tarnel;

// Schemes shaped like those of the reference tables: 4, 6 and 8 points on one to
// three shafts.
const char* const kSchemes[][3] = {
    {"04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122.", "100"},
    {"04n44502044567f0011r2222", "2 1122 v dEF z11m22. a1122.", "200"},
    {"04n44502044567f1111r1014", "2 1122 dED z11m22. a1122.", "200"},
    {"06n33404063456f111111r101011", "2 111122 dTG z11m11m11. a112233.", "800"},
    {"08n44402063456f00001111r10222022", "3 11222233 dERC z11m2233m33. a11222233.", "300"},
};

// Builds the type from row i of kSchemes, so i must lie in 0 to 4, as DenseRange(0, 4) and the
// loop of five below keep it; the key is "00" and i, e.g. "003" for i = 3.
std::unique_ptr<TNssArray> MakeType(int i) {
  TNssRec r;
  r.SetKey("00" + std::to_string(i));
  r.SetScheme(0, kSchemes[i][0]);
  r.SetScheme(1, kSchemes[i][1]);
  r.SetGroup(kSchemes[i][2]);
  return std::make_unique<TNssArray>(r);
}

// The group comes from the type, so machine and type share a group code. Each point draws a class
// digit from '3' to '7' ('3' plus rng() % 5) and kind 'S' one time in three, else 'K'. ShaftFund
// is "YN" one time in four.
std::unique_ptr<TAgregat> MakeMachine(std::mt19937& rng, const char* group) {
  TMachineRec rec{};
  rec.GroupCode.Set(group);
  std::string classes, kinds;
  for (int p = 0; p < kMaxPoints; ++p) {
    classes += static_cast<char>('3' + rng() % 5);
    kinds += rng() % 3 == 0 ? 'S' : 'K';
  }
  rec.NormClasses.Set(classes);
  rec.PointKinds.Set(kinds);
  rec.ShaftFund.Set(rng() % 4 == 0 ? "YN" : " N");
  return TAgregat::Create(rec, nullptr, nullptr);
}

TZamerRec MakeValues(std::mt19937& rng) {
  // Values drawn in tenths, 0 to 120, become 0.0 to 12.0 before conversion to Real48.
  std::uniform_int_distribution<int> tenths(0, 120);
  TZamerRec z{};
  for (auto& v : z.Values) v = ExtendedToReal48(tenths(rng) / 10.0L);
  return z;
}

void BM_DiagnoseOneMeasurement(benchmark::State& state) {
  // A fixed seed gives the same machine and values on every run. The result is reused across
  // iterations.
  std::mt19937 rng(11);
  const auto type = MakeType(static_cast<int>(state.range(0)));
  const auto machine = MakeMachine(rng, type->GetGroup().c_str());
  const TZamerRec values = MakeValues(rng);
  std::unique_ptr<TDiagResult> result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DiagnoseValues(*machine, *type, values, result));
    benchmark::DoNotOptimize(result.get());
  }
}
BENCHMARK(BM_DiagnoseOneMeasurement)->DenseRange(0, 4);

// 2000 machine units of 25 measurements each.
void BM_DiagnoseLargePlantBase(benchmark::State& state) {
  // Seed 5 fixes the 2000 units; all building happens before the timed loop.
  std::mt19937 rng(5);
  std::vector<std::unique_ptr<TNssArray>> types;
  for (int i = 0; i < 5; ++i) types.push_back(MakeType(i));
  struct TUnit {
    const TNssArray* Type;
    std::unique_ptr<TAgregat> Machine;
    std::vector<TZamerRec> Zamers;
  };
  std::vector<TUnit> units;
  for (int u = 0; u < 2000; ++u) {
    const TNssArray* type = types[static_cast<std::size_t>(rng() % types.size())].get();
    TUnit unit{type, MakeMachine(rng, type->GetGroup().c_str()), {}};
    for (int k = 0; k < 25; ++k) unit.Zamers.push_back(MakeValues(rng));
    units.push_back(std::move(unit));
  }
  // Sums what DiagnoseValues returns over every iteration, so this counter grows with the
  // iteration count.
  std::int64_t diagnosed = 0;
  for (auto _ : state) {
    for (const TUnit& unit : units)
      for (const TZamerRec& z : unit.Zamers) {
        // A fresh result for each measurement, unlike the reuse in the single-measurement case.
        std::unique_ptr<TDiagResult> result;
        diagnosed += DiagnoseValues(*unit.Machine, *unit.Type, z, result);
        benchmark::DoNotOptimize(result.get());
      }
  }
  // Each iteration covers 2000 x 25 = 50,000 measurements.
  state.SetItemsProcessed(state.iterations() * 2000 * 25);
  // kIsRate divides by the elapsed time and kInvert flips it into seconds per measurement: 10 ms
  // an iteration gives 0.01 / 50,000 = 2e-7 s.
  state.counters["s_per_measurement"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2000 * 25,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["diagnosed"] = static_cast<double>(diagnosed);
}
BENCHMARK(BM_DiagnoseLargePlantBase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
