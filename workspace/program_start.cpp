/*
 * Start-up steps without a window, all on ProgramDir and the ini: loading the language, locking
 * the program directory, opening the plant base, and writing the settings of a run that showed no
 * window.
 */
#include "workspace/program_start.h"

#include <exception>
#include <filesystem>

#include "import/link_run.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "workspace/main_settings.h"
#include "workspace/program_state.h"

namespace tarnel {

bool LoadProgramLanguage(const TIniFile& ini) {
  return LoadLanguage(ProgramDir, ini.ReadString(kMainSection, "Language", TMainSettings{}.Language));
}

bool LockProgramDir(const TIniFile& ini, TLockFile& lock) {
  // The set-aside warning comes first, whether or not the lock is then taken.
  if (const std::string set_aside = SettingsFileSetAsideText(ini); !set_aside.empty())
    LangMessageDlg(set_aside, mtWarning, mbOK, 0);
  if (lock.Acquire(std::filesystem::path(ProgramDir) / kLockFileName)) {
    // A run ended midway (a signal, a kill) leaves its download's unfinished file.
    RemoveUnfinishedDownloads(ProgramDir);
    return true;
  }
  LangMessageDlg(LangText(1, 54), mtError, mbOK | mbHelp, 32);
  return false;
}

std::unique_ptr<TGlobalBase> OpenProgramBase(TTreeView* view) {
  try {
    return std::make_unique<TGlobalBase>(ProgramDir, view);
  } catch (const std::exception&) {
    // After this failure the exit question is turned off, so the close that follows asks nothing.
    ConfirmOnExit = false;
    LangMessageDlg(LangText(1, 7), mtError, mbOK | mbHelp, 34);
    return nullptr;
  }
}

void StoreSettingsOfARunWithoutWindows() {
  TIniFile ini(std::filesystem::path(ProgramDir) / kIniFileName);
  ini.HoldWrites();
  for (const char* section : {kChildSection, kMainSection})
    if (const TWindowPlacement p = ReadPlacement(ini, section); p.Valid()) WritePlacement(ini, section, p);
  // Writes the switches as they were read, defaults included when the file had none.
  WriteMainSwitches(ini, ReadMainSettings(ini));
  ini.Flush();
}

}  // namespace tarnel
