#pragma once
// The frame's saves of the modified plants, without widgets: the save whenever the
// program is idle tells a failure once per failing stretch; the close asks first
// (while ConfirmOnExit is set) and then saves until the save succeeds, the user
// ignores the failure (the changes are lost) or cancels the close.
#include <functional>

namespace tarnel {

// The idle save's outcome: a failure is told unless the one before already was.
void TellIdleSave(bool ok);

// The close's question; true to go on.
bool ConfirmExit();

// The saves of the close while there is a base; false when the user cancels (the
// program stays open).
bool SaveBeforeClose(const std::function<bool()>& save_all);

}  // namespace tarnel
