#pragma once
// The wire records of the instrument protocol. Every multi-byte integer is
// little-endian; every frame ends in CalcCheckSum of its preceding bytes. Records
// are byte arrays with accessors, so they are packed and carry the bytes the host
// does not interpret through unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

// Start 0xAAAA; per byte rotate left by one bit, then XOR the byte.
std::uint16_t CalcCheckSum(const void* bytes, std::size_t count);
// The last two bytes read as a little-endian uint16 equal CalcCheckSum of the rest.
bool CheckReply(const void* bytes, std::size_t count);
// The checksum over count bytes of a record that holds its own checksum field at
// field_offset, taken as zero during the sum, compared with the stored value.
bool VerifyCheckSum(void* record, std::size_t count, std::size_t field_offset);

inline std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Writes CalcCheckSum of the first count - 2 bytes into the last two.
void SealFrame(std::uint8_t* bytes, std::size_t count);

// Command codes the host sends.
enum : std::uint8_t {
  lcIdentify = 1,
  lcReadObject = 2,
  lcReadList = 9,
  lcSelectRoute = 10,
  lcStoreRoute = 11,
  lcClearMemory = 12,
  lcClearRecord = 13,
};

// Reply lengths the host knows in advance.
constexpr std::size_t kLinkCommandSize = 14;
constexpr std::size_t kLinkReplySize = 12;
constexpr std::size_t kLinkDeviceInfoSize = 50;
constexpr std::size_t kLinkListEntrySize = 64;
constexpr std::size_t kLinkListBlockSize = 71;
constexpr std::size_t kLinkRouteSelectSize = 71;
constexpr std::size_t kLinkBlockPrefix = 5;
// The smallest block: prefix and checksum, no payload.
constexpr std::size_t kLinkMinBlockSize = kLinkBlockPrefix + 2;

struct TLinkCommand {
  std::array<std::uint8_t, kLinkCommandSize> b{};
  std::uint8_t Code() const { return b[3]; }
  std::uint16_t Arg() const { return GetLe16(&b[4]); }
  std::uint16_t NumberHigh() const { return GetLe16(&b[6]); }
  std::uint16_t NumberLow() const { return GetLe16(&b[8]); }
  std::uint16_t BlockIndex() const { return GetLe16(&b[10]); }
};

// "ZQ#", the fields, and the checksum of bytes 0-11. The argument order, low word
// before high word, is that of every command-sending operation.
TLinkCommand BuildCommand(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                          std::uint16_t block_index);

struct TLinkReplyHeader {
  std::array<std::uint8_t, kLinkReplySize> b{};
  std::uint16_t ReplyCode() const { return GetLe16(&b[3]); }
  std::uint8_t Flag() const { return b[5]; }
  std::uint16_t BlockCount() const { return GetLe16(&b[6]); }
  std::uint16_t BlockSize() const { return GetLe16(&b[8]); }
  // The three 32-bit words handed to a header callback.
  std::uint32_t Word(int i) const { return GetLe32(&b[4 * i]); }
};

struct TLinkDeviceInfo {
  std::array<std::uint8_t, kLinkDeviceInfoSize> b{};
  std::int32_t DeviceType() const { return static_cast<std::int32_t>(GetLe32(&b[3])); }
  std::int32_t Serial() const { return static_cast<std::int32_t>(GetLe32(&b[7])); }
  std::int32_t ProgVersion() const { return static_cast<std::int32_t>(GetLe32(&b[11])); }
  std::int32_t LinkVersion() const { return static_cast<std::int32_t>(GetLe32(&b[15])); }
  std::int32_t FlashSize() const { return static_cast<std::int32_t>(GetLe32(&b[19])); }
  std::int32_t EepromSize() const { return static_cast<std::int32_t>(GetLe32(&b[23])); }
  std::int32_t MemMark() const { return static_cast<std::int32_t>(GetLe32(&b[27])); }
  std::uint16_t MemTag() const { return GetLe16(&b[31]); }
  std::uint16_t MemBase() const { return GetLe16(&b[35]); }
};

// One stored object of the measurement list.
struct TLinkListEntry {
  std::array<std::uint8_t, kLinkListEntrySize> b{};
  std::uint16_t NumberLow() const { return GetLe16(&b[0]); }
  std::uint16_t ShownNumber() const { return GetLe16(&b[2]); }
  std::uint16_t Kind() const { return GetLe16(&b[4]); }
  std::uint32_t Time() const { return GetLe32(&b[6]); }
  std::uint32_t Date() const { return GetLe32(&b[10]); }
  const char* NameField() const { return reinterpret_cast<const char*>(&b[18]); }
  static constexpr std::size_t kNameWidth = 29;
  std::uint16_t NumberHigh() const { return GetLe16(&b[48]); }
};

// The full number: NumberLow when NumberHigh is 255, else NumberHigh * 65536 + NumberLow.
std::int32_t LinkEntryNumber(const TLinkListEntry& e);
// The object number of a (high, low) pair as the entry number above counts it.
std::int32_t LinkNumberOf(std::uint16_t number_high, std::uint16_t number_low);

// An upload data frame: "ZQ#", frame number, 0, the payload, the checksum.
std::string BuildDataFrame(std::uint16_t frame_number, const std::uint8_t* payload, std::size_t n);

// The data of an upload cut into frames 1, 2, ... of n payload bytes each; the
// last frame is filled up with zeros. Nothing for n = 0.
std::vector<std::string> CutUploadFrames(const std::uint8_t* data, std::size_t length, std::size_t n);

// The reply to clear memory (code 12) confirms it: code 0, flag 0, BlockCount equal
// to MemMark and BlockSize equal to MemTag of the identification just made.
bool ClearMemoryConfirmed(const TLinkReplyHeader& reply, const TLinkDeviceInfo& info);
// After a confirmed clear: a fresh identification shows MemMark equal to MemBase.
bool MemoryEmpty(const TLinkDeviceInfo& info);
// The reply to clear record (code 13): code 0, flag not 0xFF, BlockCount equal to
// the low word of the record id.
bool ClearRecordConfirmed(const TLinkReplyHeader& reply, std::uint32_t record_id);

// Kinds whose objects are downloaded as measurements.
bool IsReadableKind(std::int32_t kind);

// Sizes of the route object of protocol versions 106-108.
constexpr std::size_t kLinkObjectHeaderSize = 45;
constexpr std::size_t kLinkRouteHeaderSize = 88;
constexpr std::size_t kLinkRoutePointSize = 123;
constexpr std::size_t kLinkRouteMeasureHead = 287;

}  // namespace tarnel
