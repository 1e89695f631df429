#pragma once
// Names and blocks of the route exports: the library's measurement file names and
// the block that selects a route by name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link_protocol.h"

namespace tarnel::linklib {

constexpr std::size_t kRouteNameBlock = 45;
constexpr std::size_t kRouteNameMax = 33;

// A name of 1 to 33 bytes (code page 1251): it fits the block with its NUL.
bool RouteNameFits(const char* name);
// Zero bytes with the name from offset 11.
std::array<std::uint8_t, kRouteNameBlock> RouteNameBlock(const char* name);
// Kind word, shown number of three digits, "_", yyyymmdd, "_", hhmmss, ".msm";
// the kinds 26 and 27 have words of their own only for the Merlo-8 export.
std::string RouteFileName(const TLinkListEntry& e, bool merlo8);

}  // namespace tarnel::linklib
