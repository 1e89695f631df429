/*
 * Builds byte images of route objects and point measurements. Each image is filled with a
 * repeatable pattern and then has the fields the readers check overwritten: counts, numbers and
 * checksums. TRouteInstrument loads a route and its measurements into a test instrument and serves
 * them over a pseudo-terminal or TCP. It also writes the LINK.INI that matches the chosen wire.
 * The calls go SetRoute, then Start, then WriteSettings, since Start records the wire and creates
 * the server whose device path WriteSettings needs.
 */
#include "tests/support/route_rig.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "import/link/link_protocol.h"
#include "linklib/lib_params.h"

namespace tarnel::test {

// Byte i is (i*31 + seed) mod 256. For seed 5 that gives 5, 36, 67, 98, so parts built with
// different seeds tell apart in a dump.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return v;
}

// A file that cannot be opened yields no bytes.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

namespace {

std::vector<std::uint8_t> ObjectHeader(std::uint8_t kind) {
  std::vector<std::uint8_t> h = Bytes(kLinkObjectHeaderSize, 9);
  h[0] = kind;
  return h;
}

// The point count goes at 24 and the checksum at 86. With whole_record, the field is zeroed and
// the checksum covers the whole header. Otherwise it covers only the first 86 bytes.
std::vector<std::uint8_t> RouteHeader(int points, bool whole_record) {
  std::vector<std::uint8_t> h = Bytes(kLinkRouteHeaderSize, 5);
  PutLe16(&h[24], static_cast<std::uint16_t>(points));
  if (whole_record) {
    // Zeroing first keeps the pattern bytes already in the field out of the sum.
    PutLe16(&h[86], 0);
    PutLe16(&h[86], CalcCheckSum(h.data(), h.size()));
  } else {
    PutLe16(&h[86], CalcCheckSum(h.data(), 86));
  }
  return h;
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& v) {
  to.insert(to.end(), v.begin(), v.end());
}

}  // namespace

// Any gap past the old end is filled with zeros.
void LayAt(std::vector<std::uint8_t>& file, std::size_t at, const std::vector<std::uint8_t>& bytes) {
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// Each point carries up to three numbers at 115, 117 and 119; missing ones become 0 and any beyond
// three are dropped, so {12} gives 12, 0, 0. The checksum of the first 121 bytes goes at 121.
std::vector<std::uint8_t> Route123(const std::vector<std::vector<std::int16_t>>& points) {
  std::vector<std::uint8_t> r = ObjectHeader(5);
  Append(r, RouteHeader(static_cast<int>(points.size()), false));
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::vector<std::uint8_t> p = Bytes(kLinkRoutePointSize, static_cast<std::uint8_t>(i));
    for (int m = 0; m < 3; ++m)
      PutLe16(&p[115 + 2 * m], static_cast<std::uint16_t>(m < static_cast<int>(points[i].size()) ? points[i][m] : 0));
    PutLe16(&p[121], CalcCheckSum(p.data(), 121));
    Append(r, p);
  }
  return r;
}

// The size is the head plus two bytes per sample, and the sample count goes at 56.
std::vector<std::uint8_t> Measure287(std::uint16_t samples, std::uint8_t seed) {
  std::vector<std::uint8_t> m = Bytes(kLinkRouteMeasureHead + 2u * samples, seed);
  PutLe16(&m[56], samples);
  return m;
}

// Each 128-byte point holds its number at 120 and the checksum of its first 126 bytes at 126.
std::vector<std::uint8_t> RouteAB(const std::vector<std::int16_t>& numbers) {
  std::vector<std::uint8_t> r = ObjectHeader(5);
  Append(r, RouteHeader(static_cast<int>(numbers.size()), false));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::vector<std::uint8_t> p = Bytes(128, static_cast<std::uint8_t>(i + 40));
    PutLe16(&p[120], static_cast<std::uint16_t>(numbers[i]));
    PutLe16(&p[126], CalcCheckSum(p.data(), 126));
    Append(r, p);
  }
  return r;
}

// The record has three 116-byte sections from offset 72, each with a flag at +0 and a size at +96.
// The first and third are flagged and split section_bytes, for example 101 as 50 and 51; the
// middle one is unflagged and holds 999.
std::vector<std::uint8_t> MeasureA(std::int32_t section_bytes, std::size_t short_by) {
  std::vector<std::uint8_t> m = ObjectHeader(0);
  Append(m, Bytes(16, 1));
  std::vector<std::uint8_t> rec(1228, 0);
  // Two sections in use, one not: only the used ones count.
  PutLe32(&rec[72], 1);
  PutLe32(&rec[72 + 96], static_cast<std::uint32_t>(section_bytes / 2));
  PutLe32(&rec[72 + 116], 0);
  PutLe32(&rec[72 + 116 + 96], 999);
  PutLe32(&rec[72 + 232], 1);
  PutLe32(&rec[72 + 232 + 96], static_cast<std::uint32_t>(section_bytes - section_bytes / 2));
  Append(m, rec);
  const std::int64_t n = section_bytes > 0 ? section_bytes : 0;
  // short_by is capped at n so the count never goes below zero: 100 bytes short by 30 gives 70,
  // short by 150 gives none.
  Append(m, Bytes(static_cast<std::size_t>(n) - std::min<std::size_t>(short_by, n), 2));
  return m;
}

// The data is two bytes per sample for each set bit: bits 0x05 with count 10 gives 2*10*2 = 40
// bytes.
std::vector<std::uint8_t> MeasureB(std::uint8_t bits, std::uint16_t count) {
  std::vector<std::uint8_t> m = ObjectHeader(0);
  std::vector<std::uint8_t> head = Bytes(242, 3);
  head[0] = bits;
  PutLe16(&head[11], count);
  Append(m, head);
  int set = 0;
  for (int b = 0; b < 8; ++b) set += (bits >> b) & 1;
  Append(m, Bytes(2u * count * set, 4));
  return m;
}

// Unlike the other forms there is no object header, only 28 and 16 pattern bytes. Each 130-byte
// point has its number at 122, a fixed word at 124, and at 128 a checksum over the whole point
// taken with that field zeroed.
std::vector<std::uint8_t> RouteC(const std::vector<std::int16_t>& numbers) {
  std::vector<std::uint8_t> r = Bytes(28, 1);
  Append(r, Bytes(16, 2));
  Append(r, RouteHeader(static_cast<int>(numbers.size()), true));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::vector<std::uint8_t> p = Bytes(130, static_cast<std::uint8_t>(i + 70));
    PutLe16(&p[122], static_cast<std::uint16_t>(numbers[i]));
    PutLe32(&p[124], 0xDEADBEEF);
    PutLe16(&p[128], 0);
    PutLe16(&p[128], CalcCheckSum(p.data(), p.size()));
    Append(r, p);
  }
  return r;
}

// The item count is a 32-bit value at 68, and the header checksum at 138 covers the whole header
// with its field zeroed. Items carry type at 0, number at 4, value at 72, fixed words at 132 and
// 136, and no checksum.
std::vector<std::uint8_t> RouteD(const std::vector<TItemD>& items) {
  std::vector<std::uint8_t> h = Bytes(140, 6);
  PutLe32(&h[68], static_cast<std::uint32_t>(items.size()));
  PutLe16(&h[138], 0);
  PutLe16(&h[138], CalcCheckSum(h.data(), h.size()));
  std::vector<std::uint8_t> r = h;
  for (const TItemD& it : items) {
    std::vector<std::uint8_t> p = Bytes(160, 8);
    PutLe32(&p[0], static_cast<std::uint32_t>(it.type));
    PutLe32(&p[4], static_cast<std::uint32_t>(it.number));
    PutLe32(&p[72], static_cast<std::uint32_t>(it.value));
    PutLe32(&p[132], 0x11111111);
    PutLe32(&p[136], 0x22222222);
    Append(r, p);
  }
  return r;
}

TRouteInstrument::TRouteInstrument() {
  inst.device.device_type = 120;
  inst.device.link_version = 107;
}

// The servers are stopped before the instrument they serve is destroyed.
TRouteInstrument::~TRouteInstrument() {
  if (pty_) pty_->Stop();
  if (tcp_) tcp_->Stop();
}

// Replaces any earlier route. Each payload's size is recorded under its key (high word << 16 | low
// word). A negative measure number gets high word 0xFFFF, so -2 gives key 0xFFFFFFFE.
void TRouteInstrument::SetRoute(std::vector<std::uint8_t> route,
                                const std::vector<std::pair<int, std::vector<std::uint8_t>>>& measures,
                                std::uint16_t kind, std::uint16_t number_high) {
  inst.list.clear();
  inst.objects.clear();
  const TLinkListEntry e = instrument::MakeEntry(3, number_high, 7, kind, kRouteName, 2018, 3, 5, 9, 4, 2);
  // The size is read here because the next line moves route away.
  inst.block_payload_of[static_cast<std::uint32_t>(number_high) << 16 | 3] = static_cast<int>(route.size());
  inst.AddEntry(e, std::move(route));
  for (const auto& [number, payload] : measures) {
    const std::uint16_t high = number < 0 ? 0xFFFF : 0;
    const auto key = static_cast<std::uint32_t>(high) << 16 | static_cast<std::uint16_t>(number);
    inst.block_payload_of[key] = static_cast<int>(payload.size());
    inst.AddObject(high, static_cast<std::uint16_t>(number), payload);
  }
}

std::string TRouteInstrument::LoopbackAddress() {
  const unsigned pid = static_cast<unsigned>(::getpid());
  // Every bit of the process id counts: two processes never share an address.
  return "127." + std::to_string(64 + ((pid >> 16) & 0x3F)) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
         std::to_string(pid & 0xFF);
}

// The wire is stored before the server starts so that WriteSettings writes the matching section.
// The error text is dropped, and a failed start returns false.
bool TRouteInstrument::Start(TWire wire) {
  wire_ = wire;
  std::string error;
  if (wire == TWire::Pty) {
    pty_ = std::make_unique<instrument::TPtyServer>(inst);
    return pty_->Start(&error);
  }
  tcp_ = std::make_unique<instrument::TTcpServer>(inst);
  return tcp_->Start(linklib::kLibEthernetPort, &error, LoopbackAddress());
}

// Truncates any existing file and writes CRLF lines. The [ComPorts] section mapping COM1 to the
// pseudo-terminal is written only once a pseudo-terminal server exists.
void TRouteInstrument::WriteSettings(const std::filesystem::path& ini, int repeat_count) const {
  std::ofstream f(ini, std::ios::binary | std::ios::trunc);
  f << "[Main]\r\n";
  if (wire_ == TWire::Pty)
    f << "Status=0\r\nComPort=1\r\nBaudRate=0\r\n";
  else
    f << "Status=3\r\nIP=" << LoopbackAddress() << "\r\n";
  f << "[Parameters]\r\nRepeatCount=" << repeat_count << "\r\n";
  if (pty_) f << "[ComPorts]\r\nCOM1=" << pty_->DevicePath() << "\r\n";
}

}  // namespace tarnel::test
