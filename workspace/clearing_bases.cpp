/*
 * Deletes old measurements and repairs over the given plants' workshops and machine units.
 * ClearUnit always takes the first record of a list and deletes until one is kept, inside a
 * TUnloadedUnit guard. ClearBases wraps the whole pass in a tree update guard and busy cursor and
 * turns an exception into its result; ClearBasesAfterQuestion asks first and reports a failure.
 * ClearingPlantList and ClearingInputOk give the dialog its list order and its OK rule.
 */
#include "workspace/clearing_bases.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tree_node.h"
#include "plantdb/tree_object.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/compare.h"

namespace tarnel {
namespace {

// Removals must not re-archive measurements: the unit is unloaded while its children
// go, and loaded (and recalculated when something went) again also after a failure.
class TUnloadedUnit {
 public:
  explicit TUnloadedUnit(TAgregat* a) : a_(a) { a_->SetLoaded(false); }
  ~TUnloadedUnit() {
    a_->SetLoaded(true);
    if (changed) a_->RecalcState();
  }
  TUnloadedUnit(const TUnloadedUnit&) = delete;
  TUnloadedUnit& operator=(const TUnloadedUnit&) = delete;
  bool changed = false;

 private:
  TAgregat* a_;
};

int ClearUnit(TAgregat* a, const TClearingOptions& o) {
  int deleted = 0;
  TUnloadedUnit unit(a);
  if (o.ZamersByDate || o.ZamersByCount) {
    while (a->ZamerCount() > 0) {
      TMeasurement* oldest = a->GetZamerObj(0);
      // Old means dated strictly before ZamerLimit.
      const bool old = o.ZamerLimit > oldest->GetDateValue();
      const bool many = a->ZamerCount() > o.KeepCount;
      // With both options a measurement goes only when old and beyond the kept count. Example by
      // count alone: KeepCount 6 and 10 measurements, the first 4 go.
      const bool go = o.ZamersByDate && o.ZamersByCount ? old && many : o.ZamersByDate ? old : many;
      if (!go) break;
      a->RemoveZamer(oldest);
      unit.changed = true;
      ++deleted;
    }
  }
  if (o.Remonts) {
    while (a->RemontCount() > 0) {
      TRepair* oldest = a->GetRemontObj(0);
      // Repairs go only by date, stopping at the first one not before RemontLimit.
      if (!(o.RemontLimit > oldest->GetDateValue())) break;
      a->RemoveRemont(oldest);
      unit.changed = true;
      ++deleted;
    }
  }
  return deleted;
}

}  // namespace

TClearingResult ClearBases(const std::vector<TZavod*>& plants, const TClearingOptions& options, TTreeView* view) {
  TClearingResult result;
  TTreeUpdateGuard guard(view);
  TBusyCursor busy;
  try {
    for (TZavod* z : plants)
      for (int i = 0; i < z->ZehCount(); ++i) {
        TZeh* zeh = z->GetZeh(i);
        for (int k = 0; k < zeh->AgregatCount(); ++k) result.Deleted += ClearUnit(zeh->GetAgregat(k), options);
      }
  } catch (const std::exception& e) {
    result.Failed = true;
    result.Error = e.what();
  } catch (...) {
    result.Failed = true;
  }
  return result;
}

std::vector<TZavod*> ClearingPlantList(const TGlobalBase& base) {
  std::vector<TZavod*> plants;
  for (int i = 0; i < base.ZavodCount(); ++i) plants.push_back(base.GetZavod(i));
  // Stable, so plants with equal names keep the base's order.
  std::stable_sort(plants.begin(), plants.end(),
                   [](const TZavod* a, const TZavod* b) { return AnsiCompareText(a->GetName(), b->GetName()) < 0; });
  return plants;
}

bool ClearBasesAfterQuestion(const std::vector<TZavod*>& plants, const TClearingOptions& options, TTreeView* view) {
  if (LangMessageDlg(LangText(1, 64), mtConfirmation, mbYes | mbNo | mbHelp, 76) != mrYes) return false;
  const TClearingResult r = ClearBases(plants, options, view);
  // True is returned after a failure as well; only declining gives false.
  if (r.Failed) LangMessageDlg(LangText(1, 70) + std::to_string(r.Deleted), mtError, mbOK | mbHelp, 76);
  return true;
}

bool ClearingInputOk(const TClearingInput& in) {
  bool ok = in.AllPlants || in.CheckedPlants > 0;
  ok = ok && (in.ZamersByDate || in.ZamersByCount || in.Remonts);
  if (in.Remonts) ok = ok && in.RemontDateValid;
  if (in.ZamersByDate) ok = ok && in.ZamerDateValid;
  // Count is checked only while the rest is OK; a negative count fails it.
  if (in.ZamersByCount && ok) ok = in.Count >= 0;
  return ok;
}

}  // namespace tarnel
