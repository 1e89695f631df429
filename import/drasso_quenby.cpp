#include "import/drasso_quenby.h"

#include <cmath>
#include <cstdlib>

#include "plantdb/date_key.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "platform/dynlib.h"

namespace tarnel {

namespace {

// The import in progress: one at a time, the library calls back on this thread.
TImportCollector* g_collector = nullptr;
std::int32_t g_last_address = -1;

// Holds a reference to the library's values for the length of one call.
class TValuesRef {
 public:
  explicit TValuesRef(DQCollectorValues* v) : v_(v) {
    if (v_ && v_->vtbl && v_->vtbl->AddRef) v_->vtbl->AddRef(v_);
  }
  ~TValuesRef() {
    if (v_ && v_->vtbl && v_->vtbl->Release) v_->vtbl->Release(v_);
  }
  TValuesRef(const TValuesRef&) = delete;
  TValuesRef& operator=(const TValuesRef&) = delete;

 private:
  DQCollectorValues* v_;
};

}  // namespace

std::filesystem::path DrassoQuenbyLibraryPath() { return std::filesystem::path(ProgramDir) / DQ_LIBRARY_NAME; }

bool OleDateToDMY(double date, int& year, int& month, int& day) {
  // 1 January 100 to 31 December 9999, as the OLE date range
  if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0) return false;
  const std::string key = DateToKey(std::floor(date));
  if (key.size() != 8) return false;
  year = std::atoi(key.substr(0, 4).c_str());
  month = std::atoi(key.substr(4, 2).c_str());
  day = std::atoi(key.substr(6, 2).c_str());
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

extern "C" std::uint8_t DrassoQuenbyRecordCallback(std::int32_t address, double date, DQCollectorValues* values) {
  try {
    const TValuesRef ref(values);
    if (!g_collector || address == g_last_address) return 0;
    g_last_address = address;
    int y = 0, m = 0, d = 0;
    // A record without a calendar date would make a measurement of no day.
    if (!OleDateToDMY(date, y, m, d) || !values || !values->vtbl || !values->vtbl->Get) return 0;
    TImportRecord r;
    r.Number = address;
    r.Day = static_cast<std::uint8_t>(d);
    r.Month = static_cast<std::uint8_t>(m);
    r.Year = static_cast<std::uint8_t>(y % 100 + 100);
    bool filled = false;
    for (int p = 1; p <= 14; ++p)
      for (int dir = 1; dir <= 3; ++dir) {
        const double v = values->vtbl->Get(values, p, dir);
        if (!(v >= -0.04)) continue;  // no value here (NaN included)
        std::int16_t tenths = 0;
        if (!ValueToTenths(v, tenths)) continue;
        r.Values[static_cast<std::size_t>(ImportValueIndex(p, dir))] = tenths;
        filled = true;
      }
    if (filled) g_collector->Records.push_back(r);
  } catch (...) {
    // nothing may cross back into the library
  }
  return 0;
}

bool ImportFromDrassoQuenby(TImportCollector& collector) {
  TLibHandle lib = LoadLibrary(DrassoQuenbyLibraryPath());
  auto entry = lib ? reinterpret_cast<DQEntryPoint>(GetProcAddress(lib, DQ_ENTRY_POINT_NAME)) : nullptr;
  if (!entry) {
    FreeLibrary(lib);
    LangMessageDlg(LangText(1, 33), mtError, mbOK, 0);
    return false;
  }
  g_last_address = -1;
  g_collector = &collector;
  entry(1, 1, &DrassoQuenbyRecordCallback);
  g_collector = nullptr;
  FreeLibrary(lib);
  return !collector.Records.empty();
}

}  // namespace tarnel
