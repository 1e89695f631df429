#pragma once
// The table of instrument families, one row per device type: its name, whether the
// link library knows it, what the parameter memos show of it, the form of its routes
// in the Merlo-8 route export, the program's importer of its measurement files, and
// the oldest firmware not warned about. Beside it the table of protocol versions the
// measurements are read with. The reading windows, the exports, the route readers and
// the importers all read them; nothing else switches on device types or versions.
#include <cstdint>
#include <string>

namespace tarnel {

enum class TRouteForm : std::uint8_t { None, A, B, C, D };
// The decoder of a family's measurement files in the program (import/family_*.cpp).
enum class TFamilyImporter : std::uint8_t { None, MerloS, Tovik, Pelmar2, Tovik2 };

struct TLinkFamily {
  std::int32_t device_type;
  const std::string* name;  // a text of link.lng, or
  const char* fixed_name;   // a name without a key
  bool in_library;          // the link library reads its list
  bool shows_serial;        // the parameter memos show its serial number
  bool shows_eeprom;        // ... and its EEPROM size
  TRouteForm route_form;
  TFamilyImporter importer;
  std::int32_t firmware_warned_below;  // 0: no warning
  bool signal_measures;                // its measurements of kind 0 are signals
  bool tester;                         // its measurements make the tester report
};

// The row of a device type, or null.
const TLinkFamily* FindLinkFamily(std::int32_t device_type);
// Calls f with every row in the order of device types.
template <class F>
void ForEachLinkFamily(F f);
// The program reads the list of every family; the library of its own.
bool HasListSupport(std::int32_t device_type, bool library = false);
bool ShowsSerial(std::int32_t device_type, bool library = false);

// A protocol version whose objects are read: its first object block starts with a
// uint32 kind and number (else a 45-byte header of a byte kind), its USB packets are
// unpadded, its upload finishes with argument 0 and number high word 1.
struct TLinkProtocol {
  std::int32_t version;
  bool word_header;
  bool unpadded_usb;
  bool finish_arg0;
};
// The row of a version whose objects are read, or null.
const TLinkProtocol* FindLinkProtocol(std::int32_t version);

// ---- implementation ----

const TLinkFamily* LinkFamiliesBegin();
const TLinkFamily* LinkFamiliesEnd();

template <class F>
void ForEachLinkFamily(F f) {
  for (const TLinkFamily* r = LinkFamiliesBegin(); r != LinkFamiliesEnd(); ++r) f(*r);
}

}  // namespace tarnel
