#include "reports/texttable/passport_report.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "reports/texttable/preview_reports.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "reports/texttable/report_template.h"
#include "reports/report_lists.h"
#include "reports/texttable/report_preview.h"
#include "plantdb/text_helpers.h"

namespace tarnel {

namespace {

constexpr std::size_t kElementEntrySize = 17;  // length byte, element code, own text
constexpr int kCellWidth = 20;
constexpr std::size_t kRepairsOnFirstPage = 26;

std::string Trimmed(const std::string& s) { return TrimToWidth(s, 0); }

}  // namespace

const std::string& DaysWord(int days) {
  const int n = days < 0 ? -days : days;
  if (n % 100 >= 11 && n % 100 <= 14) return LangText(5, 17);
  if (n % 10 == 1) return LangText(5, 15);
  if (n % 10 >= 2 && n % 10 <= 4) return LangText(5, 16);
  return LangText(5, 17);
}

TPassportReport PassportContent(const TAgregat& a) {
  TPassportReport r;
  for (int i = 0; i <= 10; ++i) r.Captions.push_back(LangText(5, i));
  r.LastZamerDate = a.LastZamerDateText();
  r.Values = {PlantNameOf(a),
              WorkshopNameOf(a),
              a.GetAgrName(),
              a.GetTechIndex(),
              std::to_string(a.GetInt439()),
              std::to_string(a.GetPower()) + LangText(5, 11),
              std::to_string(a.GetEngineSpeed()) + LangText(5, 12),
              std::to_string(a.GetMechSpeed()) + LangText(5, 12),
              LangText(5, 13) + a.FirstZamerDateText() + LangText(5, 14) + r.LastZamerDate,
              std::to_string(a.AllZamerCount()),
              std::to_string(a.GetWorkDays()) + DaysWord(a.GetWorkDays())};

  // The later of the last measurement and the newest repair, as year-month-day texts.
  std::string conclusion = DisplayToStoredDate(r.LastZamerDate);
  for (int i = 0; i < a.RemontCount(); ++i) {
    const TRemont* rem = a.GetRemont(i);
    r.Repairs.push_back({StoredDateToDisplay(rem->GetDate()), rem->GetService()});
    if (rem->GetDate() > conclusion) conclusion = rem->GetDate();
  }
  r.ConclusionDate = StoredDateToDisplay(conclusion);
  r.OverallState = a.GetPointState(0);

  const TNssArray* type = a.GetNss();
  const int n = type ? std::clamp(type->PointCount(), 0, kMaxPoints) : 0;
  const std::string map = type ? type->GetPointMap() : std::string();
  const std::string entries = a.GetElements();
  bool any = false;
  for (int p = 1; p <= n; ++p)
    if (const auto v = TryTextToReal(Trimmed(a.GetPointPercent(p)))) {
      r.LowestPercent = any ? std::min(r.LowestPercent, static_cast<int>(*v)) : static_cast<int>(*v);
      any = true;
    }
  for (int k = 1; k <= kMaxElements; ++k) {
    bool first = true;
    const std::size_t at = static_cast<std::size_t>(k - 1) * kElementEntrySize;
    const std::size_t len = at < entries.size() ? static_cast<unsigned char>(entries[at]) : 0;
    const char code = len >= 1 ? entries[at + 1] : ' ';
    const TNaimRec* naim = GlobalBase ? GlobalBase->FindNaim(code) : nullptr;
    const std::string own = len >= 2 ? entries.substr(at + 2, std::min<std::size_t>(len - 1, 15)) : std::string();
    for (int p = 1; p <= n; ++p) {
      if (static_cast<std::size_t>(p) > map.size() || map[static_cast<std::size_t>(p - 1)] != '0' + k) continue;
      TPassportPoint pt;
      pt.Point = p;
      pt.Element = k;
      pt.FirstOfElement = first;
      first = false;
      pt.ElementName = naim ? Trimmed(naim->Name.Get()) : std::string();
      pt.ElementText = Trimmed(own);
      pt.Kind = RecPointKind(a, p);
      pt.Norm = a.GetPointNorm(p);
      pt.State = a.GetPointState(p);
      pt.Percent = a.GetPointPercent(p);
      r.Points.push_back(std::move(pt));
    }
  }
  return r;
}

std::vector<std::string> PassportPointLines(const TPassportReport& r) {
  const std::string V(1, box::V);
  std::vector<std::string> out{AnsiToOemStr(LangText(5, 19) + r.LastZamerDate),
                               LangText(5, 20),
                               AnsiToOemStr(LangText(5, 21)),
                               LangText(5, 22),
                               AnsiToOemStr(LangText(5, 23)),
                               LangText(5, 24)};
  const std::size_t kind_width = LangText(5, 28).size();
  for (const TPassportPoint& p : r.Points) {
    std::string cell;
    if (!p.FirstOfElement) {
      cell = V + std::string(22, ' ') + V;
    } else if (p.ElementText.empty()) {
      cell = V + " " + CenterInWidth(p.ElementName, kCellWidth) + " " + V;
    } else if (p.ElementName.size() + 2 + p.ElementText.size() + 1 <= kCellWidth) {
      cell = V + " " + CenterInWidth(p.ElementName + " (" + p.ElementText + ")", kCellWidth) + " " + V;
    } else {
      out.push_back(V + " " + CenterInWidth(p.ElementName, kCellWidth) + LangText(5, 26));
      cell = V + " " + CenterInWidth("(" + p.ElementText + ")", kCellWidth) + " " + V;
    }
    const std::string kind = p.Kind == 'S'   ? AnsiToOemStr(LangText(5, 28))
                             : p.Kind == 'K' ? AnsiToOemStr(LangText(5, 29))
                                             : std::string(kind_width, ' ');
    const std::string state = AnsiToOemStr(LangText(5, p.State == 2 ? 31 : p.State == 3 ? 32 : 30));
    out.push_back(cell + "   " + IntToStrWidth(p.Point, 2) + "  " + V + kind + " " + V + "  " +
                  RealToStr1(4, p.Norm).substr(0, 4) + " " + V + " " + state + " " + V + std::string(7, ' ') +
                  AnsiToOemStr(p.Percent) + "%" + std::string(8, ' ') + V);
  }
  out.push_back(LangText(5, 25));
  return out;
}

void QRPassportReport(TAgregat* agregat) {
  if (!agregat) return;
  const TPassportReport r = PassportContent(*agregat);
  std::unique_ptr<TReportForm> form = CreateReportTemplate<TReportForm>();
  if (!form) return;
  form->QRMemo1->Lines.clear();
  form->QRMemo2->Lines.clear();
  for (const std::string& s : r.Captions) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
  for (const std::string& s : r.Values) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
  form->QRLabel3->Caption = r.Repairs.empty() ? std::string() : AnsiToOemStr(LangText(5, 27));
  form->QRMemo6->Lines.clear();
  form->QRMemo7->Lines.clear();
  for (std::size_t i = 0; i < r.Repairs.size(); ++i) {
    form->QRMemo6->Lines.push_back(AnsiToOemStr(LangText(5, 18) + std::to_string(i + 1)));
    form->QRMemo7->Lines.push_back(AnsiToOemStr(r.Repairs[i].Date + " (" + r.Repairs[i].Service + ")"));
  }
  form->ChildBand2->ForceNewPage = r.Repairs.size() > kRepairsOnFirstPage;
  form->QRMemo4->Lines = PassportPointLines(r);
  form->QRLabel1->Caption = AnsiToOemStr(LangText(5, 33));
  form->QRMemo3->Lines = {AnsiToOemStr(LangText(5, 37) + r.ConclusionDate), AnsiToOemStr(LangText(5, 38))};
  const int state_text = r.OverallState == 2 ? 35 : r.OverallState == 3 ? 36 : 34;
  form->QRMemo5->Lines = {AnsiToOemStr(LangText(5, state_text)), std::to_string(r.LowestPercent) + "%"};
  PrepareAndShowReport(std::move(form), LangText(5, 39));
}

}  // namespace tarnel
