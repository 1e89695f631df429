/*
 * Reads and writes the program's Main section and window placements through TIniFile. Booleans
 * travel as texts via ReadIniBoolText and WriteIniBoolText. Window values are checked against
 * kScreenReach, so a stored value that no screen could produce reads as not stored.
 */
#include "workspace/main_settings.h"

#include "platform/text/compare.h"

namespace tarnel {

bool ReadIniBoolText(const TIniFile& ini, std::string_view section, std::string_view key, bool def) {
  // A missing key returns the default without parsing.
  const auto v = ini.Find(section, key);
  if (!v) return def;
  // Upper-casing first makes the match case-insensitive, so "yes" reads as true while "1" or "on"
  // falls back to def.
  const std::string t = AnsiUpperCase(*v);
  if (t == "TRUE" || t == "YES" || t == "Y") return true;
  if (t == "FALSE" || t == "NO" || t == "N") return false;
  return def;
}

bool WriteIniBoolText(TIniFile& ini, std::string_view section, std::string_view key, bool value) {
  return ini.WriteString(section, key, value ? "TRUE" : "FALSE");
}

TMainSettings ReadMainSettings(const TIniFile& ini) {
  TMainSettings s;
  // Each field's initializer serves as the default for a missing key.
  s.Language = ini.ReadString(kMainSection, "Language", s.Language);
  s.InWebStyle = ReadIniBoolText(ini, kMainSection, "InWebStyle", s.InWebStyle);
  s.ShowTrayIcon = ReadIniBoolText(ini, kMainSection, "ShowTrayIcon", s.ShowTrayIcon);
  s.ConfirmOnExit = ReadIniBoolText(ini, kMainSection, "ConfirmOnExit", s.ConfirmOnExit);
  s.ReportsInWord = ReadIniBoolText(ini, kMainSection, "ReportsInWord", s.ReportsInWord);
  s.OnAdditionUsePrevData = ReadIniBoolText(ini, kMainSection, "OnAdditionUsePrevData", s.OnAdditionUsePrevData);
  return s;
}

bool WriteMainSwitches(TIniFile& ini, const TMainSettings& s) {
  bool ok = WriteIniBoolText(ini, kMainSection, "OnAdditionUsePrevData", s.OnAdditionUsePrevData);
  // Each write stands before "&& ok" so every key is written even after a failure; the result is
  // true only if all succeeded.
  ok = WriteIniBoolText(ini, kMainSection, "InWebStyle", s.InWebStyle) && ok;
  ok = WriteIniBoolText(ini, kMainSection, "SaveOnIdle", false) && ok;
  ok = WriteIniBoolText(ini, kMainSection, "ShowTrayIcon", s.ShowTrayIcon) && ok;
  ok = WriteIniBoolText(ini, kMainSection, "ConfirmOnExit", s.ConfirmOnExit) && ok;
  ok = WriteIniBoolText(ini, kMainSection, "ReportsInWord", s.ReportsInWord) && ok;
  return ok;
}

namespace {
bool WithinScreens(int v) { return v >= -kScreenReach && v <= kScreenReach; }
}  // namespace

int ReadScreenValue(const TIniFile& ini, std::string_view section, std::string_view key, int def) {
  const int v = ini.ReadInteger(section, key, def);
  return WithinScreens(v) ? v : def;
}

TWindowPlacement ReadPlacement(const TIniFile& ini, std::string_view section) {
  TWindowPlacement p;
  p.Left = ini.ReadInteger(section, "Left", 0);
  p.Top = ini.ReadInteger(section, "Top", 0);
  p.Width = ini.ReadInteger(section, "Width", 0);
  p.Height = ini.ReadInteger(section, "Height", 0);
  // One out-of-reach value discards the whole placement, giving an all-zero one whose Valid() is
  // false, e.g. Width 40000 even with a good Left.
  for (const int v : {p.Left, p.Top, p.Width, p.Height})
    if (!WithinScreens(v)) return {};
  // WindowState 2 is what WritePlacement stores for a maximized window; any other value reads as
  // not maximized.
  p.Maximized = ini.ReadInteger(section, "WindowState", 0) == 2;
  return p;
}

bool WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& p) {
  bool ok = ini.WriteInteger(section, "Left", p.Left);
  ok = ini.WriteInteger(section, "Top", p.Top) && ok;
  ok = ini.WriteInteger(section, "Width", p.Width) && ok;
  ok = ini.WriteInteger(section, "Height", p.Height) && ok;
  ok = ini.WriteInteger(section, "WindowState", p.Maximized ? 2 : 0) && ok;
  return ok;
}

}  // namespace tarnel
