#pragma once
// The steps of the program's start that need no window, taken by the main window and
// by a batch run without a display alike.
#include <memory>

#include "platform/files/inifile.h"
#include "workspace/lock_file.h"

namespace tarnel {

class TGlobalBase;
class TTreeView;

// The language library the settings name; false when it cannot be loaded (the
// language module has said why).
bool LoadProgramLanguage(const TIniFile& ini);
// The warning of a settings file that was set aside, then the lock of the program
// directory; false, after its message, when another copy of the program holds it.
// Taken, it clears the work folder of downloads a run ended midway left unfinished.
bool LockProgramDir(const TIniFile& ini, TLockFile& lock);
// The plant base of the program directory over its reference tables, not yet loaded;
// none, after its message, when a reference table is bad.
std::unique_ptr<TGlobalBase> OpenProgramBase(TTreeView* view);
// What the end of a started run writes of Tarnel.ini, for a run that showed no window:
// the tree and main window placements as they were stored and the switches as read, so
// that the file ends as a run with windows leaves it (a first run writes the switches).
void StoreSettingsOfARunWithoutWindows();

}  // namespace tarnel
