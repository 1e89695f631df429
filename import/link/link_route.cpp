/*
 * Reads the measurements that the points of a route name into the file that already holds the
 * route object. The route header's checksum is checked first, then each point's, and then up to
 * three signed measurement numbers per point, read as 16-bit values at offsets 115, 117 and 119.
 * Each nonzero number goes through the caller's `read`, whose sink writes the payload at a running
 * position. The position then moves past the measurement's head and its counted samples, so the
 * next measurement overwrites whatever the transfer wrote beyond them.
 */
#include "import/link/link_route.h"

#include <algorithm>

#include "import/link/link_protocol.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"

namespace tarnel {

int ReadRouteMeasures(std::FILE* file, const TMeasureRead& read, int bad_file) {
  auto read_at = [&](long pos, std::uint8_t* buf, std::size_t n) {
    return std::fseek(file, pos, SEEK_SET) == 0 && std::fread(buf, 1, n, file) == n;
  };
  std::uint8_t route[kLinkRouteHeaderSize];
  if (!read_at(kLinkObjectHeaderSize, route, sizeof route)) return bad_file;
  // The checksum covers the first 86 bytes and is stored little-endian right after them.
  if (CalcCheckSum(route, 86) != GetLe16(route + 86)) return leRouteCrc;
  // The count is a signed 16-bit value. A negative count is treated as zero points.
  const int points = static_cast<std::int16_t>(GetLe16(route + 24));
  const long first = static_cast<long>(kLinkObjectHeaderSize + kLinkRouteHeaderSize);
  long data_pos = first + static_cast<long>(kLinkRoutePointSize) * std::max(points, 0);
  // The points the header counts must all have come with the route object.
  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) < data_pos) return bad_file;
  for (int p = 0; p < points; ++p) {
    std::uint8_t point[kLinkRoutePointSize];
    if (!read_at(first + static_cast<long>(kLinkRoutePointSize) * p, point, sizeof point)) return bad_file;
    if (CalcCheckSum(point, 121) != GetLe16(point + 121)) return lePointCrc;
    bool any = false;
    for (int m = 0; m < 3; ++m) {
      const auto measure = static_cast<std::int16_t>(GetLe16(point + 115 + 2 * m));
      if (measure == 0) continue;
      any = true;
      long end = data_pos;
      bool written = true;
      // Once a write fails, `written` stays false and every later call returns false. `end` still
      // advances by each payload's length.
      auto sink = [&](const std::uint8_t* payload, std::size_t n) {
        if (std::fseek(file, end, SEEK_SET) != 0 || std::fwrite(payload, 1, n, file) != n) written = false;
        end += static_cast<long>(n);
        return written;
      };
      // A negative number is sign-extended: its high word is 0xFFFF.
      const int r =
          read(static_cast<std::uint16_t>(measure), measure < 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0}, sink);
      // A stop is passed on as it is, before any other failure is judged.
      if (r == leStop) return leStop;
      if (r != 1 || !written) return leLoadPoint;
      std::uint8_t head[kLinkRouteMeasureHead];
      if (end - data_pos < static_cast<long>(sizeof head) || !read_at(data_pos, head, sizeof head)) return leLoadPoint;
      // For example, 100 samples counted at head offset 56 place the next measurement at data_pos
      // + kLinkRouteMeasureHead + 200.
      const long next = data_pos + static_cast<long>(kLinkRouteMeasureHead) + 2L * GetLe16(head + 56);
      // The samples the head counts must all have come.
      if (next > end) return leLoadPoint;
      data_pos = next;
    }
    if (!any) LinkDelay(50);
    LinkProcessMessages();
  }
  // The file keeps the route object's whole length; readers of it rely on that.
  return std::fflush(file) == 0 ? 1 : bad_file;
}

}  // namespace tarnel
