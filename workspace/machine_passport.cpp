/*
 * Converts a machine passport to and from the values of the passport dialog's controls, and
 * derives each point's default norm class from the type's norm parameters. PassportToControls
 * fills the controls, calling ApplyDefaultNorms in add mode, and PassportOkEnabled gates OK.
 * AcceptPassport then runs the warning, ControlsToPassport and WriteTemporarySection in that
 * order. NewMachinePassport builds a fresh passport from a type and group, taking the kept values
 * through ReadTemporarySection when given a settings file. TypePreview feeds the add-machine
 * dialog.
 */
#include "workspace/machine_passport.h"

#include <algorithm>

#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "platform/files/inifile.h"

namespace tarnel {
namespace {

// A position past the end reads as digit 0, so a short parameter string gives zeros rather than
// reading out of range.
int Digit(std::string_view s, std::size_t i) { return i < s.size() ? s[i] - '0' : 0; }

std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(s.size(), n)); }

// Element i is 1-based: element 1 is the first character of the type's element codes; i outside
// 1..size gives null.
const TNaimRec* ElementRecord(const TNssArray& type, const TRefTables& tables, int i) {
  const std::string codes = type.GetElementCodes();
  if (i < 1 || static_cast<std::size_t>(i) > codes.size()) return nullptr;
  return tables.FindNaim(codes[static_cast<std::size_t>(i - 1)]);
}

int Counted(int n, int most) { return std::clamp(n, 0, most); }

}  // namespace

// Class digit 0 maps to entry 9 and digits 1..9 to entries 0..8; ClassOfNormEntry undoes it, e.g.
// entry 4 gives class 5 and entry 9 gives class 0.
int NormEntryOfClass(int digit) { return digit == 0 ? 9 : digit - 1; }

int ClassOfNormEntry(int entry) { return (entry + 1) % 10; }

// Example: params "23405103456", power 50, point 7, foundation 1: a1=2, a2=3, a3=4, b=5, c=10;
// power 50 picks position 8, so k=4; d=4-2-1+1=2; point 7 is above b and within c, so r=a2+d=5 and
// the result is entry 4, class 5.
int DefaultNormIndex(std::string_view params, std::int32_t power, int point, int foundation) {
  const int a1 = Digit(params, 0), a2 = Digit(params, 1), a3 = Digit(params, 2);
  const int b = Digit(params, 3) * 10 + Digit(params, 4);
  const int c = Digit(params, 5) * 10 + Digit(params, 6);
  const int k = power < 15    ? Digit(params, 7)
                : power < 75  ? Digit(params, 8)
                : power < 500 ? Digit(params, 9)
                              : Digit(params, 10);
  const int d = k - a1 - foundation + 1;
  const int r = point <= b ? a1 + d : point <= c ? a2 + d : a3 + d;
  // r is a class digit: class 0 becomes entry 9 as in NormEntryOfClass, while r below 0 or above
  // 10 lands outside 0..9 for the callers to reject.
  return r == 0 ? 9 : r - 1;
}

TPassportRows PassportRows(std::string_view point_map, int point_count) {
  TPassportRows rows;
  rows.FirstRow.fill(-1);
  // The point count is clamped to 0..kMaxPoints and to the map's length, so the map is never
  // indexed past its end.
  const int n = std::min<int>(Counted(point_count, kMaxPoints), static_cast<int>(point_map.size()));
  // Elements form the outer loop so each element's rows are contiguous: map "1212" with 4 points
  // gives Points 1,3,2,4, FirstRow[0]=0, FirstRow[1]=2 and -1 for the rest.
  for (int m = 1; m <= kMaxElements; ++m)
    for (int p = 1; p <= n; ++p) {
      if (point_map[static_cast<std::size_t>(p - 1)] != '0' + m) continue;
      if (rows.FirstRow[static_cast<std::size_t>(m - 1)] < 0)
        rows.FirstRow[static_cast<std::size_t>(m - 1)] = static_cast<int>(rows.Points.size());
      rows.Points.push_back(p);
    }
  return rows;
}

TPassportControls PassportToControls(const TPassportData& data, const TRefTables& tables, bool add_mode) {
  TPassportControls c;
  c.Name = TrimBothBlanks(data.AgrName);
  c.TechIndex = TrimBothBlanks(data.TechIndex);
  c.PassportInt = data.PassportInt;
  c.Power = data.Power;
  c.EngineSpeed = data.EngineSpeed;
  c.MechSpeed = data.MechSpeed;
  // A stored foundation above 2 shows no selection, which keeps OK disabled until one is chosen.
  c.Foundation = data.Foundation <= 2 ? data.Foundation : -1;
  c.ShaftShown = data.Shaft != 0;
  // Only a stored 2 selects the second shaft entry; any other value selects the first.
  c.ShaftEntry = data.Shaft == 2 ? 1 : 0;
  c.ElementFirstRow.fill(-1);
  const TNssArray* type = tables.FindNss(data.TypeKey);
  // Without a known type the table has no rows and NormParams stays empty.
  if (type) {
    c.NormParams = type->GetSectionN();
    const TPassportRows rows = PassportRows(type->GetPointMap(), type->PointCount());
    c.ElementFirstRow = rows.FirstRow;
    const int shown = std::min<int>(Counted(data.PointCount, kMaxPoints), kMaxPoints);
    for (const int p : rows.Points) {
      // Points beyond the passport's own point count get no row even when the type's map lists
      // them.
      if (p > shown) continue;
      const auto& pt = data.Points[static_cast<std::size_t>(p - 1)];
      c.Rows.push_back({p, pt.Kind == 1 ? 1 : 0, NormEntryOfClass(pt.NormClass)});
    }
  }
  // Defaults are applied only after the rows exist, since ApplyDefaultNorms works on c.Rows and
  // c.NormParams.
  if (add_mode) ApplyDefaultNorms(c);
  for (int e = 0; e < kMaxElements; ++e) {
    auto& el = c.Elements[static_cast<std::size_t>(e)];
    el.Shown = e < data.ElementCount;
    if (!el.Shown) continue;
    const auto& src = data.Elements[static_cast<std::size_t>(e)];
    // A code the element table does not know leaves Code empty, so OK stays disabled until the
    // user selects an element.
    if (tables.FindNaim(static_cast<char>(src.Code))) el.Code = std::string(1, static_cast<char>(src.Code));
    el.Mark = TrimBothBlanks(src.Name);
  }
  return c;
}

void ApplyDefaultNorms(TPassportControls& c) {
  for (auto& row : c.Rows) {
    const int k = DefaultNormIndex(c.NormParams, c.Power, row.Point, c.Foundation);
    // An index outside the combo's entries becomes -1, no selection, which PassportOkEnabled
    // refuses.
    row.NormEntry = k >= 0 && k < kNormEntries ? k : -1;
  }
}

bool PassportOkEnabled(const TPassportControls& c) {
  // Blanks alone do not count as a filled name or index.
  if (TrimBothBlanks(c.Name).empty() || TrimBothBlanks(c.TechIndex).empty()) return false;
  if (c.Power == 0 || c.EngineSpeed == 0 || c.MechSpeed == 0) return false;
  for (const auto& row : c.Rows)
    if (row.NormEntry < 0 || row.NormEntry >= kNormEntries || row.KindEntry < 0) return false;
  for (const auto& e : c.Elements)
    if (e.Shown && e.Code.empty()) return false;
  if (c.Foundation < 0 || (c.ShaftShown && c.ShaftEntry < 0)) return false;
  return true;
}

void ControlsToPassport(const TPassportControls& c, TPassportData& data) {
  data.PassportInt = c.PassportInt;
  // The texts are fitted to 19 characters through TrimToWidth.
  data.AgrName = TrimToWidth(c.Name, 19);
  data.TechIndex = TrimToWidth(c.TechIndex, 19);
  data.Power = c.Power;
  data.EngineSpeed = c.EngineSpeed;
  data.MechSpeed = c.MechSpeed;
  // Foundation is clamped to 0..2; with OK enabled it already lies there.
  data.Foundation = static_cast<std::uint8_t>(std::clamp(c.Foundation, 0, 2));
  for (const auto& row : c.Rows) {
    // Rows whose point lies outside 1..kMaxPoints are skipped rather than indexing Points out of
    // range.
    if (row.Point < 1 || row.Point > kMaxPoints) continue;
    auto& pt = data.Points[static_cast<std::size_t>(row.Point - 1)];
    pt.Kind = static_cast<std::uint8_t>(row.KindEntry == 1 ? 1 : 0);
    pt.NormClass = static_cast<std::uint8_t>(ClassOfNormEntry(row.NormEntry));
  }
  for (int e = 0; e < std::min<int>(data.ElementCount, kMaxElements); ++e) {
    const auto& el = c.Elements[static_cast<std::size_t>(e)];
    auto& dst = data.Elements[static_cast<std::size_t>(e)];
    // An empty code keeps the stored one; the mark is cut to 15 characters.
    if (!el.Code.empty()) dst.Code = static_cast<std::uint8_t>(el.Code[0]);
    dst.Name = Cut(el.Mark, 15);
  }
  // The shaft is written only for a type that has one (non-zero), entry 0 becoming 1 and entry 1
  // becoming 2.
  if (data.Shaft != 0) data.Shaft = static_cast<std::uint8_t>(c.ShaftEntry + 1);
}

bool TechIndexWarning(const TZavod* zavod, const std::string& tech_trimmed, const std::string& shown, bool add_mode) {
  // Without a plant there is nothing to check, so no warning; when editing, an index equal to the
  // one shown at the start is the machine's own and is not warned.
  if (!zavod || !zavod->TechIndexUsed(tech_trimmed)) return false;
  return add_mode || tech_trimmed != shown;
}

bool AcceptPassport(const TPassportControls& c, TPassportData& data, const TZavod* zavod, const std::string& shown_tech,
                    bool add_mode, TIniFile& ini) {
  if (!PassportOkEnabled(c)) return false;
  // Any answer but Ignore cancels the acceptance.
  if (TechIndexWarning(zavod, TrimBothBlanks(c.TechIndex), shown_tech, add_mode) &&
      LangMessageDlg(LangText(1, 76), mtWarning, mbCancel | mbIgnore, 0) != mrIgnore)
    return false;
  // The data change only after the enable check and the warning have passed, so a cancel leaves
  // the passport as it was.
  ControlsToPassport(c, data);
  // The passport stands; only the prefill of the next new machine is lost.
  if (!WriteTemporarySection(ini, data)) LangMessageDlg(LangText(1, 69), mtError, mbOK, 0);
  return true;
}

bool WriteTemporarySection(TIniFile& ini, const TPassportData& d) {
  bool ok = ini.WriteString(kTemporarySection, "NewMachineName", d.AgrName);
  // Each write stands before "&& ok" so it runs even after an earlier one failed; ok reports
  // whether all succeeded.
  ok = ini.WriteString(kTemporarySection, "NewMachineTechIndex", d.TechIndex) && ok;
  ok = ini.WriteInteger(kTemporarySection, "NewMachinePower", d.Power) && ok;
  ok = ini.WriteInteger(kTemporarySection, "MewMachineRevolutionsOfEngine", d.EngineSpeed) && ok;
  ok = ini.WriteInteger(kTemporarySection, "MewMachineRevolutionsOfMechanism", d.MechSpeed) && ok;
  ok = ini.WriteInteger(kTemporarySection, "TypeOfFoundation", d.Foundation) && ok;
  ok = ini.WriteInteger(kTemporarySection, "DirectionOfShaft", d.Shaft) && ok;
  return ok;
}

void ReadTemporarySection(const TIniFile& ini, const TNssArray& type, TPassportData& d) {
  // Names are cut to the 19 characters the passport keeps; missing numbers read as 0.
  d.AgrName = Cut(ini.ReadString(kTemporarySection, "NewMachineName", ""), 19);
  d.TechIndex = Cut(ini.ReadString(kTemporarySection, "NewMachineTechIndex", ""), 19);
  d.Power = ini.ReadInteger(kTemporarySection, "NewMachinePower", 0);
  d.EngineSpeed = ini.ReadInteger(kTemporarySection, "MewMachineRevolutionsOfEngine", 0);
  d.MechSpeed = ini.ReadInteger(kTemporarySection, "MewMachineRevolutionsOfMechanism", 0);
  // A value kept from a type without shaft direction (0), or one edited by hand, would
  // leave the new machine without a valid choice: those read as the default.
  const std::int32_t fund = ini.ReadInteger(kTemporarySection, "TypeOfFoundation", 1);
  d.Foundation = static_cast<std::uint8_t>(fund >= 0 && fund <= 2 ? fund : 1);
  // The shaft key is read only when the passport's type has a shaft direction (non-zero Shaft).
  if (d.Shaft != 0) {
    const std::int32_t shaft = ini.ReadInteger(kTemporarySection, "DirectionOfShaft", 1);
    d.Shaft = static_cast<std::uint8_t>(shaft == 1 || shaft == 2 ? shaft : 1);
  }
  const std::string params = type.GetSectionN();
  for (int p = 1; p <= std::min<int>(d.PointCount, kMaxPoints); ++p) {
    auto& pt = d.Points[static_cast<std::size_t>(p - 1)];
    // Every point starts as kind 0, with its norm recomputed from the power and foundation just
    // read.
    pt.Kind = 0;
    const int k = DefaultNormIndex(params, d.Power, p, d.Foundation);
    // An index without entry keeps class 1; the passport dialog sets the norms again.
    if (k >= 0 && k < kNormEntries) pt.NormClass = static_cast<std::uint8_t>(ClassOfNormEntry(k));
  }
}

TPassportData NewMachinePassport(const TNssArray& type, const TGroupRec& group, const TRefTables& tables,
                                 const std::string& key, const std::string& zeh_name, const TIniFile* prev) {
  TPassportData d;
  d.GroupCode = group.Code.Get();
  // The group's name is trimmed, converted from the OEM code page and cut to 19 characters as the
  // default machine name.
  d.AgrName = Cut(OemToAnsiStr(TrimBothBlanks(group.Name.Get())), 19);
  d.ModelA = group.ModelA;
  d.ModelB = group.ModelB;
  d.ModelC = group.ModelC;
  d.NominalPeriod = group.NominalPeriod.Get();
  d.TypeKey = type.GetKey();
  // A non-zero Shaft marks a type with shaft direction; ReadTemporarySection, when called, sets it
  // to 1 or 2, and ControlsToPassport stores the dialog's choice.
  d.Shaft = type.HasShaftDir() ? 255 : 0;
  d.ElementCount = static_cast<std::uint8_t>(Counted(type.ElementCount(), kMaxElements));
  d.PointCount = static_cast<std::uint8_t>(Counted(type.PointCount(), kMaxPoints));
  for (int i = 1; i <= d.ElementCount; ++i) {
    const TNaimRec* e = ElementRecord(type, tables, i);
    // An element whose code the table does not know gets code 'E'.
    d.Elements[static_cast<std::size_t>(i - 1)].Code = static_cast<std::uint8_t>(e ? e->CodeChar() : 'E');
  }
  // Each point starts at class 1 before any previous values are applied.
  for (int p = 0; p < d.PointCount; ++p) d.Points[static_cast<std::size_t>(p)].NormClass = 1;
  d.Key = key;
  d.ZehName = TrimBothBlanks(zeh_name);
  d.Foundation = 1;
  // Previous values come last so they override the defaults above, the foundation included.
  if (prev) ReadTemporarySection(*prev, type, d);
  return d;
}

TTypePreview TypePreview(const TNssArray& type, const TGroupRec& group, const TRefTables& tables, bool hover) {
  TTypePreview v;
  // Scheme strings 2 through 7 give six lines, with trailing blanks trimmed.
  for (int i = 2; i <= 7; ++i) v.Scheme.push_back(TrimTrailBlanks(type.GetScheme(i)));
  v.Period = std::to_string(group.NominalPeriod.Get());
  const std::string map = type.GetPointMap();
  const int points = std::min<int>(Counted(type.PointCount(), kMaxPoints), static_cast<int>(map.size()));
  for (int i = 1; i <= Counted(type.ElementCount(), kMaxElements); ++i) {
    TTypePreview::Element e;
    const TNaimRec* rec = ElementRecord(type, tables, i);
    // An element not found falls back to the record of code 'E'; if that is missing too, the name
    // stays empty.
    if (!rec) rec = tables.FindNaim('E');
    if (rec) e.Name = OemToAnsiStr(rec->Name.Get());
    for (int p = 1; p <= points; ++p) {
      if (map[static_cast<std::size_t>(p - 1)] != '0' + i) continue;
      // Point numbers are joined as "1,3" for a selection and "1, 3" while hovering.
      if (!e.Points.empty()) e.Points += hover ? ", " : ",";
      e.Points += std::to_string(p);
    }
    v.Elements.push_back(std::move(e));
  }
  return v;
}

}  // namespace tarnel
