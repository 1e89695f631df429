// The program's reading against the test instrument over a real pseudo-terminal,
// in its queued mode (every reply takes its time, requests that come meanwhile wait
// their turn): one block stalls on its request and again on its resend.
#include <gtest/gtest.h>

#include "import/import_record.h"
#include "import/link/link_protocol.h"
#include "import/link_run.h"
#include "platform/files/file_io.h"
#include "tests/import/reading_support.h"
#include "tests/support/msm_fixtures.h"
#include "tests/support/serial_grid.h"

namespace tarnel::test {
namespace {

using namespace instrument;

std::string Dir(const TReadingRig& rig) { return rig.dir.string() + "/"; }

std::vector<std::vector<std::uint8_t>> Packed(const TImportCollector& c) {
  std::vector<std::vector<std::uint8_t>> p;
  for (const TImportRecord& r : c.Records) {
    const auto b = PackImportRecord(r);
    p.emplace_back(b.begin(), b.end());
  }
  return p;
}

// Blocks of 71 bytes (64 of payload): the read awaits each for 3 x 71 + 300 ms,
// and block 11, just before the values, comes a second after its time twice over.
void Fill(TReadingRig& rig) {
  rig.FillInstrument();
  rig.inst.block_payload = 64;
  rig.inst.list.resize(1);  // measurement 40 alone
  TMsmValues v;
  v.number = 40;
  v.values = {{0, 0.8f}, {12, 4.2f}, {20, 7.5f}, {30, 2.25f}};
  rig.inst.AddObject(255, 40, MerloSFile(v));
}

TEST(LateReplyPty, AStallOnABlockAndItsResendImportsEveryRecordExactly) {
  TReadingRig tcp;
  Fill(tcp);
  ASSERT_TRUE(tcp.Start(TRoad::Tcp));
  TImportCollector want;
  ASSERT_EQ(ImportFromLinkDevices(Dir(tcp), want), 1);
  ASSERT_EQ(want.Records.size(), 1u);

  TReadingRig rig;
  Fill(rig);
  rig.inst.reply_ms = 150;
  rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 11, 2, 1000});
  rig.repeat_count = 3;
  ASSERT_TRUE(rig.Start(TRoad::Pty));
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(Packed(c), Packed(want));
  EXPECT_TRUE(rig.ui.shown.empty()) << rig.ui.shown.front();
  EXPECT_EQ(FileCount(rig.work), 0);
}

// Connect in a reading window with the instrument off (or its cable out): the
// error box. Switched on, a reading window opened again connects and reads at the
// first try, over the serial line and over TCP.
TEST(SwitchedOnPty, AReadingWindowOpenedAgainConnectsAtOnce) {
  for (const TRoad road : {TRoad::Pty, TRoad::Tcp}) {
    SCOPED_TRACE(RoadName(road));
    TReadingRig rig;
    Fill(rig);
    rig.repeat_count = 3;
    bool off = true;
    rig.inst.schedule = SwitchedOff(off);
    ASSERT_TRUE(rig.Start(road));
    TImportCollector none;
    EXPECT_NE(ImportFromLinkDevices(Dir(rig), none), 1);
    EXPECT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_TRUE(none.Records.empty());
    off = false;
    rig.ui.shown.clear();
    TImportCollector c;
    EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
    EXPECT_EQ(c.Records.size(), 1u);
    EXPECT_TRUE(rig.ui.shown.empty()) << rig.ui.shown.front();
  }
}

}  // namespace
}  // namespace tarnel::test
