/*
 * Defines the workspace globals with their start-up values, which ResetProgramState restores, also
 * clearing MDIHeightDeltas.
 */
#include "workspace/program_state.h"

namespace tarnel {

bool Started = false;
bool Closing = false;
bool ConfirmOnExit = true;
bool ReportsInWord = true;
bool InWebStyle = false;
bool ConfirmOnDelete = true;
bool ShowSaveError = true;
TMeasurementsGroup* MeasurementsGroup = nullptr;
TRepairsGroup* RepairsGroup = nullptr;

void ResetProgramState() {
  Started = false;
  Closing = false;
  ConfirmOnExit = true;
  ReportsInWord = true;
  InWebStyle = false;
  ConfirmOnDelete = true;
  ShowSaveError = true;
  MeasurementsGroup = nullptr;
  RepairsGroup = nullptr;
  MDIHeightDeltas.clear();
}

}  // namespace tarnel
