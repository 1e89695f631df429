/*
 * Holds two fixed tables, one of instrument families keyed by device type and one of protocol
 * versions, and answers lookups on them by linear search. FindLinkFamily and FindLinkProtocol
 * return a pointer into static storage or null, so a caller may keep the pointer for the life of
 * the process. HasListSupport and ShowsSerial build on FindLinkFamily, and an unknown type makes
 * both false. LinkFamiliesBegin and LinkFamiliesEnd give the row range that the header's
 * ForEachLinkFamily template walks.
 */
#include "import/link/link_families.h"

#include <iterator>

#include "import/link/link_texts.h"

namespace tarnel {

namespace {

using F = TRouteForm;
using I = TFamilyImporter;
using namespace linklang;

// type, name, fixed name, library, serial, EEPROM, route form, importer, firmware
// warned below, signals, tester.
// clang-format off
const TLinkFamily kFamilies[] = {
    {10, &prVorn10Str, nullptr, true, true, true, F::None, I::None, 0, false, false},
    {11, &prVorn11Str, nullptr, true, true, false, F::B, I::None, 0, false, false},
    {12, &prVorn12Str, nullptr, true, true, false, F::C, I::None, 0, false, false},
    {20, &prVorn20Str, nullptr, true, false, false, F::None, I::None, 0, false, false},
    {30, &prVorn30Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {40, &prVorn40Str, nullptr, true, false, false, F::None, I::None, 110, true, false},
    {50, &prVorn50Str, nullptr, true, true, true, F::None, I::None, 0, false, false},
    {51, &prVorn51Str, nullptr, true, true, true, F::B, I::None, 0, false, false},
    {60, &prVorn60Str, nullptr, true, true, true, F::None, I::None, 0, false, false},
    {61, &prVorn61Str, nullptr, true, true, true, F::B, I::None, 0, false, false},
    {70, &prVorn70Str, nullptr, true, false, false, F::A, I::None, 110, false, false},
    {71, &prVorn71Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {90, &prVorn90Str, nullptr, true, false, false, F::None, I::None, 0, false, false},
    {100, &prVorn100Str, nullptr, true, true, true, F::None, I::None, 0, false, false},
    {110, &prVorn110Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {111, &prVorn111Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {120, &prVorn120Str, nullptr, true, true, false, F::B, I::MerloS, 0, false, false},
    {130, &prVorn130Str, nullptr, true, false, false, F::None, I::None, 0, false, false},
    {140, &prVorn140Str, nullptr, true, false, false, F::None, I::None, 0, false, false},
    {150, &prVorn150Str, nullptr, true, false, false, F::None, I::None, 0, false, true},
    {160, &prVorn160Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {170, &prVorn170Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {180, &prVorn180Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {190, &prVorn190Str, nullptr, true, true, false, F::None, I::None, 0, false, false},
    {200, nullptr, "Vorn-200", true, true, false, F::C, I::Tovik, 0, false, false},
    {210, nullptr, "Vorn-210", true, true, false, F::None, I::None, 0, false, false},
    {220, nullptr, "Vorn-220", true, true, false, F::D, I::Pelmar2, 0, false, false},
    {230, nullptr, "Vorn-230", false, true, false, F::None, I::Tovik2, 0, false, false},
    {240, nullptr, "Vorn-240", true, true, false, F::C, I::Tovik, 0, false, false},
    {243, nullptr, "Vorn-243", false, true, false, F::None, I::Tovik, 0, false, false},
};

// version, uint32 kind and number, unpadded USB, upload finish with argument 0.
const TLinkProtocol kProtocols[] = {
    {106, false, false, true},
    {107, false, false, false},
    {108, false, false, false},
    {109, true, false, false},
    {201, true, true, false},
    {202, true, true, false},
};
// clang-format on

}  // namespace

// The range covers every row of kFamilies in table order, which runs by ascending device type from
// 10 to 243.
const TLinkFamily* LinkFamiliesBegin() { return std::begin(kFamilies); }
const TLinkFamily* LinkFamiliesEnd() { return std::end(kFamilies); }

// The first row with a matching type wins. FindLinkFamily(243) returns the last row, and a type
// not listed, such as 241, returns null.
const TLinkFamily* FindLinkFamily(std::int32_t device_type) {
  for (const TLinkFamily& f : kFamilies)
    if (f.device_type == device_type) return &f;
  return nullptr;
}

// With library false, any listed type answers true. With library true, the row's in_library must
// also hold. For example, 230 is listed with in_library false, so HasListSupport(230) is true and
// HasListSupport(230, true) is false.
bool HasListSupport(std::int32_t device_type, bool library) {
  const TLinkFamily* f = FindLinkFamily(device_type);
  return f && (!library || f->in_library);
}

// Needs shows_serial, and also in_library when library is set. Type 20 is false either way. Type
// 230 has shows_serial but not in_library, so it is true only with library false.
bool ShowsSerial(std::int32_t device_type, bool library) {
  const TLinkFamily* f = FindLinkFamily(device_type);
  return f && f->shows_serial && (!library || f->in_library);
}

// Only the six listed versions (106 to 109, 201 and 202) are found. Any other version, such as 110
// or 200, yields null.
const TLinkProtocol* FindLinkProtocol(std::int32_t version) {
  for (const TLinkProtocol& p : kProtocols)
    if (p.version == version) return &p;
  return nullptr;
}

}  // namespace tarnel
