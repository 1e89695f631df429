/*
 * Holds the measurement view's state: a checkable list of the machine's measurements, the
 * measurement shown, the text of every value and parameter field, the enabled buttons and a
 * pending focus request. Open fills the list and loads one measurement. LoadZamer turns stored
 * numbers into field text and enables buttons by the sections present and the hooks installed.
 * Store parses the text back and updates the measurement. Handlers that leave the shown
 * measurement or start another window first call StoreFirst and stop when it fails, so a refused
 * number keeps the user on it. GridMove and ParamMove pick the next field for the arrow keys among
 * visible fields only.
 */
#include "workspace/zamer_view_model.h"

#include <algorithm>
#include <cmath>

#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "reports/report_kinds.h"
#include "workspace/program_state.h"

namespace tarnel {
namespace {

constexpr int kMessageBadNumber = 66;  // text 1/66

// Point and dir are 1-based. Each section takes kSectionFields entries and each point three, so
// section 1, point 2, dir 3 gives kSectionFields + 3 + 2.
int Entry(int section, int point, int dir) { return section * kSectionFields + 3 * (point - 1) + (dir - 1); }

// The eleven fields of the parameter block besides the bearing temperatures, in the
// order of its layout.
TReal48* ParamSlot(TZamerParams& p, int field) {
  // Fields past pfDensity index BearingTemp from pfBearing1, so callers keep field below
  // pfBearing1 plus the bearing count.
  switch (field) {
    case pfInletTemp:
      return &p.InletTemp;
    case pfOutletTemp:
      return &p.OutletTemp;
    case pfOilTemp:
      return &p.OilTemp;
    case pfInletPressure:
      return &p.InletPressure;
    case pfOutletPressure:
      return &p.OutletPressure;
    case pfFlow:
      return &p.Flow;
    case pfPower:
      return &p.MotorPower;
    case pfCurrent:
      return &p.MotorCurrent;
    case pfVoltage:
      return &p.Voltage;
    case pfRotorSpeed:
      return &p.RotorSpeed;
    case pfDensity:
      return &p.Density;
    default:
      return &p.BearingTemp[static_cast<std::size_t>(field - pfBearing1)];
  }
}

std::string Shown(const TReal48& v) { return RealToStr1(0, Real48ToExtended(v)); }

}  // namespace

// --- showing ----------------------------------------------------------------------

void TZamerViewModel::Open(TZamer* zamer, bool edit_mode, bool add_mode) {
  // The list is rebuilt in the machine's order, all unchecked. FAgregat is null when there is no
  // measurement or its machine is not a TAgregat; the list then stays empty and LoadZamer hides
  // everything.
  FItems.clear();
  FEditMode = edit_mode;
  FAgregat = zamer ? dynamic_cast<TAgregat*>(zamer->GetMachine()) : nullptr;
  FNss = FAgregat ? FAgregat->GetNss() : nullptr;
  FPointCount = FAgregat ? FAgregat->PointCount() : 0;
  FPointCodes = FNss ? FNss->GetPointCodes() : std::string();
  if (FAgregat)
    for (int i = 0; i < FAgregat->ZamerCount(); ++i) FItems.push_back({FAgregat->GetZamer(i), false});
  // In add mode the measurement and the sections it already has are new, so LoadZamer shows them
  // with empty fields instead of stored numbers.
  if (add_mode && zamer) {
    FNewZamer = true;
    FNewSection2 = zamer->HasSection2();
    FNewSection3 = zamer->HasSection3();
  }
  FEnabled[vbAdd] = FEditMode && FHooks.QueryNewZamer;
  FEnabled[vbCmp] = false;
  LoadZamer(zamer);
  // A new measurement counts as modified, so closing stores it even if nothing was typed.
  if (FNewZamer && FEditMode) FModified = true;
}

bool TZamerViewModel::FoundationPoint(int point) const {
  // One character per point. '1' marks a foundation point, and points beyond the string's length
  // are not foundation points.
  return point >= 1 && point <= static_cast<int>(FPointCodes.size()) &&
         FPointCodes[static_cast<std::size_t>(point - 1)] == '1';
}

bool TZamerViewModel::Section2Shown() const { return FZamer && FZamer->HasSection2(); }
bool TZamerViewModel::Section3Shown() const { return FZamer && FZamer->HasSection3(); }
bool TZamerViewModel::ParamsShown() const { return FZamer && FZamer->HasExtra(); }

bool TZamerViewModel::ValueVisible(int entry) const {
  // Splits the entry the inverse way of Entry. For example, kSectionFields + 4 gives section 1,
  // point 2. The main section shows for every point up to FPointCount. The foundation section
  // shows only where it exists and only for foundation points. The excess section shows wherever
  // it exists.
  if (!FZamer || entry < 0 || entry >= kValueFields) return false;
  const int section = entry / kSectionFields;
  const int point = entry % kSectionFields / 3 + 1;
  if (point > FPointCount) return false;
  if (section == 1) return Section2Shown() && FoundationPoint(point);
  if (section == 2) return Section3Shown();
  return true;
}

void TZamerViewModel::HideAll() {
  // vbAdd is left as it is, so a machine whose last measurement was deleted can still get a new
  // one.
  for (const TViewButton b : {vbKPD, vbOther, vbParam, vbFund, vbExc, vbDiagFund, vbOc, vbDiag, vbTrend, vbDel, vbCmp})
    FEnabled[b] = false;
  FZamer = nullptr;  // a deleted measurement is never stored into
  FModified = false;
}

void TZamerViewModel::LoadZamer(TZamer* m) {
  FBadFields.clear();
  // No machine, no measurement, or a measurement the machine does not hold: nothing is shown and
  // no measurement is stored into.
  if (!m || !FAgregat || FAgregat->IndexOfZamer(m) < 0) {
    HideAll();
    return;
  }
  // Parameter graphs compare the checked measurements, so they need at least two checked.
  const bool graphs = CheckedCount() > 1;
  FEnabled[vbKPD] = graphs && FHooks.ParamGraphs;
  FEnabled[vbOther] = FEnabled[vbKPD];
  FEnabled[vbParam] = !m->HasExtra() && FEditMode;
  FEnabled[vbFund] = !m->HasSection2() && FEditMode;
  FEnabled[vbExc] = !m->HasSection3() && FEditMode;
  FEnabled[vbDiagFund] = m->HasSection2() && FHooks.FoundationWindow;
  FEnabled[vbOc] = true;
  FEnabled[vbDiag] = bool(FHooks.DefectDiagnosis);
  // The trend needs more than one measurement that is not archived.
  FEnabled[vbTrend] = CurrentZamerCount() > 1 && FHooks.TrendView;
  FEnabled[vbDel] = FEditMode;

  const TZamerValues v1 = m->GetValues();
  // Only three entries per point are filled. A new measurement shows empty text rather than its
  // stored zeros.
  for (int k = 0; k < 3 * FPointCount; ++k)
    FFields.Values[static_cast<std::size_t>(k)] = FNewZamer ? std::string() : Shown(v1[static_cast<std::size_t>(k)]);
  // The foundation values sit in GetValues2 at section-0 positions but are shown in section-1
  // entries, and only for foundation points.
  if (m->HasSection2()) {
    const TZamerValues v2 = m->GetValues2();
    for (int p = 1; p <= FPointCount; ++p) {
      if (!FoundationPoint(p)) continue;
      for (int d = 1; d <= 3; ++d)
        FFields.Values[static_cast<std::size_t>(Entry(1, p, d))] =
            FNewSection2 ? std::string() : Shown(v2[static_cast<std::size_t>(Entry(0, p, d))]);
    }
  }
  if (m->HasSection3()) {
    const TZamerValues v3 = m->GetValues3();
    for (int k = 0; k < 3 * FPointCount; ++k)
      FFields.Values[static_cast<std::size_t>(2 * kSectionFields + k)] =
          FNewSection3 ? std::string() : Shown(v3[static_cast<std::size_t>(k)]);
  }
  // There are eleven process fields plus one bearing temperature per point. While FParamsState is
  // nonzero (the block was just added) they show empty and the flow unit is 0. Otherwise the flow
  // unit is clamped to 0..2.
  if (m->HasExtra()) {
    TZamerParams p = m->GetExtra();
    for (int f = 0; f < pfBearing1 + FPointCount; ++f)
      FFields.Params[static_cast<std::size_t>(f)] = FParamsState == 0 ? Shown(*ParamSlot(p, f)) : std::string();
    FFields.FlowUnit = FParamsState == 0 ? std::clamp<int>(p.FlowUnit, 0, 2) : 0;
  }
  // The comment is converted from OEM for editing; Store converts it back.
  FFields.Comment = OemToAnsiStr(TrimToWidth(m->GetComment(), 0));
  FZamer = m;
  FModified = false;
  if (FEditMode) FFocus = {TFocusRequest::Value, 0};
}

TFocusRequest TZamerViewModel::TakeFocusRequest() {
  // The request is handed out once and then cleared, so the window applies each focus move a
  // single time.
  const TFocusRequest f = FFocus;
  FFocus = {};
  return f;
}

// --- storing ----------------------------------------------------------------------

bool TZamerViewModel::StoreZamer() { return Store(false); }

void TZamerViewModel::StoreAtEnd() { Store(true); }

bool TZamerViewModel::Store(bool at_end) {
  // With nothing to store, true lets the calling handler go on.
  if (!FZamer || !FEditMode || !FModified) return true;
  FBadFields.clear();
  // At the end a refused field keeps what the measurement holds.
  const TZamerValues kept1 = FZamer->GetValues();
  const TZamerValues kept2 = FZamer->HasSection2() ? FZamer->GetValues2() : TZamerValues{};
  const TZamerValues kept3 = FZamer->HasSection3() ? FZamer->GetValues3() : TZamerValues{};
  TZamerParams kept_params = FZamer->GetExtra();
  auto kept = [&](int entry) {
    // The entry selects the section's array and its position within it. For example, 2 *
    // kSectionFields + 4 reads kept3[4].
    const auto k = static_cast<std::size_t>(entry % kSectionFields);
    return entry < kSectionFields ? kept1[k] : entry < 2 * kSectionFields ? kept2[k] : kept3[k];
  };
  auto value = [&](int entry) {
    const std::optional<Extended> x = TryTextToReal(FFields.Values[static_cast<std::size_t>(entry)]);
    // A value field holds less than 100 mm/s; other entries are refused, not folded.
    if (!x || !(*x >= 0 && *x < 100)) {
      if (at_end) return kept(entry);
      FBadFields.push_back(entry);
      return TReal48{};
    }
    return ExtendedToReal48(std::fabs(*x));
  };
  auto param = [&](int field) {
    const std::optional<Extended> x = TryTextToReal(FFields.Params[static_cast<std::size_t>(field)]);
    // Any number is accepted. A refused parameter is recorded as kValueFields + field, so one list
    // holds both kinds and the value entries come first.
    if (!x) {
      if (at_end) return *ParamSlot(kept_params, field);
      FBadFields.push_back(kValueFields + field);
    }
    return ExtendedToReal48(x.value_or(0));
  };

  TZamerValues v1{}, v2{}, v3{};
  for (int k = 0; k < 3 * FPointCount; ++k) v1[static_cast<std::size_t>(k)] = value(k);
  // The foundation entries of points that are not foundation points are not read and stay zero in
  // v2.
  if (FZamer->HasSection2())
    for (int p = 1; p <= FPointCount; ++p)
      for (int d = 1; d <= 3; ++d)
        if (FoundationPoint(p)) v2[static_cast<std::size_t>(Entry(0, p, d))] = value(Entry(1, p, d));
  if (FZamer->HasSection3())
    for (int k = 0; k < 3 * FPointCount; ++k) v3[static_cast<std::size_t>(k)] = value(2 * kSectionFields + k);
  TZamerParams params{};
  if (FZamer->HasExtra()) {
    for (int f = 0; f < pfBearing1 + FPointCount; ++f) *ParamSlot(params, f) = param(f);
    params.FlowUnit = static_cast<std::uint8_t>(std::clamp(FFields.FlowUnit, 0, 2));
  }
  // The first refused field gets the focus and the measurement stays untouched. FModified stays
  // set, so the next store parses again.
  if (!FBadFields.empty()) {
    LangMessageDlg(LangText(1, kMessageBadNumber), mtError, mbOK | mbHelp, FEditMode ? 17 : 16);
    FFocus = FBadFields.front() < kValueFields ? TFocusRequest{TFocusRequest::Value, FBadFields.front()}
                                               : TFocusRequest{TFocusRequest::Param, FBadFields.front() - kValueFields};
    return false;
  }
  const std::string trimmed = TrimToWidth(FFields.Comment, 0);
  // An empty comment is stored as 22 spaces. Otherwise it is cut to 22 and converted to OEM.
  const std::string comment = trimmed.empty() ? std::string(22, ' ') : AnsiToOemStr(TrimToWidth(trimmed, 22));
  FZamer->Update(FAgregat, v1, v2, v3, params, comment, FNewZamer);
  // Once stored, nothing is new any more, so later loads show the stored numbers instead of empty
  // fields.
  FNewZamer = FNewSection2 = FNewSection3 = false;
  FParamsState = 0;
  FModified = false;
  return true;
}

// --- the list ---------------------------------------------------------------------

std::string TZamerViewModel::ItemCaption(int i) const {
  return FItems[static_cast<std::size_t>(i)].Zamer->GetCaption();
}

int TZamerViewModel::ShownIndex() const {
  // Returns -1 when the shown measurement is not in the list, as after HideAll.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Zamer == FZamer) return static_cast<int>(i);
  return -1;
}

bool TZamerViewModel::SelectItem(int i) {
  // An index out of range or the one already shown is a no-op that returns true. Otherwise the
  // current fields must store before the switch.
  if (i < 0 || i >= static_cast<int>(FItems.size()) || FItems[static_cast<std::size_t>(i)].Zamer == FZamer) return true;
  if (!StoreFirst()) return false;
  LoadZamer(FItems[static_cast<std::size_t>(i)].Zamer);
  return true;
}

void TZamerViewModel::SetChecked(int i, bool checked) {
  if (i < 0 || i >= static_cast<int>(FItems.size())) return;
  FItems[static_cast<std::size_t>(i)].Checked = checked;
  UpdateCmp();
}

int TZamerViewModel::CheckedCount() const {
  int n = 0;
  for (const TItem& i : FItems) n += i.Checked ? 1 : 0;
  return n;
}

// The comparison report takes exactly two measurements.
void TZamerViewModel::UpdateCmp() { FEnabled[vbCmp] = CheckedCount() == 2; }

int TZamerViewModel::CurrentZamerCount() const {
  int n = 0;
  for (const TItem& i : FItems) n += i.Zamer->IsArchived() ? 0 : 1;
  return n;
}

// --- handlers ---------------------------------------------------------------------

bool TZamerViewModel::Ask(int text, int help) {
  return LangMessageDlg(LangText(1, text), mtConfirmation, mbYes | mbNo | mbHelp, help) == mrYes;
}

void TZamerViewModel::AddBtnClick() {
  if (!FAgregat || !FHooks.QueryNewZamer || !StoreFirst()) return;
  // The guard marks the machine loaded again on every way out, including when the add dialog is
  // cancelled.
  struct TLoadedAgain {
    TAgregat* a;
    ~TLoadedAgain() { a->SetLoaded(true); }
  } again{FAgregat};
  FAgregat->SetLoaded(false);
  TZamer* z = FHooks.QueryNewZamer(*FAgregat);
  if (!z) return;
  // The item goes in at the machine's own index so the list order keeps matching the machine's.
  // The clamp covers an index of -1 or one past the list.
  const int index = std::clamp(FAgregat->IndexOfZamer(z), 0, static_cast<int>(FItems.size()));
  FItems.insert(FItems.begin() + index, TItem{z, false});
  FNewZamer = true;
  FNewSection2 = z->HasSection2();
  FNewSection3 = z->HasSection3();
  LoadZamer(z);
  FModified = true;
  FFocus = {TFocusRequest::Value, 0};
}

void TZamerViewModel::DelBtnClick() {
  if (!FZamer || !FAgregat) return;
  // The confirmation is asked only when ConfirmOnDelete is set.
  if (ConfirmOnDelete && LangMessageDlg(LangText(1, 3) + StoredDateToDisplay(FZamer->GetDate()) + "?", mtConfirmation,
                                        mbYes | mbNo | mbHelp, 65) != mrYes)
    return;
  // What was typed into a measurement that goes is not stored: its removal
  // recalculates the machine as the store would have.
  TZamer* gone = FZamer;
  // The item must be erased before HideAll, because ShownIndex matches FZamer and HideAll clears
  // it.
  FItems.erase(FItems.begin() + ShownIndex());
  HideAll();
  FAgregat->RemoveZamer(gone);
  // The machine's first remaining measurement is shown next, or none when it has no measurements
  // left.
  LoadZamer(FAgregat->ZamerCount() > 0 ? FAgregat->GetZamer(0) : nullptr);
  UpdateCmp();
}

void TZamerViewModel::CmpBtnClick() {
  if (CheckedCount() != 2 || !StoreFirst()) return;
  std::vector<TZamer*> two;
  for (const TItem& i : FItems)
    if (i.Checked) two.push_back(i.Zamer);
  // The two reach the report in list order.
  StartReport(TReportStarter::ZamerFormCmp, TRemontQualityArgs{two[0], two[1], nullptr}, ReportsInWord);
}

void TZamerViewModel::FundBtnClick() {
  // After the confirmation and a successful store, the new section is marked new so its fields
  // show empty. Focus goes to the first direction of the first foundation point.
  if (!FZamer || !Ask(15, 44) || !StoreFirst()) return;
  FNewSection2 = true;
  FZamer->AddSection2();
  LoadZamer(FZamer);
  FModified = true;
  for (int p = 1; p <= FPointCount; ++p)
    if (FoundationPoint(p)) {
      FFocus = {TFocusRequest::Value, Entry(1, p, 1)};
      break;
    }
}

void TZamerViewModel::ExcBtnClick() {
  if (!FZamer || !Ask(75, 79) || !StoreFirst()) return;
  FNewSection3 = true;
  FZamer->AddSection3();
  LoadZamer(FZamer);
  FModified = true;
  // Focus goes to point 1, direction 1 of the excess section.
  FFocus = {TFocusRequest::Value, 2 * kSectionFields};
}

void TZamerViewModel::ParamBtnClick() {
  if (!FZamer || !Ask(16, 45) || !StoreFirst()) return;
  // FParamsState 1 makes LoadZamer show the new block's fields empty; a successful Store resets
  // it.
  FParamsState = 1;
  FZamer->AddExtraBlock();
  LoadZamer(FZamer);
  FModified = true;
  FFocus = {TFocusRequest::Param, pfInletTemp};
}

void TZamerViewModel::OcBtnClick() {
  if (!FZamer || !StoreFirst()) return;
  StartReport(TReportStarter::ZamerFormOc, TZamerAssessArgs{FZamer}, ReportsInWord);
}

void TZamerViewModel::DiagBtnClick() {
  if (!FZamer || !FHooks.DefectDiagnosis || !StoreFirst()) return;
  FHooks.DefectDiagnosis(*FZamer);
}

void TZamerViewModel::DiagFundBtnClick() {
  if (!FZamer || !FHooks.FoundationWindow || !StoreFirst()) return;
  std::unique_ptr<TFundDiagResult> result = CheckAndDiagnoseFund(*FZamer);
  // The foundation window opens only when the check returns a diagnosis.
  if (result) FHooks.FoundationWindow(*FZamer, std::move(result));
}

void TZamerViewModel::TrendBtnClick() {
  if (!FAgregat || !FHooks.TrendView || !StoreFirst()) return;
  FHooks.TrendView(*FAgregat);
}

void TZamerViewModel::ShowParamGraphs(int mode) {
  if (!FAgregat || !FHooks.ParamGraphs || !StoreFirst()) return;
  std::vector<TZamer*> checked;
  for (const TItem& i : FItems)
    if (i.Checked) checked.push_back(i.Zamer);
  FHooks.ParamGraphs(*FAgregat, std::move(checked), mode);
}

// Mode 0 for the Other button, 1 for KPD.
void TZamerViewModel::OtherBtnClick() { ShowParamGraphs(0); }
void TZamerViewModel::KPDBtnClick() { ShowParamGraphs(1); }

void TZamerViewModel::SelectClick() {
  const int i = ShownIndex();
  if (FItems.empty() || i < 0) return;
  SetChecked(i, !FItems[static_cast<std::size_t>(i)].Checked);
}

void TZamerViewModel::InsertKey() {
  // Only where the Add button could be pressed: a view-mode window adds nothing.
  if (FEnabled[vbAdd]) AddBtnClick();
}

void TZamerViewModel::DeleteKey() {
  // Delete follows the Delete button's enabled state, like Insert.
  if (FEnabled[vbDel]) DelBtnClick();
}

// Hiding the window returns the store's result.
bool TZamerViewModel::FormHide() { return StoreZamer(); }

// --- keys -------------------------------------------------------------------------

int TZamerViewModel::GridMove(int entry, TGridKey key) const {
  // Col numbers the section first, then the direction, 1..9. Left wraps from column 1 to the last
  // column of the last shown section and steps from 7 over a hidden foundation section. Right
  // mirrors this. Up and Down wrap over the points. The move repeats until the target is visible,
  // so a foundation column at an ordinary point moves on to the next foundation point. After
  // kValueFields tries the start entry is kept.
  if (!FEditMode || !ValueVisible(entry)) return entry;
  const bool sec2 = Section2Shown(), sec3 = Section3Shown();
  int point = entry % kSectionFields / 3 + 1;
  int col = entry / kSectionFields * 3 + entry % 3 + 1;  // 1..9
  for (int steps = 0; steps < kValueFields; ++steps) {
    switch (key) {
      case TGridKey::Left:
        if (col == 1)
          col = sec3 ? 9 : sec2 ? 6 : 3;
        else if (col == 7)
          col = sec2 ? 6 : 3;
        else
          --col;
        break;
      case TGridKey::Right:
        if (sec2 && sec3 && col == 9)
          col = 1;
        else if (sec2 && !sec3 && col == 6)
          col = 1;
        else if (!sec2 && sec3 && col == 3)
          col = 7;
        else if (!sec2 && sec3 && col == 9)
          col = 1;
        else if (!sec2 && !sec3 && col == 3)
          col = 1;
        else
          ++col;
        break;
      case TGridKey::Up:
        point = point == 1 ? FPointCount : point - 1;
        break;
      case TGridKey::Down:
        point = point == FPointCount ? 1 : point + 1;
        break;
    }
    const int target = Entry((col - 1) / 3, point, (col - 1) % 3 + 1);
    if (ValueVisible(target)) return target;
  }
  return entry;
}

int TZamerViewModel::ParamMove(int field, bool down) const {
  // The pressure-to-density fields form one cycle, and the three temperatures with one bearing
  // temperature per point form the other. With two points, Down from the second bearing goes to
  // the inlet temperature, and Up from it comes back.
  if (!FEditMode || !ParamsShown()) return field;
  std::vector<int> chain;
  if (field >= pfInletPressure && field <= pfDensity) {
    for (int f = pfInletPressure; f <= pfDensity; ++f) chain.push_back(f);
  } else {
    chain = {pfInletTemp, pfOutletTemp, pfOilTemp};
    for (int p = 0; p < FPointCount; ++p) chain.push_back(pfBearing1 + p);
  }
  const int n = static_cast<int>(chain.size());
  for (int i = 0; i < n; ++i)
    if (chain[static_cast<std::size_t>(i)] == field)
      return chain[static_cast<std::size_t>((i + (down ? 1 : n - 1)) % n)];
  return field;
}

}  // namespace tarnel
