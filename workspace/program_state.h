#pragma once
// Program-wide state of the workspace: the start-up and close flags, the switch copies
// the commands read, and the MDI height bookkeeping.
#include <cstdint>
#include <vector>
#include "import/import_services.h"  // MDIHeightDeltas

namespace tarnel {

class TMeasurementsGroup;
class TRepairsGroup;

// The main window's creation completed.
extern bool Started;
// The main window decided to close; the tree window ignores input from then on.
extern bool Closing;
extern bool ConfirmOnExit;
extern bool ReportsInWord;
// Copy of the web-style switch: single clicks act in the trees and lists.
extern bool InWebStyle;
// Every delete asks first while it is set (always, from start-up on).
extern bool ConfirmOnDelete;
// Cleared by the first failed idle save of a run, set again by a save that succeeds.
extern bool ShowSaveError;

// The group markers, made by the tree window after the plant base.
extern TMeasurementsGroup* MeasurementsGroup;
extern TRepairsGroup* RepairsGroup;

// Puts every flag back to its value before start-up (tests).
void ResetProgramState();

}  // namespace tarnel
