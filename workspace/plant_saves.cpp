/*
 * Tells the idle save's failures once per run of failing saves through ShowSaveError, asks the
 * exit question, and repeats the close's save until it succeeds or the user ignores or cancels.
 */
#include "workspace/plant_saves.h"

#include <cstdint>

#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/tree_object.h"
#include "plantdb/ui_host.h"
#include "workspace/program_state.h"

namespace tarnel {

void TellIdleSave(bool ok) {
  if (ok) {
    ShowSaveError = true;  // a later failure is told again
  } else if (ShowSaveError) {
    ShowSaveError = false;
    LangMessageDlg(LangText(1, 50), mtError, mbOK | mbHelp, 37);
  }
}

bool ConfirmExit() {
  return !ConfirmOnExit || LangMessageDlg(LangText(1, 38), mtConfirmation, mbYes | mbNo | mbHelp, 64) == mrYes;
}

bool SaveBeforeClose(const std::function<bool()>& save_all) {
  // Without a base there is nothing to save and the close goes on.
  while (GlobalBase) {
    bool ok;
    {
      // The busy cursor ends before the failure question is shown.
      TBusyCursor busy;
      ok = save_all();
    }
    if (ok) return true;
    const std::int32_t answer = LangMessageDlg(LangText(1, 51), mtError, mbCancel | mbRetry | mbIgnore | mbHelp, 38);
    if (answer == mrIgnore) return true;
    if (answer != mrRetry) return false;
  }
  return true;
}

}  // namespace tarnel
