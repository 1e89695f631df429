#include "linklib/lib_params.h"

#include "platform/files/inifile.h"
#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "platform/text/shortstring.h"

namespace tarnel::linklib {

namespace {
constexpr TBaudTable kLibBaudCodes = {0, 12, 11, 9, 6};
constexpr int kLibBaudRates[5] = {0, 115200, 57600, 38400, 9600};
}  // namespace

std::uint8_t LibBaudCodeOfIndex(int index) { return BaudCodeOfIndex(index, kLibBaudCodes); }

int LibBaudIndexOfCode(std::uint8_t code) { return BaudIndexOfCode(code, kLibBaudCodes); }

std::string LibBaudCodeText(std::uint8_t code) {
  if (code == 0) return "AUTO";
  const int i = LibBaudIndexOfCode(code);
  return i > 0 ? std::to_string(kLibBaudRates[i]) : BaudCodeText(code);
}

const TLinkSettingsPolicy kLibrarySettings = {
    .baud_codes = kLibBaudCodes,
    .com_as_byte = false,
    .com_last = 4,
    .com_fallback = 1,
    .status_last = lsEthernet,
    .fixed_ethernet_port = kLibEthernetPort,
    .flash_dir = false,
    .temp_dir = true,
    .first_byte_waits = true,
};

void LoadLinkParams(const std::string& path) { tarnel::LoadLinkParams(path, LinkParams, kLibrarySettings); }

void ReloadLinkParams() { tarnel::ReloadLinkParams(LinkParams, kLibrarySettings); }

TSetupValues ReadSetupValues(const TIniFile& ini) {
  TSetupValues v;
  const int com = ini.ReadInteger("Main", "ComPort", 1);
  v.ComPort = com < 1 || com > 4 ? 1 : com;
  int baud = ini.ReadInteger("Main", "BaudRate", 0);
  if (baud < 0 || baud > 4) baud = 0;
  v.BaudCode = LibBaudCodeOfIndex(baud);
  const int lpt = ini.ReadInteger("Main", "LptPort", 1);
  v.LptPort = lpt < 1 || lpt > 4 ? 1 : lpt;
  v.LptDosDriver = ini.ReadBool("Main", "LptDosDriver", false);
  const int status = ini.ReadInteger("Main", "Status", 2);
  v.Status = static_cast<std::uint8_t>(status < 0 || status > 3 ? 2 : status);
  v.IP = ShortStr(ini.ReadString("Main", "IP", "192.168.0.1"));
  v.RepeatCount = ini.ReadInteger("Parameters", "RepeatCount", 5);
  v.HelpFile = ShortStr(ini.ReadString("Main", "HelpFile", "LINK.HLP"));
  v.TempDir = ShortStr(ini.ReadString("Main", "TempDir", "Temp"));
  return v;
}

bool WriteSetupValues(TIniFile& ini, const TSetupValues& v) {
  bool ok = ini.WriteInteger("Main", "ComPort", v.ComPort);
  ok = ini.WriteInteger("Main", "BaudRate", LibBaudIndexOfCode(v.BaudCode)) && ok;
  ok = ini.WriteInteger("Main", "LptPort", v.LptPort) && ok;
  ok = ini.WriteBool("Main", "LptDosDriver", v.LptDosDriver) && ok;
  ok = ini.WriteInteger("Main", "Status", v.Status) && ok;
  ok = ini.WriteString("Main", "IP", v.IP) && ok;
  ok = ini.WriteInteger("Parameters", "RepeatCount", v.RepeatCount) && ok;
  ok = ini.WriteString("Main", "HelpFile", v.HelpFile) && ok;
  ok = ini.WriteString("Main", "TempDir", v.TempDir) && ok;
  return ok;
}

}  // namespace tarnel::linklib
