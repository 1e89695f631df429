/*
 * Tests the importers of each instrument file family, the chunk container the Tovik files are read
 * through, the packed 209-byte import record with its year and date rules, and the writer of the
 * device types into LINK.INI. Most tests build a file with the msm fixture builders, write it into
 * a temporary directory and call an importer with its path and type. They then inspect the records
 * appended to collector_, whether the file still exists, and LastImportError. SetUp routes
 * LinkImportForm to collector_ and TearDown clears it, so the importers only have somewhere to
 * append while a fixture test runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "import/chunk_container.h"
#include "import/import_record.h"
#include "import/link/link_texts.h"
#include "import/link_importers.h"
#include "import/link_run.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/support/msm_fixtures.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

class ImportersTest : public ::testing::Test {
 protected:
  void SetUp() override { LinkImportForm = &collector_; }
  void TearDown() override { LinkImportForm = nullptr; }
  // Each call overwrites the same name m.msm by default, which works because every importer test
  // deletes or ignores the previous file.
  fs::path Write(const TBytes& b, const std::string& name = "m.msm") {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  tarnel::test::TTempDir dir_{"importers"};
  TImportCollector collector_;
};

using TImporter = std::int32_t (*)(const char*, std::int32_t);
// Pairs an importer with the builder of its file format and the type it is called with. Types 200,
// 240 and 243 share one importer and builder; has_name tells whether the format carries a name.
struct TFamily {
  const char* name;
  std::int32_t type;
  TImporter import;
  TBytes (*build)(const TMsmValues&);
  bool has_name;
};

const TFamily kFamilies[] = {
    {"MerloS", 120, &ImportMerloSFile, &MerloSFile, false},    {"Tovik200", 200, &ImportTovikFile, &TovikFile, true},
    {"Tovik240", 240, &ImportTovikFile, &TovikFile, true},     {"Tovik243", 243, &ImportTovikFile, &TovikFile, true},
    {"Pelmar2", 220, &ImportPelmar2File, &Pelmar2File, false}, {"Tovik2", 230, &ImportTovik2File, &Tovik2File, false},
};

// The default TMsmValues give number 7, the date 4.3.2021 and exactly three values: 12.5 tenths
// (stored as 12), 25 and 123 at indexes 0, 4 and 41. Every family must return 1 and delete its
// file.
TEST_F(ImportersTest, EveryFamilyAppendsOneRecordAndDeletesItsFile) {
  for (const TFamily& f : kFamilies) {
    SCOPED_TRACE(f.name);
    collector_.Records.clear();
    const fs::path p = Write(f.build(TMsmValues{}));
    EXPECT_EQ(f.import(p.c_str(), f.type), 1);
    EXPECT_FALSE(fs::exists(p));
    ASSERT_EQ(collector_.Records.size(), 1u);
    const TImportRecord& r = collector_.Records[0];
    EXPECT_EQ(r.Number, 7);
    EXPECT_EQ(r.Day, 4);
    EXPECT_EQ(r.Month, 3);
    EXPECT_EQ(r.Year, 21);
    EXPECT_EQ(r.HasKurtosis, 0);
    EXPECT_EQ(r.Values[0], 12);  // 12.5 tenths: halves to even
    EXPECT_EQ(r.Values[4], 25);
    EXPECT_EQ(r.Values[41], 123);
    int present = 0;
    for (auto v : r.Values) present += v != 0;
    EXPECT_EQ(present, 3);
    EXPECT_EQ(r.Name.Get(), f.has_name ? "Pump 1" : "");
  }
}

// Each refusal must return 0, append nothing and leave an error text. kept shows which refusals
// leave the file on disk: the wrong-sized Pelmar2 and Tovik2 files and the empty Tovik file stay,
// while the others are deleted.
TEST_F(ImportersTest, RefusedFilesAppendNothingAndSayWhy) {
  struct Case {
    const char* what;
    TImporter import;
    TBytes bytes;
    bool kept;
  };
  TMsmValues none;
  none.values.clear();
  TMsmValues feb31;
  feb31.month = 2;
  feb31.day = 31;
  TBytes merlo_bad_head = MerloSFile({});
  merlo_bad_head[0] = 21;
  // The chunk at index 4 gets 1901 bytes of data, the length the case expects to be refused.
  TBytes chunk5_long = ChunkFile([] {
    auto c = TovikChunks({});
    c[4].data.resize(1901);
    return c;
  }());
  TBytes short_chunk1 = ChunkFile([] {
    auto c = TovikChunks({});
    c[1].data.resize(200);
    return c;
  }());
  const Case cases[] = {
      {"120 without presence bytes", &ImportMerloSFile, MerloSFile(none), false},
      {"120 with another head byte", &ImportMerloSFile, merlo_bad_head, false},
      {"120 too short", &ImportMerloSFile, TBytes(1709, 22), false},
      {"120 on 31 February", &ImportMerloSFile, MerloSFile(feb31), false},
      {"220 of 1363 bytes", &ImportPelmar2File, TBytes(1363, 0), true},
      {"230 of 1379 bytes", &ImportTovik2File, TBytes(1379, 0), true},
      {"200 empty file", &ImportTovikFile, TBytes{}, true},
      {"200 chunk 5 of 1901 bytes", &ImportTovikFile, chunk5_long, false},
      {"200 chunk 1 too short for its number", &ImportTovikFile, short_chunk1, false},
      {"200 on 31 February", &ImportTovikFile, TovikFile(feb31), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    collector_.Records.clear();
    const fs::path p = Write(c.bytes);
    // The type argument is 0 here; every case is refused on its bytes alone.
    EXPECT_EQ(c.import(p.c_str(), 0), 0);
    EXPECT_TRUE(collector_.Records.empty());
    EXPECT_EQ(fs::exists(p), c.kept);
    EXPECT_FALSE(LastImportError().empty());
  }
  // Nonexistent paths return 0 from both importers.
  const fs::path missing = dir_ / "missing.msm";
  EXPECT_EQ(ImportTovikFile(missing.c_str(), 200), 0);
  EXPECT_EQ(ImportMerloSFile(missing.c_str(), 120), 0);
}

// A reading of zeros is a reading: every family appends it, the flat ones also
// without a value present. A date no calendar has is refused with the date.
TEST_F(ImportersTest, ZeroReadingsAreImportedAndImpossibleDatesRefused) {
  // Zero readings at indexes 0, 20 and 41 are still imported as a record whose values are all
  // zero.
  TMsmValues zeros;
  zeros.values = {{0, 0.0f}, {20, 0.0f}, {41, 0.0f}};
  TMsmValues none;
  none.values.clear();
  TMsmValues impossible;
  impossible.day = 37;
  impossible.month = 13;
  struct Case {
    const char* what;
    TImporter import;
    TBytes bytes;
    bool appended;
    const char* why;  // UTF-8, when refused
  };
  const Case cases[] = {
      {"120 zeros", &ImportMerloSFile, MerloSFile(zeros), true, ""},
      {"200 zeros", &ImportTovikFile, TovikFile(zeros), true, ""},
      {"200 nothing present", &ImportTovikFile, TovikFile(none), true, ""},
      {"220 zeros", &ImportPelmar2File, Pelmar2File(zeros), true, ""},
      {"220 nothing present", &ImportPelmar2File, Pelmar2File(none), true, ""},
      {"230 zeros", &ImportTovik2File, Tovik2File(zeros), true, ""},
      {"230 nothing present", &ImportTovik2File, Tovik2File(none), true, ""},
      {"120 on 37.13.2021", &ImportMerloSFile, MerloSFile(impossible), false, "Неверная дата замера: 37.13.2021"},
      {"200 on 37.13.2021", &ImportTovikFile, TovikFile(impossible), false, "Неверная дата замера: 37.13.2021"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    collector_.Records.clear();
    const fs::path p = Write(c.bytes);
    // The return value is not checked. The file must be deleted in every case, including the
    // refused dates, and the error text must be empty on success.
    c.import(p.c_str(), 0);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(Cp1251ToUtf8(LastImportError()), c.why);
    ASSERT_EQ(collector_.Records.size(), c.appended ? 1u : 0u);
    if (!c.appended) continue;
    EXPECT_EQ(collector_.Records[0].Number, 7);
    EXPECT_EQ(collector_.Records[0].Day, 4);
    for (std::int16_t v : collector_.Records[0].Values) EXPECT_EQ(v, 0);
  }
}

// The refusal of an impossible date reads as its language writes dates: the Russian
// built-in text pads day and month to two digits, the English one names them.
TEST_F(ImportersTest, AnImpossibleDateIsNamedInTheLinkTextsLanguage) {
  struct TCase {
    const char* what;
    const char* lng;  // none: the built-in texts
    int day, month;
    const char* why;  // UTF-8
  };
  // The built-in text pads the day and month to two digits, so day 0 of January reads
  // "00.01.2021". The English file names day, month and year instead.
  const TCase cases[] = {
      {"built-in, 30 February", nullptr, 30, 2, "Неверная дата замера: 30.02.2021"},
      {"built-in, 0 January", nullptr, 0, 1, "Неверная дата замера: 00.01.2021"},
      {"English, 30 February", TARNEL_ENGLISH_LINK_LNG, 30, 2,
       "The date of the measurement is impossible: day 30, month 2, year 2021"},
      {"English, 31 April", TARNEL_ENGLISH_LINK_LNG, 31, 4,
       "The date of the measurement is impossible: day 31, month 4, year 2021"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The texts are reset before each case so English texts loaded by an earlier case do not carry
    // over. They are reset again after the loop for later tests.
    ResetLinkTexts();
    if (c.lng) LoadLinkTexts(c.lng);
    TMsmValues v;
    v.day = c.day;
    v.month = c.month;
    const fs::path p = Write(MerloSFile(v));
    ImportMerloSFile(p.c_str(), 120);
    EXPECT_EQ(Cp1251ToUtf8(LastImportError()), c.why);
    EXPECT_TRUE(collector_.Records.empty());
  }
  ResetLinkTexts();
}

// 3.0 gives 30 tenths at index 1, while indexes 0 and 2, whose presence bytes are clear, stay 0.
TEST_F(ImportersTest, MerloSPresenceOfValueKIsTheByteAt603PlusK) {
  TMsmValues v;
  v.values = {{1, 3.0f}};  // value 0 absent, value 1 present
  const fs::path p = Write(MerloSFile(v));
  ASSERT_EQ(ImportMerloSFile(p.c_str(), 120), 1);
  EXPECT_EQ(collector_.Records[0].Values[0], 0);
  EXPECT_EQ(collector_.Records[0].Values[1], 30);
  EXPECT_EQ(collector_.Records[0].Values[2], 0);
}

// NaN, infinity, 4000 (above the 3276.7 limit) and -1 all stay 0. 0.75 gives 7.5 tenths, which
// rounds half to even to 8.
TEST_F(ImportersTest, ValuesThatAreNoMeasurementStayAbsent) {
  TMsmValues v;
  v.values = {{0, std::numeric_limits<float>::quiet_NaN()},
              {1, std::numeric_limits<float>::infinity()},
              {2, 4000.0f},
              {3, -1.0f},
              {5, 3276.7f},
              {6, 0.75f}};
  const fs::path p = Write(Tovik2File(v));
  ASSERT_EQ(ImportTovik2File(p.c_str(), 230), 1);
  const auto& r = collector_.Records[0].Values;
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[5], 32767);
  EXPECT_EQ(r[6], 8);  // 7.5 tenths: halves to even
}

// The 32-bit seconds at file offset 104 count from 31.12.1999: 0 gives 31.12.99, and 86400 gives
// 1.1.00 with year byte 0.
TEST_F(ImportersTest, InstrumentSecondsCountFromTheLastDayOf1999) {
  for (auto [seconds, day, month, year] : {std::tuple{0u, 31, 12, 99}, std::tuple{86400u, 1, 1, 0}}) {
    collector_.Records.clear();
    TBytes b = Pelmar2File({});
    Put32(b, 104, seconds);
    const fs::path p = Write(b);
    ASSERT_EQ(ImportPelmar2File(p.c_str(), 220), 1);
    EXPECT_EQ(collector_.Records[0].Day, day);
    EXPECT_EQ(collector_.Records[0].Month, month);
    EXPECT_EQ(collector_.Records[0].Year, year);
  }
}

// The leading space is trimmed, and only 32 of the N's are kept.
TEST_F(ImportersTest, ChunkNamesAreTrimmedAndKeepTheirFirst32Characters) {
  TMsmValues v;
  v.name = std::string(" ") + std::string(50, 'N');  // fills its 44 bytes without an end
  const fs::path p = Write(TovikFile(v));
  ASSERT_EQ(ImportTovikFile(p.c_str(), 200), 1);
  EXPECT_EQ(collector_.Records[0].Name.Get(), std::string(32, 'N'));
}

// --- the chunk walk ------------------------------------------------------------

int Find(const TBytes& file, std::uint32_t tag, std::uint8_t min_version = 0) {
  // The container is opened past the first 9 bytes of the file. The function returns -1 when
  // opening fails and the FindChunk result otherwise, with a 2048-byte buffer so the data fits.
  TChunkContainer c;
  if (OpenChunkContainer(c, file.data() + 9, file.size() - 9) != ccOk) return -1;
  std::uint8_t buf[2048];
  std::uint8_t version = 0;
  std::size_t pos = 0;
  return FindChunk(c, tag, min_version, &version, buf, sizeof buf, &pos);
}

// Tags 5 and 8 are found and 9 is not. Tag 8 fails a minimum version of 2 until its chunk is given
// version 3. Flipping the first container byte makes opening fail, and an unopened container gives
// ccNotOpened. The first chunk sits at 16 with a 28-byte head and 20 bytes of data, so NextChunk
// gives 64.
TEST(ChunkContainer, LookupsAndTheirResults) {
  const TBytes good = TovikFile({});
  EXPECT_EQ(Find(good, 5), ccOk);
  EXPECT_EQ(Find(good, 8), ccOk);
  EXPECT_EQ(Find(good, 9), ccNotFound);
  EXPECT_EQ(Find(good, 8, 2), ccNotFound);
  TBytes wrong_magic = good;
  wrong_magic[9] ^= 1;
  EXPECT_EQ(Find(wrong_magic, 5), -1);
  TChunkContainer closed;
  EXPECT_EQ(FindChunk(closed, 5, 0, nullptr, nullptr, 0, nullptr), ccNotOpened);

  auto chunks = TovikChunks({});
  chunks[2].version = 3;
  const TBytes v3 = ChunkFile(chunks);
  EXPECT_EQ(Find(v3, 8, 3), ccOk);
  // A lookup larger than its destination still gives its place.
  TChunkContainer c;
  ASSERT_EQ(OpenChunkContainer(c, good.data() + 9, good.size() - 9), ccOk);
  std::uint8_t small[4];
  std::size_t pos = 0;
  std::uint8_t version = 0;
  EXPECT_EQ(FindChunk(c, 5, 0, &version, small, sizeof small, &pos), ccTooLarge);
  EXPECT_GT(pos, 16u);
  EXPECT_EQ(NextChunk(c, 16), 16u + 28 + 20);
}

TEST(ChunkContainer, BrokenChainsAreRefused) {
  // File offset of the chunk at position pos (from the first chunk).
  auto at = [](std::size_t pos) { return 9 + 16 + pos; };
  // Every broken chain must end in ccNotFound: a chain stopping early, a chunk naming itself, a
  // chunk pointing back, a pointer past the end, a data length past the bytes read, and a head cut
  // short.
  EXPECT_EQ(Find(ChunkFile({{3, TBytes(20, 0), 1, 0}, {5, TBytes(4, 0)}}), 5), ccNotFound);         // first is last
  EXPECT_EQ(Find(ChunkFile({{3, TBytes(20, 0)}, {5, TBytes(4, 0), 1, 0, false}}), 5), ccNotFound);  // no marker
  // Chunks at positions 0, 48, 84 and 120.
  const std::vector<TChunkSpec> four = {{3, TBytes(20, 0)}, {4, TBytes(8, 0)}, {6, TBytes(8, 0)}, {5, TBytes(4, 0)}};
  ASSERT_EQ(Find(ChunkFile(four), 5), ccOk);
  TBytes self = ChunkFile(four);
  Put32(self, at(48) + 12, 48);  // the second chunk names itself as the next
  EXPECT_EQ(Find(self, 5), ccNotFound);
  TBytes back = ChunkFile(four);
  Put32(back, at(84) + 12, 48);  // the third goes back to the second
  EXPECT_EQ(Find(back, 5), ccNotFound);
  TBytes past = ChunkFile(four);
  Put32(past, at(84) + 12, 100000);  // past the end
  EXPECT_EQ(Find(past, 5), ccNotFound);
  TBytes long_data = ChunkFile(four);
  Put32(long_data, at(120), 5000);  // its data would run past the bytes read
  EXPECT_EQ(Find(long_data, 5), ccNotFound);
  TBytes cut = ChunkFile({{5, TBytes(4, 0)}});
  cut.resize(at(20));  // a head cut short
  EXPECT_EQ(Find(cut, 5), ccNotFound);
}

// --- records ---------------------------------------------------------------------

TEST(ImportRecord, PacksTo209BytesInItsLayout) {
  TImportRecord r;
  r.Number = -2;
  r.Day = 4;
  r.Month = 3;
  r.Year = 121;
  r.HasKurtosis = 1;
  r.Values[ImportValueIndex(2, 3)] = 300;
  r.Kurtosis[41] = -5;
  r.Name.Set("Fan");
  const auto b = PackImportRecord(r);
  ASSERT_EQ(b.size(), 209u);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(b[6], 121);
  EXPECT_EQ(b[8 + 6 * 1 + 2 * 2], 300 & 0xFF);
  EXPECT_EQ(b[8 + 6 * 1 + 2 * 2 + 1], 300 >> 8);
  EXPECT_EQ(b[92 + 82], 0xFB);
  EXPECT_EQ(b[176], 3);
  EXPECT_EQ(b[177], 'F');
  const TImportRecord back = UnpackImportRecord(b.data());
  EXPECT_EQ(PackImportRecord(back), b);
}

// The year byte and the byte plus 100 give the same year: 24 and 124 give 2024, 97 and 197 give
// 1997, and 0 and 100 give 2000. ImportDateText writes YYYYMMDD. The validity checks cover leap
// years, month lengths, month 13 and day 0.
TEST(ImportRecord, YearRule) {
  for (auto [byte, year] : {std::pair{24, 2024}, {124, 2024}, {97, 1997}, {197, 1997}, {0, 2000}, {100, 2000}}) {
    EXPECT_EQ(ImportFullYear(static_cast<std::uint8_t>(byte)), year) << byte;
    TImportRecord r;
    r.Day = 5;
    r.Month = 6;
    r.Year = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(ImportDateText(r), std::to_string(year) + "0605");
  }
  EXPECT_TRUE(ImportDateValid(29, 2, 2024));
  EXPECT_FALSE(ImportDateValid(29, 2, 2023));
  EXPECT_FALSE(ImportDateValid(31, 4, 2023));
  EXPECT_FALSE(ImportDateValid(1, 13, 2023));
  EXPECT_FALSE(ImportDateValid(0, 1, 2023));
}

// --- the settings file ---------------------------------------------------------

TEST_F(ImportersTest, WriteDeviceTypesWritesTheKindsInHex) {
  // The path is passed in a writable buffer, because the function can write a path back into it.
  const std::string ini = (dir_ / "LINK.INI").string();
  char buf[256] = {};
  std::memcpy(buf, ini.data(), ini.size());
  const std::int32_t kinds[] = {9, 22};
  // Before LINK.INI exists the call returns -66; once an empty file is there it returns 1.
  EXPECT_EQ(WriteDeviceTypes(buf, 120, kinds, 2), -66);
  ReplaceFile(ini, "");
  EXPECT_EQ(WriteDeviceTypes(buf, 120, kinds, 2), 1);
  const std::int32_t ff[] = {255};
  EXPECT_EQ(WriteDeviceTypes(buf, 200, ff, 1), 1);
  EXPECT_EQ(WriteDeviceTypes(buf, 220, kinds, 0), 1);
  // Each type gets a [Vorn-<type>] section with CRLF line ends. Each kind is written as "$" and
  // two hex digits, so 9, 22 and 255 give $09, $16 and $FF; no kinds give an empty value.
  const std::string text = *ReadWholeFile(ini);
  EXPECT_NE(text.find("[Vorn-120]\r\nTypes=$09$16"), std::string::npos) << text;
  EXPECT_NE(text.find("[Vorn-200]\r\nTypes=$FF"), std::string::npos) << text;
  EXPECT_NE(text.find("[Vorn-220]\r\nTypes=\r\n"), std::string::npos) << text;
  // An empty path names the file next to the program, in the caller's buffer.
  char empty[256] = {};
  WriteDeviceTypes(empty, 120, kinds, 2);
  EXPECT_TRUE(std::string(empty).ends_with("/LINK.INI")) << empty;
}

}  // namespace
}  // namespace tarnel::test
