#pragma once
// The route exports' flows on the held link object, their measurement file names
// and the block that selects a route by name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "import/link/link_engine.h"
#include "import/link/link_protocol.h"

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

// UploadLinkCommand with the library's callbacks, in an export frame of its own.
using TLibUpload =
    std::function<std::int32_t(std::int32_t code, std::int32_t index, const void* data, std::int32_t length)>;

// The callbacks of the library's own block transfers: each answers 1.
int NoBlockCallback(const std::uint8_t* data, int index);
int NoEndCallback();

// DownloadLinkRoute: identifies, selects the route by name, reads the entry the
// instrument names (a route with its measurements, or the single measurement) into
// the file of its name and hands it to the device type's importer (or type 5's):
// the importer's result, -60, -62, -63, -203 or the port's error.
std::int32_t DownloadRoute(TLink& link, const char* route_name, const TLibUpload& upload);
// DownloadLinkRouteMerlo8: the route into the work folder in the route form of the
// device type's family; 1 or an error (-61, -63, -68, -70, -76, -202, ...).
std::int32_t DownloadRouteMerlo8(TLink& link, const char* route_name, const TLink::TTextFunc& status,
                                 const TLink::TCounterFunc& progress);

}  // namespace tarnel::linklib
