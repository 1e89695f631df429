// The C host program drives libLink.so against the test instrument, over a
// pseudo-terminal and over TCP, as a foreign program would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "import/link/link_protocol.h"
#include "platform/dialog_codes.h"
#include "tests/support/display_rows.h"
#include "tests/support/route_rig.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::test;

namespace {

// Holds one run of the host program. exit_code stays -1 when popen fails or the host does not exit
// normally. kv holds the key=value lines parsed from its output.
struct THostRun {
  int exit_code = -1;
  std::string output;
  std::map<std::string, std::string> kv;
  std::string Str(const std::string& key) const {
    auto it = kv.find(key);
    return it == kv.end() ? std::string() : it->second;
  }
  // A missing key gives -9999, so no expected result code can match it by chance. std::stoi throws
  // if a value is not a number.
  int Int(const std::string& key) const {
    auto it = kv.find(key);
    return it == kv.end() ? -9999 : std::stoi(it->second);
  }
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// env: words for env(1) the host runs with.
THostRun RunHost(const fs::path& cwd, const std::string& settings, const std::vector<std::string>& args,
                 const std::string& env = "") {
  // The command changes into cwd and uses exec, so pclose reports the host's own exit status and
  // not the shell's. env applies the caller's variable words. The host gets the library path and
  // the settings path as its first two arguments, then args.
  std::string cmd = "cd " + Quote(cwd.string()) + " && exec env " + env + " " + Quote(TARNEL_LINKHOST) + " " +
                    Quote(TARNEL_LIBLINK) + " " + Quote(settings);
  for (const std::string& a : args) cmd += " " + Quote(a);
  // Sends stderr into the same pipe, so sanitizer reports end up in output, where Host looks for
  // them.
  cmd += " 2>&1";
  THostRun run;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
  const int status = ::pclose(p);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    // A line counts as key=value only if it has an '=' and no space before it. With no space, find
    // returns npos, which is larger than any position. So "result=1" is taken, while "error: a=b"
    // is skipped because its space at 5 comes before the '=' at 8. A repeated key keeps its last
    // value.
    if (eq != std::string::npos && line.find(' ') > eq) run.kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return run;
}

// Reads the file as raw bytes, keeping its CRLF line ends. A missing file gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test runs once per wire, and sim starts on the wire given by the parameter.
class HostTest : public ::testing::TestWithParam<TWire> {
 protected:
  void SetUp() override {
    // The run folder is the host's working folder, where route downloads are expected to land.
    fs::create_directories(dir / "run");
    ini = (dir / "LINK.INI").string();
  }

  void StartInstrument(int repeat_count = 2) {
    ASSERT_TRUE(sim.Start(GetParam()));
    // The repeat count is written into the settings file along with the instrument's connection.
    sim.WriteSettings(ini, repeat_count);
  }
  THostRun Host(const std::vector<std::string>& args) {
    THostRun r = RunHost(dir / "run", ini, args);
    // Every run through Host must exit 0 and print no sanitizer report. The full output is
    // attached to any failure.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    return r;
  }

  TRouteInstrument sim;
  tarnel::test::TTempDir dir{"linkhost"};
  std::string ini;
};

std::string WireName(const ::testing::TestParamInfo<TWire>& i) { return i.param == TWire::Pty ? "Pty" : "Tcp"; }

}  // namespace

TEST_P(HostTest, IdentifiesTheInstrument) {
  StartInstrument();
  const THostRun r = Host({"info"});
  EXPECT_EQ(r.Int("result"), 1);
  EXPECT_EQ(r.Int("type"), 120);
  EXPECT_EQ(r.Int("serial"), sim.inst.device.serial);
  EXPECT_EQ(r.Int("link_version"), 107);
  EXPECT_EQ(r.kv.at("settings"), ini);
}

TEST_P(HostTest, DownloadsARouteWithItsMeasurementsAndHandsItToTheImporter) {
  const std::vector<std::uint8_t> route = Route123({{4, 0, 5}, {}, {-6}});
  const auto m4 = Measure287(10, 1), m5 = Measure287(0, 2), m6 = Measure287(3, 3);
  // The route is followed by its measurements, keyed by the numbers in its point lists.
  sim.SetRoute(route, {{4, m4}, {5, m5}, {-6, m6}});
  StartInstrument();
  const THostRun r = Host({"route", kRouteName});
  EXPECT_EQ(r.Int("result"), 7) << r.output;
  EXPECT_EQ(r.Str("import"), kRouteFile);
  EXPECT_EQ(r.Int("import_type"), 120);
  // The expected file is the route's bytes followed by m4, m5 and m6 in that order.
  std::vector<std::uint8_t> want = route;
  for (const auto* m : {&m4, &m5, &m6}) want.insert(want.end(), m->begin(), m->end());
  EXPECT_EQ(ReadBytes(dir / "run" / kRouteFile), want);
  // The selection uploaded the name from offset 11 of a 45-byte block.
  const std::vector<std::uint8_t>& sel = sim.inst.uploads.at({lcSelectRoute, 0});
  ASSERT_GE(sel.size(), 45u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sel[11])), kRouteName);
}

// The instrument may answer the name with an entry that is no route: it is read as
// the single measurement it is.
TEST_P(HostTest, AnEntryOtherThanARouteIsDownloadedAsItIs) {
  const std::vector<std::uint8_t> measure = Bytes(300, 9);
  // Passes 26 as the entry's kind, so the instrument gives back a measurement for the name instead
  // of a route.
  sim.SetRoute(measure, {}, 26);
  StartInstrument();
  const THostRun r = Host({"route", kRouteName});
  EXPECT_EQ(r.Int("result"), 7) << r.output;
  const std::string file = "_file_007_20180305_090402.msm";
  EXPECT_EQ(r.Str("import"), file);
  EXPECT_EQ(ReadBytes(dir / "run" / file), measure);
}

TEST_P(HostTest, RouteWithoutImporterStaysOnDiskAndAnswersNoImporter) {
  sim.SetRoute(Route123({}), {});
  StartInstrument();
  // The file is still checked after the call, so the download writes it before finding there is no
  // importer to take it.
  EXPECT_EQ(Host({"routenoimporter", kRouteName}).Int("result"), -203);
  EXPECT_TRUE(fs::exists(dir / "run" / kRouteFile));
}

TEST_P(HostTest, Merlo8RouteOfFormBGoesToTheWorkFolder) {
  const auto m1 = MeasureB(0x05, 6);
  sim.SetRoute(RouteAB({1, 0}), {{1, m1}});
  StartInstrument();
  const THostRun r = Host({"merlo8", kRouteName});
  EXPECT_EQ(r.Int("result"), 1) << r.output;
  // Device exports take the settings file's folder as their work folder.
  const fs::path file = dir / kRouteFile;
  EXPECT_EQ(r.Str("import"), file.string());
  // The expected import size is the route's bytes plus the bytes of its one measurement.
  EXPECT_EQ(r.Int("import_size"), static_cast<int>(RouteAB({1, 0}).size() + m1.size()));
  EXPECT_EQ(r.Int("progress_max"), 2);
  EXPECT_EQ(r.Int("progress_last"), 2);
  EXPECT_GE(r.Int("statuses"), 2);
}

// An entry is asked for by its own number words. A high word of 255 means "none" to
// the instrument; the full number would ask for (0, low), where another object lies.
TEST_P(HostTest, EntriesAreAskedForByTheirOwnNumberWords) {
  struct TCase {
    const char* name;
    std::uint16_t kind, high;
    const char* file;
  };
  const TCase cases[] = {
      {"route, high word 255", 5, 255, kRouteFile},
      {"route, high word 1", 5, 1, kRouteFile},
      {"measurement, high word 255", 26, 255, "_file_007_20180305_090402.msm"},
  };
  StartInstrument();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> route = Route123({{4}}), m4 = Measure287(2, 4);
    // A route case expects its measurement after it; a measurement case expects 256 bytes alone.
    const std::vector<std::uint8_t> object = c.kind == 5 ? route : Bytes(256, 9);
    // Between runs of the host the instrument is idle.
    sim.SetRoute(object, {{4, m4}}, c.kind, c.high);
    // A different 320-byte object sits at (0, 3). A request made with the wrong number words would
    // bring these bytes back, and the byte comparison would fail.
    sim.inst.AddObject(0, 3, Bytes(320, 1));  // what a read by the full number finds
    const THostRun r = Host({"route", kRouteName});
    EXPECT_EQ(r.Int("result"), 7) << r.output;
    std::vector<std::uint8_t> want = object;
    if (c.kind == 5) want.insert(want.end(), m4.begin(), m4.end());
    EXPECT_EQ(ReadBytes(dir / "run" / c.file), want);
    // Removes the file so the next case checks only its own download.
    fs::remove(dir / "run" / c.file);
  }
}

// The Merlo-8 export reads the route in the form of the instrument's device type,
// the route asked for by its own number words.
TEST_P(HostTest, Merlo8ReadsTheRouteFormOfTheDeviceType) {
  struct TCase {
    std::int32_t device_type;
    std::vector<std::uint8_t> route, measure;
  };
  const std::vector<TCase> cases = {
      {70, RouteAB({1}), MeasureA(40)},
      {120, RouteAB({1}), MeasureB(0x01, 3)},
      {12, RouteC({1}), Bytes(33, 5)},
      {220, RouteD({{-4, 1, 1}}), Bytes(20, 8)},
  };
  StartInstrument();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.device_type);
    // Changing the device type between runs of the host changes which route form the export reads.
    sim.inst.device.device_type = c.device_type;
    // Each case sets kind 5 and a high word of 255, as in the first case of the test above.
    sim.SetRoute(c.route, {{1, c.measure}}, 5, 255);
    sim.inst.AddObject(0, 3, Bytes(320, 1));  // what a read by the full number finds
    const THostRun r = Host({"merlo8", kRouteName});
    EXPECT_EQ(r.Int("result"), 1) << r.output;
    EXPECT_EQ(r.Int("import_type"), c.device_type);
    EXPECT_EQ(r.Int("import_size"), static_cast<int>(c.route.size() + c.measure.size()));
    EXPECT_EQ(r.Int("progress_last"), 1);
    fs::remove(dir / kRouteFile);
  }
}

TEST_P(HostTest, UploadedRouteIsReadBackByTheInstrument) {
  // With a 64-byte payload, the 88-byte header takes two frames, 128 bytes, as the check below
  // expects.
  sim.inst.upload_payload = 64;
  StartInstrument();
  EXPECT_EQ(Host({"uploadroute", "3"}).Int("result"), 1);
  // The host's header: pattern i * 13 + 3 with the point count 3 at offset 24.
  std::vector<std::uint8_t> header(88);
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i * 13 + 3);
  PutLe16(&header[24], 3);
  const auto& got = sim.inst.uploads.at({lcStoreRoute, 0});
  ASSERT_EQ(got.size(), 128u);  // two frames of 64, the last filled with zeros
  EXPECT_TRUE(std::equal(header.begin(), header.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 88, got.end(), [](std::uint8_t b) { return b == 0; }));
  for (int p = 1; p <= 3; ++p) {
    const auto& point = sim.inst.uploads.at({lcStoreRoute, p});
    ASSERT_EQ(point.size(), 128u);
    // Point p's first 114 bytes follow the pattern i * 13 + p, starting from byte 0.
    for (std::size_t i = 0; i < 114; ++i) ASSERT_EQ(point[i], static_cast<std::uint8_t>(i * 13 + p)) << p << " " << i;
  }
}

TEST_P(HostTest, CommandUploadCallsTheHostsCallbacks) {
  sim.inst.upload_payload = 64;
  StartInstrument();
  // Sends 250 bytes as command 11 with argument 2. With 64-byte frames that takes four blocks,
  // since four is the least count with 4 * 64 >= 250. That makes 256 stored bytes, one header call
  // and one end call.
  const THostRun r = Host({"command", "11", "2", "250"});
  EXPECT_EQ(r.Int("result"), 1);
  EXPECT_EQ(r.Int("header_count"), 64);
  EXPECT_EQ(r.Int("headers"), 1);
  EXPECT_EQ(r.Int("blocks"), 4);
  EXPECT_EQ(r.Int("ends"), 1);
  ASSERT_EQ(sim.inst.uploads.at({11, 2}).size(), 256u);
}

TEST_P(HostTest, RefusedFinishGivesHundredPlusTheCodeWithoutEndCallback) {
  // The instrument refuses the finish with code 3, so the expected result is 103, with no end
  // callback.
  sim.inst.finish_code = 3;
  StartInstrument();
  const THostRun r = Host({"command", "11", "0", "10"});
  EXPECT_EQ(r.Int("result"), 103);
  EXPECT_EQ(r.Int("ends"), 0);
}

TEST_P(HostTest, ClearsOneRecordAndTheWholeMemory) {
  sim.SetRoute(Route123({}), {});
  sim.inst.AddEntry(instrument::MakeEntry(9, 0, 9, 0, "M", 2020, 1, 1, 0, 0, 0), Bytes(10, 1));
  StartInstrument();
  // Clearing record 9 leaves only the route's entry. The full clear then also brings mem_mark back
  // to mem_base.
  EXPECT_EQ(Host({"clearid", "9"}).Int("result"), 1);
  EXPECT_EQ(sim.inst.list.size(), 1u);
  EXPECT_EQ(Host({"clear"}).Int("result"), 1);
  EXPECT_TRUE(sim.inst.list.empty());
  EXPECT_EQ(sim.inst.device.mem_mark, sim.inst.device.mem_base);
}

TEST_P(HostTest, StopDuringATransferEndsItAndTheNextExportSucceeds) {
  sim.inst.upload_payload = 16;
  // Object 3 is the route itself.
  sim.SetRoute(RouteAB({1, 2, 4}), {{1, MeasureB(1, 4)}, {2, MeasureB(1, 4)}, {4, MeasureB(1, 4)}});
  StartInstrument();
  // Both stop commands end with -69. next is expected to be 1 each time, the export the host runs
  // after the stop.
  THostRun r = Host({"stopcommand", "100"});
  EXPECT_EQ(r.Int("result"), -69);
  EXPECT_EQ(r.Int("blocks"), 1);
  EXPECT_EQ(r.Int("next"), 1);
  r = Host({"stopmerlo8", kRouteName});
  EXPECT_EQ(r.Int("result"), -69);
  EXPECT_EQ(r.Int("next"), 1);
  EXPECT_FALSE(fs::exists(dir / kRouteFile));
}

TEST_P(HostTest, InstrumentFaultsGiveTheirCodesAndLeaveNoFile) {
  struct TCase {
    const char* what;
    instrument::TFault fault;
    std::vector<std::string> args;
    int result;
  };
  const std::vector<TCase> cases = {
      {"silence", {instrument::TFaultKind::Silence, lcIdentify}, {"info"}, -60},
      {"bad checksum", {instrument::TFaultKind::BadChecksum, lcIdentify}, {"info"}, -60},
      {"short reply", {instrument::TFaultKind::ShortReply, lcReadObject, 1, -1, 5}, {"route", kRouteName}, -62},
      {"bad block checksum", {instrument::TFaultKind::BadChecksum, lcReadObject, 1}, {"merlo8", kRouteName}, -1},
  };
  sim.SetRoute(RouteAB({1}), {{1, MeasureB(1, 4)}});
  // A repeat count of 1 means each fault is met once and not retried.
  StartInstrument(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault list is replaced for each case, so no earlier case's fault carries over.
    sim.inst.faults = {c.fault};
    EXPECT_EQ(Host(c.args).Int("result"), c.result);
    EXPECT_FALSE(fs::exists(dir / "run" / kRouteFile));
    EXPECT_FALSE(fs::exists(dir / kRouteFile));
  }
}

TEST_P(HostTest, SizesFromTheInstrumentBeyondTheFileAreRefused) {
  // A route header that counts more points than came.
  std::vector<std::uint8_t> route = RouteAB({1});
  // Raises the point count at offset 24 of the header that starts at byte 45 to 40. The checksum
  // at 45 + 86 is then recomputed over the header's 86 bytes, so the refusal comes from the count
  // alone and not from a bad checksum.
  PutLe16(&route[45 + 24], 40);
  PutLe16(&route[45 + 86], CalcCheckSum(&route[45], 86));
  sim.SetRoute(route, {{1, MeasureB(1, 4)}});
  StartInstrument(1);
  EXPECT_EQ(Host({"merlo8", kRouteName}).Int("result"), -46);
  EXPECT_FALSE(fs::exists(dir / kRouteFile));
  // Form A: sections that reach past the measurement's end.
  sim.inst.device.device_type = 70;
  sim.SetRoute(RouteAB({1}), {{1, MeasureA(100, 1)}});
  EXPECT_EQ(Host({"merlo8", kRouteName}).Int("result"), -48);
  sim.SetRoute(RouteAB({1}), {{1, MeasureA(-100)}});
  EXPECT_EQ(Host({"merlo8", kRouteName}).Int("result"), -48);
  EXPECT_FALSE(fs::exists(dir / kRouteFile));
  // The same route with MeasureA(100) is accepted, so the two -48 results come from the changed
  // measurement arguments.
  sim.SetRoute(RouteAB({1}), {{1, MeasureA(100)}});
  EXPECT_EQ(Host({"merlo8", kRouteName}).Int("result"), 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, HostTest, ::testing::Values(TWire::Pty, TWire::Tcp), WireName);

// Runs the fixture's checks on the pseudo-terminal only; see the instantiation below.
class HostSettingsTest : public HostTest {};

TEST_P(HostSettingsTest, TypesSetupAndTheLinkObjectsHolds) {
  StartInstrument();
  EXPECT_EQ(Host({"types", "120", "22"}).Int("result"), 1);
  // Type 22 is written as the hex $16, and in the array 9 and 255 become $09 and $FF.
  EXPECT_NE(ReadText(ini).find("Types=$16"), std::string::npos);
  EXPECT_EQ(Host({"arraytypes", "120", "9", "22", "255"}).Int("result"), 1);
  EXPECT_NE(ReadText(ini).find("Types=$09$16$FF"), std::string::npos);
  const std::string missing = (dir / "none.ini").string();
  // A settings path that does not exist gives -66 for both the type setup and the reading window.
  EXPECT_EQ(RunHost(dir, missing, {"types", "120", "1"}).Int("result"), -66);
  EXPECT_EQ(RunHost(dir, missing, {"flash"}).Int("result"), -66);

  // Offscreen and without an application of the host's, nobody could answer.
  const std::string before = ReadText(ini);
  EXPECT_EQ(Host({"setup", "10", "10"}).Int("result"), 0);
  EXPECT_EQ(ReadText(ini), before);

  // first, second, third and fresh are the counts the host prints for its link object holds.
  const THostRun holds = Host({"refcount"});
  EXPECT_EQ(holds.Int("first"), 1);
  EXPECT_EQ(holds.Int("second"), 2);
  EXPECT_EQ(holds.Int("third"), 2);
  EXPECT_EQ(holds.Int("fresh"), 1);
}

// Arguments outside what the exports take give their failure code; neither LINK.INI
// nor the instrument hears of them.
TEST_P(HostSettingsTest, BadArgumentsGiveTheirCodeAndChangeNothing) {
  struct TCase {
    std::vector<std::string> args;
    int result;
  };
  // Each case's arguments fall outside what the export takes, and each gives its own failure code.
  const TCase cases[] = {
      {{"clearid", "-1"}, -65},
      {{"clearid", "-2147483648"}, -65},
      {{"uploadroute", "-3"}, -40},
      {{"types", "-1", "22"}, -67},
      {{"types", "256", "22"}, -67},
      {{"types", "-2147483648", "22"}, -67},
      {{"types", "120", "256"}, -67},
      {{"types", "120", "-1"}, -67},
      {{"arraytypes", "120", "9", "22", "300"}, -67},
      // A length the data does not back: no empty upload is made of it.
      {{"command", "11", "0", "100", "null"}, -62},
      {{"command", "11", "0", "-1"}, -62},
      {{"command", "11", "0", "-2147483648"}, -62},
  };
  sim.inst.AddEntry(instrument::MakeEntry(9, 0, 9, 0, "M", 2020, 1, 1, 0, 0, 0), Bytes(10, 1));
  StartInstrument();
  const std::string before = ReadText(ini);
  for (const TCase& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // Snapshots the command count for each case, so any command a refused call sent would show up
    // as a difference.
    const int commands = sim.inst.Commands();
    EXPECT_EQ(Host(c.args).Int("result"), c.result);
    EXPECT_EQ(ReadText(ini), before);
    EXPECT_EQ(sim.inst.Commands(), commands);
  }
  EXPECT_EQ(sim.inst.list.size(), 1u);
  EXPECT_TRUE(sim.inst.uploads.empty());
}

TEST_P(HostSettingsTest, EmptySettingsPathBecomesTheHostsLinkIni) {
  // The host gets "-" as the settings argument, and the instrument is not started. The expected
  // settings path is LINK.INI beside the host executable.
  const THostRun r = RunHost(dir, "-", {"emptypath"});
  EXPECT_EQ(r.Str("settings"), (fs::path(TARNEL_LINKHOST).parent_path() / "LINK.INI").string());
}

// The library waits its whole reply time for a serial reply's first byte.
TEST_P(HostSettingsTest, AnInstrumentThatAnswersLateOnSerialIsIdentified) {
  // Delays the identify reply by 700 ms. With a repeat count of 1, the identification has to
  // succeed on the first try.
  sim.inst.faults = {{instrument::TFaultKind::Delay, lcIdentify, -1, -1, 700}};
  StartInstrument(1);
  const THostRun r = Host({"info"});
  EXPECT_EQ(r.Int("result"), 1) << r.output;
  EXPECT_EQ(r.Int("type"), 120);
}

INSTANTIATE_TEST_SUITE_P(Pty, HostSettingsTest, ::testing::Values(TWire::Pty), WireName);

// A host without a Qt application of its own, where no window can show, whatever
// platform is named: the settings dialog and the reading window answer as cancelled,
// the settings file unchanged, and the host goes on.
TEST(HostWithoutADisplay, SetupAndTheReadingWindowAnswerTheirCancel) {
  const TTempDir dir("linkhost_nodisplay");
  const std::string ini = (dir / "LINK.INI").string();
  {
    std::ofstream f(ini, std::ios::binary);
    f << "[Main]\r\nStatus=2\r\nComPort=3\r\n";
  }
  const std::string before = ReadText(ini);
  for (const TNoDisplayRow& row : NoDisplayRows(dir)) {
    SCOPED_TRACE(row.What);
    // Clears the display variables, then applies the row's own environment words.
    const std::string env = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + row.Env;
    for (const auto& [command, cancel] :
         {std::pair<std::vector<std::string>, int>{{"setup", "10", "10"}, 0}, {{"flash"}, mrCancel}}) {
      SCOPED_TRACE(command[0]);
      const THostRun r = RunHost(dir, ini, command, env);
      EXPECT_EQ(r.exit_code, 0) << r.output;
      // The settings dialog answers 0 and the reading window answers mrCancel. The settings file
      // is compared after every command.
      EXPECT_EQ(r.Int("result"), cancel) << r.output;
      EXPECT_EQ(ReadText(ini), before);
    }
  }
}

TEST(LibraryExports, OnlyTheFourteenExportsAreVisible) {
  // Lists only the symbols the shared library itself defines and exports dynamically.
  const std::string cmd = std::string("nm -D --defined-only ") + TARNEL_LIBLINK;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::vector<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream s(line);
    std::string addr, type, name;
    // The name is the third field of each nm line. Lines with fewer fields leave name empty and
    // are skipped.
    s >> addr >> type >> name;
    if (!name.empty()) names.push_back(name);
  }
  // A nonzero status from nm fails the test, even if it printed some names.
  ASSERT_EQ(::pclose(p), 0);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> want = {
      "CreateLinkObj",     "DestroyLinkObj",  "DownloadLinkRoute",       "DownloadLinkRouteMerlo8",
      "LinkClearData",     "LinkClearDataID", "LinkInfoPribor",          "LinkSetup",
      "LinkStoping",       "RunLinkFlash",    "SetLinkPriborArrayTypes", "SetLinkPriborTypes",
      "UploadLinkCommand", "UploadLinkRoute"};
  // The sorted names must equal exactly these fourteen, with none missing and none extra.
  EXPECT_EQ(names, want);
}
