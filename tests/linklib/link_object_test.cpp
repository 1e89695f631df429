// The library's settings, route names and link object, in-process against the
// test instrument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/lib_params.h"
#include "linklib/lib_reading.h"
#include "linklib/lib_route.h"
#include "platform/dialog_codes.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/log/trace_log.h"
#include "tests/support/route_rig.h"
#include "tests/support/serial_grid.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::linklib;
using namespace tarnel::test;

namespace {

void WriteIni(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

}  // namespace

TEST(LibSettings, LoadTakesTheLibrarysDefaultsAndRanges) {
  const TTempDir d("linklib_load");
  const std::string host = ProgramDirSlash();
  struct TCase {
    const char* text;
    std::uint8_t status, baud, com;
    std::int32_t repeat;
    std::string work;
  };
  const std::vector<TCase> cases = {
      {"", 2, 0, 1, 3, host + "Temp"},
      {"[Main]\nComPort=5\nStatus=4\n", 2, 0, 1, 3, host + "Temp"},
      {"[Main]\nComPort=3\nStatus=3\nBaudRate=1\n[Parameters]\nRepeatCount=7\n", 3, 12, 3, 7, host + "Temp"},
      {"[Main]\nBaudRate=4\nTempDir=\n", 2, 6, 1, 3, host},
      {"[Main]\nBaudRate=5\nTempDir=/srv/link work\n", 2, 0, 1, 3, "/srv/link work"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    WriteIni(d / "LINK.INI", c.text);
    LoadLinkParams((d / "LINK.INI").string());
    EXPECT_EQ(linklib::LinkParams.Status, c.status);
    EXPECT_EQ(linklib::LinkParams.BaudCode, c.baud);
    EXPECT_EQ(linklib::LinkParams.ComPort, c.com);
    EXPECT_EQ(linklib::LinkParams.RepeatCount, c.repeat);
    EXPECT_EQ(linklib::LinkParams.WorkDir, c.work);
    EXPECT_EQ(linklib::LinkParams.TimeOut, 5000u);
    EXPECT_EQ(linklib::LinkParams.IniPath, (d / "LINK.INI").string());
  }
}

TEST(LibSettings, RateTableHasAutomaticSearchAtIndexZero) {
  const std::vector<std::pair<int, std::uint8_t>> table = {{0, 0}, {1, 12}, {2, 11}, {3, 9}, {4, 6}};
  for (const auto& [index, code] : table) {
    EXPECT_EQ(LibBaudCodeOfIndex(index), code);
    EXPECT_EQ(LibBaudIndexOfCode(code), index);
  }
  EXPECT_EQ(LibBaudIndexOfCode(7), -1);  // 19200 cannot be chosen
  EXPECT_EQ(LibBaudCodeText(0), "AUTO");
  EXPECT_EQ(LibBaudCodeText(12), "115200");
}

TEST(LibSettings, SetupValuesReadWithTheirOwnDefaultsAndWriteBack) {
  const TTempDir d("linklib_setup");
  WriteIni(d / "LINK.INI", "[Main]\r\nBaudRate=7\r\nComPort=0\r\nStatus=9\r\n");
  TIniFile ini(d / "LINK.INI");
  TSetupValues v = ReadSetupValues(ini);
  EXPECT_EQ(v.BaudCode, 0);
  EXPECT_EQ(v.ComPort, 1);
  EXPECT_EQ(v.Status, 2);
  EXPECT_EQ(v.RepeatCount, 5);  // the load would give 3
  EXPECT_EQ(v.HelpFile, "LINK.HLP");
  EXPECT_EQ(v.TempDir, "Temp");
  EXPECT_EQ(v.IP, "192.168.0.1");
  ASSERT_TRUE(WriteSetupValues(ini, v));
  EXPECT_EQ(ini.ReadInteger("Main", "BaudRate", -5), 0);
  EXPECT_EQ(ini.ReadInteger("Parameters", "RepeatCount", -5), 5);
  EXPECT_EQ(ini.ReadString("Main", "TempDir", ""), "Temp");
  // A file that cannot be written is reported, never taken as stored.
  TIniFile bad(d / "missing" / "LINK.INI");
  EXPECT_FALSE(WriteSetupValues(bad, v));
}

TEST(LibRoute, FileNamesAndNameBlock) {
  TLinkListEntry e = instrument::MakeEntry(1, 0, 7, 5, "", 2018, 3, 5, 9, 4, 2);
  EXPECT_EQ(RouteFileName(e, false), "_route_007_20180305_090402.msm");
  e = instrument::MakeEntry(1, 0, 1234, 26, "", 2021, 12, 31, 23, 59, 58);
  EXPECT_EQ(RouteFileName(e, true), "_voltage_1234_20211231_235958.msm");
  EXPECT_EQ(RouteFileName(e, false), "_file_1234_20211231_235958.msm");

  const std::string name33(33, 'R');
  EXPECT_TRUE(RouteNameFits(name33.c_str()));
  EXPECT_FALSE(RouteNameFits((name33 + "R").c_str()));
  EXPECT_FALSE(RouteNameFits(""));
  EXPECT_FALSE(RouteNameFits(nullptr));
  const auto block = RouteNameBlock(name33.c_str());
  EXPECT_EQ(block[11], 'R');
  EXPECT_EQ(block[43], 'R');
  EXPECT_EQ(block[44], 0);
  EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 11, [](std::uint8_t b) { return b == 0; }));
}

TEST(LibRoute, RecordSizes) {
  std::uint8_t samples[242] = {};
  samples[0] = 0x83;  // three channels
  PutLe16(samples + 11, 100);
  EXPECT_EQ(RecordSamplesSize(samples), 600);
  const std::vector<std::uint8_t> a = MeasureA(250);
  EXPECT_EQ(RecordSectionsSize(a.data() + 61), 250);
}

namespace {

// The library's link object on a pseudo-terminal to the test instrument.
class LibLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { LinkStopFlag = false; }
  void TearDown() override {
    while (LinkObj()) DestroyLinkObj();
    SetTraceSink(nullptr);
  }
  // Starts the instrument and holds the link object on its settings.
  void Start(int repeat_count = 2) {
    ASSERT_TRUE(sim.Start(TWire::Pty));
    sim.WriteSettings(dir / "LINK.INI", repeat_count);
    ASSERT_EQ(CreateLinkObj((dir / "LINK.INI").string(), dir.string(), nullptr, 0), 1);
  }
  TLink& Link() { return *LinkObj(); }
  std::FILE* Open(const char* name) { return std::fopen((dir / name).c_str(), "w+b"); }

  TRouteInstrument sim;
  TTempDir dir{"linklib"};
};

}  // namespace

// The user stores new settings in the library's window and answers "no" to ending
// the work with the link: the next connection goes over the new port.
TEST_F(LibLinkTest, SettingsStoredInTheWindowHoldForTheNextConnection) {
  class THost final : public TReadingHost {
   public:
    std::int32_t SelectReadCount(const std::string&, std::int32_t&) override { return 0; }
    bool ChooseDirectory(std::string&) override { return false; }
    std::int32_t RunLinkSettings(const std::string& ini) override { return settings(ini); }
    void CloseWindow(std::int32_t result) override { closed = result; }
    std::function<std::int32_t(const std::string&)> settings;
    std::int32_t closed = 0;
  } host;
  Start(1);
  const fs::path ini = dir / "LINK.INI";
  const std::string good = ReadWholeFile(ini).value_or("");
  const std::size_t at = good.find("COM1=");
  ASSERT_NE(at, std::string::npos);
  WriteIni(ini, good.substr(0, at) + "COM1=/nonexistent/tty\r\n");
  ReloadLinkParams();
  TLibReadingModel model(&host);
  model.BtnTestClick();
  EXPECT_TRUE(model.Tree.Empty());
  host.settings = [&](const std::string& path) {
    EXPECT_EQ(path, ini.string());
    WriteIni(path, good);
    return 1;
  };
  model.InterfaceSetupClick();
  EXPECT_EQ(host.closed, mrCancel);
  model.BtnTestClick();
  EXPECT_EQ(Link().DeviceInfo.DeviceType(), 120);
  EXPECT_FALSE(model.S.MemoValues.empty());
  EXPECT_EQ(model.S.MemoValues.front(), "Vorn-120");
}

TEST_F(LibLinkTest, AutomaticRateSearchKeepsTheRateFound) {
  Start();
  ASSERT_EQ(linklib::LinkParams.BaudCode, 0);
  EXPECT_EQ(Link().ReadPriborInfo(), 1);
  EXPECT_EQ(linklib::LinkParams.BaudCode, 12);
  EXPECT_EQ(Link().DeviceInfo.DeviceType(), 120);
  EXPECT_FALSE(Link().IsPortOpen());
}

TEST_F(LibLinkTest, FailingExchangeEndsAlsoWithRepeatCountZero) {
  Start(0);
  std::vector<std::string> trace;
  SetTraceSink([&](const std::string& l) { trace.push_back(l); });
  sim.inst.faults = {{instrument::TFaultKind::Silence, lcReadObject}};
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  TLinkReplyHeader reply;
  EXPECT_EQ(Link().SendCommandRepeat(reply.b.data(), reply.b.size(), lcReadObject, 0, 1, 0, 0), -1);
  Link().ClosePort();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().substr(9), "SendCommandRepeat -1 ");
}

TEST_F(LibLinkTest, UnsupportedProtocolReadsNothing) {
  sim.inst.device.link_version = 110;
  Start();
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  const int before = sim.inst.Commands();
  EXPECT_EQ(Link().ReadByProtocol(
                lcReadObject, 0, 3, 0, 0, &TLink::CheckHeader, [](const std::uint8_t*, std::size_t, int) { return 1; },
                [] { return 1; }),
            0);
  EXPECT_EQ(Link().SendCommandData(
                11, 0, &TLink::CheckHeader, [](const std::uint8_t*, int) { return 1; }, [] { return 1; }, nullptr, 0),
            0);
  EXPECT_EQ(sim.inst.Commands(), before);
}

TEST_F(LibLinkTest, UploadCutsFramesAndFillsTheLastWithZeros) {
  sim.inst.upload_payload = 64;
  Start();
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  const std::vector<std::uint8_t> data = Bytes(250, 1);
  std::vector<int> blocks;
  auto block = [&](const std::uint8_t*, int i) {
    blocks.push_back(i);
    return 1;
  };
  EXPECT_EQ(Link().SendCommandData(
                11, 4, &TLink::CheckHeader, block, [] { return 1; }, data.data(), data.size()),
            1);
  EXPECT_EQ(blocks, (std::vector<int>{1, 2, 3, 4}));
  const std::vector<std::uint8_t>& got = sim.inst.uploads.at({11, 4});
  ASSERT_EQ(got.size(), 256u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 250, got.end(), [](std::uint8_t b) { return b == 0; }));
  // A header callback that refuses ends the upload with 2.
  EXPECT_EQ(Link().SendCommandData(
                11, 5, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }, block, [] { return 1; },
                data.data(), data.size()),
            2);
  Link().ClosePort();
}

TEST_F(LibLinkTest, FormBKeepsAPointWhoseMeasurementFailed) {
  const std::vector<std::uint8_t> m1 = MeasureB(1, 4);
  sim.SetRoute(RouteAB({1, 2}), {{1, m1}});  // measurement 2 does not exist
  Start(1);
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  std::FILE* f = Open("b.msm");
  std::vector<int> counts;
  EXPECT_EQ(Link().ReadRouteB(
                f, 5, nullptr, [&](int, int, int c) { counts.push_back(c); }, 3, 0),
            1);
  std::fclose(f);
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
  const std::vector<std::uint8_t> got = ReadBytes(dir / "b.msm");
  std::vector<std::uint8_t> want = RouteAB({1, 0});
  want.insert(want.end(), m1.begin(), m1.end());
  EXPECT_EQ(got, want);
}

TEST_F(LibLinkTest, FormCPointsTheirDataAndResealsThem) {
  const std::vector<std::uint8_t> m5 = Bytes(33, 5);
  const std::vector<std::uint8_t> route = RouteC({5, 0, 6});
  sim.inst.device.device_type = 12;
  sim.SetRoute(route, {{5, m5}});
  Start(1);
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  std::FILE* f = Open("c.msm");
  EXPECT_EQ(Link().ReadRouteC(f, 5, nullptr, nullptr, 3, 0), 1);
  std::fclose(f);
  std::vector<std::uint8_t> got = ReadBytes(dir / "c.msm");
  ASSERT_EQ(got.size(), route.size() + m5.size());
  std::uint8_t* p0 = &got[132];
  std::uint8_t* p1 = &got[132 + 130];
  std::uint8_t* p2 = &got[132 + 260];
  EXPECT_EQ(GetLe32(p0 + 124), route.size());
  EXPECT_TRUE(VerifyCheckSum(p0, 130, 128));
  EXPECT_EQ(GetLe32(p1 + 124), 0xDEADBEEFu);  // no measurement: untouched
  EXPECT_EQ(GetLe32(p2 + 124), 0u);           // failed read: no data
  EXPECT_TRUE(VerifyCheckSum(p2, 130, 128));
}

TEST_F(LibLinkTest, FormDReadsOnlyItemsOfTypeMinusFourWithAValue) {
  const std::vector<std::uint8_t> m8 = Bytes(20, 8);
  const std::vector<std::uint8_t> route = RouteD({{-4, 8, 1}, {-4, 9, 0}, {2, 10, 1}, {-4, 0, 1}});
  sim.inst.device.device_type = 220;
  sim.SetRoute(route, {{8, m8}, {9, Bytes(5, 9)}, {10, Bytes(5, 10)}});
  Start(1);
  ASSERT_EQ(Link().ReadPriborInfo(), 1);
  ASSERT_EQ(Link().OpenPort(), 1);
  std::FILE* f = Open("d.msm");
  EXPECT_EQ(Link().ReadRouteD(f, 5, nullptr, nullptr, 3, 0), 1);
  std::fclose(f);
  const std::vector<std::uint8_t> got = ReadBytes(dir / "d.msm");
  ASSERT_EQ(got.size(), route.size() + m8.size());
  EXPECT_EQ(GetLe32(&got[140 + 132]), route.size());
  EXPECT_EQ(GetLe32(&got[140 + 136]), m8.size());
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(GetLe32(&got[140 + 160 * i + 132]), 0u) << i;
    EXPECT_EQ(GetLe32(&got[140 + 160 * i + 136]), 0u) << i;
  }
}

// Each measurement of a route lies at its data position whatever padding the block
// transfers carry; the file keeps the route object's whole length and grows only
// where a measurement, as it came, runs past its end.
TEST_F(LibLinkTest, RouteMeasurementsLieAtTheirDataPositions) {
  const std::vector<std::uint8_t> route = Route123({{4, 0, 5}, {}, {-6}});
  const auto m4 = Measure287(10, 1), m5 = Measure287(0, 2), m6 = Measure287(3, 3);
  sim.SetRoute(route, {{4, m4}, {5, m5}, {-6, m6}});
  Start(1);
  for (const int per_block : {100, 61, 1000}) {
    SCOPED_TRACE(per_block);
    sim.inst.block_payload_of.clear();
    sim.inst.block_payload = per_block;
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    ASSERT_EQ(Link().OpenPort(), 1);
    std::FILE* f = Open("route.msm");
    EXPECT_EQ(Link().ReadRoute(f, 5, 3, 0), 1);
    std::fclose(f);
    Link().ClosePort();
    std::vector<std::uint8_t> want = sim.inst.Downloaded(route);
    std::size_t at = route.size();
    for (const auto* m : {&m4, &m5, &m6}) {
      LayAt(want, at, sim.inst.Downloaded(*m));
      at += m->size();
    }
    EXPECT_EQ(ReadBytes(dir / "route.msm"), want);
  }
}

// Forms A and B likewise: the measurements follow the points one after the other.
TEST_F(LibLinkTest, FormsAAndBLayTheirMeasurementsEndToEnd) {
  struct TCase {
    const char* name;
    std::int32_t device_type;
    std::vector<std::uint8_t> m1, m2;
    int (TLink::*read)(std::FILE*, std::uint16_t, const TLink::TTextFunc&, const TLink::TCounterFunc&, std::uint16_t,
                       std::uint16_t);
  };
  const std::vector<TCase> cases = {
      {"A", 70, MeasureA(100), MeasureA(37), &TLink::ReadRouteA},
      {"B", 120, MeasureB(0x03, 9), MeasureB(0x01, 5), &TLink::ReadRouteB},
  };
  Start(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim.inst.device.device_type = c.device_type;
    sim.SetRoute(RouteAB({1, 0, 2}), {{1, c.m1}, {2, c.m2}});
    sim.inst.block_payload_of.clear();
    sim.inst.block_payload = 100;
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    ASSERT_EQ(Link().OpenPort(), 1);
    std::FILE* f = Open("ab.msm");
    EXPECT_EQ((Link().*c.read)(f, 5, nullptr, nullptr, 3, 0), 1);
    std::fclose(f);
    Link().ClosePort();
    const std::vector<std::uint8_t> route = RouteAB({1, 0, 2});
    std::vector<std::uint8_t> want = sim.inst.Downloaded(route);
    LayAt(want, route.size(), sim.inst.Downloaded(c.m1));
    LayAt(want, route.size() + c.m1.size(), sim.inst.Downloaded(c.m2));
    EXPECT_EQ(ReadBytes(dir / "ab.msm"), want);
  }
}

// Block 2 answers after the time-out, and the answer to its retry comes later
// still: neither may be taken for block 3.
TEST_F(LibLinkTest, ALateReplyAnswersNoLaterRequest) {
  for (const TWire wire : {TWire::Pty, TWire::Tcp}) {
    SCOPED_TRACE(wire == TWire::Pty ? "pty" : "tcp");
    const std::vector<std::uint8_t> payload = Bytes(400, 3);
    TRouteInstrument late;
    late.inst.AddObject(0, 9, payload);
    late.inst.faults = {{instrument::TFaultKind::Delay, lcReadObject, 2, 1, 2000},
                        {instrument::TFaultKind::Delay, lcReadObject, 2, 1, 300}};
    ASSERT_TRUE(late.Start(wire));
    late.WriteSettings(dir / "LINK.INI", 3);
    ASSERT_EQ(CreateLinkObj((dir / "LINK.INI").string(), dir.string(), nullptr, 0), 1);
    linklib::LinkParams.TimeOut = 800;
    linklib::LinkParams.EthernetTimeOut = 800;
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    ASSERT_EQ(Link().OpenPort(), 1);
    std::FILE* f = Open("late.msm");
    Link().Download = f;
    EXPECT_EQ(Link().ReadZamer(0, 9, 0), 1);
    Link().Download = nullptr;
    std::fclose(f);
    Link().ClosePort();
    std::vector<std::uint8_t> got = ReadBytes(dir / "late.msm");
    ASSERT_GE(got.size(), payload.size());
    got.resize(payload.size());
    EXPECT_EQ(got, payload);
    DestroyLinkObj();
  }
}

// Over a serial line block 2 answers late, and its resend late too, from just over
// the first byte's wait (300 ms here) to more than ten times it: the download holds
// exactly the instrument's bytes or fails with its code, and a late copy of one
// block never stands in for another.
TEST_F(LibLinkTest, LateSerialRepliesNeverStandInForAnotherBlock) {
  struct TCase {
    int payload, late_ms;
    bool sure;  // the late replies come while the port is reopened or the line calms
  };
  const std::vector<TCase> cases = {
      {64, 400, true}, {64, 1450, true}, {64, 2200, false}, {64, 3500, false}, {512, 1450, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.payload + 7) + "-byte blocks, " + std::to_string(c.late_ms) + " ms late");
    const std::vector<std::uint8_t> payload = Bytes(static_cast<std::size_t>(3 * c.payload - 5), 4);
    fs::remove_all(dir / "work");
    TRouteInstrument late;
    late.inst.block_payload = c.payload;
    late.inst.AddEntry(instrument::MakeEntry(9, 255, 9, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    late.inst.faults = {{instrument::TFaultKind::Delay, lcReadObject, 2, 2, c.late_ms}};
    ASSERT_TRUE(late.Start(TWire::Pty));
    late.WriteSettings(dir / "LINK.INI", 3);
    ASSERT_EQ(CreateLinkObj((dir / "LINK.INI").string(), (dir / "work").string(), nullptr, 0), 1);
    linklib::LinkParams.FirstByteTimeOut = 300;
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    fs::path file;
    const int r = Link().DownloadEntry({}, late.inst.list[0], &file);
    EXPECT_TRUE(r == 1 || !c.sure) << r;
    if (r == 1) {
      EXPECT_EQ(ReadBytes(file), late.inst.Downloaded(payload));
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_FALSE(fs::exists(file));
    }
    DestroyLinkObj();
  }
}

// An instrument on a pty that takes 75 to 300 ms for every reply and answers the
// requests in order: with one block answered so late that the answer comes while
// the host waits for its resend's (the first byte's wait is 2,000 ms then, else
// 300 ms), or with bytes behind its replies, the identification and the download
// hold exactly its bytes.
TEST_F(LibLinkTest, ASlowSerialInstrumentIsReadExactly) {
  struct TCase {
    const char* what;
    instrument::TFault fault;
    std::uint32_t first_byte_ms;
  };
  const std::vector<TCase> cases = {
      {"block 2 late once", {instrument::TFaultKind::Delay, lcReadObject, 2, 1, 4000}, 2000},
      {"one byte after every reply", {instrument::TFaultKind::Trailing, -1, -1, -1, 1}, 300},
      {"five bytes after each block", {instrument::TFaultKind::Trailing, lcReadObject, -1, -1, 5}, 300},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> payload = Bytes(3 * 1024 - 5, 4);
    fs::remove_all(dir / "work");
    TRouteInstrument slow;
    slow.inst.block_payload = 1024;
    slow.inst.reply_ms = 75;
    slow.inst.reply_ms_max = 300;
    slow.inst.AddEntry(instrument::MakeEntry(9, 255, 9, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    slow.inst.faults = {c.fault};
    ASSERT_TRUE(slow.Start(TWire::Pty));
    slow.WriteSettings(dir / "LINK.INI", 3);
    ASSERT_EQ(CreateLinkObj((dir / "LINK.INI").string(), (dir / "work").string(), nullptr, 0), 1);
    linklib::LinkParams.FirstByteTimeOut = c.first_byte_ms;
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    fs::path file;
    ASSERT_EQ(Link().DownloadEntry({}, slow.inst.list[0], &file), 1);
    EXPECT_EQ(ReadBytes(file), slow.inst.Downloaded(payload));
    DestroyLinkObj();
  }
}

// The library's link over a stand-in serial line on a virtual clock, 1,031-byte
// blocks: reply times up to the header's wait (5,336 ms), block 2 late from not at
// all to past every reopening, its resend's answer late too but within a block's
// wait (8,393 ms), and nothing, one byte after every reply or five after each of
// the transfer's: a download that says 1 holds the instrument's bytes, any other
// fails with -1 and leaves no file.
TEST(LibSerialLine, NoAnswerStandsInForAnotherBlock) {
  TSerialGrid grid(kLibraryLink, 1024);
  grid.Check(SerialCases({0, 75, 300, 1000, 5000}, {0, 1000, 6000, 8500, 9000, 10000, 12000, 15000, 20000, 30000},
                         {0, 75, 2000, 3300}, {{0, 0}, {1, 0}, {0, 5}}));
  // 71-byte blocks from an instrument that answers in 150 ms, one block stalled
  // on its request and again on its resend, a second and up to past the reply
  // wait (5,523 ms) each time.
  TSerialGrid small(kLibraryLink, 64);
  small.Check(SerialCases({150}, {1000, 6000, 9000, 16000}, {1000, 6000, 9000, 16000}, {{0, 0}, {1, 0}, {0, 5}}));
}

// A list longer than the link object's room keeps its first entries and says so.
TEST_F(LibLinkTest, ListStopsAtItsCapacityAndSaysSo) {
  struct TCase {
    int entries;
    std::string types;
    int kept;
    bool full;
  };
  const std::vector<TCase> cases = {
      {3, "$00", 2, false},  // the route entry is not admitted
      {3, "$0E", 3, false},
      {12, "$0E", 10, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries);
    TRouteInstrument big;
    for (int i = 1; i <= c.entries; ++i)
      big.inst.list.push_back(instrument::MakeEntry(static_cast<std::uint16_t>(i), 0, static_cast<std::uint16_t>(i),
                                                    i == 2 ? 5 : 0, "", 2020, 1, 1, 0, 0, 0));
    ASSERT_TRUE(big.Start(TWire::Tcp));
    big.WriteSettings(dir / "LINK.INI", 1);
    ASSERT_EQ(CreateLinkObj((dir / "LINK.INI").string(), dir.string(), nullptr, 0), 1);
    ASSERT_EQ(Link().List.size(), 5001u);
    ASSERT_EQ(Link().ListRoom, 5001);
    Link().ListRoom = 10;
    std::vector<std::string> trace;
    SetTraceSink([&](const std::string& l) { trace.push_back(l); });
    ASSERT_EQ(Link().ReadPriborInfo(), 1);
    linklib::LinkParams.Types = c.types;
    ASSERT_EQ(Link().OpenPort(), 1);
    EXPECT_EQ(Link().ReadZamerList(), 1);
    Link().ClosePort();
    EXPECT_EQ(Link().ListCount, c.kept);
    EXPECT_EQ(Link().ListFull, c.full);
    EXPECT_EQ(GetLe16(Link().List[static_cast<std::size_t>(c.kept - 1)].b.data()), c.full ? c.kept : 3);
    const bool said = std::any_of(trace.begin(), trace.end(),
                                  [](const std::string& l) { return l.find("List full 10") != std::string::npos; });
    EXPECT_EQ(said, c.full);
    SetTraceSink(nullptr);
    DestroyLinkObj();
  }
}

TEST(LibTrace, TheTraceLogFileTakesTheLinesWithTheirTimeTagBesideTheSink) {
  const TTempDir d("linklib_trace_file");
  std::vector<std::string> sunk;
  ASSERT_TRUE(PointTraceLog(d));
  EXPECT_TRUE(TraceLogExists());
  EXPECT_EQ(TraceLogPath(), d / TraceLogFileName());
  LinkTrace("Btn Start ");
  SetTraceSink([&](const std::string& l) { sunk.push_back(l); });
  LinkTrace("Add 1 2");
  SetTraceSink(nullptr);
  EXPECT_TRUE(TraceLogExists());
  // Read before the log is closed: every line is on disk as it comes.
  std::vector<std::string> lines;
  {
    std::ifstream f(TraceLogPath());
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  CloseTraceLog();
  EXPECT_FALSE(TraceLogExists());
  LinkTrace("after close");
  ASSERT_EQ(lines.size(), 3u);
  const std::regex tagged(R"(\d\d:\d\d:\d\d (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, tagged)) << lines[1];
  EXPECT_EQ(m[1], "Btn Start ");
  ASSERT_TRUE(std::regex_match(lines[2], m, tagged)) << lines[2];
  EXPECT_EQ(m[1], "Add 1 2");
  EXPECT_EQ(sunk, std::vector<std::string>{lines[2]});
  std::ifstream f(d / TraceLogFileName());
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(f), {}, '\n'), 3);
}

TEST(LibTrace, AFolderWithoutRoomForTheLogLeavesNoTrace) {
  const TTempDir d("linklib_trace_absent");
  fs::create_directories(d / TraceLogFileName());  // the log's name taken by a folder
  const TTempDir before("linklib_trace_before");
  ASSERT_TRUE(PointTraceLog(before));
  EXPECT_FALSE(PointTraceLog(d));
  EXPECT_FALSE(TraceLogExists());
  EXPECT_TRUE(TraceLogPath().empty());
  LinkTrace("lost");
  EXPECT_TRUE(fs::is_directory(d / TraceLogFileName()));
  EXPECT_FALSE(PointTraceLog(d / "missing"));
  EXPECT_FALSE(fs::exists(d / "missing"));
}
