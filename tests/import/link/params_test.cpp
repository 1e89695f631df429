/*
 * Exercises reading and writing the link parameters in an INI file. The fixture points at a
 * LINK.INI inside its own temporary directory. Write replaces that file byte for byte, and Load
 * reads it into a fresh TLinkParams through LoadLinkParams. The tests cover the values used when
 * no file exists, the range rule for each key, that loading discards earlier state, the exact
 * layout and round trip of SaveLinkParams, and ParseLinkTypes.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "import/link/link_params.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/files/program_dir.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

class LinkIni : public ::testing::Test {
 protected:
  // The path is built here, after dir_ exists, so each test has its own file.
  void SetUp() override { ini_ = (dir_ / "LINK.INI").string(); }
  // Binary mode keeps the CRLF line ends exactly as given, and the stream truncates any earlier
  // content.
  void Write(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  // Loading into a default-constructed record each time keeps one load from leaking into the next.
  TLinkParams Load() {
    TLinkParams p;
    LoadLinkParams(ini_, p);
    return p;
  }
  tarnel::test::TTempDir dir_{"link_ini"};
  std::string ini_;
};

// With no file, every field takes its key default: FlashDir is the program directory with a
// trailing slash, and WorkDir is its TEMP subfolder.
TEST_F(LinkIni, NoFileGivesKeyDefaults) {
  const TLinkParams p = Load();
  const std::string prog = ProgramFileDirectory().string() + "/";
  EXPECT_EQ(p.Status, 2);
  EXPECT_EQ(p.ComPort, 1);
  EXPECT_EQ(p.BaudCode, 12);  // key default index 0, not the record default 9600
  EXPECT_EQ(p.LptPort, 1);
  EXPECT_EQ(p.RepeatCount, 3);
  EXPECT_EQ(p.IP, "192.168.0.1");
  EXPECT_EQ(p.EthernetPort, 21173);
  EXPECT_EQ(p.FlashDir, prog);
  EXPECT_EQ(p.WorkDir, prog + "TEMP");
  EXPECT_EQ(p.IniPath, ini_);
  EXPECT_EQ(p.TimeOut, 5000u);
  EXPECT_EQ(p.EthernetTimeOut, 3000u);
  EXPECT_EQ(p.LptTimeOut, 250u);
  EXPECT_EQ(p.ComDevices[4], "/dev/ttyS4");

  // SetDefaultLinkParams gives the record defaults, which differ from the key defaults: BaudCode 6
  // and a relative IniPath.
  TLinkParams d;
  SetDefaultLinkParams(d);
  EXPECT_EQ(d.BaudCode, 6);
  EXPECT_EQ(d.IniPath, "INI/LINK.INI");
}

// Each case writes a file holding one key and reads back the field behind it. BaudRate holds an
// index, not a code: 4 maps to code 6, while 7 and -1 fall back to index 0, which is code 12.
TEST_F(LinkIni, RangeRules) {
  struct Case {
    const char* key;
    const char* value;
    int want;
  };
  const Case cases[] = {
      {"ComPort", "5", 5},    {"ComPort", "0", 3}, {"ComPort", "6", 3}, {"ComPort", "-1", 3},  {"ComPort", "261", 5},
      {"Status", "4", 4},     {"Status", "5", 2},  {"Status", "-1", 2}, {"BaudRate", "7", 12}, {"BaudRate", "4", 6},
      {"BaudRate", "-1", 12}, {"LptPort", "4", 4}, {"LptPort", "5", 1}, {"LptPort", "0", 1},   {"LptDosDriver", "1", 0},
  };
  for (const Case& c : cases) {
    // Rewriting the whole file each time keeps only the current key present.
    Write(std::string("[Main]\r\n") + c.key + "=" + c.value + "\r\n");
    const TLinkParams p = Load();
    const std::string k = c.key;
    // Any key not named in the chain falls through to LptDosDriver.
    const int got = k == "ComPort"    ? p.ComPort
                    : k == "Status"   ? p.Status
                    : k == "BaudRate" ? p.BaudCode
                    : k == "LptPort"  ? p.LptPort
                                      : p.LptDosDriver;
    EXPECT_EQ(got, c.want) << c.key << "=" << c.value;
  }
}

// FlashDir gets a trailing slash, and COM2 lands at ComDevices index 1. Types and ImportFuncs set
// before the load are cleared by it.
TEST_F(LinkIni, FlashDirAndLoadClearsEarlierState) {
  Write("[Main]\r\nFlashDir=/data/dump\r\n[ComPorts]\r\nCOM2=/dev/pts/9\r\n");
  TLinkParams p;
  p.Types = "$09";
  p.ImportFuncs[5] = [](const char*, std::int32_t) { return 0; };
  LoadLinkParams(ini_, p);
  EXPECT_EQ(p.FlashDir, "/data/dump/");
  EXPECT_EQ(p.ComDevices[1], "/dev/pts/9");
  EXPECT_EQ(p.Types, "");
  EXPECT_EQ(p.ImportFuncs[5], nullptr);
  // An empty FlashDir stays empty and gets no slash.
  Write("[Main]\r\nFlashDir=\r\n");
  EXPECT_EQ(Load().FlashDir, "");
}

// Only the [Main] keys and RepeatCount are written, in a fixed order. BaudCode 12 is saved as
// index 0.
TEST_F(LinkIni, SaveWritesEveryKeyInOrderAndRoundTrips) {
  TLinkParams p = Load();
  SaveLinkParams("", p);  // an empty path writes the file it came from
  const std::string prog = ProgramFileDirectory().string() + "/";
  EXPECT_EQ(*ReadWholeFile(ini_),
            "[Main]\r\nStatus=2\r\nComPort=1\r\nBaudRate=0\r\nLptPort=1\r\nLptDosDriver=0\r\n"
            "IP=192.168.0.1\r\nEthernetPort=21173\r\nFlashDir=" +
                prog + "\r\n[Parameters]\r\nRepeatCount=3\r\n");

  p.Status = 3;
  p.ComPort = 4;
  p.BaudCode = 9;
  p.LptPort = 2;
  p.LptDosDriver = true;
  p.IP = "10.0.0.7";
  p.EthernetPort = 4000;
  p.FlashDir = "/var/dump/";
  p.RepeatCount = 7;
  SaveLinkParams(ini_, p);
  const TLinkParams q = Load();
  EXPECT_EQ(q.Status, 3);
  EXPECT_EQ(q.ComPort, 4);
  EXPECT_EQ(q.BaudCode, 9);
  EXPECT_EQ(q.LptPort, 2);
  EXPECT_FALSE(q.LptDosDriver);  // never read back
  // The saved file holds "1" even though loading leaves the field false.
  EXPECT_EQ(TIniFile(ini_).ReadString("Main", "LptDosDriver", ""), "1");
  EXPECT_EQ(q.IP, "10.0.0.7");
  EXPECT_EQ(q.EthernetPort, 4000);
  EXPECT_EQ(q.FlashDir, "/var/dump/");
  EXPECT_EQ(q.RepeatCount, 7);
}

// Each item is "$" followed by two hex digits: "$16" gives 22 and "$0E" gives 14. "$XY" is
// skipped, and the incomplete "$1" yields nothing.
TEST(LinkTypes, ItemsOfThree) {
  EXPECT_EQ(ParseLinkTypes("$09$16"), (std::vector<int>{9, 22}));
  EXPECT_EQ(ParseLinkTypes("$0E$XY$05$1"), (std::vector<int>{14, 5}));
  EXPECT_TRUE(ParseLinkTypes("\xFF").empty());
}

}  // namespace
}  // namespace tarnel
