#include "reports/texttable/machine_states_report.h"

#include <algorithm>
#include <memory>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"
#include "reports/report_lists.h"
#include "reports/texttable/defect_diag_report.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

constexpr std::size_t kDefectWidth = 37;

// The row buffer of one machine: lines made from the empty-row template, as many as
// the tallest column needs.
class TRowBuffer {
 public:
  explicit TRowBuffer(std::string templ) : FTemplate(std::move(templ)) {}
  void Rewind() { FL = 0; }
  // The piece at 1-based column col of the next line.
  void PutNext(std::size_t col, std::string_view piece) { Put(++FL, col, piece); }
  // line is 1-based; missing lines are appended as copies of the template before the piece goes
  // in.
  void Put(std::size_t line, std::size_t col, std::string_view piece) {
    while (FLines.size() < line) FLines.push_back(FTemplate);
    PutAtColumn(FLines[line - 1], col, piece);
  }
  // The line last written by PutNext; 0 after Rewind.
  std::size_t Line() const { return FL; }
  const std::vector<std::string>& Lines() const { return FLines; }
  const std::string& Template() const { return FTemplate; }

 private:
  std::string FTemplate;
  std::vector<std::string> FLines;
  std::size_t FL = 0;
};

// Name or technical index: ten characters, the rest trimmed on the line below.
void PutCut(TRowBuffer& b, std::size_t col, const std::string& text) {
  // A text of more than 10 characters takes two lines.
  if (text.size() > 10) {
    b.PutNext(col, AnsiToOemStr(text.substr(0, 10)));
    b.PutNext(col, AnsiToOemStr(TrimToWidth(text.substr(10), 0)));
  } else {
    b.PutNext(col, AnsiToOemStr(text));
  }
}

// The date of the table's 8 characters; the short form when the long one does not fit.
std::string StatesDate(const TZamer& z) {
  const std::string d = LongDateText(z.GetDateValue());
  return d.size() <= 8 ? d : StoredDateToShort(z.GetDate());
}

// K shifts the point and percent columns, M1 + 1 is the date column and M2 + 2 the defect column;
// PageLines is the line count that triggers a break; Empty, Separator and Bottom are text numbers
// of group 23.
struct TLayout {
  std::size_t K, M1, M2, PageLines;
  int Empty, Separator, Bottom;
};
TLayout LayoutOf(bool workshop) {
  return workshop ? TLayout{0, 13, 33, 53, 14, 13, 15} : TLayout{11, 26, 44, 55, 24, 23, 25};
}

std::vector<std::string> HeadLines(const TMachineStatesReport& r) {
  const int base = r.IsWorkshop ? 6 : 16;
  std::vector<std::string> h{LangText(23, base)};
  h.push_back(AnsiToOemStr(LangText(23, base + 1)));
  h.push_back(AnsiToOemStr(LangText(23, base + 2)));
  if (r.Mode == 0) {
    h.push_back(AnsiToOemStr(LangText(32, r.IsWorkshop ? 31 : 33)));
    h.push_back(AnsiToOemStr(LangText(32, r.IsWorkshop ? 32 : 34)));
  } else {
    h.push_back(AnsiToOemStr(LangText(23, base + 3)));
    h.push_back(AnsiToOemStr(LangText(23, base + 4)));
  }
  h.push_back(AnsiToOemStr(LangText(23, base + 5)));
  h.push_back(AnsiToOemStr(LangText(23, base + 6)));
  h.push_back(LangText(23, base + 7));
  return h;
}

}  // namespace

// Name and technical index stack in one column; in the plant form the workshop column is filled
// after a Rewind in 13-character slices. Lines still equal to the empty template are left out.
std::vector<std::string> MachineStatesRowLines(const TMachineStatesReport& r, const TStatesRow& row) {
  const TLayout lay = LayoutOf(r.IsWorkshop);
  TRowBuffer b(LangText(23, lay.Empty));
  PutCut(b, r.IsWorkshop ? 2 : 16, row.Name);
  PutCut(b, r.IsWorkshop ? 2 : 16, row.TechIndex);
  if (!r.IsWorkshop) {
    b.Rewind();
    const std::string ws = AnsiToOemStr(row.Workshop);
    for (std::size_t i = 0; i < ws.size(); i += 13) b.PutNext(2, ws.substr(i, 13));
  }
  b.Rewind();
  // Without a measurement the date stays blank.
  if (row.Zamer) b.Put(1, lay.M1 + 1, StatesDate(*row.Zamer).substr(0, 8));
  for (const TStatesRow::TPoint& p : row.Points) {
    // One point per line, its percent on the same line.
    b.PutNext(26 + lay.K, IntToStrWidth(p.Point, 2));
    b.Put(b.Line(), 29 + lay.K, IntToStrWidth(p.Percent, 5));
  }
  b.Rewind();
  for (const TStatesRow::TDefect& d : row.Defects) {
    std::string text = AnsiToOemStr(StatesGradeText(d.Defect, d.Grade)).substr(0, kDefectWidth);
    // Cut or padded to exactly 37 characters; in the workshop form the text fills columns 35 to 71
    // and the point group starts at 71.
    text.resize(kDefectWidth, ' ');
    b.PutNext(lay.M2 + 2, text);
    // The point group takes the field's last place, after texts of any length alike.
    b.Put(b.Line(), lay.M2 + kDefectWidth + 1, "(" + IntToStrWidth(d.Point, 2) + ")");
  }
  std::vector<std::string> out;
  for (const std::string& l : b.Lines())
    if (l != b.Template()) out.push_back(l);
  return out;
}

std::vector<std::vector<std::string>> MachineStatesPages(const TMachineStatesReport& r) {
  const TLayout lay = LayoutOf(r.IsWorkshop);
  const std::string& empty = LangText(23, lay.Empty);
  const std::string& separator = LangText(23, lay.Separator);
  const std::string& bottom = LangText(23, lay.Bottom);
  const std::vector<std::string> head = HeadLines(r);
  std::vector<std::vector<std::string>> pages{head};
  auto full = [&] { return pages.back().size() >= lay.PageLines; };
  // A break turns a trailing separator into an empty line, adds the bottom and opens a page with
  // the head, so a page holds PageLines lines plus its bottom.
  auto page_break = [&] {
    std::vector<std::string>& m = pages.back();
    if (!m.empty() && m.back() == separator) m.back() = empty;
    m.push_back(bottom);
    pages.push_back(head);
  };
  for (const TStatesRow& row : r.Rows) {
    for (const std::string& line : MachineStatesRowLines(r, row)) {
      // Checking right after a line means a page filled by a row's last line breaks before the
      // row's separator, which then opens the next page under the head.
      if (full()) page_break();
      pages.back().push_back(line);
      if (full()) page_break();
    }
    if (pages.back().back() != separator) {
      pages.back().push_back(separator);
      if (full()) page_break();
    }
  }
  // The report's last line, normally the final separator, becomes the bottom.
  if (pages.back().back() != bottom) pages.back().back() = bottom;
  // A page that received no row does not print.
  if (pages.size() > 1 && pages.back().size() == head.size()) pages.pop_back();
  return pages;
}

// false when no row is selected; true otherwise, even when the template is not created.
bool QRMachineStatesReport(int mode, TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date,
                           TDateValue date) {
  const TMachineStatesReport r = SelectMachineStates(mode, std::move(list), is_workshop, first_date, last_date, date);
  if (r.Rows.empty()) return false;
  std::unique_ptr<TZQRForm> form = CreateReportTemplate<TZQRForm>();
  if (!form) return true;
  const TStatesRow& first = r.Rows.front();
  form->QRLabel4->Caption = AnsiToOemStr(MachineStatesTitle(r));
  form->QRMemo1->Lines = {AnsiToOemStr(LangText(23, 4))};
  form->QRMemo2->Lines = {AnsiToOemStr(PlantNameOf(*first.Machine))};
  if (is_workshop) {
    form->QRMemo1->Lines.push_back(AnsiToOemStr(LangText(23, 5)));
    form->QRMemo2->Lines.push_back(AnsiToOemStr(first.Workshop));
  }
  form->FillReportMemoPages(form->QRMemo3, MachineStatesPages(r));
  PrepareAndShowReport(std::move(form), LangText(23, 0));
  return true;
}

}  // namespace tarnel
