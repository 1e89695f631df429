/*
 * Creates, owns and edits measurements whose one to three section records come from a record pool.
 * Each factory first holds the main record in a TRecordHeld, so the record is given back if
 * allocating the measurement throws, then hands it over. Further sections are attached after that,
 * and their presence flags come from the main record's announcement or from the header. Edits
 * change the records in place and mark the plant modified.
 */
#include "plantdb/zamer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "plantdb/agregat.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/zavod.h"

namespace tarnel {
namespace {

const TZamerRec& BlankSection() {
  static const TZamerRec blank{};
  return blank;
}

// Compares raw bytes with a value-initialized record, so a section counts as blank only when every
// byte equals that of a default record.
bool IsBlank(const TZamerRec& r) { return std::memcmp(&r, &BlankSection(), sizeof r) == 0; }

using TRecords = TRecordPool<TZamerRec>;

TZamerRec* NewRecord(const TZamerRec& r) { return TRecords::New(r); }

// A section from the file's bytes, copied once into its record.
TZamerRec* NewRecord(std::string_view bytes) {
  // A short byte run goes through RecordFromBytes. A full one is copied straight into raw pool
  // storage, and any bytes past the record are ignored.
  if (bytes.size() < sizeof(TZamerRec)) return NewRecord(RecordFromBytes<TZamerRec>(bytes));
  void* rec = TRecords::Raw();
  std::memcpy(rec, bytes.data(), sizeof(TZamerRec));
  return static_cast<TZamerRec*>(rec);
}

// The record of one section given back and forgotten.
void Release(TZamerRec*& rec) noexcept {
  TRecords::Delete(rec);
  rec = nullptr;
}

// A record owned while a measurement is made, given back if that fails.
struct TRecordHeld {
  TZamerRec* Rec;
  ~TRecordHeld() {
    if (Rec) TRecords::Delete(Rec);
  }
  TZamerRec* Take() { return std::exchange(Rec, nullptr); }
};

}  // namespace

TZamer::~TZamer() {
  if (FSec1) Release(FSec1);
  if (FSec2) Release(FSec2);
  if (FSec3) Release(FSec3);
}

std::unique_ptr<TZamer> TZamer::CreateNew(TTreeView* view, const TNewZamerHeader& header, TTreeNode* parent,
                                          TAgregat* machine) {
  const bool sec2 = header.HasSec2 != 0;
  const bool sec3 = header.HasSec3 != 0;
  TRecordHeld rec{NewRecord(NewZamerRec(header.Key.Get(), header.Date.Get(),
                                        static_cast<std::int16_t>(header.OnPercent & 0xFFFF), sec2, sec3))};
  // If allocating the measurement throws, rec's destructor gives the record back; Take hands it
  // over only once the measurement owns it.
  std::unique_ptr<TZamer> z(new TZamer(view, machine, rec.Rec));
  rec.Take();
  z->FDateValue = ParseDateKey(z->FSec1->Date.Get());
  z->FHasSec2 = sec2;
  z->FHasSec3 = sec3;
  if (sec2) z->FSec2 = NewRecord(NewZamerSection(*z->FSec1, kMarkerFoundation));
  if (sec3) z->FSec3 = NewRecord(NewZamerSection(*z->FSec1, kMarkerExcess));
  z->BuildInitialNode(parent);
  return z;
}

std::unique_ptr<TZamer> TZamer::Create(TTreeView* view, const TZamerImage& image, TAgregat* machine) {
  TRecordHeld rec{NewRecord(image.Sec1)};
  std::unique_ptr<TZamer> z(new TZamer(view, machine, rec.Rec));
  rec.Take();
  // An image section is kept when announced or when it holds anything at all.
  if (image.Sec1.HasFoundationSection() || !IsBlank(image.Sec2)) z->FSec2 = NewRecord(image.Sec2);
  if (image.Sec1.HasExcessSection() || !IsBlank(image.Sec3)) z->FSec3 = NewRecord(image.Sec3);
  z->TakeSections(image.Archived, ParseDateKey(image.Sec1.Date.Get()));
  return z;
}

std::unique_ptr<TZamer> TZamer::Create(TTreeView* view, const TZamerBytes& bytes, TAgregat* machine) {
  TRecordHeld rec{NewRecord(bytes.Sec1)};
  std::unique_ptr<TZamer> z(new TZamer(view, machine, rec.Rec));
  rec.Take();
  // An empty view means the section is absent, and its pointer stays null.
  if (!bytes.Sec2.empty()) z->FSec2 = NewRecord(bytes.Sec2);
  if (!bytes.Sec3.empty()) z->FSec3 = NewRecord(bytes.Sec3);
  z->TakeSections(bytes.Archived, bytes.Date);
  return z;
}

char* TZamer::RecordRun(std::size_t n, std::size_t& got) { return TRecords::NewRun(n, got); }

void TZamer::ReleaseRecord(char* rec) noexcept { TRecords::Delete(rec); }

void TZamer::FreeStorage(void* p) noexcept { PoolDelete<TZamer>(p, sizeof(TZamer)); }

const TZamerRec& TZamer::Section2() const { return FSec2 ? *FSec2 : BlankSection(); }
const TZamerRec& TZamer::Section3() const { return FSec3 ? *FSec3 : BlankSection(); }

void TZamer::UpdateImage() {
  // Without a built node nothing is shown yet; the image index is kZamerImage offset by the norm
  // grade.
  if (FNodeBuilt && FNode) SetNodeImage(FNode, kZamerImage + GetState());
}

Extended TZamer::MaxRelativeLevel() const {
  const auto* machine = static_cast<const TAgregat*>(FMachine);
  if (!machine) return 0;
  const int points = machine->PointCount();
  Extended r = 0;
  for (int p = 1; p <= points; ++p) {
    const Extended norm = machine->GetPointNorm(p);
    // Each point's values in every direction are divided by that point's norm. r starts at 0, so
    // the result is never negative.
    for (int d = 1; d <= kDirections; ++d) r = std::max(r, Real48ToExtended(FSec1->Value(p, d)) / norm);
  }
  return r;
}

int TZamer::GetState() const { return NormGrade(MaxRelativeLevel()); }

void TZamer::SetKey(const std::string& key) {
  FSec1->Key.Set(key);
  if (FSec2) FSec2->Key.Set(key);
  if (FSec3) FSec3->Key.Set(key);
}

void TZamer::SetMarker() {
  const char m = FHasSec2 && FHasSec3 ? kMarkerBoth
                 : FHasSec2           ? kMarkerSecond
                 : FHasSec3           ? kMarkerThird
                                      : kMarkerNoMore;
  FSec1->Marker.Set(std::string(1, m));
}

void TZamer::MarkModified() const {
  if (TZavod* z = GetZavod()) z->SetModified();
}

void TZamer::AddSection(bool second) {
  (second ? FHasSec2 : FHasSec3) = true;
  // The flag is set before SetMarker, so the marker counts the new section.
  SetMarker();
  TZamerRec*& sec = second ? FSec2 : FSec3;
  // The new record is made before the old one is released, replacing any section already there.
  TZamerRec* made = NewRecord(NewZamerSection(*FSec1, second ? kMarkerFoundation : kMarkerExcess));
  if (sec) Release(sec);
  sec = made;
  UpdateCaption();
  MarkModified();
}

void TZamer::AddSection2() { AddSection(true); }
void TZamer::AddSection3() { AddSection(false); }

void TZamer::AddExtraBlock() {
  FSec1->HasParams = 1;
  TZamerParams& p = FSec1->Params;
  // Every process value and bearing temperature is zeroed, whatever the block held before.
  for (TReal48* v : {&p.InletTemp, &p.OutletTemp, &p.OilTemp, &p.InletPressure, &p.OutletPressure, &p.Flow,
                     &p.MotorPower, &p.MotorCurrent, &p.Voltage, &p.RotorSpeed})
    *v = TReal48{};
  p.BearingTemp.fill(TReal48{});
  MarkModified();
}

bool TZamer::Update(TAgregat* machine, const TZamerValues& values, const TZamerValues& values2,
                    const TZamerValues& values3, const TZamerParams& params, const std::string& comment, bool force) {
  // The guard marks the plant modified on every return, and also when an exception leaves.
  struct TMarkOnExit {
    const TZamer* z;
    ~TMarkOnExit() { z->MarkModified(); }
  } mark{this};
  const int points = machine ? machine->PointCount() : 0;
  bool changed = false;
  // Only the machine's points are compared: values beyond points times kDirections never count as
  // a change, though the whole array is copied when stored.
  for (int i = 0; i < points * kDirections; ++i)
    if (!(FSec1->Values[static_cast<std::size_t>(i)] == values[static_cast<std::size_t>(i)])) changed = true;
  if (force || changed) {
    FSec1->Values = values;
    UpdateImage();
    if (machine) machine->RecalcState();
  }
  // The comment is cut to its first 22 characters.
  FSec1->Comment.Set(comment.substr(0, std::min<std::size_t>(comment.size(), 22)));
  // Further sections are written only when they are both flagged and allocated.
  if (FHasSec2 && FSec2) FSec2->Values = values2;
  if (FHasSec3 && FSec3) FSec3->Values = values3;
  if (HasExtra()) FSec1->Params = params;
  UpdateCaption();
  return true;
}

}  // namespace tarnel
