#include "lib_params.h"

#include "files/inifile.h"
#include "lib_trace.h"
#include "link_util.h"
#include "text/shortstring.h"

namespace tarnel::linklib {

TLinkParams LinkParams;

namespace {
constexpr std::uint8_t kLibBaudCodes[5] = {0, 12, 11, 9, 6};
constexpr int kLibBaudRates[5] = {0, 115200, 57600, 38400, 9600};
}  // namespace

std::uint8_t LibBaudCodeOfIndex(int index) { return kLibBaudCodes[index < 0 || index > 4 ? 0 : index]; }

int LibBaudIndexOfCode(std::uint8_t code) {
  for (int i = 0; i < 5; ++i)
    if (kLibBaudCodes[i] == code) return i;
  return -1;
}

std::string LibBaudCodeText(std::uint8_t code) {
  if (code == 0) return "AUTO";
  const int i = LibBaudIndexOfCode(code);
  return i > 0 ? std::to_string(kLibBaudRates[i]) : BaudCodeText(code);
}

void SetDefaultLinkParams(TLinkParams& p) {
  p = TLinkParams{};
  SetDefaultPortParams(p);
  LinkTrace("SetDefaultLinkParams LinkParams.Import:=nil");
}

void LoadLinkParams(const std::string& path) {
  const std::string given = path;
  TLinkParams& p = LinkParams;
  SetDefaultLinkParams(p);
  const std::string used = given.empty() ? p.IniPath : given;
  const TIniFile ini(used);
  p.IniPath = ShortStr(used);

  const int com = ini.ReadInteger("Main", "ComPort", 1);
  p.ComPort = static_cast<std::uint8_t>(com < 1 || com > 4 ? 1 : com);
  int baud = ini.ReadInteger("Main", "BaudRate", 0);
  if (baud < 0 || baud > 4) baud = 0;
  p.BaudCode = LibBaudCodeOfIndex(baud);
  const int lpt = ini.ReadInteger("Main", "LptPort", 1);
  p.LptPort = (lpt < 1 || lpt > 4) ? 1 : lpt;
  p.DosDriver = false;
  const int status = ini.ReadInteger("Main", "Status", 2);
  p.Status = static_cast<std::uint8_t>((status < 0 || status > 3) ? 2 : status);
  p.RepeatCount = ini.ReadInteger("Parameters", "RepeatCount", 3);
  p.TimeOut = 5000;
  p.IP = ShortStr(ini.ReadString("Main", "IP", "192.168.0.1"));
  // An absolute folder is taken as it is; a relative one lies in the host's folder.
  const std::string temp = ini.ReadString("Main", "TempDir", "Temp");
  if (!temp.empty() && temp.front() == '/')
    p.WorkDir = ShortStr(temp);
  else
    p.WorkDir = ShortStr(temp.empty() ? ProgramDirSlash() : ProgramDirSlash() + temp);
  for (int i = 0; i < 5; ++i)
    p.ComDevices[i] = ini.ReadString("ComPorts", "COM" + std::to_string(i + 1), p.ComDevices[i]);
}

void ReloadLinkParams() {
  const TLinkParams kept = LinkParams;
  LoadLinkParams(kept.IniPath);
  LinkParams.WorkDir = kept.WorkDir;
  LinkParams.ImportFuncs = kept.ImportFuncs;
  LinkParams.Import = kept.Import;
  LinkParams.Types = kept.Types;
}

tarnel::TLinkParams PortParams(const TLinkParams& p) {
  tarnel::TLinkParams q;
  q.Status = p.Status;
  q.TimeOut = p.TimeOut;
  q.RepeatCount = p.RepeatCount;
  q.ComPort = p.ComPort;
  q.Parity = p.Parity;
  q.StopBits = p.StopBits;
  q.DataBits = p.DataBits;
  q.FlowControl = p.FlowControl;
  q.BaudCode = p.BaudCode;
  q.LptDosDriver = p.LptDosDriver;
  q.InBufferSize = p.InBufferSize;
  q.OutBufferSize = p.OutBufferSize;
  q.IP = p.IP;
  q.EthernetPort = kLibEthernetPort;
  q.EthernetTimeOut = p.EthernetTimeOut;
  // The library waits the whole reply time for a serial reply's first byte.
  q.FirstByteTimeOut = p.TimeOut;
  q.LptPort = p.LptPort;
  q.LptTimeOut = p.LptTimeOut;
  q.LptBaseAddress = p.LptBaseAddress;
  q.ComDevices = p.ComDevices;
  return q;
}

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
