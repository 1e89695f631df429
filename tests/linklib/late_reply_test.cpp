// The library's exports against the test instrument over a real pseudo-terminal and
// over TCP behind a serial-to-network converter, in its queued mode (every reply
// takes its time; requests that come meanwhile wait their turn), where one reply
// comes late: an export never says 1 where the instrument refused or did not do
// the work, and what one export's exchange still owes never answers the next.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>

#include "import/link/link_protocol.h"
#include "import/link/link_util.h"
#include "linklib/link.h"
#include "tests/support/link_rig.h"
#include "tests/support/route_rig.h"
#include "tests/support/serial_grid.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/instrument.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::instrument;
using namespace tarnel::test;

namespace {

std::atomic<int> g_ends{0};
std::vector<std::uint8_t> g_imported;

std::int32_t LINK_CALL OnHeader(std::int32_t w0, std::int32_t w1, std::int32_t w2) {
  return tarnel::TLink::CheckHeader(static_cast<std::uint32_t>(w0), static_cast<std::uint32_t>(w1),
                                    static_cast<std::uint32_t>(w2));
}
std::int32_t LINK_CALL OnBlock(const void*, std::int32_t) { return 1; }
std::int32_t LINK_CALL OnEnd() {
  ++g_ends;
  return 1;
}
std::int32_t LINK_CALL Import(const char* file_name, std::int32_t) {
  g_imported = FileBytes(file_name);
  std::error_code ec;
  fs::remove(file_name, ec);
  return 1;
}

// The reply to the first send of one data frame comes late: the frame after the
// announce of that frame (of the record's upload), the first time.
struct TLateFrame {
  int record = 3;
  int frame = 2;
  int late_ms = 0;
  int refuse_finish_of = -1;  // the record whose finish is refused
};

TSchedule LateFrameSchedule(const TLateFrame& late) {
  auto announced = std::make_shared<bool>(false);
  auto done = std::make_shared<bool>(false);
  return [late, announced, done](const TLinkCommand* c) {
    TDelivery d;
    if (c) {
      *announced =
          c->Code() == lcStoreRoute && c->Arg() == 1 && c->NumberLow() == late.record && c->BlockIndex() == late.frame;
      d.refused = c->Code() == lcStoreRoute && c->Arg() == 2 && c->NumberLow() == late.refuse_finish_of;
    } else if (*announced && !*done) {
      *done = true;
      d.late_ms = late.late_ms;
    }
    return d;
  };
}

class LibraryLateReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.device.device_type = 120;
    inst.device.link_version = 107;
    inst.reply_ms = 150;
    inst.upload_payload = 64;
    g_ends = 0;
  }
  // Serial at 115200 baud on a pseudo-terminal.
  void StartPty(int repeat_count) {
    pty_ = std::make_unique<TPtyServer>(inst);
    std::string error;
    ASSERT_TRUE(pty_->Start(&error)) << error;
    WriteSettings("Status=0\r\nComPort=1\r\nBaudRate=1\r\n", repeat_count,
                  "[ComPorts]\r\nCOM1=" + pty_->DevicePath() + "\r\n");
  }
  // TCP on the library's port, the instrument behind a converter.
  void StartConverter(int repeat_count) {
    tcp_ = std::make_unique<TTcpServer>(inst);
    tcp_->SetConverter(true);
    std::string error;
    const std::string address = TRouteInstrument::LoopbackAddress();
    ASSERT_TRUE(tcp_->Start(21173, &error, address)) << error;
    WriteSettings("Status=3\r\nIP=" + address + "\r\n", repeat_count, "");
  }
  // TCP on the library's port, every reply on the connection of its request.
  void StartTcp(int repeat_count) {
    tcp_ = std::make_unique<TTcpServer>(inst);
    std::string error;
    const std::string address = TRouteInstrument::LoopbackAddress();
    ASSERT_TRUE(tcp_->Start(21173, &error, address)) << error;
    WriteSettings("Status=3\r\nIP=" + address + "\r\n", repeat_count, "");
  }
  void WriteSettings(const std::string& main, int repeat_count, const std::string& more) {
    const fs::path ini = dir_ / "LINK.INI";
    std::ofstream f(ini, std::ios::binary | std::ios::trunc);
    f << "[Main]\r\n"
      << main << "TempDir=" << dir_.Path().string() << "\r\n[Parameters]\r\nRepeatCount=" << repeat_count << "\r\n"
      << more;
    f.close();
    std::strncpy(settings_, ini.c_str(), sizeof settings_ - 1);
  }
  // Downloads the route named "Words 0/9" in a folder of its own; the importer's bytes.
  int DownloadWords() {
    const fs::path run = dir_ / "run";
    fs::create_directories(run);
    const fs::path before = fs::current_path();
    fs::current_path(run);
    const ::TLinkTypeEntry pairs[] = {{120, &Import}};
    g_imported.clear();
    const int r = DownloadLinkRoute(settings_, 0, 0, "Words 0/9", pairs, 1);
    fs::current_path(before);
    return r;
  }
  int Upload(int record, std::size_t length) {
    data_ = Pattern(length, static_cast<std::uint8_t>(record));
    return UploadLinkCommand(settings_, lcStoreRoute, 0, record, &OnHeader, &OnBlock, &OnEnd, data_.data(),
                             static_cast<std::int32_t>(length));
  }

  TTempDir dir_{"late_reply"};
  TInstrument inst;
  std::unique_ptr<TPtyServer> pty_;
  std::unique_ptr<TTcpServer> tcp_;
  char settings_[LINK_SETTINGS_PATH_SIZE] = {};
  std::vector<std::uint8_t> data_;
};

// Data frame 2's reply comes two reply waits late (over the serial line 5 s for the
// first byte and the read's own wait; over TCP behind a converter 3 s, the late reply
// on the connection the library opened again for its retry) and the instrument
// refuses the finish: nothing is stored.
struct TWireCase {
  bool converter;
  int late_ms;
};

class LateFrameAndRefusedFinish : public LibraryLateReplies, public ::testing::WithParamInterface<TWireCase> {};

TEST_P(LateFrameAndRefusedFinish, NeverSaysLoaded) {
  inst.finish_code = 3;
  inst.schedule = LateFrameSchedule({3, 2, GetParam().late_ms});
  if (GetParam().converter)
    StartConverter(3);
  else
    StartPty(3);
  const int r = Upload(3, 193);
  EXPECT_NE(r, 1);
  EXPECT_TRUE(r == 103 || r <= 0) << r;
  EXPECT_EQ(g_ends, 0);
}

INSTANTIATE_TEST_SUITE_P(Wires, LateFrameAndRefusedFinish,
                         ::testing::Values(TWireCase{false, 11500}, TWireCase{true, 7000}));

// A route whose point 2 is refused at its finish, its first frame's reply late: the
// instrument holds no route, and the host is not told it is loaded.
TEST_F(LibraryLateReplies, ARouteWhosePointIsRefusedIsNotLoaded) {
  inst.schedule = LateFrameSchedule({2, 1, 11500, 2});
  StartPty(3);
  std::vector<std::uint8_t> header(LINK_ROUTE_HEADER_SIZE, 0x11);
  PutLe16(&header[24], 2);
  std::vector<::TLinkRoutePoint> points(2);
  std::memset(points.data(), 0x22, sizeof(::TLinkRoutePoint) * points.size());
  const int r =
      UploadLinkRoute(settings_, 0, 0, reinterpret_cast<const ::TLinkRouteHeader*>(header.data()), points.data());
  EXPECT_LT(r, 0);
}

// A measurement of three 1,031-byte blocks whose block 2 comes late on its request
// (and on its resend): imported with exactly the instrument's bytes, or refused with
// nothing left behind.
TEST_F(LibraryLateReplies, OverAConverterABlockLateIsNeverAnotherBlock) {
  struct TLate {
    int ms, times;
  };
  for (const TLate late : {TLate{5000, 1}, TLate{7000, 2}}) {
    SCOPED_TRACE(std::to_string(late.ms) + " ms late, " + std::to_string(late.times) + " sends");
    TInstrument& i = inst;
    i.list.clear();
    i.faults.clear();
    i.block_payload = 1024;
    const std::vector<std::uint8_t> payload = Pattern(3 * 1024, 5);
    i.AddEntry(MakeEntry(9, 255, 9, 0, "Words 0/9", 2021, 3, 4, 5, 6, 7), payload);
    i.faults.push_back({TFaultKind::Delay, lcReadObject, 2, late.times, late.ms});
    StartConverter(3);
    const int r = DownloadWords();
    if (r == 1) {
      EXPECT_EQ(g_imported, i.Downloaded(payload));
    }
    EXPECT_EQ(TLinkRig::FileCount(dir_ / "run"), 0);
    tcp_.reset();
  }
}

// An upload gives up on an announce whose reply comes after it; the next export
// clears a record the instrument does not hold: its refusal, not the late reply,
// answers it. The host holds the link object, so that the clear follows at once,
// without an identification between.
TEST_F(LibraryLateReplies, ALateReplyAfterAnUploadGaveUpDoesNotConfirmTheNextClear) {
  inst.AddEntry(MakeEntry(1, 255, 1, 0, "A", 2021, 3, 4, 5, 6, 7), Pattern(40, 1));
  inst.faults.push_back({TFaultKind::Delay, lcStoreRoute, 2, 1, 12000});
  StartPty(1);
  ASSERT_GT(CreateLinkObj(settings_, dir_.Path().c_str(), nullptr, 0), 0);
  ASSERT_EQ(LinkInfoPribor(settings_, nullptr), 1);
  EXPECT_NE(Upload(3, 100), 1);
  EXPECT_LE(LinkClearDataID(settings_, 0), 0);
  DestroyLinkObj(0);
  EXPECT_EQ(inst.list.size(), 1u);
}

// The instrument switched on after an identification it never heard (its cable
// out, or off): the next export identifies it, and a download, an upload and a
// clear of a record follow right, over the serial line and over TCP, replies on
// their own connection and behind a converter.
enum class TWire { Pty, Tcp, Converter };

class SwitchedOn : public LibraryLateReplies, public ::testing::WithParamInterface<TWire> {};

TEST_P(SwitchedOn, TheNextExportsAreRight) {
  bool off = true;
  inst.schedule = SwitchedOff(off);
  const std::vector<std::uint8_t> payload = Pattern(2 * 57 - 5, 4);
  inst.AddEntry(MakeEntry(9, 255, 9, 0, "Words 0/9", 2021, 3, 4, 5, 6, 7), payload);
  inst.AddEntry(MakeEntry(21, 255, 21, 0, "A", 2021, 3, 4, 5, 6, 7), Pattern(40, 1));
  switch (GetParam()) {
    case TWire::Pty:
      StartPty(2);
      break;
    case TWire::Tcp:
      StartTcp(2);
      break;
    case TWire::Converter:
      StartConverter(2);
      break;
  }
  std::uint8_t info[50] = {};
  EXPECT_EQ(LinkInfoPribor(settings_, info), leSearchPribor);
  off = false;
  ASSERT_EQ(LinkInfoPribor(settings_, info), 1);
  EXPECT_EQ(GetLe32(info + 3), 120u);

  EXPECT_EQ(DownloadWords(), 1);
  EXPECT_EQ(g_imported, inst.Downloaded(payload));

  EXPECT_EQ(Upload(3, 100), 1);
  std::vector<std::uint8_t> stored = data_;
  stored.resize(128, 0);
  EXPECT_EQ((inst.uploads[{lcStoreRoute, 3}]), stored);
  EXPECT_EQ(LinkClearDataID(settings_, 21), 1);
  EXPECT_EQ(inst.record_clears, 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, SwitchedOn, ::testing::Values(TWire::Pty, TWire::Tcp, TWire::Converter));

// The instrument's reply to one data frame is lost: the upload resends the frame
// and stores the record whole.
class LostFrameReply : public LibraryLateReplies, public ::testing::WithParamInterface<TWire> {};

TEST_P(LostFrameReply, TheUploadIsStored) {
  auto frames = std::make_shared<int>(0);
  inst.schedule = [frames](const TLinkCommand* c) {
    TDelivery d;
    d.unheard = !c && ++*frames == 2;
    return d;
  };
  if (GetParam() == TWire::Pty)
    StartPty(3);
  else
    StartTcp(3);
  EXPECT_EQ(Upload(3, 193), 1);
  std::vector<std::uint8_t> stored = data_;
  stored.resize(256, 0);
  EXPECT_EQ((inst.uploads[{lcStoreRoute, 3}]), stored);
  EXPECT_EQ(g_ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Wires, LostFrameReply, ::testing::Values(TWire::Pty, TWire::Tcp));

}  // namespace
