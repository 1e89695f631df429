#include "lib_route.h"

#include <cstring>

#include "link_util.h"

namespace tarnel::linklib {

// The route name in code page 1251: 1 to 33 bytes.
bool RouteNameFits(const char* name) {
  return name && name[0] != '\0' && strnlen(name, kRouteNameMax + 1) <= kRouteNameMax;
}

std::array<std::uint8_t, kRouteNameBlock> RouteNameBlock(const char* name) {
  std::array<std::uint8_t, kRouteNameBlock> b{};
  std::memcpy(b.data() + 11, name, strnlen(name, kRouteNameMax));
  return b;
}

namespace {

std::string KindWord(int kind, bool merlo8) {
  switch (kind) {
    case 0:
      return "_signal_";
    case 1:
      return "_config_";
    case 2:
      return "_stat_";
    case 3:
      return "_impulse_";
    case 5:
      return "_route_";
    case 7:
      return "_power_";
    case 9:
      return "_dir_";
    case 26:
      return merlo8 ? "_voltage_" : "_file_";
    case 27:
      return merlo8 ? "_current_" : "_file_";
    default:
      return "_file_";
  }
}

}  // namespace

std::string RouteFileName(const TLinkListEntry& e, bool merlo8) {
  const TLinkTimeDate td{e.Time(), e.Date()};
  return KindWord(e.Kind(), merlo8) + ZeroPadNumber(e.ShownNumber(), 3) + "_" + ZeroPadNumber(td.Year(), 4) +
         ZeroPadNumber(td.Month(), 2) + ZeroPadNumber(td.Day(), 2) + "_" + ZeroPadNumber(td.Hour(), 2) +
         ZeroPadNumber(td.Minute(), 2) + ZeroPadNumber(td.Second(), 2) + ".msm";
}

}  // namespace tarnel::linklib
