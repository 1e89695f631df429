/*
 * Builds the preview of the two deadline reports for a plant or a workshop, with or without
 * repairs. SelectDeadlines picks the machines. DeadlinesPreviewPages splits their rows into pages,
 * each headed by the language texts that FrameOf and GroupOf choose, and DeadlinesMachineLines
 * gives one or two 866 lines per machine. The QR function fills the template form's header memos,
 * hands the pages to FillReportMemoPages and shows the preview. Repairs adds a coefficient column;
 * the plant form adds a workshop column whose overflow moves to a second line.
 */
#include "reports/texttable/deadlines_report.h"

#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"
#include "reports/report_lists.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

// A page is closed once it holds 52 lines or more. The check runs after a whole machine, so a page
// can pass 52 by that machine's lines plus the bottom frame.
constexpr std::size_t kPageLines = 52;

// A date of the short format; blanks of the format's width for none.
std::string PreviewDate(TDateValue d) {
  // A zero date gives blanks as wide as the short date format, or 10 for "dd.mm.yyyy" when the
  // language sets none, so the columns keep their place.
  if (d == 0)
    return std::string((LangShortDateFormat.empty() ? std::string("dd.mm.yyyy") : LangShortDateFormat).size(), ' ');
  return AnsiToOemStr(ShortDateText(d));
}

std::string Cell(const std::string& cp1251, std::uint8_t width) { return TrimToWidth(AnsiToOemStr(cp1251), width); }

std::string Coefficient(Extended c) {
  // Zero gives five blanks. Other values get two decimals with a point, right-aligned in five: 1.5
  // becomes " 1.50". Longer texts are not cut.
  if (c == 0) return std::string(5, ' ');
  std::string t = FormatFixed(c, 2, '.');
  if (t.size() < 5) t.insert(0, 5 - t.size(), ' ');
  return t;
}

// Text indexes of the frame: top line, first and last head line, the rule between machines, and
// the bottom line.
struct TFrame {
  int Top, FirstHead, LastHead, Rule, Bottom;
};
TFrame FrameOf(const TDeadlinesReport& r) {
  if (r.Repairs) return r.IsWorkshop ? TFrame{17, 18, 23, 24, 25} : TFrame{26, 27, 32, 33, 34};
  return r.IsWorkshop ? TFrame{74, 75, 77, 78, 79} : TFrame{80, 81, 83, 84, 85};
}
// Repair frames are in group 8, the others in group 17.
int GroupOf(const TDeadlinesReport& r) { return r.Repairs ? 8 : 17; }

}  // namespace

std::vector<std::string> DeadlinesMachineLines(const TDeadlinesReport& r, const TAgregat& a) {
  const std::string V(1, box::V);
  std::string date3, date4;
  if (r.Repairs) {
    date3 = PreviewDate(a.GetRepairEndDate());
    date4 = PreviewDate(a.GetForecastDate());
  } else {
    date3 = PreviewDate(a.GetLastZamerDate());
    date4 = PreviewDate(ShownZamerDue(a, r.Limit, r.Today));
  }
  // The date columns and, for repairs, the coefficient close the first line of every machine.
  std::string tail = V + " " + date3 + " " + V + " " + date4 + " " + V;
  if (r.Repairs) tail += " " + Coefficient(a.GetReal391()) + " " + V;
  // The workshop form needs one line: machine name in 20, technical index in 19.
  if (r.IsWorkshop)
    return {V + " " + Cell(a.GetAgrName(), 20) + " " + V + " " + Cell(a.GetTechIndex(), 19) + " " + tail};
  const std::string ws = AnsiToOemStr(WorkshopNameOf(a));
  // The plant form puts the 866 workshop name in the first 20 columns. Anything past 20 characters
  // goes to the second line, trimmed to 20, or 20 blanks when the name fits.
  const std::string rest = ws.size() > 20 ? TrimToWidth(ws.substr(20), 20) : std::string(20, ' ');
  // The second line shows the technical index under the machine name and leaves the date columns
  // blank, 12 each; repairs add 7 for the coefficient.
  std::string second = V + " " + rest + " " + V + " " + Cell(a.GetTechIndex(), 20) + V + std::string(12, ' ') + V +
                       std::string(12, ' ') + V;
  if (r.Repairs) second += std::string(7, ' ') + V;
  return {V + " " + TrimToWidth(ws, 20) + " " + V + " " + Cell(a.GetAgrName(), 20) + tail, second};
}

std::vector<std::vector<std::string>> DeadlinesPreviewPages(const TDeadlinesReport& r) {
  const TFrame f = FrameOf(r);
  const int g = GroupOf(r);
  auto head = [&](std::vector<std::string>& page) {
    page.push_back(LangText(g, f.Top));
    // Top, rule and bottom texts go in unconverted; only the head lines are converted to 866.
    for (int i = f.FirstHead; i <= f.LastHead; ++i) page.push_back(AnsiToOemStr(LangText(g, i)));
    page.push_back(LangText(g, f.Rule));
  };
  // Starting with one headed page means an empty list still yields one page holding only the head.
  std::vector<std::vector<std::string>> pages(1);
  head(pages.back());
  for (std::size_t i = 0; i < r.Machines.size(); ++i) {
    for (std::string& line : DeadlinesMachineLines(r, *r.Machines[i])) pages.back().push_back(std::move(line));
    const bool last = i + 1 == r.Machines.size();
    // Example: a page at 50 lines takes a two-line machine, reaches 52 and gets the bottom frame,
    // and the next machine opens a new headed page. Below 52 a rule follows, and after the last
    // machine the bottom.
    if (pages.back().size() >= kPageLines) {
      pages.back().push_back(LangText(g, f.Bottom));
      if (!last) {
        pages.emplace_back();
        head(pages.back());
      }
    } else {
      pages.back().push_back(LangText(g, last ? f.Bottom : f.Rule));
    }
  }
  return pages;
}

namespace {

bool QRDeadlinesReport(TAgregatList list, bool repairs, bool is_workshop, TDateValue limit) {
  // Today is the stored date text parsed into a date key.
  const TDeadlinesReport r = SelectDeadlines(std::move(list), repairs, is_workshop, limit, ParseDateKey(TodayStored()));
  // An empty selection returns false with no preview; a template that cannot be created still
  // returns true.
  if (r.Machines.empty()) return false;
  std::unique_ptr<TZQRForm> form = CreateReportTemplate<TZQRForm>();
  if (!form) return true;
  form->QRLabel4->Caption = AnsiToOemStr(DeadlinesTitle(r));
  form->QRMemo1->Lines.clear();
  form->QRMemo2->Lines.clear();
  for (const std::string& s : DeadlinesCaptions(r, true)) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
  for (const std::string& s : DeadlinesValues(r)) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
  form->FillReportMemoPages(form->QRMemo3, DeadlinesPreviewPages(r));
  PrepareAndShowReport(std::move(form), DeadlinesReportTitle(r));
  return true;
}

}  // namespace

// The two public entries differ only in the repairs flag.
bool QRZamerDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return QRDeadlinesReport(std::move(list), false, is_workshop, limit_date);
}
bool QRRemontDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return QRDeadlinesReport(std::move(list), true, is_workshop, limit_date);
}

}  // namespace tarnel
