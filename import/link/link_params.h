#pragma once
// The settings record of the instrument link and its file LINK.INI (Windows code
// page), for the program and the link library alike. One instance, LinkParams,
// lives for the whole run; what the two read differently is their settings policy.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

// An importer: the downloaded measurement file's name and the device type.
using TLinkImportFunc = std::int32_t (*)(const char* file_name, std::int32_t device_type);

struct TLinkTypeEntry {
  std::int32_t device_type;
  TLinkImportFunc func;
};

// Port types.
enum : std::uint8_t { lsCom = 0, lsLpt = 1, lsUsb = 2, lsEthernet = 3, lsFolder = 4 };

struct TLinkParams {
  std::uint8_t Status = 0;
  std::string Types;  // data kinds of the connected device, "$09$16"
  std::array<TLinkImportFunc, 256> ImportFuncs{};
  // The importer the library's reading window or route export is about to call.
  TLinkImportFunc Import = nullptr;
  std::uint32_t TimeOut = 0;
  std::int32_t RepeatCount = 0;
  std::uint8_t ComPort = 0;
  std::uint8_t Parity = 0;       // none, odd, even, mark, space
  std::uint8_t StopBits = 0;     // one, one and a half, two
  std::uint8_t DataBits = 0;     // four .. eight
  std::uint8_t FlowControl = 0;  // none, CTS, DTR, software, default
  std::uint8_t BaudCode = 0;
  bool LptDosDriver = false;
  std::uint32_t InBufferSize = 0;
  std::uint32_t OutBufferSize = 0;
  std::string IP;
  std::int32_t EthernetPort = 0;
  std::uint32_t EthernetTimeOut = 0;
  // How long a serial reply's first byte may take, ms; 0: only the reply's own wait.
  std::uint32_t FirstByteTimeOut = 0;
  std::int32_t LptPort = 0;
  std::uint32_t LptTimeOut = 0;
  std::uint32_t LptBaseAddress = 0;
  std::string FlashDir;
  std::string IniPath;
  std::string WorkDir;
  // The device of serial port COMn at index n - 1: section "ComPorts", keys "COM1"
  // .. "COM5" of LINK.INI, default /dev/ttyS0 .. /dev/ttyS4. Only read.
  std::array<std::string, 5> ComDevices;
};

extern TLinkParams LinkParams;

// The keys of LINK.INI's sections Main and Parameters.
enum class TLinkIniKey : std::uint8_t {
  Status,
  ComPort,
  BaudRate,
  LptPort,
  LptDosDriver,
  IP,
  EthernetPort,
  FlashDir,
  RepeatCount,
  HelpFile,
  TempDir
};

// What the settings of the program and of the link library differ in.
struct TLinkSettingsPolicy {
  std::array<std::uint8_t, 5> baud_codes;  // index of "BaudRate" -> rate code
  bool com_as_byte;                        // "ComPort" is cut to a byte before its range check
  int com_last, com_fallback;              // "ComPort" 1..com_last, else com_fallback
  std::uint8_t status_last;                // "Status" 0..status_last, else USB
  int fixed_ethernet_port;                 // 0: the key "EthernetPort", else this port
  bool flash_dir;                          // the replay folder's key "FlashDir"
  bool temp_dir;                           // the work folder from "TempDir", else TEMP
  bool first_byte_waits;                   // a serial reply's first byte may take TimeOut
  std::int32_t repeat_default;             // "RepeatCount" of a file without it
  bool setup_keys;                         // "LptDosDriver" and "HelpFile" are read
  std::vector<TLinkIniKey> written;        // the keys a store writes, in order
};
// The program's: a replay folder, a port setting for TCP, TEMP as the work folder.
extern const TLinkSettingsPolicy kProgramSettings;

// The keys of LINK.INI as a reader takes them, in the file's terms (Windows code
// page); "BaudRate" is held as its rate code.
struct TLinkIniValues {
  std::uint8_t Status = lsUsb;
  std::int32_t ComPort = 1;
  std::uint8_t BaudCode = 0;
  std::int32_t LptPort = 1;
  bool LptDosDriver = false;
  std::string IP;
  std::int32_t EthernetPort = 0;
  std::string FlashDir;
  std::int32_t RepeatCount = 0;
  std::string HelpFile;
  std::string TempDir;
};
class TIniFile;
// The keys by the policy's defaults and ranges.
TLinkIniValues ReadLinkIni(const TIniFile& ini, const TLinkSettingsPolicy& policy);
// The policy's keys in its order; false when any write failed.
bool WriteLinkIni(TIniFile& ini, const TLinkIniValues& v, const TLinkSettingsPolicy& policy);
// The data kinds of a device type as its "Types" ("$09$16"): 1, -66 no file, -67 not
// written (also a device type or kind outside 0..255, a negative count or no kinds
// for a positive one: the file is left as it was).
std::int32_t WriteLinkPriborTypes(const std::string& ini_path, std::int32_t device_type, const std::int32_t* kinds,
                                  std::int32_t count);

// The directory of the program (or of the host of the link library), with its
// trailing delimiter.
std::string ProgramDirSlash();

// The importer of each pair whose device type is 0..255; the others are cleared.
void FillImportFuncs(std::array<TLinkImportFunc, 256>& funcs, const TLinkTypeEntry* pairs, int pair_count);
// The importer registered for the device type itself (none outside 0..255).
TLinkImportFunc OwnImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type);
// That one, else the importer of device type 5, which serves every type without its own.
TLinkImportFunc ImporterOf(const std::array<TLinkImportFunc, 256>& funcs, std::int32_t device_type);

// The "Types" of a device type in the settings file, "\xFF" when it has none.
std::string ReadLinkPriborTypes(const std::string& ini_path, std::int32_t device_type);

void SetDefaultLinkParams(TLinkParams& p);
// A missing file reads as empty; out-of-range values take their replacements.
void LoadLinkParams(const std::string& path, TLinkParams& p, const TLinkSettingsPolicy& policy = kProgramSettings);
void SaveLinkParams(const std::string& path, const TLinkParams& p);
// The settings file read anew after the settings dialog stored it; what the session
// set itself (work folder, importers, data kinds) stays.
void ReloadLinkParams(TLinkParams& p, const TLinkSettingsPolicy& policy = kProgramSettings);

// The data kinds of a "Types" text: items of "$" and two hexadecimal digits; a
// shorter tail and items that are no number are skipped.
std::vector<int> ParseLinkTypes(const std::string& types);
bool LinkTypesHave(const std::string& types, int kind);

}  // namespace tarnel
