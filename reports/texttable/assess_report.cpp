#include "reports/texttable/assess_report.h"

#include <array>
#include <memory>
#include <optional>

#include "plantdb/agregat.h"
#include "reports/texttable/defect_diag_report.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "platform/number_format.h"
#include "reports/texttable/preview_reports.h"
#include "plantdb/ref_tables.h"
#include "reports/texttable/report_template.h"
#include "reports/texttable/report_preview.h"
#include "plantdb/text_helpers.h"
#include "reports/texttable/text_report_file.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "plantdb/norm_grade.h"
#include "reports/content/report_header.h"

namespace tarnel {

namespace {

constexpr int kNameWidth = 20;
constexpr std::size_t kElementEntrySize = 17;  // length byte, element code, own name

// The header captions beside the values, and the last alone: language texts g/i.
struct TTextIndex {
  int Group, Index;
};
constexpr std::array<TTextIndex, 6> kLabels = {{{17, 50}, {17, 51}, {17, 52}, {17, 53}, {17, 54}, {31, 7}}};

// The verdict texts in group 17.
int VerdictIndex(Extended ratio) { return 63 + NormGrade(ratio); }

// The element name of entry e (1-based) of the machine's element entries: the element
// table's name of the entry's code; empty for a code the table does not know.
std::string ElementName(const std::string& entries, int e) {
  const std::size_t at = static_cast<std::size_t>(e - 1) * kElementEntrySize + 1;
  const TNaimRec* naim = at < entries.size() && GlobalBase ? GlobalBase->FindNaim(entries[at]) : nullptr;
  return naim ? naim->Name.Get() : std::string();
}

Extended PercentValue(const std::string& text) {
  const std::optional<Extended> v = TryTextToFloat(text);
  if (!v) throw TAssessConvertError("'" + text + "' is not a valid floating point value");
  return *v;
}

}  // namespace

TZamerAssessment AssessZamer(const TZamer& zamer) {
  const auto* a = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  if (!a) throw std::runtime_error("the measurement belongs to no machine unit");
  const TNssArray* nss = a->GetNss();
  if (!nss) throw std::runtime_error("machine type " + a->Record().TypeKey.Get() + " is unknown");

  TZamerAssessment r;
  const int zamers = a->ZamerCount();
  r.FullForm = zamers > 0 && a->GetZamer(zamers - 1) == &zamer && !zamer.IsArchived();
  r.Coefficient = a->GetReal391();

  const int elements = std::min(nss->ElementCount(), kMaxElements);
  r.Elements.resize(static_cast<std::size_t>(elements));
  const std::string entries = a->GetElements();
  for (int e = 1; e <= elements; ++e) r.Elements[static_cast<std::size_t>(e - 1)].Name = ElementName(entries, e);

  // The point map of the scheme gives each point's element.
  const std::string map = nss->GetPointMap();
  const int points = std::min(nss->PointCount(), kMaxPoints);
  for (int p = 1; p <= points; ++p) {
    if (static_cast<std::size_t>(p) > map.size()) break;
    const char digit = map[static_cast<std::size_t>(p - 1)];
    if (digit < '0' || digit > '9')
      throw TAssessConvertError("'" + std::string(1, digit) + "' is not a valid element number of point " +
                                std::to_string(p));
    const int e = digit - '0';
    if (e < 1 || e > elements) continue;
    TAssessElement& el = r.Elements[static_cast<std::size_t>(e - 1)];
    const Extended norm = a->GetPointNorm(p);
    for (int d = 1; d <= kDirections; ++d) {
      const Extended ratio = Real48ToExtended(zamer.Section1().Value(p, d)) / norm;
      if (ratio > el.Ratio) el.Ratio = RoundToReal48(ratio);
    }
    const Extended percent = PercentValue(a->GetPointPercent(p));
    if (percent < el.Percent) el.Percent = RoundToReal48(percent);
  }
  for (const TAssessElement& el : r.Elements) {
    if (el.Ratio > r.MachineRatio) r.MachineRatio = el.Ratio;
    if (r.FullForm && el.Percent < r.MachinePercent) r.MachinePercent = el.Percent;
  }

  for (std::size_t i = 0; i < kLabels.size(); ++i) r.Labels[i] = LangText(kLabels[i].Group, kLabels[i].Index);
  const std::vector<std::string> v = MachineHeaderValues(*a);
  r.Values = {v[0], v[1], v[2], v[3], StoredDateToDisplay(zamer.GetDate()), std::string()};
  return r;
}

const std::string& AssessVerdictText(Extended ratio) { return LangText(17, VerdictIndex(ratio)); }

std::string AssessPercentText(Extended percent) {
  return IntToStrWidth(DelphiRound32(percent), 3);
}

std::string AssessCoefficientText(Extended coefficient) { return RealToStrFmt(coefficient, 4, 2); }

namespace {

template <class TOut>
void PutAssessTable(const TZamerAssessment& a, TOut& out) {
  const bool full = a.FullForm;
  const std::string_view v(&box::V, 1);
  auto lang = [](int i) -> const std::string& { return LangText(17, i); };  // frame lines hold their box bytes as stored
  out.Line(lang(full ? 55 : 60));
  out.Line(OemLangText(17, full ? 56 : 61));
  out.Line(lang(full ? 57 : 62));
  // width 0: the name as it is.
  auto row = [&](std::string_view name, std::uint8_t width, Extended ratio) {
    out.Add(v);
    out.Add(" ");
    if (width)
      out.AddPadded(name, width);
    else
      out.Add(name);
    out.Add(" ");
    out.Add(v);
    out.Add(OemLangText(17, VerdictIndex(ratio)));
    out.Add(v);
  };
  for (const TAssessElement& el : a.Elements) {
    // Names are padded too, so that the rules of short names line up.
    row(el.Name, kNameWidth, el.Ratio);
    if (full) {
      out.Add("    ");
      out.Add(AssessPercentText(el.Percent));
      out.Add(" %     ");
      out.Add(v);
      out.Add(std::string_view("              ", 14));
      out.Add(v);
    }
    out.EndLine();
    out.Line(lang(full ? 58 : 62));
  }
  row(OemLangText(17, 67), 0, a.MachineRatio);
  if (full) {
    out.Add("    ");
    out.Add(AssessPercentText(a.MachinePercent));
    out.Add(" %     ");
    out.Add(v);
    out.Add("      ");
    out.Add(AssessCoefficientText(a.Coefficient));
    out.Add("    ");
    out.Add(v);
  }
  out.EndLine();
  out.Line(lang(full ? 59 : 63));
}

template <class TOut>
void PutZamerAssessText(const TZamerAssessment& a, TOut& out) {
  out.Line("Tarnel");
  out.Line("");
  // The captions are the language's, each converted once for all reports.
  for (std::size_t i = 0; i < 5; ++i) {
    out.AddPadded(OemLangText(kLabels[i].Group, kLabels[i].Index), 40);
    out.AddOemPadded(a.Values[i], 40);
    out.EndLine();
  }
  out.AddPadded(OemLangText(kLabels[5].Group, kLabels[5].Index), 80);
  out.EndLine();
  out.Line("");
  PutAssessTable(a, out);
}

}  // namespace

std::vector<std::string> AssessTableLines(const TZamerAssessment& a) {
  TTextLineList out;
  PutAssessTable(a, out);
  return out.Take();
}

std::vector<std::string> ZamerAssessTextLines(const TZamer& zamer) {
  TTextLineList out;
  PutZamerAssessText(AssessZamer(zamer), out);
  return out.Take();
}

bool TextZamerAssessReport(const std::string& path, TZamer* zamer) {
  if (!zamer) return false;
  const TZamerAssessment a = AssessZamer(*zamer);
  // One buffer for report after report: its memory is kept between them.
  thread_local TTextReportBuffer text;
  text.Clear();
  PutZamerAssessText(a, text);
  return WriteTextReportText(path, text.Text());
}

void QRZamerAssessReport(TZamer* zamer) {
  if (!zamer) return;
  // Nothing may escape into the event loop: a failure becomes an error message.
  try {
    const TZamerAssessment a = AssessZamer(*zamer);
    std::unique_ptr<TZQRForm> form = CreateReportTemplate<TZQRForm>();
    if (!form) return;
    form->QRLabel4->Caption.clear();
    form->QRMemo1->Lines.clear();
    for (const std::string& s : a.Labels) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
    form->QRMemo2->Lines.clear();
    for (const std::string& s : a.Values) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
    // The whole body stays in the one memo.
    form->QRMemo3->Lines = AssessTableLines(a);
    PrepareAndShowReport(std::move(form), LangText(17, 49));
  } catch (const std::exception& e) {
    LangMessageDlg(e.what(), mtError, mbOK, 0);
  }
}

}  // namespace tarnel
