/*
 * Pastes cut machine units into a workshop: each unit that moves leaves the cut list, and one
 * error message is shown if any unit remains.
 */
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "workspace/batch_hook.h"
#include "workspace/window_services.h"

namespace tarnel {

void PasteCutMachines(std::vector<std::unique_ptr<TAgregat>>& cut, TZeh* zeh) {
  for (auto it = cut.begin(); it != cut.end();) {
    // Erase returns the next iterator, so the loop stays valid; null entries and units that do not
    // move stay in the list.
    if (*it && (*it)->MoveToZeh(zeh, *it))
      it = cut.erase(it);
    else
      ++it;
  }
  if (!cut.empty()) LangMessageDlg(LangText(27, 6), mtError, mbOK | mbHelp, 71);
}

}  // namespace tarnel
