#pragma once
// Route objects and point measurements in the layouts the library's route readers
// take apart, and a test instrument that serves them over a pseudo-terminal or TCP
// on the library's fixed port at a loopback address of this process's own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/instrument/instrument.h"

namespace tarnel::test {

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p);
// Writes bytes into a file image at a position, growing it where they run past its end.
void LayAt(std::vector<std::uint8_t>& file, std::size_t at, const std::vector<std::uint8_t>& bytes);

// Route of 123-byte points (DownloadLinkRoute): each point with up to three
// measurement numbers.
std::vector<std::uint8_t> Route123(const std::vector<std::vector<std::int16_t>>& points);
// A measurement of such a route: 287-byte head, SampleCount samples.
std::vector<std::uint8_t> Measure287(std::uint16_t samples, std::uint8_t seed);
// Forms A and B: 128-byte points with one number each.
std::vector<std::uint8_t> RouteAB(const std::vector<std::int16_t>& numbers);
// Form A's measurement: header, 16 bytes, 1228-byte record whose sections hold
// `section_bytes`, then that many bytes (minus `short_by`).
std::vector<std::uint8_t> MeasureA(std::int32_t section_bytes, std::size_t short_by = 0);
// Form B's measurement: header, 242-byte head with `bits` and `count`, samples.
std::vector<std::uint8_t> MeasureB(std::uint8_t bits, std::uint16_t count);
// Form C: 28 + 16 bytes, route header, 130-byte points.
std::vector<std::uint8_t> RouteC(const std::vector<std::int16_t>& numbers);
// Form D: 140-byte header, 160-byte items (type, number, value at 72).
struct TItemD {
  std::int32_t type, number, value;
};
std::vector<std::uint8_t> RouteD(const std::vector<TItemD>& items);

// The route entry every test uses: number 3, shown 7, "Line A", 2018-03-05 09:04:02.
constexpr const char* kRouteName = "Line A";
constexpr const char* kRouteFile = "_route_007_20180305_090402.msm";

enum class TWire { Pty, Tcp };

class TRouteInstrument {
 public:
  TRouteInstrument();
  ~TRouteInstrument();
  // The route object and its measurements (object number -> payload), each sent
  // in one block so that the file holds them without padding.
  // The route entry's high word is number_high (255: none).
  void SetRoute(std::vector<std::uint8_t> route, const std::vector<std::pair<int, std::vector<std::uint8_t>>>& measures,
                std::uint16_t kind = 5, std::uint16_t number_high = 0);
  bool Start(TWire wire);
  // LINK.INI for the started front end.
  void WriteSettings(const std::filesystem::path& ini, int repeat_count = 2) const;
  // A loopback address of this process for the fixed TCP port.
  static std::string LoopbackAddress();

  instrument::TInstrument inst;

 private:
  TWire wire_ = TWire::Pty;
  std::unique_ptr<instrument::TPtyServer> pty_;
  std::unique_ptr<instrument::TTcpServer> tcp_;
};

}  // namespace tarnel::test
