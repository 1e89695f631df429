/*
 * Supplies the library's rate table and two settings policies over the shared settings code:
 * kLibrarySettings drives loading and reloading of LinkParams, while kLibrarySetup, a copy with
 * LinkSetup's keys, drives reading and writing LINK.INI for the settings dialog.
 */
#include "linklib/lib_params.h"

#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "platform/files/inifile.h"
#include "platform/text/shortstring.h"

namespace tarnel::linklib {

namespace {
constexpr TBaudTable kLibBaudCodes = {0, 12, 11, 9, 6};
// These are rates in digits, matched by index with kLibBaudCodes; index 0 has no rate because code
// 0 is the automatic search.
constexpr int kLibBaudRates[5] = {0, 115200, 57600, 38400, 9600};
}  // namespace

std::uint8_t LibBaudCodeOfIndex(int index) { return BaudCodeOfIndex(index, kLibBaudCodes); }

int LibBaudIndexOfCode(std::uint8_t code) { return BaudIndexOfCode(code, kLibBaudCodes); }

std::string LibBaudCodeText(std::uint8_t code) {
  if (code == 0) return "AUTO";
  const int i = LibBaudIndexOfCode(code);
  // Code 0 is answered before the lookup, so only indexes 1..4 reach the rate table; a code
  // outside the table (index -1) falls back to BaudCodeText.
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
    .repeat_default = 3,
    .setup_keys = false,
    .written = {},
};

// This is defined after kLibrarySettings in this file, so the copy sees its finished values.
const TLinkSettingsPolicy kLibrarySetup = [] {
  TLinkSettingsPolicy p = kLibrarySettings;
  p.repeat_default = 5;
  p.setup_keys = true;
  p.written = {TLinkIniKey::ComPort,      TLinkIniKey::BaudRate, TLinkIniKey::LptPort,
               TLinkIniKey::LptDosDriver, TLinkIniKey::Status,   TLinkIniKey::IP,
               TLinkIniKey::RepeatCount,  TLinkIniKey::HelpFile, TLinkIniKey::TempDir};
  return p;
}();

void LoadLinkParams(const std::string& path) { tarnel::LoadLinkParams(path, LinkParams, kLibrarySettings); }

void ReloadLinkParams() { tarnel::ReloadLinkParams(LinkParams, kLibrarySettings); }

// Reading and writing use kLibrarySetup, while loading and reloading above use kLibrarySettings.
TSetupValues ReadSetupValues(const TIniFile& ini) { return ReadLinkIni(ini, kLibrarySetup); }

bool WriteSetupValues(TIniFile& ini, const TSetupValues& v) { return WriteLinkIni(ini, v, kLibrarySetup); }

}  // namespace tarnel::linklib
