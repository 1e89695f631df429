#include "zamer.h"

#include <algorithm>

#include "agregat.h"
#include "ref_tables.h"

namespace tarnel {

TZamer::TZamer(TTreeView* view, TAgregat* machine) : TMeasurement(view, machine) {}

std::unique_ptr<TZamer> TZamer::CreateNew(TTreeView* view, const TNewZamerHeader& header, TTreeNode* parent,
                                          TAgregat* machine) {
  std::unique_ptr<TZamer> z(new TZamer(view, machine));
  const bool sec2 = header.HasSec2 != 0;
  const bool sec3 = header.HasSec3 != 0;
  z->FSec1 = NewZamerRec(header.Key.Get(), header.Date.Get(), static_cast<std::int16_t>(header.OnPercent & 0xFFFF),
                         sec2, sec3);
  z->FHasSec2 = sec2;
  z->FHasSec3 = sec3;
  if (sec2) z->FSec2 = NewZamerSection(z->FSec1, kMarkerFoundation);
  if (sec3) z->FSec3 = NewZamerSection(z->FSec1, kMarkerExcess);
  z->BuildInitialNode(parent);
  return z;
}

std::unique_ptr<TZamer> TZamer::Create(TTreeView* view, const TZamerImage& image, TAgregat* machine) {
  std::unique_ptr<TZamer> z(new TZamer(view, machine));
  z->FSec1 = image.Sec1;
  z->FSec2 = image.Sec2;
  z->FSec3 = image.Sec3;
  z->FArchived = image.Archived;
  z->FHasExtra = image.Sec1.HasParams != 0;
  z->FHasSec2 = image.Sec1.HasFoundationSection();
  z->FHasSec3 = image.Sec1.HasExcessSection();
  z->UpdateImage();
  return z;
}

void TZamer::UpdateImage() {
  if (FNodeBuilt && FNode) SetNodeImage(FNode, kZamerImage + GetState());
}

Extended TZamer::MaxRelativeLevel() const {
  const auto* machine = static_cast<const TAgregat*>(FMachine);
  if (!machine) return 0;
  const int points = machine->PointCount();
  Extended r = 0;
  for (int p = 1; p <= points; ++p) {
    const Extended norm = machine->GetPointNorm(p);
    for (int d = 1; d <= kDirections; ++d) r = std::max(r, Real48ToExtended(FSec1.Value(p, d)) / norm);
  }
  return r;
}

int TZamer::GetState() const {
  const Extended r = MaxRelativeLevel();
  if (r < 0.625L) return 1;
  if (r < 1) return 2;
  return 3;
}

void TZamer::SetKey(const std::string& key) {
  FSec1.Key.Set(key);
  FSec2.Key.Set(key);
  FSec3.Key.Set(key);
}

}  // namespace tarnel
