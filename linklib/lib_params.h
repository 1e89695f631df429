#pragma once
// The link library's own settings record and its reader. It holds fewer fields
// than the program's record, has other defaults, and reads "BaudRate" through the
// library's rate table, where index 0 is the automatic search. The library has no
// writer of the record: LinkSetup writes the keys itself.
#include <array>
#include <cstdint>
#include <string>

#include "link_params.h"

namespace tarnel {
class TIniFile;
}

namespace tarnel::linklib {

using tarnel::TLinkImportFunc;
using tarnel::TLinkTypeEntry;

// Port types; there is no folder transport in the library.
enum : std::uint8_t { lpCom = 0, lpLpt = 1, lpUsb = 2, lpEthernet = 3 };

// The library's rates: index 0..4 of "BaudRate" and of the dialog's list.
std::uint8_t LibBaudCodeOfIndex(int index);
// 12 -> 1, 11 -> 2, 9 -> 3, 6 -> 4, 0 -> 0, any other -1.
int LibBaudIndexOfCode(std::uint8_t code);
// "AUTO" for code 0, else the rate in digits.
std::string LibBaudCodeText(std::uint8_t code);

struct TLinkParams {
  bool DosDriver = false;  // cleared by every load, read by nothing
  std::string IniPath;
  std::string WorkDir;
  std::string Types;
  std::array<TLinkImportFunc, 256> ImportFuncs{};
  TLinkImportFunc Import = nullptr;
  std::uint32_t TimeOut = 0;
  std::int32_t RepeatCount = 0;
  std::uint8_t ComPort = 0;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
  std::uint8_t DataBits = 0;
  std::uint8_t FlowControl = 0;
  std::uint8_t BaudCode = 0;  // 0: automatic search
  std::uint8_t Status = 0;
  std::uint32_t InBufferSize = 0;
  std::uint32_t OutBufferSize = 0;
  std::string IP;
  std::uint32_t EthernetTimeOut = 0;
  std::int32_t LptPort = 0;
  std::uint32_t LptTimeOut = 0;
  std::uint32_t LptBaseAddress = 0;
  bool LptDosDriver = false;
  // The device of COMn at index n - 1, section "ComPorts" of LINK.INI as in the
  // program; Linux has no COM names.
  std::array<std::string, 5> ComDevices;
};

extern TLinkParams LinkParams;

// The TCP port of the instrument; the library has no setting for it.
constexpr int kLibEthernetPort = 21173;

void SetDefaultLinkParams(TLinkParams& p);
// Loads the module's LinkParams; an empty path means the default IniPath.
void LoadLinkParams(const std::string& path);
// The settings file read anew after LinkSetup stored it; the work folder and the
// importers stay.
void ReloadLinkParams();

// The program's port settings for the library's record: the ports of the link
// core open from them.
tarnel::TLinkParams PortParams(const TLinkParams& p);

// The values that LinkSetup reads from LINK.INI, shows in the settings dialog and
// writes back; defaults and ranges are LinkSetup's own, not those of the load.
struct TSetupValues {
  std::int32_t ComPort = 1;
  std::int32_t LptPort = 1;
  bool LptDosDriver = false;
  std::uint8_t Status = 2;
  std::uint8_t BaudCode = 0;
  std::int32_t RepeatCount = 5;
  std::string IP;        // Windows-1251
  std::string HelpFile;  // Windows-1251
  std::string TempDir;   // Windows-1251
};
TSetupValues ReadSetupValues(const TIniFile& ini);
// In LinkSetup's order; false when any write failed.
bool WriteSetupValues(TIniFile& ini, const TSetupValues& v);

}  // namespace tarnel::linklib
