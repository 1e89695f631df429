#include "reports/texttable/defect_diag_report.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "plantdb/agregat.h"
#include "diagnosis/defect_diag.h"
#include "diagnosis/diag_display.h"
#include "platform/files/inifile.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "reports/texttable/report_template.h"
#include "reports/texttable/report_preview.h"
#include "plantdb/text_helpers.h"
#include "reports/texttable/text_report_file.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"

namespace tarnel {

// Text g/i in code page 866. Each report takes dozens of texts, so each is converted
// once; the cell keeps the text it was converted from and converts again when the
// language's text is another.
const std::string& OemLangText(int group, int index) {
  struct TCell {
    std::string Ansi, Oem;
  };
  constexpr int kIndexes = 128;  // more than any group holds: the texts beyond are empty
  static const std::string kNone;
  if (group < 0 || group >= kLangGroups || index < 0 || index >= kIndexes) return kNone;
  thread_local std::vector<TCell> cells;
  if (cells.empty()) cells.resize(static_cast<std::size_t>(kLangGroups) * kIndexes);
  const std::string& ansi = LangText(group, index);
  TCell& cell = cells[static_cast<std::size_t>(group * kIndexes + index)];
  if (cell.Ansi != ansi) {
    cell.Ansi = ansi;
    cell.Oem = AnsiToOemStr(ansi);
  }
  return cell.Oem;
}


namespace {

constexpr int kReportDefects = 13;  // 14 and 15 have no category
constexpr std::size_t kElementEntry = 17;
constexpr std::uint8_t kTextWidth = 80;
constexpr std::uint8_t kHalfWidth = 40;

const std::string& Oem(int group, int index) { return OemLangText(group, index); }

// Grade text of defect d at grade g, code page 866.
const std::string& OemGradeText(int d, int g) { return Oem(10, GradeTextIndex(d, g)); }

// Text 9/n of a verdict (DefectStateText) without its copy.
int DefectStateIndex(const TDefectDiagPoints& pts, char kind, std::string_view mode, int index);

std::string Rule(char left, int n, char right) {
  return left + std::string(static_cast<std::size_t>(n), box::H) + right;
}

const TAgregat& MachineOf(const TZamer& zamer) {
  const auto* machine = static_cast<const TAgregat*>(zamer.GetMachine());
  if (!machine || !machine->GetNss()) throw TReportDataError("the measurement has no machine type");
  return *machine;
}

std::string Value51(Extended v) { return RealToStrFmt(v, 5, 1); }


// --- the values table ------------------------------------------------------------

std::string ValuesRule(char l, char t, char r, int n) {
  return l + std::string(5, box::H) + t + std::string(1 + 5 * static_cast<std::size_t>(n), box::H) + r;
}

void BuildValuesTable(const TZamer& zamer, const TDefectDiagPoints& pts, TDefectDiagContent& c) {
  c.ValuesTable = ZamerValuesTable(zamer, pts.Count);
  const std::string v(1, box::V);
  std::string norms = v + Oem(16, 11) + v;
  for (int p = 1; p <= pts.Count; ++p) norms += Value51(pts.Norm[p]);
  c.NormRows = {norms + " " + v, ValuesRule(box::LeftTee, box::Cross, box::RightTee, pts.Count)};
}

// --- the element table ------------------------------------------------------------

void AddElementRows(const TDiagResult& r, const TDefectDiagPoints& pts, const std::string& entry, int e,
                    std::vector<std::string>& out) {
  const std::string status =
      " " + Oem(9, DefectStateIndex(pts, 'M', "", e)) + " " + DefectPercentText(pts, 'M', e) + "%  ";

  // Every distinct line is kept: an element with many points may collect more than
  // a page's worth, and none of its defects is dropped.
  const std::vector<std::string> lines = ElementDefectLines(r, pts, e, [](int d, int g, int p) {
    const std::string& text = OemGradeText(d, g);
    return NumberedGrade(d, g) ? text.substr(0, 37) + IntToStrWidth(p, 2) : text + "  ";
  });
  const std::string first = lines.empty() ? Blanks(39) : lines.front();

  const TElementEntry el = ParseElementEntry(entry);
  const std::string& name = el.Name;
  const std::string& type_name = el.TypeName;
  // The stored type names are not blank-padded; padding keeps the right rule in line.
  const std::string type20 = PadRight(type_name, 20);
  const std::string trimmed_type = TrimToWidth(type_name, 0);

  const std::string v(1, box::V);
  if (name.empty()) {
    out.push_back(v + " " + type20 + status + first + v);
  } else if (trimmed_type.size() + name.size() + 1 <= 20) {
    out.push_back(v + " " + TrimToWidth(trimmed_type + " " + name, 20) + status + first + v);
  } else {
    out.push_back(v + " " + type20 + Blanks(static_cast<std::int32_t>(status.size() + first.size())) + v);
    out.push_back(v + " " + TrimToWidth(name, 20) + status + first + v);
  }
  for (std::size_t k = 1; k < lines.size(); ++k)
    out.push_back(v + " " + Blanks(static_cast<std::int32_t>(20 + status.size())) + lines[k] + v);
}

// --- the point table ----------------------------------------------------------------

void AddPointRows(const TDiagResult& r, const TDefectDiagPoints& pts, int p, std::vector<std::string>& out) {
  const std::string status = IntToStrWidth(p, 2) + "  " + Oem(9, DefectStateIndex(pts, 'P', "", p)) + " " +
                             DefectPercentText(pts, 'P', p) + "%  ";
  std::vector<std::string> lines;
  for (const TGrade& dg : PointGrades(r, p)) {
    std::string line = ("   " + OemGradeText(dg.Defect, dg.Grade)).substr(0, 40) + " ";
    for (int k = 1; k <= 3; ++k) {
      const Extended x = r.Value(p, dg.Defect, k);
      line += x < 0.1L ? Blanks(5) : Value51(x);
    }
    lines.push_back(line);
  }
  const std::string v(1, box::V);
  const std::string first = lines.empty() ? Blanks(static_cast<std::int32_t>(Oem(10, 0).size()) + 19) : lines.front();
  out.push_back(v + " " + status + first + " " + v);
  for (std::size_t k = 1; k < lines.size(); ++k)
    out.push_back(v + " " + Blanks(static_cast<std::int32_t>(status.size())) + lines[k] + " " + v);
}

// --- the body: conclusions, tables, comment ----------------------------------------

void BuildBody(const TDiagResult& r, const TZamer& zamer, const TAgregat& machine, const TDefectDiagPoints& pts,
               TDefectDiagContent& c) {
  const int n = pts.Count;
  auto& b = c.Body;
  // Room for the usual body at once: the headings and rules, a row for each element
  // and point and a few more for their further grades.
  b.reserve(b.size() + 40 + 2 * static_cast<std::size_t>(kMaxElements + n));
  b.push_back("");
  c.ConclusionHeadingLine = b.size();
  b.push_back(Oem(9, 40));
  b.push_back(Oem(9, 27) + Oem(9, DefectStateIndex(pts, 'A', "full", 0)));
  b.push_back("");

  const bool latest = IsLatestZamer(zamer, machine);
  const std::vector<TCouplingLine> pairs = CouplingLines(r, n);
  const bool coupling = HasCouplingDefect(r, n);
  if (latest || coupling) b.push_back(Oem(9, 28));
  if (latest) {
    b.push_back("    " + Oem(9, 29) + DefectPercentText(pts, 'A', 0) + "%");
    b.push_back("    " + Oem(9, 30) + AnsiToOemStr(StoredDateToDisplay(machine.GetPassportDate())));
    b.push_back("    " + Oem(9, 31) + AnsiToOemStr(StoredDateToDisplay(machine.GetForecastDateText())));
    b.push_back("");
  }
  if (coupling) {
    for (const TCouplingLine& c : pairs)
      b.push_back("    - " + OemGradeText(c.Defect, c.Grade) + Oem(9, 32) + std::to_string(c.Point) + Oem(9, 33) +
                  std::to_string(c.Point + 1));
    b.push_back("");
  }

  const std::string v(1, box::V);
  b.push_back(Oem(9, 34));
  b.push_back(Rule(box::TopLeft, 72, box::TopRight));
  b.push_back(v + Oem(9, 35) + v);
  b.push_back(Rule(box::LeftTee, 72, box::RightTee));
  const std::string elements = machine.GetElements();
  const int element_count = std::min(machine.GetNss()->ElementCount(), kMaxElements);
  for (int e = 1; e <= element_count; ++e)
    AddElementRows(r, pts, elements.substr(static_cast<std::size_t>(e - 1) * kElementEntry, kElementEntry), e, b);
  b.push_back(Rule(box::BottomLeft, 72, box::BottomRight));
  b.push_back("");

  b.push_back(Oem(9, 36));
  b.push_back(Rule(box::TopLeft, 73, box::TopRight));
  b.push_back(v + Oem(9, 37) + v);
  b.push_back(box::LeftTee + std::string(60, box::H) + Oem(9, 42) + std::string(4, box::H) + Oem(9, 43) +
              std::string(4, box::H) + Oem(9, 44) + std::string(2, box::H) + box::RightTee);
  for (int p = 1; p <= n; ++p) AddPointRows(r, pts, p, b);
  b.push_back(box::BottomLeft + std::string(63, box::H) + Oem(9, 50) + std::string(4, box::H) + box::BottomRight);

  const std::string comment = zamer.GetComment();
  if (!TrimToWidth(comment, 0).empty()) {
    b.push_back("");
    b.push_back(Oem(9, 38) + comment);
    b.push_back("");
  }
}

// --- the parameter section ----------------------------------------------------------

bool NonZero(const TReal48& v) { return Real48ToExtended(v) != 0; }

void BuildParams(const TZamer& zamer, int n, TDefectDiagContent& c) {
  c.HasParams = zamer.HasExtra() && ZamerHasParams(zamer);
  if (!c.HasParams) return;
  c.ParamsHeading = Oem(9, 48);
  for (const TDefectDiagContent::TParamLine& p : DefectParamLines(zamer, n))
    c.Params.push_back({AnsiToOemStr(p.Name), AnsiToOemStr(p.Value), p.CutName});
}

std::unique_ptr<TDiagResult> NoDefects(const TZamer& zamer, int n) {
  auto r = std::make_unique<TDiagResult>();
  r->PointCount = static_cast<std::uint8_t>(n);
  FillNoDiagnosis(*r, zamer.GetValues(), n);
  return r;
}

}  // namespace

// --- per-point figures, verdicts, percents ------------------------------------------

TElementEntry ParseElementEntry(std::string_view entry) {
  // A counted string of the type code and the element's own name.
  const std::size_t len = entry.empty() ? 0 : std::min<std::size_t>(static_cast<unsigned char>(entry[0]), 16);
  const std::string body(entry.substr(std::min<std::size_t>(1, entry.size()), len));
  TElementEntry r;
  r.Code = body.empty() ? ' ' : body[0];
  r.Name = TrimToWidth(body.size() > 1 ? body.substr(1) : std::string(), 0);
  const TNaimRec* naim = GlobalBase ? GlobalBase->FindNaim(r.Code) : nullptr;
  r.TypeName = naim ? naim->Name.Get() : std::string();
  return r;
}

TElementEntry ElementEntryOf(const TAgregat& machine, int e) {
  const std::string all = machine.GetElements();
  const std::size_t at = static_cast<std::size_t>(e - 1) * kElementEntry;
  return ParseElementEntry(at < all.size() ? std::string_view(all).substr(at, kElementEntry) : std::string_view());
}

int DefectCategory(int d) {
  static constexpr int kCategory[kReportDefects] = {1, 1, 1, 2, 2, 3, 2, 2, 3, 3, 3, 3, 3};
  return d >= 1 && d <= kReportDefects ? kCategory[d - 1] : 0;
}

bool NumberedGrade(int d, int g) { return (d == 4 && g == 1) || (d == 5 && (g == 1 || g == 3)) || (d == 7 && g == 1); }

int GradeTextIndex(int d, int g) { return 4 * (d - 1) + (g - 1); }

const std::string& GradeText(int d, int g) { return LangText(10, GradeTextIndex(d, g)); }

std::vector<TGrade> PointGrades(const TDiagResult& r, int p) {
  std::vector<TGrade> out;
  for (int d = 1; d <= kReportDefects; ++d) {
    const int g = r.Grade(p, d);
    if (DefectCategory(d) == 3 && g > 0) out.push_back({d, g});
  }
  return out;
}

std::vector<std::string> ElementDefectLines(const TDiagResult& r, const TDefectDiagPoints& pts, int e,
                                            const std::function<std::string(int, int, int)>& line) {
  std::vector<std::string> lines;
  for (int p = 1; p <= pts.Count; ++p) {
    if (pts.Element[p] != e) continue;
    for (int d = 1; d <= kReportDefects; ++d) {
      const int g = r.Grade(p, d);
      if (DefectCategory(d) != 2 || g <= 0) continue;
      std::string l = line(d, g, p);
      if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(std::move(l));
    }
  }
  return lines;
}

bool IsLatestZamer(const TZamer& zamer, const TAgregat& machine) {
  return zamer.GetDate() == DisplayToStoredDate(machine.LastZamerDateText());
}

bool HasCouplingDefect(const TDiagResult& r, int n) {
  for (int p = 1; p <= n; ++p)
    for (int d = 1; d <= kReportDefects; ++d)
      if (DefectCategory(d) == 1 && r.Grade(p, d) > 0) return true;
  return false;
}

std::vector<TCouplingLine> CouplingLines(const TDiagResult& r, int n) {
  std::vector<TCouplingLine> out;
  for (int d = 1; d <= kReportDefects; ++d) {
    if (DefectCategory(d) != 1) continue;
    // The second point of a reported pair does not start another one.
    for (int p = 2; p < n - 1;) {
      const int g = r.Grade(p, d);
      if (g > 0) {
        out.push_back({d, g, p});
        p += 2;
      } else {
        p += 1;
      }
    }
  }
  return out;
}

std::vector<TDefectDiagContent::TParamLine> DefectParamLines(const TZamer& zamer, int n) {
  std::vector<TDefectDiagContent::TParamLine> out;
  const TZamerParams x = zamer.GetExtra();
  auto add = [&](const TReal48& value, const std::string& name, int unit, bool cut_name) {
    if (!NonZero(value)) return;
    out.push_back({name, RealToStr1(0, Real48ToExtended(value)) + " " + LangText(20, unit), cut_name});
  };
  const TReal48* process[] = {&x.InletTemp, &x.OutletTemp, &x.OilTemp,      &x.InletPressure, &x.OutletPressure,
                              &x.Flow,      &x.MotorPower, &x.MotorCurrent, &x.Voltage,       &x.RotorSpeed};
  for (int i = 0; i < 3; ++i) add(*process[i], LangText(20, 29 + i), 40, true);
  for (int p = 1; p <= n; ++p)
    add(x.BearingTemp[static_cast<std::size_t>(p - 1)], LangText(9, 49) + " " + std::to_string(p), 40, true);
  for (int i = 3; i < 5; ++i) add(*process[i], LangText(20, 29 + i), 41, false);
  add(*process[5], LangText(20, 34), 42 + x.FlowUnit, false);
  for (int i = 6; i < 10; ++i) add(*process[i], LangText(20, 29 + i), 39 + i, false);
  add(x.Density, LangText(20, 39), 49, false);
  return out;
}

TDefectDiagPoints DefectDiagPoints(const TZamer& zamer) {
  const TAgregat& machine = MachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  TDefectDiagPoints pts;
  pts.Count = std::clamp(type.PointCount(), 0, kMaxPoints);
  const std::string map = type.GetPointMap();
  const TZamerValues values = zamer.GetValues();
  for (int p = 1; p <= pts.Count; ++p) {
    pts.Peak[p] = std::max({MainLevel(values, p, 1), MainLevel(values, p, 2), MainLevel(values, p, 3)});
    pts.Norm[p] = machine.GetPointNorm(p);
    const char m = static_cast<std::size_t>(p) <= map.size() ? map[static_cast<std::size_t>(p - 1)] : ' ';
    pts.Element[p] = m >= '0' && m <= '9' ? m - '0' : 0;
    const std::string percent = machine.GetPointPercent(p);
    const std::optional<std::int32_t> value = ParseDelphiInt(percent);
    if (!value)
      throw TReportDataError("the percent \"" + percent + "\" of point " + std::to_string(p) + " is no number");
    pts.Percent[p] = *value;
  }
  return pts;
}

namespace {

int DefectStateIndex(const TDefectDiagPoints& pts, char kind, std::string_view mode, int index) {
  Extended worst = 0;
  for (int p = 1; p <= pts.Count; ++p) {
    const bool counts = kind == 'A' || (kind == 'M' && pts.Element[p] == index) || (kind == 'P' && p == index);
    if (counts && pts.Norm[p] != 0) worst = std::max(worst, pts.Peak[p] / pts.Norm[p]);
  }
  const int base = worst >= 1.0f ? 18 : worst >= 0.625f ? 20 : 22;
  return mode == "full" ? base : base + 1;
}

}  // namespace

std::string DefectStateText(const TDefectDiagPoints& pts, char kind, std::string_view mode, int index) {
  return LangText(9, DefectStateIndex(pts, kind, mode, index));
}

std::string DefectPercentText(const TDefectDiagPoints& pts, char kind, int index) {
  if (kind == 'P') return IntToStrWidth(index >= 1 && index <= pts.Count ? pts.Percent[index] : 0, 3);
  int percent = 100;
  for (int p = 1; p <= pts.Count; ++p)
    if (kind == 'A' || pts.Element[p] == index) percent = std::min(percent, pts.Percent[p]);
  return IntToStrWidth(percent, 3);
}

bool ZamerHasParams(const TZamer& zamer) {
  const TZamerParams x = zamer.GetExtra();
  for (const TReal48* v : {&x.InletTemp, &x.OutletTemp, &x.OilTemp, &x.InletPressure, &x.OutletPressure, &x.Flow,
                           &x.MotorPower, &x.MotorCurrent, &x.Voltage, &x.RotorSpeed})
    if (NonZero(*v)) return true;
  const int n = std::clamp(MachineOf(zamer).GetNss()->PointCount(), 0, kMaxPoints);
  for (int p = 1; p <= n; ++p)
    if (NonZero(x.BearingTemp[static_cast<std::size_t>(p - 1)])) return true;
  return NonZero(x.Density) || x.FlowUnit != 0;
}

// --- content -------------------------------------------------------------------------

namespace {

// The values table, each line padded to pad when pad is not 0.
template <class TOut>
void PutValuesTable(const TZamer& zamer, int n, TOut& out, std::size_t pad) {
  auto end = [&] {
    if (pad) out.PadLine(pad);
    out.EndLine();
  };
  auto rule = [&](char l, char t, char r) {
    out.Add(std::string_view(&l, 1));
    for (int i = 0; i < 5; ++i) out.Add(std::string_view(&box::H, 1));
    out.Add(std::string_view(&t, 1));
    for (int i = 0; i < 1 + 5 * n; ++i) out.Add(std::string_view(&box::H, 1));
    out.Add(std::string_view(&r, 1));
    end();
  };
  const std::string_view v(&box::V, 1);
  out.Add(Oem(9, 16));
  end();
  rule(box::TopLeft, box::TopTee, box::TopRight);
  out.Add(v);
  out.Add(Oem(9, 17));
  out.Add(v);
  for (int p = 1; p <= n; ++p) {
    out.Add(IntToStrWidth(p, 4));
    out.Add(" ");
  }
  out.Add(" ");
  out.Add(v);
  end();
  rule(box::LeftTee, box::Cross, box::RightTee);
  const TZamerValues& values = zamer.Section1().Values;
  for (int k = 1; k <= 3; ++k) {
    out.Add(v);
    out.Add(Oem(9, 12 + k));
    out.Add(v);
    for (int p = 1; p <= n; ++p) out.Add(Value51(MainLevel(values, p, k)));
    out.Add(" ");
    out.Add(v);
    end();
  }
  rule(box::BottomLeft, box::BottomTee, box::BottomRight);
}

}  // namespace

std::vector<std::string> ZamerValuesTable(const TZamer& zamer, int n) {
  TTextLineList t;
  PutValuesTable(zamer, n, t, 0);
  return t.Take();
}

void PutZamerValuesTable(const TZamer& zamer, int n, TTextReportBuffer& out, std::size_t pad) {
  PutValuesTable(zamer, n, out, pad);
}
void PutZamerValuesTable(const TZamer& zamer, int n, TTextLineList& out, std::size_t pad) {
  PutValuesTable(zamer, n, out, pad);
}

std::vector<std::string> TDefectDiagContent::PreviewValuesTable() const {
  std::vector<std::string> lines = ValuesTable;
  if (lines.size() >= kNormRowsAt) lines.insert(lines.begin() + kNormRowsAt, NormRows.begin(), NormRows.end());
  return lines;
}

TDefectDiagContent DefectDiagContent(const TDiagResult& result, const TZamer& zamer) {
  const TAgregat& machine = MachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  const TDefectDiagPoints pts = DefectDiagPoints(zamer);

  TDefectDiagContent c;
  c.Title = Oem(9, 7);
  c.Captions.reserve(6);
  for (int i = 8; i <= 12; ++i) c.Captions.push_back(Oem(9, i));
  c.Captions.push_back(Oem(31, 7));
  const TZeh* zeh = machine.GetZeh();
  const TZavod* zavod = machine.GetZavod();
  c.Values = {AnsiToOemStr(zavod ? zavod->GetName() : std::string()),
              AnsiToOemStr(zeh ? zeh->GetName() : std::string()), AnsiToOemStr(machine.GetAgrName()),
              AnsiToOemStr(machine.GetTechIndex()), AnsiToOemStr(StoredDateToDisplay(zamer.GetDate()))};
  c.SchemeHeading = Oem(9, 39);
  c.Scheme.reserve(6);
  for (int i = 2; i <= 7; ++i) c.Scheme.push_back(type.GetScheme(i));
  BuildValuesTable(zamer, pts, c);
  BuildBody(result, zamer, machine, pts, c);
  BuildParams(zamer, pts.Count, c);
  return c;
}

namespace {

// The file's lines, into a TTextLineList or straight into a TTextReportBuffer.
template <class TOut>
void PutDefectDiagText(const TDefectDiagContent& c, TOut& out) {
  out.Line("Tarnel");
  out.Line("");
  out.AddCentered(c.Title, kTextWidth);
  out.EndLine();
  out.Line("");
  for (std::size_t i = 0; i < c.Values.size() && i < c.Captions.size(); ++i) {
    out.AddPadded(c.Captions[i], kHalfWidth);
    out.AddPadded(c.Values[i], kHalfWidth);
    out.EndLine();
  }
  out.AddPadded(c.Captions.size() > c.Values.size() ? std::string_view(c.Captions.back()) : std::string_view(),
                kTextWidth);
  out.EndLine();
  for (int i = 0; i < 3; ++i) out.Line("");

  out.AddCentered(c.SchemeHeading, kTextWidth);
  out.EndLine();
  out.AddCentered(Rule(box::TopLeft, static_cast<int>(kSchemeWidth), box::TopRight), kTextWidth);
  out.EndLine();
  // Short picture lines are padded so that the box stays closed.
  std::string framed;
  for (const std::string& s : c.Scheme) {
    const std::size_t n = std::min<std::size_t>(s.size(), kSchemeWidth);
    framed.assign(1, box::V);
    framed.append(s, 0, n);
    framed.append(kSchemeWidth - n, ' ');
    framed += box::V;
    out.AddCentered(framed, kTextWidth);
    out.EndLine();
  }
  out.AddCentered(Rule(box::BottomLeft, static_cast<int>(kSchemeWidth), box::BottomRight), kTextWidth);
  out.EndLine();
  out.Line("");

  for (const std::string& s : c.ValuesTable) {
    out.AddPadded(s, kTextWidth);
    out.EndLine();
  }
  for (std::size_t i = 0; i < c.Body.size(); ++i) {
    const std::string& s = c.Body[i];
    if (s.empty()) {
      out.Line("");
      continue;
    }
    if (i == c.ConclusionHeadingLine)
      out.AddCentered(s, kTextWidth);
    else
      out.AddPadded(s, kTextWidth);
    out.EndLine();
  }

  if (c.HasParams) {
    out.AddCentered(c.ParamsHeading, kTextWidth);
    out.EndLine();
    out.Line("");
    for (const auto& p : c.Params) {
      if (p.CutName || p.Name.size() < kHalfWidth) {
        // A short name padded to the half and the value after it fill the width as
        // the two halves do.
        out.AddPadded(p.Name, kHalfWidth);
        out.AddPadded(p.Value, kHalfWidth);
      } else {
        out.AddPadded(p.Name + p.Value, kTextWidth);
      }
      out.EndLine();
    }
  }
}

}  // namespace

std::vector<std::string> DefectDiagTextLines(const TDefectDiagContent& c) {
  TTextLineList out;
  PutDefectDiagText(c, out);
  return out.Take();
}

std::vector<std::string> DefectDiagTextLines(const TDiagResult& result, const TZamer& zamer) {
  return DefectDiagTextLines(DefectDiagContent(result, zamer));
}

// --- the two renderings --------------------------------------------------------------

void QRDefectDiagReport(const TDiagResult* result, TZamer* zamer) {
  if (!result || !zamer) return;
  std::unique_ptr<TDiagQR2> form = CreateReportTemplate<TDiagQR2>();
  if (!form) return;
  const TDefectDiagContent c = DefectDiagContent(*result, *zamer);

  form->QRLabel4->Caption = c.Title;
  form->QRMemo1->Lines = c.Captions;
  form->QRMemo2->Lines = c.Values;
  form->QRMemo2->Lines.push_back("");

  form->QRMemo8->Lines = {c.SchemeHeading};
  form->QRMemo8->Lines.insert(form->QRMemo8->Lines.end(), c.Scheme.begin(), c.Scheme.end());
  form->QRMemo4->Lines = c.PreviewValuesTable();
  form->QRMemo4->Lines.insert(form->QRMemo4->Lines.end(), c.Body.begin(), c.Body.end());

  form->QRMemo3->Lines.clear();
  form->QRMemo5->Lines.clear();
  if (c.HasParams) {
    form->QRLabel1->Caption = c.ParamsHeading;
    for (const auto& p : c.Params) {
      form->QRMemo3->Lines.push_back(p.Name);
      form->QRMemo5->Lines.push_back(p.Value);
    }
  } else {
    form->QRLabel1->Caption.clear();
    form->SummaryBand1->ForceNewPage = false;
    form->SummaryBand1->Height = 0;
  }
  PrepareAndShowReport(std::move(form), LangText(9, 6) + StoredDateToDisplay(zamer->GetDate()));
}

bool TextDefectDiagReport(const std::string& path, TZamer* zamer) {
  if (!zamer) return false;
  std::unique_ptr<TDiagResult> result;
  const bool found = DiagnoseZamer(*zamer, result);
  if (!found || !result) result = NoDefects(*zamer, DefectDiagPoints(*zamer).Count);
  // One buffer for report after report: its memory is kept between them.
  thread_local TTextReportBuffer text;
  text.Clear();
  PutDefectDiagText(DefectDiagContent(*result, *zamer), text);
  return WriteTextReportText(path, text.Text());
}

}  // namespace tarnel
