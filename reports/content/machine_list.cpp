/*
 * Builds the rows of the machine list report. SelectMachineList filters the handed list by last
 * measurement date, orders the kept machines with SortedMachines, and turns each one into a row
 * through MachineListRow. MachineListRow reads the machine's name, measurement count, state text,
 * lowest point percent and passport figures, and both writers read the resulting report.
 */
#include "reports/content/machine_list.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "reports/report_lists.h"

namespace tarnel {

namespace {

// State 2 gives language text 32/23, state 3 gives 32/24, and any other state gives 32/22.
const std::string& StateText(int state) { return LangText(32, state == 2 ? 23 : state == 3 ? 24 : 22); }

}  // namespace

TMachineListRow MachineListRow(TAgregat& a) {
  TMachineListRow r;
  r.Machine = &a;
  r.Name = a.GetAgrName();
  r.TechIndex = a.GetTechIndex();
  r.Zamers = a.ZamerCount();
  // LastDate stays empty when there are no measurements; otherwise the display text is turned into
  // the stored form and then into the short form.
  if (r.Zamers > 0) r.LastDate = StoredDateToShort(DisplayToStoredDate(a.LastZamerDateText()));
  r.State = StateText(a.GetState());
  const TNssArray* type = a.GetNss();
  r.Points = type ? std::clamp(type->PointCount(), 0, kMaxPoints) : 0;
  // Points whose trimmed percent text is no number are skipped, and the others are truncated to
  // int, so 87.9 counts as 87. MinPercent stays 100 when nothing parses or every value is above
  // 100.
  for (int p = 1; p <= r.Points; ++p)
    if (const auto v = TryTextToReal(TrimToWidth(a.GetPointPercent(p), 0)))
      r.MinPercent = std::min(r.MinPercent, static_cast<int>(*v));
  r.Power = a.GetPower();
  r.EngineSpeed = a.GetEngineSpeed();
  r.MechSpeed = a.GetMechSpeed();
  return r;
}

TMachineListReport SelectMachineList(TAgregatList list, bool is_workshop, TDateValue first, TDateValue last) {
  std::vector<TAgregat*> kept;
  for (TAgregat* a : list) {
    if (!a) continue;
    if (a->ZamerCount() > 0) {
      const TDateValue d = a->GetLastZamerDate();
      // Machines without measurements skip this test and are always kept; a bound of zero means no
      // bound.
      if ((first != 0 && d < first) || (last != 0 && d > last)) continue;
    }
    kept.push_back(a);
  }
  TMachineListReport r;
  r.IsWorkshop = is_workshop;
  for (TAgregat* a : SortedMachines(kept)) r.Rows.push_back(MachineListRow(*a));
  return r;
}

std::string MachineListWorkshopTitle(const TAgregat& a) { return FormatOneText(LangText(32, 1), WorkshopNameOf(a)); }

}  // namespace tarnel
