/*
 * Collects one plant's repairs by one service. SelectRepairServices walks every repair of the
 * plant and keeps those with the exact service name and a machine unit, building one row each. It
 * adds up the quality and after-repair percents over the repairs linked to both measurements, then
 * sorts the rows by machine key and date. The averages are computed on demand from those sums.
 */
#include "reports/content/repair_services.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zavod.h"
#include "platform/text/compare.h"
#include "reports/report_lists.h"

namespace tarnel {

namespace {

// For example, a sum of 170 over 2 linked repairs gives 85, shown with one decimal and a percent
// sign.
std::string Average(double sum, int n) { return RealToStr1(0, sum / n) + "%"; }

}  // namespace

// Empty when no repair is linked, so the division by zero never happens.
std::string TRepairServicesReport::AverageQuality() const { return Linked > 0 ? Average(QualitySum, Linked) : ""; }
std::string TRepairServicesReport::AverageAfter() const { return Linked > 0 ? Average(AfterSum, Linked) : ""; }

TRepairServicesReport SelectRepairServices(const std::string& service, const TZavod& zavod) {
  TRepairServicesReport r;
  r.Service = service;
  struct TKeyed {
    std::string Key;
    TRepairServiceRow Row;
  };
  std::vector<TKeyed> keyed;
  for (TRemont* rem : zavod.GetAllRemonts()) {
    if (rem->GetService() != service) continue;
    const auto* a = dynamic_cast<const TAgregat*>(rem->GetMachine());
    if (!a) continue;
    TRepairServiceRow row;
    row.Remont = rem;
    row.Workshop = WorkshopNameOf(*a);
    row.Name = a->GetAgrName();
    row.TechIndex = a->GetTechIndex();
    row.Date = StoredDateToDisplay(rem->GetDate());
    row.Linked = rem->ZamerBefore() && rem->ZamerAfter();
    if (row.Linked) {
      row.Quality = rem->GetQualityPercent();
      row.After = rem->GetAfterPercent();
      ++r.Linked;
      r.QualitySum += row.Quality;
      r.AfterSum += row.After;
    }
    // The key is the machine's sort key, a blank and the stored date, so one machine's repairs
    // come out in date order.
    keyed.push_back({MachineSortKey(*a) + " " + rem->GetDate(), std::move(row)});
  }
  // AnsiCompareText compares without regard to case, and the stable sort keeps equal keys in the
  // order GetAllRemonts gave them.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const TKeyed& x, const TKeyed& y) { return AnsiCompareText(x.Key, y.Key) < 0; });
  for (TKeyed& k : keyed) r.Rows.push_back(std::move(k.Row));
  return r;
}

}  // namespace tarnel
