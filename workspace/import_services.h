#pragma once
// What the workspace asks of the data import: the imported-measurement record, the
// collector that holds the records of one import, the four imports and the import
// list window. The Data import subsystem installs them; without them the import items
// are offered disabled.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/shortstring.h"

class QWidget;

namespace tarnel {

struct TImportRecord {
  std::int32_t Number = 0;
  std::uint8_t Day = 0, Month = 0, Year = 0;
  std::uint8_t HasBlock2 = 0;
  // 14 points x 3 directions (V, P, O), tenths of mm/s.
  std::array<std::uint16_t, 42> Block1{};
  std::array<std::uint16_t, 42> Block2{};
  TCountedStr<32> Name;  // Windows code page
};

// The collector window of one import (TIForm) with the records it holds.
class TImportCollector {
 public:
  virtual ~TImportCollector() = default;
  std::vector<TImportRecord> Records;
};

class TImportServices {
 public:
  virtual ~TImportServices() = default;
  virtual std::unique_ptr<TImportCollector> CreateCollector() = 0;
  // Import of tag 0: the collector shown modally; true with OK.
  virtual bool ShowCollector(TImportCollector& collector) = 0;
  virtual bool ImportFromDrassoQuenby(TImportCollector& collector) = 0;
  // 1 when records were read.
  virtual int ImportFromLinkDevices(const std::string& dir, TImportCollector& collector) = 0;
  virtual bool ImportFromBelvar(const std::string& dir, TImportCollector& collector) = 0;
  // The import list window (an MDI child of the frame's MDI area), keeping the
  // collector; one line per record.
  virtual QWidget* CreateImportList(QWidget* mdi_area, std::unique_ptr<TImportCollector> collector,
                                    const std::vector<std::string>& lines) = 0;
};

void SetImportServices(TImportServices* services);
TImportServices* ImportServices();

// Waits the time by a monotonic clock, letting the event loop run on each pass and
// sleeping 1 ms between passes when sleep is set.
void WaitWithMessages(int milliseconds, bool sleep);

}  // namespace tarnel
