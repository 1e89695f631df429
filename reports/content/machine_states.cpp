/*
 * Builds the machine states report. SelectMachineStates picks machines by mode, state and date,
 * sorts them with SortedMachines and has MachineStatesRow build each row. A row rests on the
 * measurement ChosenZamer picks and lists its points through Listed, with each level as a percent
 * of the norm. It takes its graded defects from a fresh diagnosis of that measurement via
 * StatesDefects.
 */
#include "reports/content/machine_states.h"

#include <algorithm>
#include <memory>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"
#include "reports/content/defect_diag.h"
#include "reports/report_lists.h"

namespace tarnel {

namespace {

constexpr int kReportedDefects = 13;
// Mode 0 takes the measurement found at the date, or null when none is found or it is no TZamer.
// The other modes take the machine's last measurement, or null when it has none.
const TZamer* ChosenZamer(int mode, const TAgregat& a, TDateValue date) {
  if (mode == 0) return dynamic_cast<const TZamer*>(a.FindZamerAtDate(date));
  const int n = a.ZamerCount();
  return n > 0 ? a.GetZamer(n - 1) : nullptr;
}

// Modes 0 and 1 list every point. Modes 2 and 3 list only points whose state equals the mode and
// whose ratio grade is ngBad (mode 3) or at least ngAcceptable in TNormGrade's order (mode 2).
bool Listed(int mode, int state, float r) {
  if (mode == 0 || mode == 1) return true;
  if (state != mode) return false;
  const TNormGrade g = NormGrade(r, kGradeUpFromGood);
  return (mode == 3 && g == ngBad) || (mode == 2 && g >= ngAcceptable);
}

}  // namespace

const std::string& StatesGradeText(int defect, int grade) { return GradeText(defect, grade); }

std::vector<TStatesRow::TDefect> StatesDefects(const TDiagResult& diag, int points) {
  std::vector<TStatesRow::TDefect> out;
  // Points stop at the smallest of the requested count, the diagnosis's count and kMaxPoints, and
  // only grades 1..4 are kept.
  for (int p = 1; p <= std::min<int>({points, diag.PointCount, kMaxPoints}); ++p)
    for (int d = 1; d <= kReportedDefects; ++d) {
      const int g = diag.Grade(p, d);
      if (g >= 1 && g <= 4) out.push_back({p, d, g});
    }
  return out;
}

TStatesRow MachineStatesRow(int mode, TAgregat& a, TDateValue date) {
  TStatesRow row;
  row.Machine = &a;
  row.Workshop = WorkshopNameOf(a);
  row.Name = a.GetAgrName();
  row.TechIndex = a.GetTechIndex();
  row.Zamer = ChosenZamer(mode, a, date);
  const TNssArray* type = a.GetNss();
  const int n = type ? std::clamp(type->PointCount(), 0, kMaxPoints) : 0;
  for (int p = 1; p <= n; ++p) {
    Extended level = 0;
    if (row.Zamer)
      for (int d = 1; d <= kDirections; ++d)
        level = std::max(level, Real48ToExtended(row.Zamer->Section1().Value(p, d)));
    const Extended norm = a.GetPointNorm(p);
    // A point without a norm has no ratio to show.
    const Extended ratio = norm > 0 ? level / norm : 0;
    if (Listed(mode, a.GetPointState(p), static_cast<float>(ratio)))
      row.Points.push_back({p, static_cast<int>(DelphiRound(ratio * 100))});
  }
  if (row.Zamer) {
    std::unique_ptr<TDiagResult> diag;
    DiagnoseZamer(*row.Zamer, diag);
    // DiagnoseZamer may leave diag empty, and the row then has no defects.
    if (diag) row.Defects = StatesDefects(*diag, n);
  }
  return row;
}

TMachineStatesReport SelectMachineStates(int mode, TAgregatList list, bool is_workshop, TDateValue first_date,
                                         TDateValue last_date, TDateValue date) {
  std::vector<TAgregat*> chosen;
  for (TAgregat* a : list) {
    if (!a) continue;
    // Mode 0 ignores state and date range: a machine is chosen exactly when it has a measurement
    // at the date.
    if (mode == 0) {
      if (a->FindZamerAtDate(date)) chosen.push_back(a);
      continue;
    }
    if (mode != 1 && a->GetState() != mode) continue;
    const TDateValue last = a->GetLastZamerDate();
    const bool out = (first_date != 0 && last < first_date) || (last_date != 0 && last > last_date);
    // Mode 1 also keeps machines without measurements, even when their last date falls outside the
    // range.
    if (!out || (mode == 1 && a->ZamerCount() == 0)) chosen.push_back(a);
  }
  TMachineStatesReport r;
  r.Mode = mode;
  r.IsWorkshop = is_workshop;
  r.Date = date;
  for (TAgregat* a : SortedMachines(chosen)) r.Rows.push_back(MachineStatesRow(mode, *a, date));
  return r;
}

std::string MachineStatesTitle(const TMachineStatesReport& r) {
  if (r.Mode == 0) return LangText(32, 37) + StoredDateToDisplay(DateToKey(r.Date));
  // Modes outside 1..3 are clamped, so the title text stays within 23/1..23/3.
  return LangText(23, std::clamp(r.Mode, 1, 3)) + TodayDisplay();
}

}  // namespace tarnel
