// The program's link over stand-in lines on a virtual clock: replies still owed
// never answer another request, on a serial line or behind a serial-to-network
// converter whose late replies come on the newest TCP connection.
#include <gtest/gtest.h>

#include "import/link/link_ledger.h"
#include "import/link/link_util.h"
#include "tests/support/link_rig.h"
#include "tests/support/serial_grid.h"

namespace tarnel::test {
namespace {

using namespace instrument;

// Three 1,031-byte blocks, 150 ms replies, block 2 answered past the TCP reply
// wait (3,000 ms) while the instrument is busy: the reconnect's resend is answered
// after the late original, on the same connection. A download that says 1 holds
// exactly the instrument's bytes; any other fails with its code and leaves no file.
TEST(OwedReplies, ALateReplyBehindAConverterAnswersNoOtherBlock) {
  for (const int late_ms : {0, 2000, 5000, 7000, 10000}) {
    SCOPED_TRACE(std::to_string(late_ms) + " ms late");
    TVirtualRig rig(kProgramLink, true);
    rig.inst.block_payload = 1024;
    const std::vector<std::uint8_t> payload = Pattern(3 * 1024 - 5, 3);
    rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    TLink& link = rig.Make();
    rig.inst.reply_ms = 150;
    if (late_ms > 0) rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 2, 1, late_ms});
    std::filesystem::path file;
    const int r = link.DownloadEntry({}, rig.inst.list[0], &file);
    if (r == 1) {
      EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
    } else {
      EXPECT_EQ(r, leDataRead);
      EXPECT_EQ(TLinkRig::FileCount(rig.work), 0);
    }
    if (late_ms < 3000) {
      EXPECT_EQ(r, 1);
    }
  }
}

// A sealed reply of n bytes, its first byte b.
std::vector<std::uint8_t> Sealed(std::size_t n, std::uint8_t b) {
  std::vector<std::uint8_t> r(n, b);
  SealFrame(r.data(), n);
  return r;
}

// Judges what came for the exchange and commits it.
TReplyLedger::TVerdict Arrive(TReplyLedger& l, const std::vector<std::uint8_t>& bytes, std::uint64_t awaited) {
  l.came = bytes;
  const TReplyLedger::TJudgement j = l.Judge(true, awaited);
  l.Commit(j);
  return j.verdict;
}

// The route answer request (71 bytes) sent twice: the first answered, the resend
// answered short (the selection was over, it began an upload). While a clear
// awaits its reply, that short reply is the resend's, not the clear's.
TEST(ReplyLedger, AShortReplyToACommandThatChangesTheInstrumentPaysItsOwnDebt) {
  TReplyLedger l;
  const TReplyLedger::TExchange route = NewExchange(false), clear = NewExchange(false);
  l.Sent(71, route);
  l.Sent(71, route);
  EXPECT_EQ(Arrive(l, Sealed(71, 1), route.id), TReplyLedger::TVerdict::Take);
  l.Sent(12, clear);
  EXPECT_EQ(Arrive(l, Sealed(12, 2), clear.id), TReplyLedger::TVerdict::Drop);
  EXPECT_EQ(Arrive(l, Sealed(12, 3), clear.id), TReplyLedger::TVerdict::Take);
  EXPECT_EQ(l.Owed(), 0u);
}

// An identification answered, its resend's copy still owed; a later identification
// (another call, the instrument may have changed meanwhile) takes its own reply,
// not the copy.
TEST(ReplyLedger, ACopyOfAnEarlierReadAnswersNoLaterRead) {
  TReplyLedger l;
  const TReplyLedger::TExchange first = NewExchange(true), later = NewExchange(true);
  l.Sent(50, first);
  l.Sent(50, first);
  EXPECT_EQ(Arrive(l, Sealed(50, 1), first.id), TReplyLedger::TVerdict::Take);
  l.Sent(50, later);
  EXPECT_EQ(Arrive(l, Sealed(50, 1), later.id), TReplyLedger::TVerdict::Drop);
  EXPECT_EQ(Arrive(l, Sealed(50, 2), later.id), TReplyLedger::TVerdict::Take);
}

// An identification stopped before its reply (or whose request never reached the
// instrument), then asked again twice: each later one takes the reply that comes,
// whichever request it answers, as nothing that changes the instrument was written
// between them; after a clear the earlier request is another question.
TEST(ReplyLedger, AReadNeverAnsweredIsTheSameQuestionAsTheNextOneAlike) {
  const std::vector<std::uint8_t> identify(14, 1);
  TReplyLedger l;
  const TReplyLedger::TExchange stopped = NewExchange(true), again = NewExchange(true), third = NewExchange(true);
  l.Sent(50, stopped, identify);
  l.Sent(50, again, identify);
  EXPECT_EQ(Arrive(l, Sealed(50, 1), again.id), TReplyLedger::TVerdict::Take);
  l.Sent(50, third, identify);
  EXPECT_EQ(Arrive(l, Sealed(50, 1), third.id), TReplyLedger::TVerdict::Take);

  TReplyLedger m;
  const TReplyLedger::TExchange clear = NewExchange(false), after = NewExchange(true);
  m.Sent(50, stopped, identify);
  m.Sent(12, clear, std::vector<std::uint8_t>(14, 2));
  m.Sent(50, after, identify);
  EXPECT_EQ(Arrive(m, Sealed(50, 1), after.id), TReplyLedger::TVerdict::Drop);
}

// Over USB the reply to the first data frame of an upload never comes: the bytes
// of the reply before never stand in for it, so the upload is not reported done
// unless the instrument stored the data whole.
TEST(OwedReplies, AUsbReplyThatNeverCameIsNoReply) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Usb));
  TLink& link = rig.Link();
  LinkParams.RepeatCount = 3;
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  int frames = 0;
  rig.inst.schedule = [&frames](const TLinkCommand* command) {
    TDelivery d;
    d.lost = !command && ++frames == 1;
    return d;
  };
  const std::vector<std::uint8_t> data = Pattern(100, 5);
  ASSERT_EQ(link.OpenPort(), 1);
  const int r = link.SendCommandData(
      11, 3, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 1; }, [](const std::uint8_t*, int) { return 1; },
      [] {}, data.data(), data.size());
  link.ClosePort();
  if (r == 1) {
    std::vector<std::uint8_t> padded = data;
    padded.resize(128, 0);
    EXPECT_EQ(rig.inst.uploads[std::make_pair(11, 3)], padded);
  } else {
    EXPECT_EQ(r, leNotResponding);
  }
}

// A silent instrument costs the program's identification its three reply waits.
TEST(OwedReplies, ASilentInstrumentIsGivenUpAfterTheReplyWaits) {
  TVirtualRig rig(kProgramLink);
  rig.inst.faults.push_back({TFaultKind::Silence, lcIdentify});
  TLink& link = rig.Make(false);
  const std::uint64_t start = rig.Ms();
  EXPECT_EQ(link.ReadPriborInfo(), leDataRead);
  EXPECT_LE(rig.Ms() - start, 2800u);
}

// The instrument was still off for one identification, so none of its three
// requests reached it; switched on, it is identified at the next try of the same
// reading, and a download then holds its bytes.
TEST(OwedReplies, AnInstrumentSwitchedOnAfterAFailedIdentificationIsIdentifiedAtTheNextTry) {
  {
    TVirtualRig rig(kProgramLink);
    rig.inst.block_payload = 64;
    const std::vector<std::uint8_t> payload = Pattern(3 * 64 - 5, 9);
    rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    bool off = true;
    rig.inst.schedule = [&off](const TLinkCommand*) {
      TDelivery d;
      d.lost = off;
      return d;
    };
    TLink& link = rig.Make(false);
    EXPECT_NE(link.ReadPriborInfo(), 1);
    off = false;
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    std::filesystem::path file;
    ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
    EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
  }
}

}  // namespace
}  // namespace tarnel::test
