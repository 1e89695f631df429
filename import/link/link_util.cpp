/*
 * Small helpers for the instrument link that keep no state apart from the global stop flag defined
 * here. They give the texts of result codes, data kinds and models, and zero-padded date and time
 * texts read from the packed Time/Date words. They also order those words, read fixed-width name
 * fields and map baud-rate codes through small tables. The rest covers the settings path, folders
 * and file checks, a polling wait and the decoding of the instrument's second count.
 */
#include "import/link/link_util.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <system_error>

#include "import/link/link_clock.h"
#include "import/link/link_families.h"
#include "import/link/link_texts.h"
#include "import/link/link_ui.h"
#include "platform/clock.h"
#include "platform/files/program_dir.h"
#include "platform/text/shortstring.h"

namespace tarnel {

using namespace linklang;

bool LinkStopFlag = false;

// Any code without a case (-42, -77, any value above 2 or below -203, and others) falls to the
// unknown-error text; -45 and -46 share one text, so leRouteCrc reads the same as leRouteFile.
std::string LinkErrorText(std::int32_t code) {
  switch (code) {
    case 1:
      return ErrorOkStr;
    case 0:
      return ErrorInternalStr;
    case 2:
      return ErrorClassAlreadyExistStr;
    case -40:
      return ErrorLoadHeaderRouteStr;
    case -41:
      return ErrorLoadPointRouteStr;
    case -43:
      return ErrorLenNameRouteStr;
    case -44:
      return ErrorInitDbfFileStr;
    case -45:
    case -46:
      return ErrorFileRouteStr;
    case -47:
      return ErrorPointCRCStr;
    case -48:
      return ErrorLoadPointStr;
    case -49:
      return ErrorTmpFileRouteStr;
    case -50:
      return ErrorLenFreqStr;
    case -51:
      return ErrorValueFreqStr;
    case -60:
      return ErrorSearchPriborStr;
    case -61:
      return ErrorInitPortStr;
    case -62:
      return ErrorDataReadStr;
    case -63:
      return ErrorCreateTmpFileStr;
    case -64:
      return ErrorCRCStr;
    case -65:
      return ErrorClearDataStr;
    case -66:
      return ErrorPathIniFileStr;
    case -67:
      return ErrorIOIniFileStr;
    case -68:
      return ErrorDeleteTmpFileStr;
    case -69:
      return ErrorLinkStopingStr;
    case -70:
      return ErrorSearchRouteStr;
    case -71:
      return ErrorDeviceNotRespondetStr;
    case -72:
      return ErrorDownloadLinkListStr;
    case -73:
      return ErrorLinkListEmptyStr;
    case -74:
      return ErrorReadBreakUserStr;
    case -75:
      return ErrorSecondReadBreakUserStr;
    case -76:
      return ErrorCreateTempDirStr;
    case -78:
      return ErrorCreateTempFileStr;
    case -79:
      return ErrorProcessingDataStr;
    case -80:
      return ErrorFunctionReadingStr;
    case -81:
      return ErrorDataAlreadyReadingStr;
    case -82:
      return ErrorInitDriverLPTStr;
    case -83:
      return ErrorInitDriverUSBStr;
    case -84:
      return ErrorInitAddrLPTStr;
    case -200:
      return ErrorCreateClassStr;
    case -202:
      return ErrorReadRouteFunctionStr;
    case -203:
      return ErrorTransRouteFunctionStr;
    default:
      return ErrorUnknownStr;
  }
}

// Only kind 0 depends on the device: a family with signal_measures gets the LinkUtilSignal text,
// any other family gets the measurement text, which kind 28 always gets. Kinds without a case,
// such as 4, 6, 8 or 9, give an empty string.
std::string LinkKindText(std::int32_t device_type, std::int32_t kind) {
  switch (kind) {
    case 0:
      if (const TLinkFamily* f = FindLinkFamily(device_type); f && f->signal_measures) return LinkUtilSignal;
      return LinkUtilZamer;
    case 1:
      return LinkUtilConfig;
    case 2:
      return LinkUtilStat;
    case 3:
      return LinkUtilImpulse;
    case 5:
      return LinkUtilRoute;
    case 7:
      return LinkUtilPower;
    case 10:
      return LinkUtilTrial;
    case 11:
      return LinkUtilDSP;
    case 12:
      return LinkUtilRazgon;
    case 18:
      return LinkUtilImage;
    case 19:
      return LinkUtilZAmerRMS;
    case 22:
      return LinkUtilDataVibrometer;
    case 23:
      return LinkUtilTypeW;
    case 24:
      return LinkUtilTypeI;
    case 25:
      return LinkUtilTypeMPT;
    case 26:
      return LinkUtilVoltage;
    case 27:
      return LinkUtilCurrent;
    case 28:
      return LinkUtilZamer;
    default:
      return std::string();
  }
}

// An unknown type gives prUnknownStr; a family whose name pointer is set uses the text it points
// to, otherwise its fixed_name.
std::string LinkDeviceName(std::int32_t device_type) {
  const TLinkFamily* f = FindLinkFamily(device_type);
  if (!f) return prUnknownStr;
  return f->name ? *f->name : std::string(f->fixed_name);
}

// Zeros go in front of the decimal text until it is width long; a width of 0 or less changes
// nothing.
std::string ZeroPadNumber(std::int64_t value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// Year() is the whole 16-bit field, so a four-digit year prints in full; the width of 2 only pads
// values below 10, as day 3 becomes "03".
std::string LinkDateText(const TLinkTimeDate& td) {
  return ZeroPadNumber(td.Day(), 2) + "." + ZeroPadNumber(td.Month(), 2) + "." + ZeroPadNumber(td.Year(), 2);
}

std::string LinkTimeText(const TLinkTimeDate& td) {
  return ZeroPadNumber(td.Hour(), 2) + ":" + ZeroPadNumber(td.Minute(), 2) + ":" + ZeroPadNumber(td.Second(), 2);
}

// Compares from year down to second, then the low byte of time as a last key, so two entries
// stamped in the same second still order: 10:00:05 with key 2 comes before 10:00:05 with key 7.
// The first field that differs decides.
int CompareLinkDateTime(const TLinkTimeDate& a, const TLinkTimeDate& b) {
  const int ka[] = {a.Year(), a.Month(), a.Day(), a.Hour(), a.Minute(), a.Second(), static_cast<int>(a.time & 0xFF)};
  const int kb[] = {b.Year(), b.Month(), b.Day(), b.Hour(), b.Minute(), b.Second(), static_cast<int>(b.time & 0xFF)};
  for (int i = 0; i < 7; ++i)
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  return 0;
}

// Every byte up to and including the space, control characters too, counts as blank; thanks to the
// unsigned cast, bytes above 127 (Windows-1251 letters) are never trimmed.
std::string TrimSpaces(std::string_view s) {
  std::size_t a = 0, e = s.size();
  while (a < e && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (e > a && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(a, e - a));
}

// Never looks past width bytes, so a field filled to its full width with no NUL still gives its
// whole text.
std::string LinkNameText(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return TrimSpaces(std::string_view(field, n));
}

namespace {
// A rate code is an index into this table: code 6 is 9600, code 12 is 115200.
constexpr int kRates[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                            19200, 38400, 56000, 57600, 115200, 128000, 256000};
}  // namespace

// Index 0 is code 12 (115200), then 57600, 38400, 19200, and index 4 is code 6 (9600).
const TBaudTable kProgramBaudCodes = {12, 11, 9, 8, 6};

// An index outside 0..4 falls back to index 0, so a bad setting selects the table's first rate
// instead of reading outside the array.
std::uint8_t BaudCodeOfIndex(int index, const TBaudTable& table) {
  return table[static_cast<std::size_t>(index < 0 || index > 4 ? 0 : index)];
}

// Linear search; if a code appears twice, the first index wins.
int BaudIndexOfCode(std::uint8_t code, const TBaudTable& table) {
  for (int i = 0; i < 5; ++i)
    if (table[static_cast<std::size_t>(i)] == code) return i;
  return -1;
}

// Codes 0..14 index kRates; anything above gives empty text or 0 instead of reading outside the
// table.
std::string BaudCodeText(std::uint8_t code) { return code > 14 ? std::string() : std::to_string(kRates[code]); }
int BaudRateOfCode(std::uint8_t code) { return code > 14 ? 0 : kRates[code]; }

// Errors go into ec instead of throwing; the last is_directory call decides, so a path that exists
// as a file gives false.
bool ForceLinkDir(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

// Only the longer ".part" name is checked, because if it fits, the measurement file's name fits
// too. The >= against PATH_MAX leaves room for the terminating NUL, and each element of the side
// file's path, the last name included, is held to NAME_MAX.
bool LinkPathFits(const std::filesystem::path& file) {
  const std::filesystem::path part = file.string() + ".part";
  if (part.native().size() >= PATH_MAX) return false;
  for (const std::filesystem::path& name : part)
    if (name.native().size() > NAME_MAX) return false;
  return true;
}

// A non-empty path comes back unchanged, without a check that it exists.
std::string LinkIniPath(const std::string& path) {
  if (!path.empty()) return path;
  return (ProgramFileDirectory() / "LINK.INI").string();
}

// A buffer that already holds text is left alone; a longer path is cut to size-1 bytes so the
// terminator always fits, e.g. size 10 keeps the first 9 bytes.
void LinkIniPathBuf(char* buffer, std::size_t size) {
  if (!buffer || size == 0 || buffer[0] != '\0') return;
  const std::string p = LinkIniPath(std::string());
  const std::size_t n = std::min(p.size(), size - 1);
  std::memcpy(buffer, p.data(), n);
  buffer[n] = '\0';
}

// Errors are swallowed, so a path that cannot be checked counts as not existing, and so does a
// directory of that name.
bool LinkFileExists(const std::filesystem::path& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec) && !std::filesystem::is_directory(name, ec);
}

// Zero and one both give a single poll and sleep. Longer waits poll until LinkTicksSince reaches
// n, so the time spent can exceed n by one sleep plus whatever the event loop takes.
void LinkDelay(std::uint32_t n) {
  if (n <= 1) {
    LinkProcessMessages();
    LinkSleep(1);
    return;
  }
  const std::uint32_t start = LinkTicks();
  do {
    LinkProcessMessages();
    LinkSleep(1);
  } while (LinkTicksSince(start) < n);
}

// Whole days are added to the epoch day through std::chrono's civil calendar, so leap years come
// out right, and the rest of the day gives the clock fields. For example, 90061 s is 1 day plus
// 3661 s: the day after the epoch day, at 01:01:01.
TLinkDateTime DecodeLinkSeconds(std::uint32_t seconds) {
  using namespace std::chrono;
  const std::uint32_t rest = seconds % 86400;
  const sys_days day = sys_days(year(1999) / December / 31) + days(seconds / 86400);
  const year_month_day ymd(day);
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60),
          static_cast<int>(rest % 60)};
}

}  // namespace tarnel
