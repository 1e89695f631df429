/*
 * Builds and checks the frames of the instrument protocol. One rotating 16-bit checksum underlies
 * CheckReply, VerifyCheckSum and SealFrame, and SealFrame writes exactly the sum that CheckReply
 * tests, so a frame sealed here passes CheckReply unchanged. The command and upload data frames
 * are sealed that way; the rest reads object numbers from list entries and clear confirmations
 * from reply headers.
 */
#include "import/link/link_protocol.h"

#include <algorithm>
#include <cstring>

namespace tarnel {

std::uint16_t CalcCheckSum(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint16_t sum = 0xAAAA;
  for (std::size_t i = 0; i < count; ++i) {
    // Rotating before each XOR makes byte order count; for the single byte 0x01, 0xAAAA rotates to
    // 0x5555, then XOR gives 0x5554.
    sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
    sum ^= p[i];
  }
  return sum;
}

bool CheckReply(const void* bytes, std::size_t count) {
  // Fewer than two bytes cannot hold a checksum, so they never pass.
  if (count < 2) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  return CalcCheckSum(p, count - 2) == GetLe16(p + count - 2);
}

bool VerifyCheckSum(void* record, std::size_t count, std::size_t field_offset) {
  if (field_offset + 2 > count) return false;
  auto* p = static_cast<std::uint8_t*>(record);
  const std::uint16_t stored = GetLe16(p + field_offset);
  // The field is summed as zero, then restored, so the record leaves as it came.
  PutLe16(p + field_offset, 0);
  const std::uint16_t sum = CalcCheckSum(p, count);
  PutLe16(p + field_offset, stored);
  return sum == stored;
}

void SealFrame(std::uint8_t* bytes, std::size_t count) {
  if (count < 2) return;
  PutLe16(bytes + count - 2, CalcCheckSum(bytes, count - 2));
}

TLinkCommand BuildCommand(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                          std::uint16_t block_index) {
  TLinkCommand c;
  c.b[0] = 'Z';
  c.b[1] = 'Q';
  c.b[2] = '#';
  c.b[3] = code;
  PutLe16(&c.b[4], arg);
  // High word goes at bytes 6-7 and low at 8-9, though the parameters list low first:
  // BuildCommand(lcReadObject, 0, 5, 1, 0) puts 1 at byte 6 and 5 at byte 8.
  PutLe16(&c.b[6], number_high);
  PutLe16(&c.b[8], number_low);
  PutLe16(&c.b[10], block_index);
  SealFrame(c.b.data(), c.b.size());
  return c;
}

std::int32_t LinkNumberOf(std::uint16_t number_high, std::uint16_t number_low) {
  // High word 255 marks a number held in the low word alone: (255, 7) gives 7, while (1, 7) gives
  // 65543.
  if (number_high == 255) return number_low;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(number_high) << 16) | number_low);
}

std::int32_t LinkEntryNumber(const TLinkListEntry& e) { return LinkNumberOf(e.NumberHigh(), e.NumberLow()); }

std::string BuildDataFrame(std::uint16_t frame_number, const std::uint8_t* payload, std::size_t n) {
  // Six head bytes, the payload, two checksum bytes; the string starts zeroed, so byte 5 stays 0.
  std::string f(6 + n + 2, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(f.data());
  p[0] = 'Z';
  p[1] = 'Q';
  p[2] = '#';
  PutLe16(p + 3, frame_number);
  if (n) std::memcpy(p + 6, payload, n);
  SealFrame(p, f.size());
  return f;
}

std::vector<std::string> CutUploadFrames(const std::uint8_t* data, std::size_t length, std::size_t n) {
  std::vector<std::string> frames;
  if (n == 0) return frames;
  std::vector<std::uint8_t> chunk(n);
  for (std::size_t at = 0, i = 1; at < length; at += n, ++i) {
    const std::size_t take = std::min(n, length - at);
    // Zeroing each chunk pads the short last frame: length 10 with n 4 gives frames 1 to 3, the
    // third holding 2 data bytes and 2 zeros.
    std::fill(chunk.begin(), chunk.end(), 0);
    std::memcpy(chunk.data(), data + at, take);
    frames.push_back(BuildDataFrame(static_cast<std::uint16_t>(i), chunk.data(), n));
  }
  return frames;
}

bool ClearMemoryConfirmed(const TLinkReplyHeader& reply, const TLinkDeviceInfo& info) {
  return reply.ReplyCode() == 0 && reply.Flag() == 0 &&
         static_cast<std::int32_t>(reply.BlockCount()) == info.MemMark() && reply.BlockSize() == info.MemTag();
}

bool MemoryEmpty(const TLinkDeviceInfo& info) { return info.MemMark() == info.MemBase(); }

bool ClearRecordConfirmed(const TLinkReplyHeader& reply, std::uint32_t record_id) {
  // Only the low 16 bits of the id can match, as BlockCount is 16-bit.
  return reply.ReplyCode() == 0 && reply.Flag() != 0xFF && reply.BlockCount() == (record_id & 0xFFFF);
}

bool IsReadableKind(std::int32_t kind) {
  switch (kind) {
    case 0:
    case 2:
    case 3:
    case 7:
    case 11:
    case 12:
    case 18:
    case 19:
      return true;
    default:
      return kind >= 22 && kind <= 28;
  }
}

}  // namespace tarnel
