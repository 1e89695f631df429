#pragma once
// Small helpers of the instrument link: texts of error codes, data kinds and
// instrument models, date and number texts of instrument records, baud-rate codes,
// the settings path, folders, waits and the instrument's second count. Texts are
// Windows-1251 and come from link_texts.h.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnel {

// The link's stop flag: set by a stop button or the library's stop export; every
// wait and retry loop tests it and ends the transfer with -69.
extern bool LinkStopFlag;

// Result codes of the instrument road.
enum : std::int32_t {
  leOk = 1,
  leInternal = 0,
  leRouteFile = -45,
  leRouteCrc = -46,
  lePointCrc = -47,
  leLoadPoint = -48,
  leSearchPribor = -60,
  leInitPort = -61,
  leDataRead = -62,
  leCreateTmpFile = -63,
  leCrc = -64,
  leStop = -69,
  leNotResponding = -71,
  leCreateTempDir = -76,
  leCreateTempFile = -78,
  leFunctionReading = -80,
  leInitDriverLpt = -82,
  leInitDriverUsb = -83,
  // A measurement file's path is beyond the system's limits: the reading leaves
  // that measurement out and goes on.
  lePathTooLong = -84,
  leCreateClass = -200,
};

std::string LinkErrorText(std::int32_t code);
std::string LinkKindText(std::int32_t device_type, std::int32_t kind);
// The model's display name; also the LINK.INI section of its data kinds.
std::string LinkDeviceName(std::int32_t device_type);

// 7 with width 3 gives "007"; a wider value is not cut.
std::string ZeroPadNumber(std::int64_t value, int width);

// The Time and Date words of a list entry or object header.
struct TLinkTimeDate {
  std::uint32_t time = 0;  // hour 24-31, minute 16-23, second 8-15, order key 0-7
  std::uint32_t date = 0;  // day 24-31, month 16-23, year 0-15
  int Hour() const { return static_cast<int>(time >> 24); }
  int Minute() const { return static_cast<int>((time >> 16) & 0xFF); }
  int Second() const { return static_cast<int>((time >> 8) & 0xFF); }
  int Day() const { return static_cast<int>(date >> 24); }
  int Month() const { return static_cast<int>((date >> 16) & 0xFF); }
  int Year() const { return static_cast<int>(date & 0xFFFF); }
};
std::string LinkDateText(const TLinkTimeDate& td);  // dd.mm.yyyy
std::string LinkTimeText(const TLinkTimeDate& td);  // hh:mm:ss
// -1 when a is earlier, 0 equal, 1 later.
int CompareLinkDateTime(const TLinkTimeDate& a, const TLinkTimeDate& b);

// A fixed-width text field up to its first NUL, trimmed.
std::string LinkNameText(const char* field, std::size_t width);
std::string TrimSpaces(std::string_view s);

// The five rates of a settings dialog, index 0..4 to the rate code; the program's
// table, or another deliverable's.
using TBaudTable = std::array<std::uint8_t, 5>;
extern const TBaudTable kProgramBaudCodes;
std::uint8_t BaudCodeOfIndex(int index, const TBaudTable& table = kProgramBaudCodes);
// The index of a rate code in the table, -1 when it has none.
int BaudIndexOfCode(std::uint8_t code, const TBaudTable& table = kProgramBaudCodes);
// The rate of a code in digits; empty above 14.
std::string BaudCodeText(std::uint8_t code);
// The rate in bits per second of a code; 0 above 14.
int BaudRateOfCode(std::uint8_t code);

// True when the folder exists or could be made with its missing parents.
bool ForceLinkDir(const std::filesystem::path& folder);
// True when a measurement file and its side file ".part" stay within the system's
// limits on a path (PATH_MAX) and on each name in it (NAME_MAX).
bool LinkPathFits(const std::filesystem::path& file);
// An empty path becomes the program's folder and "LINK.INI".
std::string LinkIniPath(const std::string& path);
// The same on a zero-terminated buffer of size bytes, filled only when empty.
void LinkIniPathBuf(char* buffer, std::size_t size);
bool LinkFileExists(const std::filesystem::path& name);

// Waits n ms, letting the event loop run and sleeping 1 ms between polls.
void LinkDelay(std::uint32_t n);

struct TLinkDateTime {
  int year, month, day, hour, minute, second;
};
// The instrument's time stamp: seconds from 31 December 1999 00:00:00.
TLinkDateTime DecodeLinkSeconds(std::uint32_t seconds);

}  // namespace tarnel
