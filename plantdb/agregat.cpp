/*
 * Keeps one machine unit's fixed-width record, FRec, in step with its date-ordered children
 * (measurements and repairs) in FItems. Passport data is converted between Windows-code-page
 * fields and the OEM-coded record; measurements and repairs are inserted at FindDateIndex
 * positions, which also updates the all and current measurement counters and the archived flags.
 * RecalcState then rebuilds the derived fields in a fixed order: dates, states, start dates,
 * operating time, percent, forecast, then repair links. FLoaded gates that work: while it is false
 * (loading, or the new-measurement dialog), only the base class's Refresh runs. Detach and
 * MoveToZeh move ownership of the unit between workshops and rekey its children.
 */
#include "plantdb/agregat.h"

#include <algorithm>
#include <cmath>

#include "plantdb/forecast.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/number_format.h"
#include "platform/text/codepage.h"

namespace tarnel {
namespace {

// The ratio is graded by NormGrade first, and that grade is then turned into its state letter.
std::uint8_t StateLetter(Extended r) { return StateLetterOf(NormGrade(r)); }

}  // namespace

// --- construction and passport ------------------------------------------------------

std::unique_ptr<TAgregat> TAgregat::CreateNew(const TPassportData& data, TZeh* zeh, TTreeNode* parent,
                                              TTreeView* view) {
  // The allocation goes through the class's pool operator new.
  std::unique_ptr<TAgregat> a(new TAgregat(zeh, view));
  // With is_edit false, SetPassport builds a whole fresh record rather than editing one.
  a->SetPassport(data, false);
  if (parent) {
    a->CreateNewNode(parent);
  } else {
    a->FLoaded = true;
  }
  return a;
}

std::unique_ptr<TAgregat> TAgregat::Create(const TMachineRec& rec, TZeh* zeh, TTreeView* view) {
  std::unique_ptr<TAgregat> a(new TAgregat(zeh, view, rec));
  // The counters start at zero because AddZamerAt counts each measurement the loader adds.
  a->FRec.CurZamerCount.Set(0);
  a->FRec.AllZamerCount.Set(0);
  // While it is not loaded, AddZamerAt and AddRemontsAt skip the per-item recalculation.
  a->FLoaded = false;
  return a;
}

std::unique_ptr<TAgregat> TAgregat::Create(const TMachineRec& rec, TZeh* zeh, TTreeView* view, const TNssArray* type) {
  std::unique_ptr<TAgregat> a = Create(rec, zeh, view);
  // This primes the cache with the given type, the current generation and this record's key, so
  // GetNss's comparison matches and FindNss is not called. Without a base, the cache stays empty
  // and GetNss returns null anyway.
  if (GlobalBase) a->FNss = {type, GlobalBase->TablesGeneration(), a->FRec.TypeKey};
  return a;
}

void TAgregat::SetPassport(const TPassportData& data, bool is_edit) {
  // Only a new unit gets a new record. An edit keeps the key, workshop, group, type, models and
  // dates, and overwrites only the fields below.
  if (!is_edit) {
    TNewMachineValues v;
    v.Key = data.Key;
    v.ZehNameOem = AnsiToOemStr(TrimToWidth(data.ZehName, kZehNameWidth));
    v.GroupCode = data.GroupCode;
    v.TypeKey = data.TypeKey;
    v.NextZamerDate = TodayStored();
    v.ModelA = data.ModelA;
    v.ModelB = data.ModelB;
    v.ModelC = data.ModelC;
    v.NominalPeriod = data.NominalPeriod;
    FRec = NewMachineRec(v);
  }
  FRec.PassportInt.Set(data.PassportInt);
  FRec.SetTechIndex(AnsiToOemStr(TrimToWidth(data.TechIndex, 19)));
  FRec.AgrName.Set(AnsiToOemStr(TrimToWidth(data.AgrName, 19)));
  // Both strings are kMaxPoints blanks, so points past PointCount stay blank.
  std::string kinds(kMaxPoints, ' ');
  std::string classes(kMaxPoints, ' ');
  for (int p = 0; p < std::min<int>(data.PointCount, kMaxPoints); ++p) {
    // Kind 1 is stored as 'S' and any other kind as 'K'.
    kinds[static_cast<std::size_t>(p)] = data.Points[static_cast<std::size_t>(p)].Kind == 1 ? 'S' : 'K';
    // Only the first digit of the class is stored; for example, class 7 is stored as '7'.
    classes[static_cast<std::size_t>(p)] = std::to_string(data.Points[static_cast<std::size_t>(p)].NormClass)[0];
  }
  FRec.PointKinds.Set(kinds);
  FRec.NormClasses.Set(classes);
  for (int k = 0; k < kMaxElements; ++k) {
    const auto& e = data.Elements[static_cast<std::size_t>(k)];
    // An entry is one code byte followed by up to 15 name characters. Unused entries become 16
    // blanks.
    if (k >= data.ElementCount)
      FRec.Elements[static_cast<std::size_t>(k)].Set(std::string(16, ' '));
    else
      FRec.Elements[static_cast<std::size_t>(k)].Set(std::string(1, static_cast<char>(e.Code)) +
                                                     AnsiToOemStr(TrimToWidth(e.Name, 15)));
  }
  FRec.Power.Set(data.Power);
  FRec.EngineSpeed.Set(data.EngineSpeed);
  FRec.MechSpeed.Set(data.MechSpeed);
  // Shaft 0, 2 and other values map to ' ', 'Y' and 'X'. Foundation 0, 2 and other values map to
  // 'O', 'U' and 'N'. GetPassport maps these letters back.
  std::string sf(1, data.Shaft == 0 ? ' ' : data.Shaft == 2 ? 'Y' : 'X');
  sf += data.Foundation == 0 ? 'O' : data.Foundation == 2 ? 'U' : 'N';
  FRec.ShaftFund.Set(sf);
}

TPassportData TAgregat::GetPassport() const {
  TPassportData d;
  d.GroupCode = FRec.GroupCode.Get();
  d.ZehName = OemToAnsiStr(TrimBothBlanks(FRec.ZehName.Get()));
  d.Key = FRec.Key.Get();
  d.PassportInt = FRec.PassportInt.Get();
  d.ModelA = FRec.ModelA;
  d.ModelB = FRec.ModelB;
  d.ModelC = FRec.ModelC;
  d.NominalPeriod = FRec.NominalPeriod.Get();
  d.TypeKey = FRec.TypeKey.Get();
  d.AgrName = GetAgrName();
  d.TechIndex = GetTechIndex();
  d.Power = FRec.Power.Get();
  d.EngineSpeed = FRec.EngineSpeed.Get();
  d.MechSpeed = FRec.MechSpeed.Get();
  const char shaft = FRec.ShaftDir();
  d.Shaft = shaft == ' ' ? 0 : shaft == 'Y' ? 2 : 1;
  const char fund = FRec.Foundation();
  d.Foundation = fund == 'O' ? 0 : fund == 'U' ? 2 : 1;
  // The element and point counts come from the machine type, not from the record. Without a type
  // they stay 0, so no elements or points are read back.
  if (const TNssArray* t = GetNss()) {
    d.ElementCount = static_cast<std::uint8_t>(t->ElementCount());
    d.PointCount = static_cast<std::uint8_t>(t->PointCount());
  }
  for (int k = 0; k < std::min<int>(d.ElementCount, kMaxElements); ++k) {
    const std::string e = FRec.Elements[static_cast<std::size_t>(k)].Get();
    // An empty entry reads back as code ' ', and its name is characters 1 to 15.
    d.Elements[static_cast<std::size_t>(k)].Code = e.empty() ? ' ' : static_cast<std::uint8_t>(e[0]);
    d.Elements[static_cast<std::size_t>(k)].Name = e.size() > 1 ? OemToAnsiStr(TrimBothBlanks(e.substr(1, 15))) : "";
  }
  // Points are 1-based here because GetPointKind takes 1-based indexes.
  for (int p = 1; p <= std::min<int>(d.PointCount, kMaxPoints); ++p) {
    auto& pt = d.Points[static_cast<std::size_t>(p - 1)];
    pt.Kind = GetPointKind(p) == 'S' ? 1 : 0;
    const char c = FRec.NormClasses.chars[static_cast<std::size_t>(p - 1)];
    // A character that is not a digit, such as a blank, reads back as class 0.
    pt.NormClass = c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : 0;
  }
  return d;
}

// --- accessors -----------------------------------------------------------------------

std::string TAgregat::GetAgrName() const { return OemToAnsiStr(TrimBothBlanks(FRec.AgrName.Get())); }

// Unlike GetAgrName, this converts the technical index without trimming blanks.
std::string TAgregat::GetTechIndex() const { return OemToAnsiStr(FRec.TechIndex()); }

const TNssArray* TAgregat::GetNss() const {
  if (!GlobalBase) return nullptr;
  // The type key can change through Record(); the found type is kept only for the key
  // and the base it was found in.
  const auto& key = FRec.TypeKey;
  // The cache is refreshed when the tables' generation, the key's length or the key's characters
  // differ. A failed lookup is cached as null too.
  if (FNss.Generation != GlobalBase->TablesGeneration() || FNss.Key.len != key.len || FNss.Key.chars != key.chars) {
    FNss.Type = GlobalBase->FindNss(key.Get());
    FNss.Generation = GlobalBase->TablesGeneration();
    FNss.Key = key;
  }
  return FNss.Type;
}

int TAgregat::PointCount() const {
  const TNssArray* t = GetNss();
  // Clamping keeps every loop over points inside the fixed per-point arrays.
  return t ? std::clamp(t->PointCount(), 0, kMaxPoints) : 0;
}

std::string TAgregat::GetNormClass(int i) const {
  // i == 0 returns all kMaxPoints class characters at once; an index out of range returns an empty
  // string.
  if (i == 0) return std::string(FRec.NormClasses.chars.data(), kMaxPoints);
  if (i < 1 || i > kMaxPoints) return {};
  return std::string(1, FRec.NormClasses.chars[static_cast<std::size_t>(i - 1)]);
}

char TAgregat::GetPointKind(int i) const {
  if (i < 1 || i > kMaxPoints) return ' ';
  return FRec.PointKinds.chars[static_cast<std::size_t>(i - 1)];
}

char RecPointKind(const TAgregat& machine, int i) { return machine.GetPointKind(i); }

Extended TAgregat::GetPointNorm(int i) const {
  // The first letter of what GetNormClass(i) gives, a blank for nothing.
  if (i < 0 || i > kMaxPoints) return NormClassLimit(' ');
  // i == 0 takes the first point's class, and an index out of range takes the limit of a blank.
  return NormClassLimit(FRec.NormClasses.chars[static_cast<std::size_t>(i == 0 ? 0 : i - 1)]);
}

std::string TAgregat::GetPointPercent(int i) const {
  // The field holds three digits per point. For example, i = 2 gives characters 3 to 5.
  const std::string all(FRec.PointPercents.chars.data(), 42);
  if (i == 0) return all;
  if (i < 1 || i > kMaxPoints) return {};
  return all.substr(static_cast<std::size_t>(i - 1) * 3, 3);
}

// The name is cut to 39 characters after the code-page conversion.
void TAgregat::SetZehName(const std::string& name) { FRec.ZehName.Set(AnsiToOemStr(name).substr(0, 39)); }

TZamer* TAgregat::GetZamer(int i) const { return static_cast<TZamer*>(GetZamerObj(i)); }
TRemont* TAgregat::GetRemont(int i) const { return static_cast<TRemont*>(GetRemontObj(i)); }

std::string TAgregat::FirstZamerDateText() const { return StoredDateToDisplay(FRec.FirstZamerDate.Get()); }
std::string TAgregat::LastZamerDateText() const { return StoredDateToDisplay(FRec.LastZamerDate.Get()); }

TDateValue TAgregat::GetNextZamerDateValue() const {
  const std::string d = FRec.NextZamerDate.Get();
  // A blank stored date gives 0.
  return IsBlankDateText(d) ? 0 : ParseDateKey(d);
}

TDateValue TAgregat::GetRepairEndDate() const {
  const std::string d = FRec.ReturnDate.Get();
  return IsBlankDateText(d) ? 0 : ParseDateKey(d);
}

TDateValue TAgregat::GetLastZamerDate() const {
  const std::string d = FRec.LastZamerDate.Get();
  return IsBlankDateText(d) ? 0 : ParseDateKey(d);
}

// This returns the last measurement date in list order that sorts below `date` as stored text, and
// kBlankDate when there is none.
std::string TAgregat::FindZamerDateBefore(const std::string& date) const {
  std::string found = kBlankDate;
  for (int i = 0; i < ZamerCount(); ++i) {
    const std::string d = GetZamer(i)->GetDate();
    if (d < date) found = d;
  }
  return found;
}

int TAgregat::GetPointState(int i) const {
  // With no current measurement, the state is 1 when any repair exists and 0 otherwise. A point
  // past the stored states gives 0.
  if (FRec.CurZamerCount.Get() < 1) return RemontCount() > 0 ? 1 : 0;
  const std::string states = FRec.States.Get();
  if (i == 0) return WorstStateMark(states, PointCount());
  if (i < 1 || static_cast<std::size_t>(i) > states.size()) return 0;
  return StateMarkOf(static_cast<std::uint8_t>(states[static_cast<std::size_t>(i - 1)]));
}

// --- children ------------------------------------------------------------------------

void TAgregat::BuildChildren() {
  // The children are built only once, and only after this unit's own node exists.
  if (FChildrenBuilt || !FNodeBuilt) return;
  FChildrenBuilt = true;
  TBusyCursor busy;
  TTreeUpdateGuard guard(FTreeView);
  for (auto& item : FItems)
    if (!item->NodeBuilt()) item->BuildNode(FNode);
}

bool TAgregat::AddZamer(std::unique_ptr<TMeasurement>& m) {
  // A negative index means FindDateIndex refused the date.
  const int index = FindDateIndex(true, m->GetDateValue());
  if (index < 0) {
    // Refused: nothing counted and no node left behind; the caller keeps it.
    m->DeleteNode();
    return false;
  }
  AddZamerAt(index, std::move(m));
  return true;
}

void TAgregat::RemoveZamer(TMeasurement* m) {
  if (IndexOfZamer(m) < 0) return;
  // An archived measurement was never in the current count, so only the all count drops for it.
  if (!m->IsArchived()) FRec.CurZamerCount.Set(static_cast<std::int16_t>(FRec.CurZamerCount.Get() - 1));
  FRec.AllZamerCount.Set(static_cast<std::int16_t>(FRec.AllZamerCount.Get() - 1));
  // No repair keeps a link to the measurement that goes, whatever recalculates after.
  for (int i = 0; i < RemontCount(); ++i) {
    TRemont* r = GetRemont(i);
    const bool before = r->ZamerBefore() == m, after = r->ZamerAfter() == m;
    // Only the side that pointed at m is cleared; the other link is kept.
    if (before || after) r->SetZamers(before ? nullptr : r->ZamerBefore(), after ? nullptr : r->ZamerAfter());
  }
  TMachine::RemoveZamer(m);
}

void TAgregat::AddRemont(std::unique_ptr<TRepair> r) {
  // On a refused date the repair's node is deleted and the exception is thrown; r is destroyed as
  // it unwinds.
  const int index = FindDateIndex(false, r->GetDateValue());
  if (index < 0) {
    r->DeleteNode();
    throw TDateTakenError();
  }
  AddRemontAt(index, std::move(r));
}

void TAgregat::AddRemontsAt(const int* at, std::unique_ptr<TRemont>* repairs, std::size_t n) {
  if (FLoaded) {
    // Each archives the measurements before it, as one added alone does.
    for (std::size_t k = 0; k < n; ++k) AddRemontAt(at[k] + static_cast<int>(k), std::move(repairs[k]));
    return;
  }
  // A unit still loading inserts all repairs in one step. RecalcState then only refreshes the base
  // class.
  InsertItemsAt(at, repairs, n);
  RecalcState();
}

void TAgregat::AddRemontAt(int index, std::unique_ptr<TRepair> r) {
  const TDateValue date = r->GetDateValue();
  InsertItem(index, std::move(r));
  if (FLoaded) {
    // Every current measurement dated strictly before the repair is archived and leaves the
    // current count. One on the repair's own date stays current.
    for (int i = 0; i < ZamerCount(); ++i) {
      TZamer* z = GetZamer(i);
      if (z->IsArchived() || !(z->GetDateValue() < date)) continue;
      z->SetArchived(true);
      z->UpdateCaption();
      FRec.CurZamerCount.Set(static_cast<std::int16_t>(FRec.CurZamerCount.Get() - 1));
    }
  }
  RecalcState();
}

void TAgregat::RemoveRemont(TRepair* r) {
  const int count = RemontCount();
  int own = -1;
  for (int i = 0; i < count; ++i)
    if (GetRemontObj(i) == r) own = i;
  if (own < 0) return;
  TDateValue reference = kBeforeEveryDate;
  // The reference is the date of the newest repair that remains: the one before the last if r is
  // the last, otherwise the last. With no other repair, kBeforeEveryDate is used, so every
  // archived measurement returns.
  if (count > 1) reference = GetRemontObj(own == count - 1 ? count - 2 : count - 1)->GetDateValue();
  for (int i = 0; i < ZamerCount(); ++i) {
    TZamer* z = GetZamer(i);
    // Only archived measurements dated on or after the reference become current again.
    if (!z->IsArchived() || z->GetDateValue() < reference) continue;
    z->SetArchived(false);
    FRec.CurZamerCount.Set(static_cast<std::int16_t>(FRec.CurZamerCount.Get() + 1));
  }
  TMachine::RemoveRemont(r);
  // Captions last: the repair that was in the way is gone now.
  for (int i = 0; i < ZamerCount(); ++i) GetZamer(i)->UpdateCaption();
}

// --- recalculation -------------------------------------------------------------------

void TAgregat::StatesFromZamer(const TZamer& z) {
  // Points past PointCount stay blank.
  std::string states(kMaxPoints, ' ');
  const int points = PointCount();
  for (int p = 1; p <= points; ++p) {
    // The highest direction over the (positive) norm: a rounded division keeps the
    // order of what it divides, so this is the highest of the three quotients, in one.
    // Each value is exact as a double too, so the highest is found without the x87.
    double top = 0;
    for (int d = 1; d <= kDirections; ++d) top = std::max(top, Real48ToDouble(z.Section1().Value(p, d)));
    states[static_cast<std::size_t>(p - 1)] =
        static_cast<char>(StateLetter(static_cast<Extended>(top) / GetPointNorm(p)));
  }
  FRec.States.Set(states);
}

void TAgregat::RecalcPointStates() {
  // The children are in date order, a repair before a measurement of its date: the
  // newest measurement is the last child unless a later repair or none at all is.
  const TMeasurement* newest = FItems.empty() ? nullptr : AsMeasurement(FItems.back().get());
  // When a repair is the last child or there are no children, every point gets kStateGood.
  if (!newest) {
    FRec.States.Set(std::string(kMaxPoints, static_cast<char>(kStateGood)));
    return;
  }
  StatesFromZamer(*static_cast<const TZamer*>(newest));
}

// For each repair, `before` is the last measurement strictly between the previous repair and this
// one. `after` is the first measurement dated from this repair up to, but not including, the next.
// For example, with repairs on days 10 and 20 and measurements on 5, 10, 15 and 25: the repair on
// 10 gets 5 and 10, and the repair on 20 gets 15 and 25.
void TAgregat::LinkRepairs() {
  const int remonts = RemontCount();
  const int zamers = ZamerCount();
  for (int i = 0; i < remonts; ++i) {
    TRemont* r = GetRemont(i);
    const TDateValue date = r->GetDateValue();
    const TDateValue prev = i > 0 ? GetRemont(i - 1)->GetDateValue() : kBeforeEveryDate;
    const TDateValue next = i + 1 < remonts ? GetRemont(i + 1)->GetDateValue() : kAfterEveryDate;
    TZamer* before = nullptr;
    TZamer* after = nullptr;
    for (int k = 0; k < zamers; ++k) {
      TZamer* z = GetZamer(k);
      const TDateValue d = z->GetDateValue();
      if (prev < d && d < date) before = z;
      if (!after && date <= d && d < next) after = z;
    }
    r->SetZamers(before, after);
  }
}

void TAgregat::RecalcState() {
  // A unit that is not loaded gets only the base class's Refresh.
  if (!FLoaded) {
    TMachine::Refresh();
    return;
  }
  const TNssArray* type = GetNss();
  // The forecast context receives this record, the type's scheme 0 and the unit's group, or an
  // empty group when the group is unknown.
  ForecastContext.Rec = &FRec;
  ForecastContext.Scheme0 = type ? type->GetScheme(0) : std::string();
  const TGroupRec* group = GlobalBase ? GlobalBase->FindGroup(FRec.GroupCode.Get()) : nullptr;
  ForecastContext.Group = group ? *group : TGroupRec{};

  const int remonts = RemontCount();
  TRemont* newest_repair = remonts > 0 ? GetRemont(remonts - 1) : nullptr;
  // If either count is zero, the no-measurement path runs.
  if (FRec.AllZamerCount.Get() == 0 || ZamerCount() == 0) {
    ResetWithoutZamers(ForecastContext.Group, newest_repair);
  } else {
    // The order matters. RecalcStates may blank ReturnDate, which RecalcStartDates then refills;
    // operating time reads those dates, and the percent reads WorkDays.
    RecalcZamerDates();
    RecalcStates(newest_repair);
    RecalcStartDates();
    RecalcWorkDays();
    RecalcWorkPercent();
    RecalcForecast();
  }
  TMachine::Refresh();
}

void TAgregat::ResetWithoutZamers(const TGroupRec& g, const TRemont* newest_repair) {
  // WindowStart copies ReturnDate before that date is reset, and the models and period are taken
  // from the group.
  FRec.WindowStart = FRec.ReturnDate;
  FRec.FirstZamerDate.Set(kBlankDate);
  FRec.PrevZamerDate.Set(kBlankDate);
  FRec.LastZamerDate.Set(kBlankDate);
  FRec.NextZamerDate.Set(TodayStored());
  FRec.ModelA = g.ModelA;
  FRec.ModelB = g.ModelB;
  FRec.ModelC = g.ModelC;
  FRec.Period.Set(g.NominalPeriod.Get());
  FRec.PeriodRatio = ExtendedToReal48(1.0L);
  FRec.WorkPercent.Set(100);
  FRec.WorkDays.Set(0);
  FRec.WorkDaysSinceReturn.Set(0);
  FRec.States.Set(std::string(kMaxPoints, static_cast<char>(kStateGood)));
  FRec.PointPercents.Set(kFullPointPercents);
  // A newest repair restores the record from that repair; with no repair, the four dates are
  // blanked.
  if (newest_repair) {
    ResetAfterRemont(FRec, newest_repair->Record());
  } else {
    for (TDateField* d : {&FRec.WindowStart, &FRec.ReturnDate, &FRec.StartDate, &FRec.ForecastDate}) d->Set(kBlankDate);
  }
  LinkRepairs();  // with no measurement left every link is cleared
}

// Dates.
void TAgregat::RecalcZamerDates() {
  const int zamers = ZamerCount();
  // The first and last dates are taken from the first and last children in list order.
  FRec.FirstZamerDate.Set(GetZamer(0)->GetDate());
  FRec.LastZamerDate.Set(GetZamer(zamers - 1)->GetDate());
  // The previous date stays blank for a single measurement, or when the first and last dates are
  // the same.
  if (FRec.FirstZamerDate.Get() == FRec.LastZamerDate.Get() || zamers < 2)
    FRec.PrevZamerDate.Set(kBlankDate);
  else
    FRec.PrevZamerDate.Set(GetZamer(zamers - 2)->GetDate());
}

// States.
void TAgregat::RecalcStates(const TRemont* newest_repair) {
  const TZamer* newest = GetZamer(ZamerCount() - 1);
  // If the newest repair is dated after the newest measurement, the state comes from the repair.
  // Otherwise ReturnDate is blanked and the states come from the newest measurement.
  if (newest_repair && newest->GetDateValue() < newest_repair->GetDateValue()) {
    ResetAfterRemont(FRec, newest_repair->Record());
  } else {
    FRec.ReturnDate.Set(kBlankDate);
    StatesFromZamer(*newest);
  }
}

// Start dates.
void TAgregat::RecalcStartDates() {
  const bool start_blank = IsBlankDateText(FRec.StartDate.Get());
  const bool return_blank = IsBlankDateText(FRec.ReturnDate.Get());
  // If both dates are blank, both take WindowStart; if only one is blank, it copies the other.
  if (start_blank && return_blank) {
    FRec.StartDate = FRec.WindowStart;
    FRec.ReturnDate = FRec.WindowStart;
  } else if (start_blank) {
    FRec.StartDate = FRec.ReturnDate;
  } else if (return_blank) {
    FRec.ReturnDate = FRec.StartDate;
  }
}

// Operating time, from the newest measurement down.
void TAgregat::RecalcWorkDays() {
  // `total` covers every measurement. `since` adds up only back to the oldest current measurement
  // after the return.
  Extended total = 0, since = 0;
  bool stop = false;
  const std::string start = FRec.StartDate.Get();
  const std::string ret = FRec.ReturnDate.Get();
  for (int k = ZamerCount() - 1; k >= 0; --k) {
    const TZamer* z = GetZamer(k);
    // The days between two measurements are weighted by the on percent. For example, 30 days at 50
    // adds 15.
    const Extended on = z->Section1().OnPercent.Get();
    // For the oldest measurement, the gap is measured from StartDate.
    const std::string prev_date = k > 0 ? GetZamer(k - 1)->GetDate() : start;
    // Each sum is rounded to Real48 precision at every step.
    total = RoundToReal48(total + static_cast<Extended>(DateStrDayDistance(z->GetDate(), prev_date)) * on / 100);
    if (!stop) {
      Extended interval = 0;
      // An archived measurement ends `since` and adds nothing. At the oldest measurement, or one
      // whose predecessor is archived, the interval runs to ReturnDate.
      if (z->IsArchived()) {
        stop = true;
      } else if (k == 0 || GetZamer(k - 1)->IsArchived()) {
        interval = DateStrDayDistance(z->GetDate(), ret);
        stop = true;
      } else {
        interval = DateStrDayDistance(z->GetDate(), GetZamer(k - 1)->GetDate());
      }
      since = RoundToReal48(since + interval * on / 100);
    }
  }
  FRec.WorkDays.Set(DelphiRound32(total));
  FRec.WorkDaysSinceReturn.Set(DelphiRound32(since));
}

// Operating percent; two dates the forecast calendar makes one day (29 February and
// 1 March) count as equal dates.
void TAgregat::RecalcWorkPercent() {
  // For example, WorkDays 150 over a span of 300 days gives 50; results above 100 are capped at
  // 100. When the start equals the last date or the span is 0, WorkPercent is left unchanged.
  const std::uint16_t span = DateStrDayDistance(FRec.LastZamerDate.Get(), FRec.StartDate.Get());
  if (FRec.StartDate.Get() != FRec.LastZamerDate.Get() && span != 0) {
    const std::int64_t p = DelphiRound(static_cast<Extended>(FRec.WorkDays.Get()) / static_cast<Extended>(span) * 100);
    FRec.WorkPercent.Set(static_cast<std::int16_t>(p > 100 ? 100 : p));
  }
}

// Forecast over the newest current measurements.
void TAgregat::RecalcForecast() {
  std::vector<TZamerRec> block;
  // Up to six newest measurements are taken, stopping at the first archived one.
  for (int k = ZamerCount() - 1; k >= 0 && block.size() < 6; --k) {
    const TZamer* z = GetZamer(k);
    if (z->IsArchived()) break;
    block.push_back(z->Section1());
  }
  CalcForecast(block);
  LinkRepairs();
}

// --- dialogs -------------------------------------------------------------------------

void TAgregat::EditPassport() {
  TMachineDialogs* dialogs = MachineDialogs();
  if (!dialogs) return;
  TPassportData data = GetPassport();
  // A cancelled dialog changes nothing.
  if (!dialogs->EditPassport(data, GetZavod(), GetNss(), false)) return;
  SetPassport(data, true);
  // Each measurement's image is redrawn before the recalculation.
  for (int i = 0; i < ZamerCount(); ++i) GetZamer(i)->UpdateImage();
  RecalcState();
  if (TZavod* z = GetZavod()) z->SetModified();
}

void TAgregat::AskRepairEndDate(const std::string& date) {
  // The dialog opens at the day before `date`. If it is not shown or not confirmed, that day is
  // used for all three dates.
  const std::string day_before = DateStrSubDays(date, 1);
  std::string display = StoredDateToDisplay(day_before);
  std::string chosen = day_before;
  TMachineDialogs* dialogs = MachineDialogs();
  if (dialogs && dialogs->AskDate(display)) chosen = DisplayToStoredDate(display);
  FRec.ReturnDate.Set(chosen);
  FRec.WindowStart.Set(chosen);
  FRec.StartDate.Set(chosen);
}

void TAgregat::NewZamerDialog() {
  TMachineDialogs* dialogs = MachineDialogs();
  if (!dialogs) return;
  // While the dialog runs, FLoaded is off, so adding the measurement only refreshes the base
  // class.
  FLoaded = false;
  TZamer* z = dialogs->NewMeasurement(*this);
  FLoaded = true;
  if (z) dialogs->ShowMeasurement(*z, true, true);
}

void TAgregat::ShowZamer(TNodeObject* object, bool read_only) {
  auto* z = dynamic_cast<TZamer*>(object);
  TMachineDialogs* dialogs = MachineDialogs();
  if (!z || !dialogs) return;
  dialogs->ShowMeasurement(*z, !read_only, false);
}

bool TAgregat::NewRemont(const std::vector<std::string>& lines, const std::string& service, TDateValue date) {
  const int index = FindDateIndex(false, date);
  const TDateValue today = ParseDateKey(TodayStored());
  // The date is refused when it is before the repair end date, after today, or when FindDateIndex
  // refuses it.
  if (date < GetRepairEndDate() || date > today || index < 0) {
    LangMessageDlg(LangText(1, 10), mtError, mbOK | mbHelp, 39);
    return false;
  }
  // The service text is cut to 10 characters after the code-page conversion.
  const TRemontRec rec = NewRemontRec(FRec, DateToKey(date), AnsiToOemStr(service).substr(0, 10));
  auto repair = TRemont::CreateNew(FTreeView, rec, GetNode(), this);
  if (!repair) {
    LangMessageDlg(LangText(1, 10), mtError, mbOK | mbHelp, 39);
    return false;
  }
  repair->SetLines(lines);
  AddRemont(std::move(repair));
  return true;
}

// --- moving --------------------------------------------------------------------------

std::unique_ptr<TAgregat> TAgregat::Detach() {
  // Without a workshop, nothing takes ownership and null is returned.
  std::unique_ptr<TAgregat> self = FZeh ? FZeh->TakeAgregat(this) : nullptr;
  DeleteNode();
  ForgetNode();
  ForgetChildNodes();
  // The children keep this unit as owner but lose their tree view.
  for (auto& item : FItems) item->SetOwner(this, nullptr);
  return self;
}

bool TAgregat::MoveToZeh(TZeh* zeh, std::unique_ptr<TAgregat>& self) {
  TZavod* target = zeh ? zeh->GetZavod() : nullptr;
  if (!target || self.get() != this) return false;
  const std::string key = target->NewAgregatKey();
  // "000" means the plant has no free key; the unit is left unchanged.
  if (key == "000") return false;
  if (target->TechIndexUsed(GetTechIndex())) return false;
  FRec.Key.Set(key);
  FRec.ZehName.SetPadded(AnsiToOemStr(zeh->GetName()));
  // The unit takes the workshop's view first; the children then take that view and the new key. A
  // node is built only when the workshop's children are already built.
  FTreeView = zeh->GetView();
  ForgetNode();
  FZeh = zeh;
  for (auto& item : FItems) {
    item->SetOwner(this, FTreeView);
    if (auto* z = dynamic_cast<TZamer*>(item.get())) z->SetKey(key);
    if (auto* r = dynamic_cast<TRemont*>(item.get())) r->SetKey(key);
  }
  zeh->AppendAgregat(std::move(self));
  if (zeh->ChildrenBuilt()) BuildNode(zeh->GetNode());
  target->SetModified();
  return true;
}

}  // namespace tarnel
