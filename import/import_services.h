#pragma once
// What the workspace asks of the data import: the collector that holds the records
// of one import, the four imports, the import list window, and the window a drag
// into the plant tree started from. The Data import subsystem installs them; without
// them the import items are offered disabled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/import_record.h"

class QWidget;

namespace tarnel {

class TImportServices {
 public:
  virtual ~TImportServices() = default;
  virtual std::unique_ptr<TImportCollector> CreateCollector() = 0;
  // Whether the import of the machine menu's tag (0 collector, 2 instruments, 3 the
  // co-maker's collector, 4 the other product's database) is there.
  virtual bool Offers(int tag) const { return tag >= 0; }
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

// The installed services; none by default.
inline TImportServices*& ImportServices() {
  static TImportServices* services = nullptr;
  return services;
}

// A window items are dragged from into the plant tree (the import list, the old-data
// window). Only the import list answers as one.
class TImportList;
class TDragSource {
 public:
  TDragSource() = default;
  TDragSource(const TDragSource&) = delete;
  TDragSource& operator=(const TDragSource&) = delete;
  // A source that goes away is no drag source any more.
  virtual ~TDragSource();
  virtual TImportList* AsImportList() { return nullptr; }
};

// The import list as the tree window's drop reads it.
class TImportList : public TDragSource {
 public:
  TImportList* AsImportList() override { return this; }
  virtual int LineCount() const = 0;
  // Selected lines in list order.
  virtual std::vector<int> SelectedLines() const = 0;
  virtual const TImportRecord& Record(int line) const = 0;
  virtual void DeselectLine(int line) = 0;
};

// Where the drag in progress started; null when that window no longer exists.
TDragSource* DragSourceForm();
void SetDragSourceForm(TDragSource* source);

// One entry per MDI child in the frame's order: the frame's height change not yet
// applied to that child. The import list keeps its own entry.
extern std::vector<std::int32_t> MDIHeightDeltas;

// Waits the time by a monotonic clock, letting the event loop run on each pass and
// sleeping 1 ms between passes when sleep is set.
void WaitWithMessages(int milliseconds, bool sleep);

}  // namespace tarnel
