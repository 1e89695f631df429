/*
 * Simulates a data collector on two links: a serial link of 7-byte commands and a USB link of
 * identify and block-read commands. The serial path buffers incoming bytes and resynchronises on
 * the fixed three-byte start. It answers each value with an acknowledgement, an end or empty
 * marker, or the command echoed before a 91-byte block. The USB path answers device info or a
 * 1914-byte block. Per-block fault counters in silent, bad_checksum and short_block are consumed
 * under mu_, which also guards the request logs.
 */
#include "tools/instrument/collector_sim.h"

#include <cstring>
#include <memory>

#include "import/link/link_protocol.h"

namespace tarnel::instrument {

namespace {

// Builds a 7-byte command frame with the value little-endian at offset 3. With bad_sum the last
// byte is inverted after sealing, so the frame no longer matches its seal.
std::string Command(std::int16_t value, bool bad_sum = false) {
  std::uint8_t c[7] = {0x55, 0x99, 0xAA};
  PutLe16(&c[3], static_cast<std::uint16_t>(value));
  SealFrame(c, sizeof c);
  if (bad_sum) c[6] ^= 0xFF;
  return std::string(reinterpret_cast<const char*>(c), sizeof c);
}

void PutFloat(std::uint8_t* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  PutLe32(p, u);
}

}  // namespace

std::vector<std::int16_t> TCollectorSim::Received() {
  std::lock_guard<std::mutex> l(mu_);
  return received_;
}

std::vector<int> TCollectorSim::UsbRequests() {
  std::lock_guard<std::mutex> l(mu_);
  return usb_requests_;
}

// Uses up one fault for the block. A missing entry or a count of 0 gives false. A positive count
// is decremented, so 2 fires twice. A negative count such as -1 fires every time and is never
// decremented.
bool TCollectorSim::Take(std::map<int, int>& faults, int block) {
  auto it = faults.find(block);
  if (it == faults.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

std::string TCollectorSim::SerialBlock(const TCollectorEntry& e, bool bad_sum) const {
  // Layout: number at 0, day, month and two-digit year at 4 to 6 (2024 gives 24), flag at 7, then
  // the values little-endian from offset 8.
  std::uint8_t b[91] = {};
  PutLe32(b, static_cast<std::uint32_t>(e.number));
  b[4] = static_cast<std::uint8_t>(e.day);
  b[5] = static_cast<std::uint8_t>(e.month);
  b[6] = static_cast<std::uint8_t>(e.year % 100);
  b[7] = e.flag;
  // The block carries the values up to the low byte of point 14, direction 2.
  for (int k = 0; k < 41; ++k)
    PutLe16(&b[8 + 2 * k], static_cast<std::uint16_t>(e.tenths[static_cast<std::size_t>(k)]));
  b[88] = static_cast<std::uint8_t>(e.tenths[40]);
  SealFrame(b, sizeof b);
  if (bad_sum) b[90] ^= 0xFF;
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

std::string TCollectorSim::UsbBlock(const TCollectorEntry* e, bool bad_sum) const {
  // The frame is always 1914 bytes. Without an entry only the marker and the seal are set, and
  // byte 3 stays 0. With an entry, cell k takes 44 bytes from offset 26: its value at +0, kurtosis
  // at +20 and presence at +24. The last cell ends at byte 1857, and the name takes at most 46
  // bytes from 1866.
  std::string s(1914, '\0');
  auto* b = reinterpret_cast<std::uint8_t*>(s.data());
  b[0] = 'Z', b[1] = 'Q', b[2] = '#';
  if (e) {
    b[3] = 1;
    b[7] = static_cast<std::uint8_t>(e->year % 100);
    b[8] = static_cast<std::uint8_t>(e->month);
    b[9] = static_cast<std::uint8_t>(e->day);
    for (std::size_t k = 0; k < 42; ++k) {
      PutFloat(&b[26 + 44 * k], e->values[k]);
      PutFloat(&b[46 + 44 * k], e->kurtosis[k]);
      PutLe32(&b[50 + 44 * k], e->present[k]);
    }
    std::memcpy(&b[1866], e->name.data(), std::min<std::size_t>(e->name.size(), 46));
  }
  SealFrame(b, s.size());
  if (bad_sum) b[1913] ^= 0xFF;
  return s;
}

std::vector<std::string> TCollectorSim::ServeSerial(std::string& buf, const std::uint8_t* bytes, std::size_t n) {
  // buf persists between calls, so a command split across reads is joined before it is parsed.
  buf.append(reinterpret_cast<const char*>(bytes), n);
  std::vector<std::string> out;
  while (buf.size() >= 7) {
    const auto* c = reinterpret_cast<const std::uint8_t*>(buf.data());
    // On a bad start or a failed check, exactly one byte is dropped, so a command that begins
    // mid-buffer is still found.
    if (c[0] != 0x55 || c[1] != 0x99 || c[2] != 0xAA || !CheckReply(c, 7)) {
      buf.erase(0, 1);
      continue;
    }
    const auto value = static_cast<std::int16_t>(GetLe16(&c[3]));
    buf.erase(0, 7);
    // The lock covers the log and the fault maps for the rest of this command.
    std::lock_guard<std::mutex> l(mu_);
    received_.push_back(value);
    if (value == hello) {
      if (answers_hello) out.push_back(Command(ack));
      continue;
    }
    // Values outside 0..999 are logged but get no answer.
    if (value < 0 || value > 999) continue;
    if (Take(silent, value)) continue;
    // end_at wins over empty and over a stored block: with end_at 5, a request for 7 gets the
    // 10000 marker even if block 7 exists.
    if (end_at >= 0 && value >= end_at) {
      out.push_back(Command(10000));
    } else if (empty.count(value) || !blocks.count(value)) {
      out.push_back(Command(8000));
    } else {
      std::string block = SerialBlock(blocks.at(value), Take(bad_checksum, value));
      // A short block loses its last 10 of 91 bytes, including the seal.
      if (Take(short_block, value)) block.resize(block.size() - 10);
      out.push_back(Command(value) + block);
    }
  }
  return out;
}

std::vector<std::string> TCollectorSim::ServeUsb(const std::uint8_t* b, std::size_t n) {
  // Input that is too short or fails its check gets no reply. Only the first kLinkCommandSize
  // bytes are read.
  if (n < kLinkCommandSize || !CheckReply(b, kLinkCommandSize)) return {};
  TLinkCommand c;
  std::memcpy(c.b.data(), b, kLinkCommandSize);
  std::lock_guard<std::mutex> l(mu_);
  if (c.Code() == 1) {
    std::uint8_t info[kLinkDeviceInfoSize] = {'Z', 'Q', '#'};
    PutLe32(&info[3], static_cast<std::uint32_t>(device_type));
    SealFrame(info, sizeof info);
    return {std::string(reinterpret_cast<const char*>(info), sizeof info)};
  }
  // Only code 18 is logged and served. Any other code apart from 1 is ignored.
  if (c.Code() != 18) return {};
  const int block = c.Arg();
  usb_requests_.push_back(block);
  if (Take(silent, block)) return {};
  const bool bad = Take(bad_checksum, block);
  std::string r;
  auto it = blocks.find(block);
  // Unknown, empty or past-end blocks all get the entry-less 1914-byte frame.
  if (it == blocks.end() || empty.count(block) || (end_at >= 0 && block >= end_at))
    r = UsbBlock(nullptr, bad);
  else
    r = UsbBlock(&it->second, bad);
  return {r};
}

TByteServer TCollectorSim::SerialServer() {
  // The buffer sits behind a shared_ptr, so copies of this server share one reassembly buffer,
  // while each SerialServer call starts a fresh one.
  return [this, buf = std::make_shared<std::string>()](const std::uint8_t* b, std::size_t n) {
    return ServeSerial(*buf, b, n);
  };
}

TByteServer TCollectorSim::UsbServer() {
  return [this](const std::uint8_t* b, std::size_t n) { return ServeUsb(b, n); };
}

}  // namespace tarnel::instrument
