#pragma once
// The table of instrument families, one row per device type: its name, whether the
// link library knows it, whether the parameter memos show its serial number, and
// the form of its routes in the Merlo-8 route export. The reading windows, the
// exports and the route readers all read it.
#include <cstdint>
#include <string>

namespace tarnel {

enum class TRouteForm : std::uint8_t { None, A, B, C, D };

struct TLinkFamily {
  std::int32_t device_type;
  const std::string* name;  // a text of link.lng, or
  const char* fixed_name;   // a name without a key
  bool in_library;          // the link library reads its list
  bool shows_serial;        // the parameter memos show its serial number
  TRouteForm route_form;
};

// The row of a device type, or null.
const TLinkFamily* FindLinkFamily(std::int32_t device_type);
// The program reads the list of every family; the library of its own.
bool HasListSupport(std::int32_t device_type, bool library = false);
bool ShowsSerial(std::int32_t device_type, bool library = false);

}  // namespace tarnel
