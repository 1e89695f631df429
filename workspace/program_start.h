#pragma once
// The steps of the program's start that need no window, taken by the main window and
// by a batch run without a display alike.
#include <memory>
#include <string_view>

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

// Whether a Qt platform name (as QT_QPA_PLATFORM gives it, the first of a list, with
// or without options) is one that draws nowhere, so that nobody can answer a window.
bool PlatformDrawsNowhere(std::string_view platform);
// Whether the environment names a display to show windows on: the Qt platform chosen
// (the first of its list that can start: X or Wayland only with their display named)
// draws somewhere, or, none chosen, an X or Wayland display is named. The one rule of
// every start, with windows or in the batch mode.
bool DisplayNamed();

}  // namespace tarnel
