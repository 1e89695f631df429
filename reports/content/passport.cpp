/*
 * Collects a machine unit's passport for both writers. PassportContent fills captions 5/0..5/10
 * with their values, the repair list, the conclusion date and the lowest point percent. It also
 * adds one line per measuring point, grouped by element through the type's point map and the
 * machine's element entries. DaysWord and PassportStateText pick language texts by number and by
 * state.
 */
#include "reports/content/passport.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "reports/content/report_header.h"
#include "reports/report_lists.h"

namespace tarnel {

namespace {

std::string Trimmed(const std::string& s) { return TrimToWidth(s, 0); }

}  // namespace

const std::string& DaysWord(int days) {
  // A negative count takes the form of its absolute value. For example, 21 gives 5/15 and 23 gives
  // 5/16, while 12 and 111 give 5/17 because their last two digits fall in 11..14.
  const int n = days < 0 ? -days : days;
  if (n % 100 >= 11 && n % 100 <= 14) return LangText(5, 17);
  if (n % 10 == 1) return LangText(5, 15);
  if (n % 10 >= 2 && n % 10 <= 4) return LangText(5, 16);
  return LangText(5, 17);
}

int PassportStateText(int state, bool cell) {
  // State 2 gives 31 or 35, state 3 gives 32 or 36, and any other state gives 30 or 34 (cell or
  // not).
  const int grade = state == 2 ? 1 : state == 3 ? 2 : 0;
  return (cell ? 30 : 34) + grade;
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
      // The first number that parses replaces the default 100, so a lone point at 120 gives 120;
      // later numbers can only lower it.
      r.LowestPercent = any ? std::min(r.LowestPercent, static_cast<int>(*v)) : static_cast<int>(*v);
      any = true;
    }
  for (int k = 1; k <= kMaxElements; ++k) {
    bool first = true;
    // Each element entry takes kElementEntry bytes: a length byte, the element code, then the own
    // text. For example, element 2 starts at byte 17.
    const std::size_t at = static_cast<std::size_t>(k - 1) * kElementEntry;
    // An element past the end of the entries text gets length 0, a blank code and no own text.
    const std::size_t len = at < entries.size() ? static_cast<unsigned char>(entries[at]) : 0;
    const char code = len >= 1 ? entries[at + 1] : ' ';
    const TNaimRec* naim = GlobalBase ? GlobalBase->FindNaim(code) : nullptr;
    // The own text is the length minus one bytes, capped at 15.
    const std::string own = len >= 2 ? entries.substr(at + 2, std::min<std::size_t>(len - 1, 15)) : std::string();
    for (int p = 1; p <= n; ++p) {
      // A point belongs to element k when its character in the point map is the digit k; points
      // beyond the map's end belong to no element.
      if (static_cast<std::size_t>(p) > map.size() || map[static_cast<std::size_t>(p - 1)] != '0' + k) continue;
      TPassportPoint pt;
      pt.Point = p;
      pt.Element = k;
      // This is true only for the first point found of each element.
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

}  // namespace tarnel
