#pragma once
// The switches of section "Main" of Tarnel.ini. Booleans are texts: "TRUE"/"FALSE"
// are written; "TRUE", "YES", "Y" read as true and "FALSE", "NO", "N" as false, any
// other text as the default.
#include <string>
#include <string_view>

#include "platform/files/inifile.h"

namespace tarnel {

inline constexpr const char* kIniFileName = "Tarnel.ini";
inline constexpr const char* kMainSection = "Main";
inline constexpr const char* kChildSection = "Child";

struct TMainSettings {
  std::string Language = "Russian.dll";
  bool InWebStyle = false;
  bool ShowTrayIcon = false;
  bool ConfirmOnExit = true;
  bool ReportsInWord = true;
  bool OnAdditionUsePrevData = true;
};

bool ReadIniBoolText(const TIniFile& ini, std::string_view section, std::string_view key, bool def);
bool WriteIniBoolText(TIniFile& ini, std::string_view section, std::string_view key, bool value);

TMainSettings ReadMainSettings(const TIniFile& ini);
// The six switches in their order of writing (SaveOnIdle always "FALSE"); false when
// the file could not be written.
bool WriteMainSwitches(TIniFile& ini, const TMainSettings& s);

// How far screens' coordinates reach: a position or size stored beyond it was made on
// no screen (and would overflow a rectangle's sums); it reads as not stored.
inline constexpr int kScreenReach = 32767;
// A window's coordinate or length stored under key; def when missing or beyond reach.
int ReadScreenValue(const TIniFile& ini, std::string_view section, std::string_view key, int def);

// A window's placement: position, size and whether it is maximized.
struct TWindowPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Maximized = false;
  bool Valid() const { return Width > 0 && Height > 0; }
};
// Not stored (all 0) when a value of it lies beyond the screens' reach.
TWindowPlacement ReadPlacement(const TIniFile& ini, std::string_view section);
bool WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& p);

}  // namespace tarnel
