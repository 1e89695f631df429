/*
 * Renders a measurement's assessment as code page 866 text. PutAssessTable writes the framed
 * element table, and PutZamerAssessText puts the product title and the captions with their values
 * before it. Both are templates over the sink, so the same steps fill a TTextLineList for the
 * preview memo and the file lines, or a reused TTextReportBuffer for the text file. Each report
 * calls AssessZamer once. The preview path copies the labels, values and table lines into the
 * template form's memos.
 */
#include "reports/texttable/assess_report.h"

#include <array>
#include <memory>
#include <optional>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/number_format.h"
#include "reports/content/report_header.h"
#include "reports/texttable/defect_diag_report.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"
#include "reports/texttable/text_report_file.h"

namespace tarnel {

namespace {

constexpr int kNameWidth = 20;

}  // namespace

namespace {

// FullForm chooses the frame texts of group 17 (55–59 against 60–63) and adds the percent and
// coefficient columns. The short form uses text 62 both under the head and between rows.
template <class TOut>
void PutAssessTable(const TZamerAssessment& a, TOut& out) {
  const bool full = a.FullForm;
  const std::string_view v(&box::V, 1);
  auto lang = [](int i) -> const std::string& {
    return LangText(17, i);
  };  // frame lines hold their box bytes as stored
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
    out.Add(OemLangText(17, AssessVerdictIndex(ratio)));
    out.Add(v);
  };
  // A separator follows every element, the last included, so the machine row always sits below a
  // rule.
  for (const TAssessElement& el : a.Elements) {
    // Names are padded too, so that the rules of short names line up.
    row(el.Name, kNameWidth, el.Ratio);
    if (full) {
      out.Add("    ");
      out.Add(AssessPercentText(el.Percent));
      out.Add(" %     ");
      out.Add(v);
      // Fourteen blanks fill the coefficient column, which only the machine row uses.
      out.Add(std::string_view("              ", 14));
      out.Add(v);
    }
    out.EndLine();
    out.Line(lang(full ? 58 : 62));
  }
  // The machine total row: caption 17/67 unpadded, the overall ratio and, in full form, the
  // coefficient.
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
    out.AddPadded(OemLangText(kAssessLabels[i].Group, kAssessLabels[i].Index), 40);
    out.AddOemPadded(a.Values[i], 40);
    out.EndLine();
  }
  out.AddPadded(OemLangText(kAssessLabels[5].Group, kAssessLabels[5].Index), 80);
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

bool TextZamerAssessReport(const std::string& path, TZamer* zamer, TReplaceGroup* group) {
  // A null measurement writes nothing and returns false; otherwise the result is
  // WriteTextReportText's.
  if (!zamer) return false;
  const TZamerAssessment a = AssessZamer(*zamer);
  // One buffer for report after report: its memory is kept between them.
  thread_local TTextReportBuffer text;
  // Each thread has its own buffer, so Clear must run before every report.
  text.Clear();
  PutZamerAssessText(a, text);
  return WriteTextReportText(path, text.Text(), group);
}

void QRZamerAssessReport(TZamer* zamer) {
  if (!zamer) return;
  // Nothing may escape into the event loop: a failure becomes an error message.
  try {
    const TZamerAssessment a = AssessZamer(*zamer);
    std::unique_ptr<TZQRForm> form = CreateReportTemplate<TZQRForm>();
    // When the template cannot be created, no preview and no message appear.
    if (!form) return;
    form->QRLabel4->Caption.clear();
    form->QRMemo1->Lines.clear();
    // Labels and values are converted to 866 here; the table lines already are.
    for (const std::string& s : a.Labels) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
    form->QRMemo2->Lines.clear();
    for (const std::string& s : a.Values) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
    // The whole body stays in the one memo.
    form->QRMemo3->Lines = AssessTableLines(a);
    // PrepareAndShowReport takes ownership of the form.
    PrepareAndShowReport(std::move(form), LangText(17, 49));
  } catch (const std::exception& e) {
    LangMessageDlg(e.what(), mtError, mbOK, 0);
  }
}

}  // namespace tarnel
