/*
 * Reads and writes the link's settings in an INI file and keeps them in the global LinkParams.
 * LoadLinkParams resets to defaults, then overlays what ReadLinkIni reads under a
 * TLinkSettingsPolicy, which decides which keys are read, their ranges and their fallbacks.
 * SaveLinkParams writes back the keys listed in kProgramSettings.written. Beside this it fills a
 * 256-slot table of import functions by device type, and reads and writes a device's "Types" list
 * as concatenated three-character items.
 */
#include "import/link/link_params.h"

#include <cstdio>

#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "platform/files/inifile.h"
#include "platform/files/program_dir.h"
#include "platform/text/shortstring.h"

namespace tarnel {

TLinkParams LinkParams;

// Ensures a trailing slash so that names can be appended. "/opt/app" becomes "/opt/app/", and an
// empty directory gives "/".
std::string ProgramDirSlash() {
  std::string d = ProgramFileDirectory().string();
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

// Slots no pair names stay null, and types outside 0 to 255 are skipped. A later pair with the
// same type overwrites an earlier one. Null pairs or a count of zero or less leave every slot
// null.
void FillImportFuncs(std::array<TLinkImportFunc, 256>& funcs, const TLinkTypeEntry* pairs, int pair_count) {
  funcs.fill(nullptr);
  for (int i = 0; pairs && i < pair_count; ++i)
    if (pairs[i].device_type >= 0 && pairs[i].device_type <= 255)
      funcs[static_cast<std::size_t>(pairs[i].device_type)] = pairs[i].func;
}

TLinkImportFunc OwnImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type) {
  return device_type >= 0 && device_type <= 255 ? funcs[static_cast<std::size_t>(device_type)] : nullptr;
}

// A type with no function of its own, or one outside 0 to 255, gets slot 5's function, which may
// itself be null.
TLinkImportFunc ImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type) {
  const TLinkImportFunc own = OwnImporterOf(funcs, device_type);
  return own ? own : funcs[5];
}

std::string ReadLinkPriborTypes(const std::string& ini_path, std::int32_t device_type) {
  const TIniFile ini(ini_path);
  return ShortStr(ini.ReadString(LinkDeviceName(device_type), "Types", "\xFF"));
}

// Reads the COM port as a byte clamped to 1 to 5 with fallback 3, reads FlashDir but not TempDir
// or the setup keys, and defaults RepeatCount to 3. HelpFile and TempDir are never written.
const TLinkSettingsPolicy kProgramSettings = {
    .baud_codes = kProgramBaudCodes,
    .com_as_byte = true,
    .com_last = 5,
    .com_fallback = 3,
    .status_last = lsFolder,
    .fixed_ethernet_port = 0,
    .flash_dir = true,
    .temp_dir = false,
    .first_byte_waits = false,
    .repeat_default = 3,
    .setup_keys = false,
    .written = {TLinkIniKey::Status, TLinkIniKey::ComPort, TLinkIniKey::BaudRate, TLinkIniKey::LptPort,
                TLinkIniKey::LptDosDriver, TLinkIniKey::IP, TLinkIniKey::EthernetPort, TLinkIniKey::FlashDir,
                TLinkIniKey::RepeatCount},
};

TLinkIniValues ReadLinkIni(const TIniFile& ini, const TLinkSettingsPolicy& policy) {
  TLinkIniValues v;
  int com = ini.ReadInteger("Main", "ComPort", 1);
  // The value is truncated to 8 bits before the range check. So 257 becomes 1 and is kept, while 7
  // exceeds com_last 5 and becomes com_fallback 3.
  if (policy.com_as_byte) com = static_cast<std::uint8_t>(com);
  v.ComPort = com < 1 || com > policy.com_last ? policy.com_fallback : com;
  int baud = ini.ReadInteger("Main", "BaudRate", 0);
  // An index outside 0 to 4 falls back to 0 before it is mapped to a code.
  if (baud < 0 || baud > 4) baud = 0;
  v.BaudCode = BaudCodeOfIndex(baud, policy.baud_codes);
  const int lpt = ini.ReadInteger("Main", "LptPort", 1);
  v.LptPort = lpt < 1 || lpt > 4 ? 1 : lpt;
  if (policy.setup_keys) v.LptDosDriver = ini.ReadBool("Main", "LptDosDriver", false);
  const int status = ini.ReadInteger("Main", "Status", 2);
  // A value outside 0 to status_last becomes lsUsb, while an absent key reads as 2 and is kept if
  // in range.
  v.Status = static_cast<std::uint8_t>(status < 0 || status > policy.status_last ? lsUsb : status);
  v.RepeatCount = ini.ReadInteger("Parameters", "RepeatCount", policy.repeat_default);
  v.IP = ShortStr(ini.ReadString("Main", "IP", "192.168.0.1"));
  v.EthernetPort =
      policy.fixed_ethernet_port ? policy.fixed_ethernet_port : ini.ReadInteger("Main", "EthernetPort", 21173);
  if (policy.setup_keys) v.HelpFile = ShortStr(ini.ReadString("Main", "HelpFile", "LINK.HLP"));
  if (policy.temp_dir) v.TempDir = ShortStr(ini.ReadString("Main", "TempDir", "Temp"));
  if (policy.flash_dir) {
    std::string flash = ini.ReadString("Main", "FlashDir", ProgramDirSlash());
    if (!flash.empty() && flash.back() != '/') flash += '/';
    v.FlashDir = ShortStr(flash);
  }
  return v;
}

bool WriteLinkIni(TIniFile& ini, const TLinkIniValues& v, const TLinkSettingsPolicy& policy) {
  bool ok = true;
  // Writes run in list order. Putting the write before "&& ok" keeps a failed write from skipping
  // later ones, and any failure makes the result false.
  for (const TLinkIniKey key : policy.written) {
    switch (key) {
      case TLinkIniKey::Status:
        ok = ini.WriteInteger("Main", "Status", v.Status) && ok;
        break;
      case TLinkIniKey::ComPort:
        ok = ini.WriteInteger("Main", "ComPort", v.ComPort) && ok;
        break;
      case TLinkIniKey::BaudRate:
        // The INI stores the baud rate as an index, so the code is turned back into one, reversing
        // ReadLinkIni.
        ok = ini.WriteInteger("Main", "BaudRate", BaudIndexOfCode(v.BaudCode, policy.baud_codes)) && ok;
        break;
      case TLinkIniKey::LptPort:
        ok = ini.WriteInteger("Main", "LptPort", v.LptPort) && ok;
        break;
      case TLinkIniKey::LptDosDriver:
        ok = ini.WriteBool("Main", "LptDosDriver", v.LptDosDriver) && ok;
        break;
      case TLinkIniKey::IP:
        ok = ini.WriteString("Main", "IP", v.IP) && ok;
        break;
      case TLinkIniKey::EthernetPort:
        ok = ini.WriteInteger("Main", "EthernetPort", v.EthernetPort) && ok;
        break;
      case TLinkIniKey::FlashDir:
        ok = ini.WriteString("Main", "FlashDir", v.FlashDir) && ok;
        break;
      case TLinkIniKey::RepeatCount:
        ok = ini.WriteInteger("Parameters", "RepeatCount", v.RepeatCount) && ok;
        break;
      case TLinkIniKey::HelpFile:
        ok = ini.WriteString("Main", "HelpFile", v.HelpFile) && ok;
        break;
      case TLinkIniKey::TempDir:
        ok = ini.WriteString("Main", "TempDir", v.TempDir) && ok;
        break;
    }
  }
  return ok;
}

std::int32_t WriteLinkPriborTypes(const std::string& ini_path, std::int32_t device_type, const std::int32_t* kinds,
                                  std::int32_t count) {
  // Returns -66 for a missing file, -67 for a bad argument or a failed write, and 1 on success.
  if (!LinkFileExists(ini_path)) return -66;
  // A device type or kind that is no byte of the protocol names nothing to keep.
  const auto is_byte = [](std::int32_t v) { return v >= 0 && v <= 255; };
  if (!is_byte(device_type) || count < 0 || (count > 0 && !kinds)) return -67;
  for (std::int32_t i = 0; i < count; ++i)
    if (!is_byte(kinds[i])) return -67;
  std::string text;
  for (std::int32_t i = 0; i < count; ++i) {
    char item[8];
    // Each kind becomes "$" and two uppercase hex digits, so {10, 255} gives "$0A$FF". These are
    // the three-character items that ParseLinkTypes steps through.
    std::snprintf(item, sizeof item, "$%02X", static_cast<unsigned>(kinds[i]));
    text += item;
  }
  TIniFile ini(ini_path);
  return ini.WriteString(LinkDeviceName(device_type), "Types", ShortStr(text)) ? 1 : -67;
}

void SetDefaultLinkParams(TLinkParams& p) {
  p = TLinkParams{};
  p.Status = lsUsb;
  p.TimeOut = 5000;
  p.RepeatCount = 3;
  p.ComPort = 1;
  p.DataBits = 4;
  p.BaudCode = 6;
  p.InBufferSize = 9216;
  p.OutBufferSize = 9216;
  p.IP = "192.168.0.1";
  p.EthernetPort = 21173;
  p.EthernetTimeOut = 3000;
  p.LptPort = 1;
  p.LptTimeOut = 250;
  p.LptBaseAddress = 0x378;
  p.IniPath = "INI/LINK.INI";
  p.FlashDir = ProgramDirSlash();
  for (int i = 0; i < 5; ++i) p.ComDevices[i] = "/dev/ttyS" + std::to_string(i);
  LinkTrace("SetDefaultLinkParams LinkParams.Import:=nil");
}

// LoadLinkParams resets every field to its default, so the fields not held in the INI are carried
// over from the current parameters by hand.
void ReloadLinkParams(TLinkParams& p, const TLinkSettingsPolicy& policy) {
  TLinkParams fresh;
  LoadLinkParams(p.IniPath, fresh, policy);
  fresh.WorkDir = p.WorkDir;
  fresh.ImportFuncs = p.ImportFuncs;
  fresh.Import = p.Import;
  fresh.Types = p.Types;
  p = fresh;
}

void LoadLinkParams(const std::string& path, TLinkParams& p, const TLinkSettingsPolicy& policy) {
  // A copy is needed because ReloadLinkParams passes p.IniPath itself, which SetDefaultLinkParams
  // overwrites on the next line.
  const std::string given = path;
  SetDefaultLinkParams(p);
  const std::string used = given.empty() ? p.IniPath : given;
  const TIniFile ini(used);
  p.IniPath = ShortStr(used);

  const TLinkIniValues v = ReadLinkIni(ini, policy);
  p.ComPort = static_cast<std::uint8_t>(v.ComPort);
  p.BaudCode = v.BaudCode;
  p.LptPort = v.LptPort;
  // Left false after loading, whatever ReadLinkIni read.
  p.LptDosDriver = false;
  p.Status = v.Status;
  p.RepeatCount = v.RepeatCount;
  p.TimeOut = 5000;
  // TimeOut is reset to 5000 on each load. FirstByteTimeOut follows it only when the policy asks,
  // and otherwise keeps its default.
  if (policy.first_byte_waits) p.FirstByteTimeOut = p.TimeOut;
  p.IP = v.IP;
  p.EthernetPort = v.EthernetPort;
  if (policy.temp_dir) {
    // An absolute folder is taken as it is; a relative one lies in the host's folder.
    const std::string& temp = v.TempDir;
    // "/data/tmp" is kept as it is, while "Temp" becomes the program folder plus "Temp".
    p.WorkDir = ShortStr(!temp.empty() && temp.front() == '/' ? temp : ProgramDirSlash() + temp);
  } else {
    p.WorkDir = ShortStr(ProgramDirSlash() + "TEMP");
  }
  if (policy.flash_dir) p.FlashDir = v.FlashDir;
  // Keys COM1 to COM5 fill slots 0 to 4. A missing key keeps the default, so COM1 falls back to
  // "/dev/ttyS0".
  for (int i = 0; i < 5; ++i)
    p.ComDevices[i] = ini.ReadString("ComPorts", "COM" + std::to_string(i + 1), p.ComDevices[i]);
}

void SaveLinkParams(const std::string& path, const TLinkParams& p) {
  // An empty path writes to p.IniPath. The keys are always those of kProgramSettings, and the
  // write result is ignored.
  TIniFile ini(path.empty() ? p.IniPath : path);
  TLinkIniValues v;
  v.Status = p.Status;
  v.ComPort = p.ComPort;
  v.BaudCode = p.BaudCode;
  v.LptPort = p.LptPort;
  v.LptDosDriver = p.LptDosDriver;
  v.IP = p.IP;
  v.EthernetPort = p.EthernetPort;
  v.FlashDir = p.FlashDir;
  v.RepeatCount = p.RepeatCount;
  WriteLinkIni(ini, v, kProgramSettings);
}

std::vector<int> ParseLinkTypes(const std::string& types) {
  std::vector<int> kinds;
  // Steps by three characters, so a trailing fragment shorter than three is ignored, and items
  // ParseDelphiInt rejects are skipped.
  for (std::size_t i = 0; i + 3 <= types.size(); i += 3) {
    if (auto v = ParseDelphiInt(types.substr(i, 3))) kinds.push_back(*v);
  }
  return kinds;
}

// Parses the whole string again on each call.
bool LinkTypesHave(const std::string& types, int kind) {
  for (int k : ParseLinkTypes(types))
    if (k == kind) return true;
  return false;
}

}  // namespace tarnel
