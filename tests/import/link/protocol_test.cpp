/*
 * Checks the byte-level helpers of the link protocol. Frames begin with "ZQ#" and end in a 16-bit
 * little-endian checksum from CalcCheckSum. The tests cover that sum, reply checking, the command
 * layout, entry numbers split across two words, checksum fields stored inside a record, data
 * frames and how uploads are cut into frames, the checks that confirm a clear, and the tables of
 * readable kinds and of kinds that enable loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "import/link/link_protocol.h"
#include "import/link/link_tree.h"

namespace tarnel {
namespace {

// Empty input returns 0xAAAA. Zero bytes in even counts, such as 2 or 16, rotate the value back to
// where it started.
TEST(CalcCheckSum, Vectors) {
  struct Case {
    std::string bytes;
    std::uint16_t sum;
  };
  const Case cases[] = {
      {"", 0xAAAA},
      {"abc", 0x5476},
      {std::string(2, '\0'), 0xAAAA},
      {std::string(16, '\0'), 0xAAAA},
      // One zero byte rotates once: 0xAAAA -> 0x5555.
      {std::string(1, '\0'), 0x5555},
      {"\xFF", 0x55AA},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcCheckSum(c.bytes.data(), c.bytes.size()), c.sum) << c.bytes.size();
}

TEST(CheckReply, TrailingLittleEndianSum) {
  // Only the first ten bytes are given; SealFrame fills the final two with the sum of the ten
  // before them.
  std::uint8_t r[12] = {'Z', 'Q', '#', 0, 0, 0, 3, 0, 71, 0};
  SealFrame(r, sizeof r);
  EXPECT_TRUE(CheckReply(r, sizeof r));
  std::swap(r[10], r[11]);  // big-endian order fails
  EXPECT_FALSE(CheckReply(r, sizeof r));
  // One byte cannot hold a sum, so the reply is rejected.
  EXPECT_FALSE(CheckReply(r, 1));
}

// The command code goes at byte 3, then the first, third, second and fourth arguments as
// little-endian words. So NumberHigh reads bytes 6-7 and NumberLow reads bytes 8-9, and the sum of
// the 12 bytes sits at offset 12.
TEST(BuildCommand, LayoutAndChecksum) {
  const TLinkCommand c = BuildCommand(lcReadObject, 0x0102, 0x0304, 0x0506, 0x0708);
  const std::uint8_t want[12] = {'Z', 'Q', '#', 2, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x08, 0x07};
  EXPECT_EQ(std::memcmp(c.b.data(), want, 12), 0);
  EXPECT_EQ(GetLe16(&c.b[12]), CalcCheckSum(want, 12));
  EXPECT_EQ(c.NumberLow(), 0x0304);
  EXPECT_EQ(c.NumberHigh(), 0x0506);
}

// The low word is at offset 0 and the high word at offset 48. A high word of 255 leaves only the
// low word; otherwise the number is 1*65536+2 = 65538.
TEST(LinkEntryNumber, HighWord255MeansNone) {
  TLinkListEntry e;
  PutLe16(&e.b[0], 7);
  PutLe16(&e.b[48], 255);
  EXPECT_EQ(LinkEntryNumber(e), 7);
  PutLe16(&e.b[0], 2);
  PutLe16(&e.b[48], 1);
  EXPECT_EQ(LinkEntryNumber(e), 65538);
}

// The stored sum was computed while bytes 4-5 were zero. Verification treats the field as zero,
// leaves it as it found it, and fails once a payload bit flips.
TEST(VerifyCheckSum, FieldCountsAsZeroAndIsRestored) {
  std::uint8_t rec[10] = {1, 2, 3, 4, 0, 0, 7, 8, 9, 10};
  const std::uint16_t sum = CalcCheckSum(rec, sizeof rec);
  PutLe16(rec + 4, sum);
  EXPECT_TRUE(VerifyCheckSum(rec, sizeof rec, 4));
  EXPECT_EQ(GetLe16(rec + 4), sum);
  rec[9] ^= 1;
  EXPECT_FALSE(VerifyCheckSum(rec, sizeof rec, 4));
  // A two-byte field at offset 9 would run past the ten-byte record.
  EXPECT_FALSE(VerifyCheckSum(rec, sizeof rec, 9));  // field beyond the record
}

// Eleven bytes: a six-byte header with the block number at offset 3, three bytes of payload, and
// two bytes of sum.
TEST(BuildDataFrame, CarriesNumberPayloadAndSum) {
  const std::uint8_t data[3] = {9, 8, 7};
  const std::string f = BuildDataFrame(2, data, 3);
  ASSERT_EQ(f.size(), 11u);
  EXPECT_EQ(f.substr(0, 3), "ZQ#");
  EXPECT_EQ(f[3], 2);
  EXPECT_EQ(f[5], 0);
  EXPECT_TRUE(CheckReply(f.data(), f.size()));
}

// 100 bytes in 64-byte blocks make two frames. The second frame is numbered 2, holds data[64..99]
// (values 65 to 100) in its first 36 payload bytes, and is zero-padded to 64.
TEST(CutUploadFrames, LastFrameCarriesTheRestFirst) {
  std::uint8_t data[100];
  for (int i = 0; i < 100; ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  const auto frames = CutUploadFrames(data, 100, 64);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[1].size(), 6u + 64 + 2);
  EXPECT_EQ(GetLe16(reinterpret_cast<const std::uint8_t*>(frames[1].data()) + 3), 2);
  EXPECT_EQ(static_cast<std::uint8_t>(frames[1][6]), 65);
  EXPECT_EQ(static_cast<std::uint8_t>(frames[1][6 + 35]), 100);
  EXPECT_EQ(frames[1][6 + 36], 0);
  for (const auto& f : frames) EXPECT_TRUE(CheckReply(f.data(), f.size()));
  // Exactly one block's worth of data makes one frame, and a block size of 0 makes none.
  EXPECT_EQ(CutUploadFrames(data, 64, 64).size(), 1u);
  EXPECT_TRUE(CutUploadFrames(data, 100, 0).empty());
}

// The memory clear is confirmed when the reply words at offsets 6 and 8 match MemBase and MemTag
// and reply byte 5 is zero.
TEST(ClearChecks, MemoryAndRecord) {
  TLinkDeviceInfo info;
  PutLe32(&info.b[27], 300);  // MemMark
  PutLe16(&info.b[31], 9);    // MemTag
  PutLe16(&info.b[35], 300);  // MemBase
  TLinkReplyHeader r;
  PutLe16(&r.b[6], 300);
  PutLe16(&r.b[8], 9);
  EXPECT_TRUE(ClearMemoryConfirmed(r, info));
  EXPECT_TRUE(MemoryEmpty(info));
  r.b[5] = 1;
  EXPECT_FALSE(ClearMemoryConfirmed(r, info));
  r.b[5] = 0;
  PutLe16(&r.b[8], 8);
  EXPECT_FALSE(ClearMemoryConfirmed(r, info));

  // A record clear matches the reply word at offset 6 against the low word 5 of 0x00070005. A
  // nonzero byte 5, or the word at offset 3 set to 1, rejects it.
  TLinkReplyHeader c;
  PutLe16(&c.b[6], 0x0005);
  EXPECT_TRUE(ClearRecordConfirmed(c, 0x00070005));
  c.b[5] = 0xFF;
  EXPECT_FALSE(ClearRecordConfirmed(c, 0x00070005));
  c.b[5] = 0;
  PutLe16(&c.b[3], 1);
  EXPECT_FALSE(ClearRecordConfirmed(c, 0x00070005));
}

TEST(IsReadableKind, Table) {
  for (int k : {0, 2, 3, 7, 11, 12, 18, 19, 22, 25, 28}) EXPECT_TRUE(IsReadableKind(k)) << k;
  for (int k : {1, 4, 5, 8, 9, 10, 14, 21, 29}) EXPECT_FALSE(IsReadableKind(k)) << k;
}

// The load button: every readable kind and the folders, nothing else.
TEST(EnablesLoad, TheReadableKindsAndTheFolders) {
  // Kinds 4, 8 and 9 enable loading without being readable.
  for (int k : {0, 2, 3, 4, 7, 8, 9, 11, 12, 18, 19, 22, 25, 28}) EXPECT_TRUE(EnablesLoad(k)) << k;
  for (int k : {-1, 1, 5, 6, 10, 13, 14, 17, 20, 21, 29, 30}) EXPECT_FALSE(EnablesLoad(k)) << k;
}

}  // namespace
}  // namespace tarnel
