#include "import/link/link_params.h"

#include "platform/files/inifile.h"
#include "platform/files/program_dir.h"
#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "platform/text/shortstring.h"

namespace tarnel {

TLinkParams LinkParams;

std::string ProgramDirSlash() {
  std::string d = ProgramFileDirectory().string();
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

void FillImportFuncs(std::array<TLinkImportFunc, 256>& funcs, const TLinkTypeEntry* pairs, int pair_count) {
  funcs.fill(nullptr);
  for (int i = 0; pairs && i < pair_count; ++i)
    if (pairs[i].device_type >= 0 && pairs[i].device_type <= 255)
      funcs[static_cast<std::size_t>(pairs[i].device_type)] = pairs[i].func;
}

TLinkImportFunc OwnImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type) {
  return device_type >= 0 && device_type <= 255 ? funcs[static_cast<std::size_t>(device_type)] : nullptr;
}

TLinkImportFunc ImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type) {
  const TLinkImportFunc own = OwnImporterOf(funcs, device_type);
  return own ? own : funcs[5];
}

std::string ReadLinkPriborTypes(const std::string& ini_path, std::int32_t device_type) {
  const TIniFile ini(ini_path);
  return ShortStr(ini.ReadString(LinkDeviceName(device_type), "Types", "\xFF"));
}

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
};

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
  const std::string given = path;
  SetDefaultLinkParams(p);
  const std::string used = given.empty() ? p.IniPath : given;
  const TIniFile ini(used);
  p.IniPath = ShortStr(used);

  int com = ini.ReadInteger("Main", "ComPort", 1);
  if (policy.com_as_byte) com = static_cast<std::uint8_t>(com);
  p.ComPort = static_cast<std::uint8_t>(com < 1 || com > policy.com_last ? policy.com_fallback : com);
  int baud = ini.ReadInteger("Main", "BaudRate", 0);
  if (baud < 0 || baud > 4) baud = 0;
  p.BaudCode = BaudCodeOfIndex(baud, policy.baud_codes);
  const int lpt = ini.ReadInteger("Main", "LptPort", 1);
  p.LptPort = (lpt < 1 || lpt > 4) ? 1 : lpt;
  p.LptDosDriver = false;
  p.DosDriver = false;
  const int status = ini.ReadInteger("Main", "Status", 2);
  p.Status = static_cast<std::uint8_t>((status < 0 || status > policy.status_last) ? lsUsb : status);
  p.RepeatCount = ini.ReadInteger("Parameters", "RepeatCount", 3);
  p.TimeOut = 5000;
  if (policy.first_byte_waits) p.FirstByteTimeOut = p.TimeOut;
  p.IP = ShortStr(ini.ReadString("Main", "IP", "192.168.0.1"));
  p.EthernetPort =
      policy.fixed_ethernet_port ? policy.fixed_ethernet_port : ini.ReadInteger("Main", "EthernetPort", 21173);
  if (policy.temp_dir) {
    // An absolute folder is taken as it is; a relative one lies in the host's folder.
    const std::string temp = ini.ReadString("Main", "TempDir", "Temp");
    p.WorkDir = ShortStr(!temp.empty() && temp.front() == '/' ? temp : ProgramDirSlash() + temp);
  } else {
    p.WorkDir = ShortStr(ProgramDirSlash() + "TEMP");
  }
  if (policy.flash_dir) {
    std::string flash = ini.ReadString("Main", "FlashDir", ProgramDirSlash());
    if (!flash.empty() && flash.back() != '/') flash += '/';
    p.FlashDir = ShortStr(flash);
  }
  for (int i = 0; i < 5; ++i)
    p.ComDevices[i] = ini.ReadString("ComPorts", "COM" + std::to_string(i + 1), p.ComDevices[i]);
}

void SaveLinkParams(const std::string& path, const TLinkParams& p) {
  TIniFile ini(path.empty() ? p.IniPath : path);
  ini.WriteInteger("Main", "Status", p.Status);
  ini.WriteInteger("Main", "ComPort", p.ComPort);
  ini.WriteInteger("Main", "BaudRate", BaudIndexOfCode(p.BaudCode));
  ini.WriteInteger("Main", "LptPort", p.LptPort);
  ini.WriteBool("Main", "LptDosDriver", p.LptDosDriver);
  ini.WriteString("Main", "IP", p.IP);
  ini.WriteInteger("Main", "EthernetPort", p.EthernetPort);
  ini.WriteString("Main", "FlashDir", p.FlashDir);
  ini.WriteInteger("Parameters", "RepeatCount", p.RepeatCount);
}

std::vector<int> ParseLinkTypes(const std::string& types) {
  std::vector<int> kinds;
  for (std::size_t i = 0; i + 3 <= types.size(); i += 3) {
    if (auto v = ParseDelphiInt(types.substr(i, 3))) kinds.push_back(*v);
  }
  return kinds;
}

bool LinkTypesHave(const std::string& types, int kind) {
  for (int k : ParseLinkTypes(types))
    if (k == kind) return true;
  return false;
}

}  // namespace tarnel
