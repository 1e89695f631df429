// Every transport against the test instrument: identify, list, download, replay of
// the raw save, injected faults and the stop flag.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "import/link/link_util.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/support/link_rig.h"

namespace tarnel::test {
namespace {

using namespace instrument;

// Run once for each of the four port kinds listed in the instantiation below.
class EveryTransport : public ::testing::TestWithParam<TPortKind> {};

// The download is recorded while raw replies are saved into dump. It is then replayed through the
// folder transport, which must give the same name and bytes.
TEST_P(EveryTransport, IdentifyListDownloadAndReplay) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(GetParam()));
  TLink& link = rig.Link();
  const auto dump = rig.dir / "dump";
  std::filesystem::create_directories(dump);
  // Raw replies are saved into this folder until SetFolder is given an empty path.
  link.Dump.SetFolder(dump);

  ASSERT_EQ(link.ReadPriborInfo(), 1);
  EXPECT_EQ(link.DeviceInfo.b, rig.inst.Info().b);
  EXPECT_EQ(link.DeviceName(), "Vorn-120");
  EXPECT_EQ(link.SerialText(), "12345");
  EXPECT_EQ(link.LinkVersionText(), "1.07");
  EXPECT_EQ(link.ProgVersionText(), "1.05");

  // ReadZamerList runs between OpenPort and ClosePort, while ReadPriborInfo is called without
  // them.
  ASSERT_EQ(link.OpenPort(), 1);
  ASSERT_EQ(link.ReadZamerList(), 1);
  link.ClosePort();
  ASSERT_EQ(link.ListCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(link.List[i].b, rig.inst.list[i].b) << i;

  std::filesystem::path file;
  ASSERT_EQ(link.DownloadEntry({}, link.List[0], &file), 1);
  // The expected name goes through CP1251 and back, as the engine builds it from a CP1251 kind
  // text.
  EXPECT_EQ(file, rig.work / Cp1251ToUtf8(Utf8ToCp1251("Замер#007_20210304_050607.msm")));
  const auto want = rig.inst.Downloaded(rig.inst.objects.begin()->second);
  EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(Pattern(171, 1)));
  EXPECT_EQ(rig.FileCount(rig.work), 1);  // no side file left
  // Saving stops here, before the replay reads the folder.
  link.Dump.SetFolder({});

  // The raw save replayed through the folder transport gives the same file.
  LinkParams.Status = lsFolder;
  LinkParams.FlashDir = dump.string();
  LinkParams.WorkDir = (rig.dir / "replay").string();
  // Clearing DeviceInfo makes the next comparison prove the information was read again from the
  // saved replies.
  link.DeviceInfo = TLinkDeviceInfo{};
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  EXPECT_EQ(link.DeviceInfo.b, rig.inst.Info().b);
  ASSERT_EQ(link.OpenPort(), 1);
  ASSERT_EQ(link.ReadZamerList(), 1);
  link.ClosePort();
  ASSERT_EQ(link.ListCount, 3);
  std::filesystem::path replayed;
  ASSERT_EQ(link.DownloadEntry({}, link.List[0], &replayed), 1);
  EXPECT_EQ(replayed.filename(), file.filename());
  EXPECT_EQ(FileBytes(replayed), FileBytes(file));
  (void)want;
}

// A FIFO in a folder of saved replies, where a reply file should be, fails its read
// at once instead of holding the reading on an open that waits for a writer.
TEST(FolderTransport, AFifoInTheReplayFolderFailsItsReadAndHoldsNothing) {
  // A fresh recording is made for each file. The FIFO replacing info.bin stops identification, the
  // one replacing 0.bin stops listing, and the one replacing 7.bin makes the download fail.
  for (const char* name : {"info.bin", "0.bin", "7.bin"}) {
    SCOPED_TRACE(name);
    TLinkRig rig;
    FillInstrument(rig.inst);
    ASSERT_TRUE(rig.Start(TPortKind::Tcp));
    TLink& link = rig.Link();
    const auto dump = rig.dir / "dump";
    std::filesystem::create_directories(dump);
    link.Dump.SetFolder(dump);
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    ASSERT_EQ(link.OpenPort(), 1);
    ASSERT_EQ(link.ReadZamerList(), 1);
    link.ClosePort();
    ASSERT_EQ(link.DownloadEntry({}, link.List[0], nullptr), 1);
    link.Dump.SetFolder({});
    ASSERT_TRUE(std::filesystem::remove(dump / name));
    // The FIFO takes the exact name of the removed reply file.
    ASSERT_EQ(::mkfifo((dump / name).c_str(), 0600), 0);

    LinkParams.Status = lsFolder;
    LinkParams.FlashDir = dump.string();
    const bool identified = link.ReadPriborInfo() == 1;
    EXPECT_EQ(identified, std::string(name) != "info.bin");
    // Once a stage fails, the later stages are skipped for that file.
    if (!identified) continue;
    ASSERT_EQ(link.OpenPort(), 1);
    const int listed = link.ReadZamerList();
    link.ClosePort();
    EXPECT_EQ(listed == 1, std::string(name) != "0.bin");
    if (listed != 1) continue;
    EXPECT_EQ(link.DownloadEntry({}, link.List[0], nullptr), leDataRead);
    EXPECT_EQ(rig.FileCount(rig.work), 1);  // the one of the first download only
  }
}

// The progress callback raises the global stop flag at index 2. The flag and the callback must be
// cleared again before the next download can succeed.
TEST_P(EveryTransport, StopFlagEndsTransferWithNothingWritten) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(GetParam()));
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  link.Progress = [](int index, int) {
    if (index == 2) LinkStopFlag = true;
  };
  std::filesystem::path file;
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), leStop);
  EXPECT_EQ(rig.FileCount(rig.work), 0);
  LinkStopFlag = false;
  link.Progress = nullptr;
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
}

// Test names come from PortName.
INSTANTIATE_TEST_SUITE_P(Link, EveryTransport,
                         ::testing::Values(TPortKind::Com, TPortKind::Lpt, TPortKind::Usb, TPortKind::Tcp),
                         [](const auto& info) { return std::string(PortName(info.param)); });

// Faults during a measurement transfer: the engine gives up with -62 and leaves no
// file behind.
struct TFaultCase {
  // Used as the suffix in the test name.
  const char* name;
  TFault fault;
};

class TransferFaults : public ::testing::TestWithParam<std::tuple<TPortKind, TFaultCase>> {};

// The fault is queued on the instrument before the rig starts, so it hits the first download.
TEST_P(TransferFaults, FailWithoutWriting) {
  const auto& [kind, fc] = GetParam();
  TLinkRig rig;
  FillInstrument(rig.inst);
  rig.inst.faults.push_back(fc.fault);
  ASSERT_TRUE(rig.Start(kind));
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  std::filesystem::path file;
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), leDataRead);
  EXPECT_EQ(rig.FileCount(rig.work), 0);
}

// Every entry targets lcReadObject; the positional fields after it are passed to the instrument
// unchanged.
const TFaultCase kFaults[] = {
    {"BadChecksum", {TFaultKind::BadChecksum, lcReadObject, 2}},
    {"ShortBlock", {TFaultKind::ShortReply, lcReadObject, 1, -1, 9}},
    {"ShortHeader", {TFaultKind::ShortReply, lcReadObject, 0, -1, 3}},
    {"Silence", {TFaultKind::Silence, lcReadObject, 3}},
    {"BlockTooSmall", {TFaultKind::BlockSize, lcReadObject, 0, -1, 3}},
    {"BlockLargerThanSent", {TFaultKind::BlockSize, lcReadObject, 0, -1, 65}},
    {"BlockLongerThanAnnounced", {TFaultKind::LongBlock, lcReadObject, 1}},
};

// Four port kinds times seven faults give 28 cases, each named port_fault.
INSTANTIATE_TEST_SUITE_P(Link, TransferFaults,
                         ::testing::Combine(::testing::Values(TPortKind::Com, TPortKind::Lpt, TPortKind::Usb,
                                                              TPortKind::Tcp),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                           return std::string(PortName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// What each transport itself answers to a faulty identification.
struct TReplyCase {
  TPortKind kind;
  TFaultKind fault;
  // The code SendCommand is expected to return for this port and fault.
  int want;
};

std::string ReplyCaseName(const ::testing::TestParamInfo<TReplyCase>& info) {
  // Names are picked by TFaultKind's integer value, so their order has to follow the enum's first
  // three values.
  static const char* const kNames[] = {"Checksum", "Short", "Silence"};
  return std::string(PortName(info.param.kind)) + "_" + kNames[static_cast<int>(info.param.fault)];
}

class ReplyFaults : public ::testing::TestWithParam<TReplyCase> {};

// A raw identify command goes straight through the port, bypassing ReadPriborInfo, so the
// transport's own return code is what gets checked.
TEST_P(ReplyFaults, TransportCodes) {
  const TReplyCase c = GetParam();
  TLinkRig rig;
  FillInstrument(rig.inst);
  rig.inst.faults.push_back({c.fault, lcIdentify, -1, -1, 10});
  ASSERT_TRUE(rig.Start(c.kind));
  TLink& link = rig.Link();
  ASSERT_EQ(link.OpenPort(), 1);
  TLinkDeviceInfo info;
  EXPECT_EQ(link.Port()->SendCommand(BuildCommand(lcIdentify, 0, 0, 0, 0), info.b.data(), info.b.size()), c.want);
  link.ClosePort();
}

// A bad checksum gives leCrc on every port. A short or missing reply gives 0 on COM, LPT and TCP,
// while USB reports leCrc for a short reply and leNotResponding for silence.
INSTANTIATE_TEST_SUITE_P(Link, ReplyFaults,
                         ::testing::Values(TReplyCase{TPortKind::Com, TFaultKind::BadChecksum, leCrc},
                                           TReplyCase{TPortKind::Com, TFaultKind::ShortReply, 0},
                                           TReplyCase{TPortKind::Com, TFaultKind::Silence, 0},
                                           TReplyCase{TPortKind::Lpt, TFaultKind::BadChecksum, leCrc},
                                           TReplyCase{TPortKind::Lpt, TFaultKind::ShortReply, 0},
                                           TReplyCase{TPortKind::Lpt, TFaultKind::Silence, 0},
                                           // USB pads a short reply to a whole packet: it arrives, wrongly.
                                           TReplyCase{TPortKind::Usb, TFaultKind::BadChecksum, leCrc},
                                           TReplyCase{TPortKind::Usb, TFaultKind::ShortReply, leCrc},
                                           TReplyCase{TPortKind::Usb, TFaultKind::Silence, leNotResponding},
                                           TReplyCase{TPortKind::Tcp, TFaultKind::BadChecksum, leCrc},
                                           TReplyCase{TPortKind::Tcp, TFaultKind::ShortReply, 0},
                                           TReplyCase{TPortKind::Tcp, TFaultKind::Silence, 0}),
                         ReplyCaseName);

}  // namespace
}  // namespace tarnel::test
