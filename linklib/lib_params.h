#pragma once
// The link library's settings policy over the one settings record, and the keys
// that LinkSetup reads and writes itself (the library has no writer of the record).
#include <array>
#include <cstdint>
#include <string>

#include "import/link/link_params.h"

namespace tarnel {
class TIniFile;
}

namespace tarnel::linklib {

using tarnel::TLinkImportFunc;
using tarnel::TLinkTypeEntry;

// The library's rates: index 0..4 of "BaudRate" and of the dialog's list.
std::uint8_t LibBaudCodeOfIndex(int index);
// 12 -> 1, 11 -> 2, 9 -> 3, 6 -> 4, 0 -> 0, any other -1.
int LibBaudIndexOfCode(std::uint8_t code);
// "AUTO" for code 0, else the rate in digits.
std::string LibBaudCodeText(std::uint8_t code);

// The TCP port of the instrument; the library has no setting for it.
constexpr int kLibEthernetPort = 21173;

// The library's settings: its own rate table with the automatic search at index 0,
// ports COM1..COM4, no replay folder, the fixed TCP port, the work folder of
// "TempDir", and the whole reply time for a serial reply's first byte.
extern const TLinkSettingsPolicy kLibrarySettings;

// The one settings record of the process.
using tarnel::LinkParams;
using tarnel::TLinkParams;

// Loads LinkParams by the library's policy; an empty path means the default IniPath.
void LoadLinkParams(const std::string& path);
// The settings file read anew after LinkSetup stored it; the work folder and the
// importers stay.
void ReloadLinkParams();

// The settings of LinkSetup: the load's policy with LinkSetup's own keys, default
// of "RepeatCount" (5) and keys written in its order.
extern const TLinkSettingsPolicy kLibrarySetup;

// The values that LinkSetup reads from LINK.INI, shows in the settings dialog and
// writes back.
using TSetupValues = TLinkIniValues;
TSetupValues ReadSetupValues(const TIniFile& ini);
// In LinkSetup's order; false when any write failed.
bool WriteSetupValues(TIniFile& ini, const TSetupValues& v);

}  // namespace tarnel::linklib
