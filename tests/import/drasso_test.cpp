// The co-maker's collector library, bound when its import runs: a stand-in library
// built by the suite delivers measurements through the program's callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/drasso_quenby.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// A UI host that keeps the dialog texts themselves, so a test can see which message was shown,
// such as "no library".
class Messages : public TUiHost {
 public:
  std::int32_t MessageDlg(const std::string& text, std::uint8_t, std::uint16_t, std::int32_t, std::int32_t) override {
    shown.push_back(text);
    return mrOk;
  }
  std::vector<std::string> shown;
};

class DrassoQuenbyImport : public ::testing::Test {
 protected:
  // ProgramDir is pointed at the temporary directory, which is where the importer then looks for
  // DrassoQuenbyLink.so. Text 1/33 becomes the message expected when the library is missing.
  void SetUp() override {
    old_dir_ = ProgramDir;
    ProgramDir = dir_.string();
    SetLangText(1, 33, "no library");
    UiHost() = &host_;
  }
  void TearDown() override {
    ResetSharedState();
    ProgramDir = old_dir_;
    ::unsetenv("TARNEL_DRASSO_SCRIPT");
  }
  // Tests that skip this call get the missing-library case.
  void InstallLibrary() { fs::copy_file(TARNEL_DRASSO_SIM, dir_ / "DrassoQuenbyLink.so"); }
  // One line per measurement: address, date and the 42 values (the rest absent).
  void Script(const std::string& lines) {
    const fs::path p = dir_ / "script.txt";
    std::ofstream(p) << lines;
    ::setenv("TARNEL_DRASSO_SCRIPT", p.c_str(), 1);
  }
  // Missing values are padded with "-1", the value the importer treats as absent, so each line
  // always holds 42 values.
  static std::string Line(int address, double date, std::vector<std::string> values) {
    std::ostringstream s;
    s << address << ' ' << date;
    values.resize(42, "-1");
    for (const std::string& v : values) s << ' ' << v;
    return s.str() + "\n";
  }
  tarnel::test::TTempDir dir_{"tarnel_drasso"};
  std::string old_dir_;
  Messages host_;
};

constexpr double k2019_07_15 = 43661;  // days since 30 December 1899
constexpr double k2024_02_29 = 45351.75;

// 1.26 gives 12.6 tenths, which rounds to 13. The repeated address 17 is ignored, and address 19,
// with nothing present, gives no record. Address 17 after other addresses gives a third record.
// The 0.75-day part of the 2024 date is ignored, and the years come out as 119 and 124.
TEST_F(DrassoQuenbyImport, EachAddressGivesOneRecordOfItsPresentValues) {
  InstallLibrary();
  Script(Line(17, k2019_07_15, {"1.26", "-0.03", "-0.05"}) +  // present, present as 0, absent
         Line(17, k2019_07_15, {"9"}) +                       // the same address again: ignored
         Line(18, k2024_02_29, {"-1", "-1", "0.04", "3276.7", "3276.8", "nan", "inf"}) +
         Line(19, k2024_02_29, {}) +     // nothing present: no record
         Line(17, k2019_07_15, {"2"}));  // 17 again after others
  TImportCollector c;
  ASSERT_TRUE(ImportFromDrassoQuenby(c));
  EXPECT_TRUE(host_.shown.empty());
  ASSERT_EQ(c.Records.size(), 3u);
  const TImportRecord& a = c.Records[0];
  EXPECT_EQ(a.Number, 17);
  EXPECT_EQ(a.Day, 15);
  EXPECT_EQ(a.Month, 7);
  EXPECT_EQ(a.Year, 119);
  EXPECT_EQ(a.Values[0], 13);
  EXPECT_EQ(a.Values[1], 0);
  EXPECT_EQ(a.Values[2], 0);
  EXPECT_EQ(a.HasKurtosis, 0);
  EXPECT_TRUE(a.Name.Get().empty());
  const TImportRecord& b = c.Records[1];
  EXPECT_EQ(b.Number, 18);
  EXPECT_EQ(b.Day, 29);
  EXPECT_EQ(b.Month, 2);
  EXPECT_EQ(b.Year, 124);
  EXPECT_EQ(b.Values[2], 0);
  EXPECT_EQ(b.Values[3], 32767);
  EXPECT_EQ(b.Values[4], 0);  // beyond the 16-bit tenths: absent, not wrapped
  EXPECT_EQ(b.Values[5], 0);
  EXPECT_EQ(b.Values[6], 0);
  EXPECT_EQ(c.Records[2].Number, 17);
  EXPECT_EQ(c.Records[2].Values[0], 20);
}

// A run whose only measurement has no values returns false and shows no dialog.
TEST_F(DrassoQuenbyImport, NothingFilledYieldsNothing) {
  InstallLibrary();
  Script(Line(5, k2019_07_15, {}));
  TImportCollector c;
  EXPECT_FALSE(ImportFromDrassoQuenby(c));
  EXPECT_TRUE(c.Records.empty());
  EXPECT_TRUE(host_.shown.empty());
}

// Both the missing library and a library without EntryPoint are reported, giving one dialog each.
TEST_F(DrassoQuenbyImport, AMissingLibraryOrEntryPointIsReported) {
  TImportCollector c;
  EXPECT_FALSE(ImportFromDrassoQuenby(c));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0], "no library");
  // A library without the entry point: the USB stand-in.
  fs::copy_file(TARNEL_USB_SIM, dir_ / "DrassoQuenbyLink.so");
  EXPECT_FALSE(ImportFromDrassoQuenby(c));
  EXPECT_EQ(host_.shown.size(), 2u);
}

// Day 1 is 31 December 1899, and the fraction of 45351.75 does not move the day. NaN and 1e300 are
// refused.
TEST(OleDate, DaysSince1899) {
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(OleDateToDMY(k2024_02_29, y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  ASSERT_TRUE(OleDateToDMY(1, y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991231);
  EXPECT_FALSE(OleDateToDMY(NAN, y, m, d));
  EXPECT_FALSE(OleDateToDMY(1e300, y, m, d));
}

}  // namespace
}  // namespace tarnel::test
