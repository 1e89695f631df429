/*
 * Checks the link's text table and the helpers of the link utility. The built-in texts are the
 * CP1251 forms of UTF-8 sources, and language files replace them key by key within their section.
 * Further tests cover the error, kind and device-name lookups, the zero padding and the packed
 * date and time format, baud code mapping, decoding a count of seconds, folder and INI path
 * helpers, and whether a path still fits the system limits once its ".part" side file is counted.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

// Texts are stored as CP1251 bytes, so expectations are converted from UTF-8 before the
// byte-for-byte comparison.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

class LinkTexts : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps texts loaded by one test from reaching another.
  void SetUp() override { ResetLinkTexts(); }
  void TearDown() override { ResetLinkTexts(); }
  tarnel::test::TTempDir dir_{"link_texts"};
};

TEST_F(LinkTexts, BuiltInTextsByteForByte) {
  // A file that does not exist leaves every text at its built-in value.
  LoadLinkTexts((dir_ / "missing.lng").string());
  using namespace linklang;
  // Some texts break lines with "\n\r" and others with "\n"; both are kept exactly as they are.
  EXPECT_EQ(ErrorVersionUp, W("Версия протокола обмена %s не поддерживается данной программы.") + "\n\r" +
                                W("Пожалуйста обновите программу"));
  EXPECT_EQ(ErrorZamerNoSave, W("Замеры, cчитанные с прибора, не были сохранены в базе данных программы !") + "\n" +
                                  W("Желаете сохранить замеры ?"));
  EXPECT_EQ(MainFuncSearchPribor, W(" Поиск прибора "));
  EXPECT_EQ(RouteUploadLoadPoint, W(" Загружено точек (%d/%d)"));
  EXPECT_EQ(ReadingZamerTime, W("Время считывания замеров - "));
  EXPECT_EQ(RouteUploadRouteExist,
            W("Маршрут с именем \"%s\" уже существует в приборе.") + "\n\r" + W("Желаете его перезаписать?"));
  EXPECT_EQ(LoadDlgLabelWiat, W("Ждите..."));
  EXPECT_EQ(ErrorInitAddrLPTStr, W("Не могу найти базовый адрес LTP порта"));
  EXPECT_EQ(prUnknownStr, W("Неизвестный прибор"));
  EXPECT_EQ(ErrorOkStr, W("Операция выполнена успешно"));
  // Every text has its built-in value, and keys are unique within their section.
  std::set<std::string> keys;
  // Each entry points at its live variable through d.text, so the loop checks the values currently
  // in use.
  for (const TLinkTextDef& d : LinkTextTable()) {
    EXPECT_EQ(*d.text, W(d.builtin_utf8)) << d.key;
    EXPECT_TRUE(keys.insert(std::string(d.section) + "/" + d.key).second) << d.key;
  }
  EXPECT_EQ(LinkTextTable().size(), 212u);
}

// As the program starts, before any reset or file: the texts the compiler converted.
TEST(LinkTextsAtStart, EachBuiltInTextIsTheCodePageFormOfItsTableText) {
  for (const TLinkTextDef& d : LinkTextTable()) EXPECT_EQ(*d.text, W(d.builtin_utf8)) << d.key;
}

// Every key in every section gets "T-" plus its own name, so a match for all entries shows that
// keys are matched within their own section.
TEST_F(LinkTexts, FileReplacesEveryKeyInItsSection) {
  std::ofstream f(dir_ / "link.lng", std::ios::binary);
  std::set<std::string> sections;
  for (const TLinkTextDef& d : LinkTextTable()) sections.insert(d.section);
  for (const std::string& s : sections) {
    f << "[" << s << "]\r\n";
    for (const TLinkTextDef& d : LinkTextTable())
      if (s == d.section) f << d.key << "=T-" << d.key << "\r\n";
  }
  f.close();
  LoadLinkTexts((dir_ / "link.lng").string());
  for (const TLinkTextDef& d : LinkTextTable()) EXPECT_EQ(*d.text, std::string("T-") + d.key);
}

// An empty value replaces the built-in text, and a 300-character value is cut to 255. PriborName
// given under [LinkUtil] is ignored and keeps its built-in text.
TEST_F(LinkTexts, EmptyValueWinsLongValueIsCut) {
  std::ofstream f(dir_ / "link.lng", std::ios::binary);
  f << "[MainForm]\r\nErrorVersionUp=one line\r\nMainCaption=\r\n[LinkUtil]\r\nErrorOkStr=" << std::string(300, 'x')
    << "\r\nPriborName=wrong section\r\n";
  f.close();
  LoadLinkTexts((dir_ / "link.lng").string());
  EXPECT_EQ(linklang::ErrorVersionUp, "one line");
  EXPECT_EQ(linklang::MainCaption, "");
  EXPECT_EQ(linklang::ErrorOkStr, std::string(255, 'x'));
  EXPECT_EQ(linklang::PriborName, W("Наименование прибора"));
}

// -45 and -46 share one text. -77 gets the generic unknown-error text. A kind with no name for a
// device gives an empty string, and an unknown device code gives the unknown-device text.
TEST(LinkUtil, ErrorAndKindTexts) {
  ResetLinkTexts();
  EXPECT_EQ(LinkErrorText(-45), LinkErrorText(-46));
  EXPECT_EQ(LinkErrorText(-77), W("Неизвестная ошибка"));
  EXPECT_EQ(LinkErrorText(-69), W("Операция остановлена пользователем"));
  EXPECT_EQ(LinkErrorText(-63), LinkErrorText(-78));
  EXPECT_EQ(LinkErrorText(2), W("Объект ImportDlg уже существует"));
  EXPECT_EQ(LinkKindText(40, 0), W("Сигнал"));
  EXPECT_EQ(LinkKindText(120, 0), W("Замер"));
  EXPECT_EQ(LinkKindText(120, 4), "");
  EXPECT_EQ(LinkKindText(120, 27), W("Ток"));
  EXPECT_EQ(LinkDeviceName(190), "Vorn-Tester");
  EXPECT_EQ(LinkDeviceName(243), "Vorn-243");
  EXPECT_EQ(LinkDeviceName(41), W("Неизвестный прибор"));
}

TEST(LinkUtil, NumbersDatesNames) {
  // The number is padded to the width given but never cut: 2009 at width 2 stays four digits.
  EXPECT_EQ(ZeroPadNumber(7, 3), "007");
  EXPECT_EQ(ZeroPadNumber(2009, 2), "2009");
  // The time word packs hour<<24, minute<<16 and second<<8, with an order key in the low byte. The
  // date word packs day<<24, month<<16 and the year in the low 16 bits, giving 05.03.2009
  // 05:06:07.
  const TLinkTimeDate td{(5u << 24) | (6u << 16) | (7u << 8), (5u << 24) | (3u << 16) | 2009u};
  EXPECT_EQ(LinkDateText(td), "05.03.2009");
  EXPECT_EQ(LinkTimeText(td), "05:06:07");
  TLinkTimeDate later = td;
  later.time |= 1;  // only the order key differs
  EXPECT_EQ(CompareLinkDateTime(td, later), -1);
  EXPECT_EQ(CompareLinkDateTime(later, td), 1);
  EXPECT_EQ(CompareLinkDateTime(td, td), 0);
  TLinkTimeDate next_year{0, (1u << 24) | (1u << 16) | 2010u};
  // The date decides before the time does, so a midnight in 2010 still comes after 2009.
  EXPECT_EQ(CompareLinkDateTime(td, next_year), -1);

  // Leading and trailing spaces are trimmed, and a NUL ends the name: "  ab\0cd" gives "ab".
  const char full[29] = {' ', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                         'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '1', ' '};
  EXPECT_EQ(LinkNameText(full, 29), "abcdefghijklmnopqrstuvwxyz1");
  EXPECT_EQ(LinkNameText("  ab\0cd", 7), "ab");
  EXPECT_EQ(TrimSpaces("   "), "");
}

// Code 12 is index 0 and code 6 is index 4. Code 7 has no index, code 15 has no text, and indexes
// 0 to 4 map to codes and back unchanged.
TEST(LinkUtil, BaudCodes) {
  EXPECT_EQ(BaudIndexOfCode(7), -1);
  EXPECT_EQ(BaudIndexOfCode(12), 0);
  EXPECT_EQ(BaudCodeOfIndex(4), 6);
  EXPECT_EQ(BaudCodeText(12), "115200");
  EXPECT_EQ(BaudCodeText(15), "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BaudIndexOfCode(BaudCodeOfIndex(i)), i);
}

// The count starts at 1999-12-31 00:00:00. Day 60 is Feb 29 because January uses days 1-31, and
// the largest 32-bit count still decodes, to 2136-02-06 06:28:15.
TEST(LinkUtil, DecodeLinkSeconds) {
  struct Case {
    std::uint32_t s;
    TLinkDateTime want;
  };
  const Case cases[] = {
      {0, {1999, 12, 31, 0, 0, 0}},
      {86400 + 3661, {2000, 1, 1, 1, 1, 1}},
      {86400u * 60, {2000, 2, 29, 0, 0, 0}},  // 2000 is a leap year
      {86400u * 366 + 86399, {2000, 12, 31, 23, 59, 59}},
      {0xFFFFFFFFu, {2136, 2, 6, 6, 28, 15}},
  };
  for (const Case& c : cases) {
    const TLinkDateTime d = DecodeLinkSeconds(c.s);
    EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
              std::tie(c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute, c.want.second))
        << c.s;
  }
}

// ForceLinkDir creates nested folders, succeeds on a folder that already exists, and fails when a
// file sits in the path. LinkFileExists is false for a folder.
TEST(LinkUtil, FoldersAndFiles) {
  const tarnel::test::TTempDir temp("link_dirs");
  const std::filesystem::path base = temp.Path();
  EXPECT_TRUE(ForceLinkDir(base / "a" / "b" / "c"));
  EXPECT_TRUE(ForceLinkDir(base / "a"));
  EXPECT_FALSE(LinkFileExists(base / "a"));
  std::ofstream(base / "f").put('x');
  EXPECT_TRUE(LinkFileExists(base / "f"));
  EXPECT_FALSE(ForceLinkDir(base / "f" / "sub"));  // a file is in the way
  EXPECT_EQ(LinkIniPath("x.ini"), "x.ini");
  // An empty path falls back to a file named LINK.INI.
  EXPECT_EQ(std::filesystem::path(LinkIniPath("")).filename(), "LINK.INI");
  char buf[8] = "keep";
  LinkIniPathBuf(buf, sizeof buf);
  EXPECT_STREQ(buf, "keep");
}

// The side file ".part" counts: a name that fits only without it does not fit.
TEST(LinkUtil, PathsFitTheSystemsLimitsWithTheirSideFile) {
  // NAME_MAX-5 characters plus ".part" reach NAME_MAX exactly, so one more character fails. Folder
  // components may use the full NAME_MAX. "deep" is PATH_MAX-10 long: adding "/a" and the side
  // file gives PATH_MAX-3, which fits, while adding "/abcdefgh" gives PATH_MAX+4, which does not.
  const std::string name(NAME_MAX - 5, 'n');
  const std::string deep = "/w" + std::string(PATH_MAX - 12, '/');
  const std::tuple<std::string, bool> cases[] = {
      {"/tmp/work/a/b.msm", true},
      {"/tmp/work/" + name, true},
      {"/tmp/work/" + name + "x", false},
      {"/tmp/" + std::string(NAME_MAX, 'd') + "/b.msm", true},
      {"/tmp/" + std::string(NAME_MAX + 1, 'd') + "/b.msm", false},
      {deep + "/a", true},
      {deep + "/abcdefgh", false},
  };
  for (const auto& [path, fits] : cases) EXPECT_EQ(LinkPathFits(path), fits) << path.size();
}

}  // namespace
}  // namespace tarnel
