#include "plantdb/zamer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plantdb/agregat.h"
#include "plantdb/ref_tables.h"
#include "plantdb/zavod.h"

namespace tarnel {
namespace {

const TZamerRec& BlankSection() {
  static const TZamerRec blank{};
  return blank;
}

bool IsBlank(const TZamerRec& r) { return std::memcmp(&r, &BlankSection(), sizeof r) == 0; }

}  // namespace

TZamer::TZamer(TTreeView* view, TAgregat* machine) : TMeasurement(view, machine), FSec1() {}
TZamer::TZamer(TTreeView* view, TAgregat* machine, const TZamerRec& sec1)
    : TMeasurement(view, machine), FSec1(sec1) {}
TZamer::TZamer(TTreeView* view, TAgregat* machine, std::string_view sec1) : TMeasurement(view, machine) {
  if (sec1.size() >= sizeof(TZamerRec))
    std::memcpy(static_cast<void*>(&FSec1), sec1.data(), sizeof(TZamerRec));
  else
    new (&FSec1) TZamerRec(RecordFromBytes<TZamerRec>(sec1));
}

std::unique_ptr<TZamer> TZamer::CreateNew(TTreeView* view, const TNewZamerHeader& header, TTreeNode* parent,
                                          TAgregat* machine) {
  std::unique_ptr<TZamer> z(new TZamer(view, machine));
  const bool sec2 = header.HasSec2 != 0;
  const bool sec3 = header.HasSec3 != 0;
  z->FSec1 = NewZamerRec(header.Key.Get(), header.Date.Get(), static_cast<std::int16_t>(header.OnPercent & 0xFFFF),
                         sec2, sec3);
  z->FDateValue = ParseDateKey(z->FSec1.Date.Get());
  z->FHasSec2 = sec2;
  z->FHasSec3 = sec3;
  if (sec2) z->FSec2 = std::make_unique<TSection>(NewZamerSection(z->FSec1, kMarkerFoundation));
  if (sec3) z->FSec3 = std::make_unique<TSection>(NewZamerSection(z->FSec1, kMarkerExcess));
  z->BuildInitialNode(parent);
  return z;
}

std::unique_ptr<TZamer> TZamer::Create(TTreeView* view, const TZamerImage& image, TAgregat* machine) {
  std::unique_ptr<TZamer> z(new TZamer(view, machine, image.Sec1));
  // An image section is kept when announced or when it holds anything at all.
  const bool sec2 = image.Sec1.HasFoundationSection() || !IsBlank(image.Sec2);
  const bool sec3 = image.Sec1.HasExcessSection() || !IsBlank(image.Sec3);
  z->TakeSections(image.Archived, ParseDateKey(image.Sec1.Date.Get()), sec2 ? &image.Sec2 : nullptr, sec3 ? &image.Sec3 : nullptr);
  return z;
}

std::unique_ptr<TZamer> TZamer::Create(TTreeView* view, const TZamerBytes& bytes, TAgregat* machine) {
  std::unique_ptr<TZamer> z(new TZamer(view, machine, bytes.Sec1));
  if (!bytes.Sec2.empty()) z->FSec2 = std::make_unique<TSection>(bytes.Sec2);
  if (!bytes.Sec3.empty()) z->FSec3 = std::make_unique<TSection>(bytes.Sec3);
  z->TakeSections(bytes.Archived, bytes.Date, nullptr, nullptr);
  return z;
}

void TZamer::TakeSections(bool archived, TDateValue date, const TZamerRec* sec2, const TZamerRec* sec3) {
  FDateValue = date;
  FArchived = archived;
  FHasExtra = FSec1.HasParams != 0;
  FHasSec2 = FSec1.HasFoundationSection();
  FHasSec3 = FSec1.HasExcessSection();
  if (sec2) FSec2 = std::make_unique<TSection>(*sec2);
  if (sec3) FSec3 = std::make_unique<TSection>(*sec3);
  UpdateImage();
}

const TZamerRec& TZamer::Section2() const { return FSec2 ? *FSec2 : BlankSection(); }
const TZamerRec& TZamer::Section3() const { return FSec3 ? *FSec3 : BlankSection(); }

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
  if (FSec2) FSec2->Key.Set(key);
  if (FSec3) FSec3->Key.Set(key);
}

void TZamer::SetMarker() {
  const char m = FHasSec2 && FHasSec3 ? kMarkerBoth
                 : FHasSec2           ? kMarkerSecond
                 : FHasSec3           ? kMarkerThird
                                      : kMarkerNoMore;
  FSec1.Marker.Set(std::string(1, m));
}

void TZamer::MarkModified() const {
  if (TZavod* z = GetZavod()) z->SetModified();
}

void TZamer::AddSection(bool second) {
  (second ? FHasSec2 : FHasSec3) = true;
  SetMarker();
  (second ? FSec2 : FSec3) =
      std::make_unique<TSection>(NewZamerSection(FSec1, second ? kMarkerFoundation : kMarkerExcess));
  UpdateCaption();
  MarkModified();
}

void TZamer::AddSection2() { AddSection(true); }
void TZamer::AddSection3() { AddSection(false); }

void TZamer::AddExtraBlock() {
  FHasExtra = true;
  FSec1.HasParams = 1;
  TZamerParams& p = FSec1.Params;
  for (TReal48* v : {&p.InletTemp, &p.OutletTemp, &p.OilTemp, &p.InletPressure, &p.OutletPressure, &p.Flow,
                     &p.MotorPower, &p.MotorCurrent, &p.Voltage, &p.RotorSpeed})
    *v = TReal48{};
  p.BearingTemp.fill(TReal48{});
  MarkModified();
}

bool TZamer::Update(TAgregat* machine, const TZamerValues& values, const TZamerValues& values2,
                    const TZamerValues& values3, const TZamerParams& params, const std::string& comment, bool force) {
  struct TMarkOnExit {
    const TZamer* z;
    ~TMarkOnExit() { z->MarkModified(); }
  } mark{this};
  const int points = machine ? machine->PointCount() : 0;
  bool changed = false;
  for (int i = 0; i < points * kDirections; ++i)
    if (!(FSec1.Values[static_cast<std::size_t>(i)] == values[static_cast<std::size_t>(i)])) changed = true;
  if (force || changed) {
    FSec1.Values = values;
    UpdateImage();
    if (machine) machine->RecalcState();
  }
  FSec1.Comment.Set(comment.substr(0, std::min<std::size_t>(comment.size(), 22)));
  if (FHasSec2 && FSec2) FSec2->Values = values2;
  if (FHasSec3 && FSec3) FSec3->Values = values3;
  if (FHasExtra) FSec1.Params = params;
  UpdateCaption();
  return true;
}

}  // namespace tarnel
