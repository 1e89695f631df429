#include "link_families.h"

#include <iterator>

#include "link_texts.h"

namespace tarnel {

namespace {

using F = TRouteForm;
using namespace linklang;

// clang-format off
const TLinkFamily kFamilies[] = {
    {10, &prVorn10Str, nullptr, true, true, F::None},    {11, &prVorn11Str, nullptr, true, true, F::B},
    {12, &prVorn12Str, nullptr, true, true, F::C},       {20, &prVorn20Str, nullptr, true, false, F::None},
    {30, &prVorn30Str, nullptr, true, true, F::None},    {40, &prVorn40Str, nullptr, true, false, F::None},
    {50, &prVorn50Str, nullptr, true, true, F::None},    {51, &prVorn51Str, nullptr, true, true, F::B},
    {60, &prVorn60Str, nullptr, true, true, F::None},    {61, &prVorn61Str, nullptr, true, true, F::B},
    {70, &prVorn70Str, nullptr, true, false, F::A},      {71, &prVorn71Str, nullptr, true, true, F::None},
    {90, &prVorn90Str, nullptr, true, false, F::None},   {100, &prVorn100Str, nullptr, true, true, F::None},
    {110, &prVorn110Str, nullptr, true, true, F::None},  {111, &prVorn111Str, nullptr, true, true, F::None},
    {120, &prVorn120Str, nullptr, true, true, F::B},     {130, &prVorn130Str, nullptr, true, false, F::None},
    {140, &prVorn140Str, nullptr, true, false, F::None}, {150, &prVorn150Str, nullptr, true, false, F::None},
    {160, &prVorn160Str, nullptr, true, true, F::None},  {170, &prVorn170Str, nullptr, true, true, F::None},
    {180, &prVorn180Str, nullptr, true, true, F::None},  {190, &prVorn190Str, nullptr, true, true, F::None},
    {200, nullptr, "Vorn-200", true, true, F::C},        {210, nullptr, "Vorn-210", true, true, F::None},
    {220, nullptr, "Vorn-220", true, true, F::D},        {230, nullptr, "Vorn-230", false, true, F::None},
    {240, nullptr, "Vorn-240", true, true, F::C},        {243, nullptr, "Vorn-243", false, true, F::None},
};
// clang-format on

}  // namespace

const TLinkFamily* FindLinkFamily(std::int32_t device_type) {
  for (const TLinkFamily& f : kFamilies)
    if (f.device_type == device_type) return &f;
  return nullptr;
}

bool HasListSupport(std::int32_t device_type, bool library) {
  const TLinkFamily* f = FindLinkFamily(device_type);
  return f && (!library || f->in_library);
}

bool ShowsSerial(std::int32_t device_type, bool library) {
  const TLinkFamily* f = FindLinkFamily(device_type);
  return f && f->shows_serial && (!library || f->in_library);
}

}  // namespace tarnel
