// Opening the trend view on a machine unit of eight points with six measurements:
// the choice of measurements and the fit, the window with its 42 charts, and its
// first paint.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "workspace/windows/trend_window.h"

namespace {

using namespace tarnel;
namespace fs = std::filesystem;

// A throwaway program folder holding one machine unit with six measurements. Building it points
// the globals LanguageDir, ProgramDir and GlobalBase at this folder and base, and the destructor
// undoes both.
struct TSampleUnit {
  fs::path dir;
  std::unique_ptr<TGlobalBase> base;
  std::unique_ptr<TAgregat> machine;

  TSampleUnit() {
    dir = fs::temp_directory_path() / ("tarnel_trend_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "lang");
    LanguageDir = "lang";
    ProgramDir = dir.string();
    TNssRec type;
    type.SetKey("001");
    type.SetCode("1");
    type.SetGroup("300");
    type.SetScheme(0, "08n44402063456f00001111r10222022");
    type.SetScheme(1, "3 11222233 dERC z11m2233m33. a11222233.");
    TGroupRec g{};
    g.Code.Set("300");
    g.NominalPeriod.Set(180);
    // All three reference tables are written under dir / "lang" before TGlobalBase is constructed.
    std::ofstream(dir / "lang" / kNssFileName, std::ios::binary) << RefTableBytes(std::vector<TNssRec>{type});
    std::ofstream(dir / "lang" / kGroupFileName, std::ios::binary) << RefTableBytes(std::vector<TGroupRec>{g});
    TNaimRec e{};
    e.Code.Set("E");
    e.Name.Set("Motor");
    std::ofstream(dir / "lang" / kNaimFileName, std::ios::binary) << RefTableBytes(std::vector<TNaimRec>{e});
    base = std::make_unique<TGlobalBase>(dir.string(), nullptr);
    // GlobalBase borrows the pointer; the unique_ptr in base keeps ownership, and the destructor
    // clears the global.
    GlobalBase = base.get();
    TMachineRec rec{};
    rec.Key.Set("001");
    rec.GroupCode.Set("300");
    rec.TypeKey.Set("001");
    rec.NormClasses.Set(std::string(14, '5'));
    rec.PointKinds.Set(std::string(14, 'K'));
    rec.ShaftFund.Set(" N");
    rec.NominalPeriod.Set(180);
    rec.ModelC = ExtendedToReal48(0.3L);
    machine = TAgregat::Create(rec, nullptr, nullptr);
    const char* dates[] = {"20240105", "20240201", "20240301", "20240401", "20240501", "20240601"};
    // Sec1 levels grow with i squared, so the six dates form a rising trend: i=0, p=1, d=1 gives
    // 0.6+0.05+0.1 = 0.75, and i=5, p=8, d=3 gives 0.6+1.0+0.4+0.3 = 2.3.
    for (int i = 0; i < 6; ++i) {
      TZamerImage image;
      image.Sec1 = NewZamerRec("001", dates[i], 100, true, true);
      image.Sec2 = NewZamerSection(image.Sec1, kMarkerFoundation);
      image.Sec3 = NewZamerSection(image.Sec1, kMarkerExcess);
      for (int p = 1; p <= 8; ++p)
        for (int d = 1; d <= 3; ++d) {
          image.Sec1.Value(p, d) = ExtendedToReal48(0.6L + 0.04L * i * i + 0.05L * p + 0.1L * d);
          image.Sec2.Value(p, d) = ExtendedToReal48(8 + i + d);
          image.Sec3.Value(p, d) = ExtendedToReal48(3 + 0.1L * i * d);
        }
      std::unique_ptr<TMeasurement> z = TZamer::Create(nullptr, image, machine.get());
      machine->AddZamer(z);
    }
  }
  // The machine is released before the base it was built against, and GlobalBase is cleared so it
  // never points at a freed base.
  ~TSampleUnit() {
    machine.reset();
    base.reset();
    GlobalBase = nullptr;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The unit is built once, outside the timed loop. Each iteration times the trend preparation, the
// form's construction, one pass of pending events and a grab of the painted window.
void BM_OpenTrendView(benchmark::State& state) {
  TSampleUnit unit;
  const TTrendWeights weights{1.1L, 0.9L, 0.7L, 0.6L, 0.5L, 0.4L};
  for (auto _ : state) {
    std::unique_ptr<TTrendData> data = PrepareTrend(*unit.machine, weights);
    // Stops the run with an error rather than timing a view over the wrong number of measurements.
    if (!data || data->Count() != 6) {
      state.SkipWithError("the sample unit gives no six-measurement trend");
      break;
    }
    TTrendForm form(std::move(data));
    form.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.grab());
  }
}
BENCHMARK(BM_OpenTrendView)->Unit(benchmark::kMillisecond);

}  // namespace

// The offscreen platform is set before QApplication exists, and QApplication must exist before any
// benchmark creates widgets.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
