#pragma once
// The clearing of the bases: old measurements (by date, by count or both) and old
// repairs deleted from every machine unit of the chosen plants, and the rule that
// enables the clearing dialog's OK.
#include <string>
#include <vector>

#include "plantdb/date_key.h"

namespace tarnel {

class TGlobalBase;
class TZavod;
class TTreeView;

struct TClearingOptions {
  bool ZamersByDate = false;   // CheckBox3
  bool ZamersByCount = false;  // CheckBox4
  bool Remonts = false;        // CheckBox2
  TDateValue ZamerLimit = 0;   // measurements dated before it go
  double KeepCount = 6;        // measurements beyond the newest N go
  TDateValue RemontLimit = 0;  // repairs dated before it go
};

struct TClearingResult {
  int Deleted = 0;  // measurements and repairs
  bool Failed = false;
  std::string Error;  // what stopped the pass
};

// The pass over the plants in the given order, their workshops in sorted order and
// their machine units in list order. Stops at the first failure; what was deleted
// stays, and the unit in work gets its loaded flag back and is recalculated.
TClearingResult ClearBases(const std::vector<TZavod*>& plants, const TClearingOptions& options,
                           TTreeView* view = nullptr);

// The plants of the base in the clearing dialog's list order: by name, as the user's
// language compares them.
std::vector<TZavod*> ClearingPlantList(const TGlobalBase& base);

// After the dialog's OK: the question, then the pass; a failure is told with the count
// deleted until then. False when the user declined.
bool ClearBasesAfterQuestion(const std::vector<TZavod*>& plants, const TClearingOptions& options,
                             TTreeView* view = nullptr);

// The clearing dialog's input as CheckInput sees it.
struct TClearingInput {
  bool AllPlants = true;
  int CheckedPlants = 0;
  bool ZamersByDate = false, ZamersByCount = false, Remonts = false;
  bool ZamerDateValid = false, RemontDateValid = false;
  int Count = 6;
};
bool ClearingInputOk(const TClearingInput& in);

}  // namespace tarnel
