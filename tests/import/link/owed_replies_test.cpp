// The program's link over stand-in lines on a virtual clock: replies still owed
// never answer another request, on a serial line or behind a serial-to-network
// converter whose late replies come on the newest TCP connection.
#include <gtest/gtest.h>

#include "import/link/link_ledger.h"
#include "import/link/link_line.h"
#include "import/link/link_protocol.h"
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

// A sealed identification reply, "ZQ#" in front.
std::vector<std::uint8_t> Identity() {
  std::vector<std::uint8_t> r(kLinkDeviceInfoSize, 1);
  r[0] = 'Z', r[1] = 'Q', r[2] = '#';
  SealFrame(r.data(), r.size());
  return r;
}

// Judges what came for the exchange and commits it.
TReplyLedger::TVerdict Arrive(TReplyLedger& l, const std::vector<std::uint8_t>& bytes, std::uint64_t awaited) {
  l.DropCame();
  l.Arrived(bytes.data(), bytes.size());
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

// A stand-in for one kind of line forgets what was owed on the lines it replaces,
// and there only: a TCP stand-in leaves a serial line's debts owed. A port that
// holds a line keeps it through the forgetting.
TEST(LinkLines, AStandInForgetsOnlyTheDebtsOfTheLinesItReplaces) {
  TSerialSettings settings;
  settings.baud = 9600;
  TReplyLedger& serial = LinkLines().Serial("/dev/stand-in-test", settings).Ledger();
  TReplyLedger& tcp = LinkLines().Tcp("192.0.2.1", 4001, 3000).Ledger();
  serial.Sent(12, NewExchange(false));
  tcp.Sent(12, NewExchange(false));
  LinkLines().SetTcpFactory({});
  EXPECT_EQ(serial.Owed(), 1u);
  EXPECT_EQ(tcp.Owed(), 0u);
  EXPECT_EQ(&LinkLines().Serial("/dev/stand-in-test", settings).Ledger(), &serial);
  LinkLines().SetSerialFactory({});
  EXPECT_EQ(serial.Owed(), 0u);
}

// What the order of arrivals and the bound tell the ledger: an arrival for a later
// entry settles the unknown ones before it, a copy stays until its bytes come, an
// entry past its bound is gone, and a command answered by one send leaves the other
// owed (an orphan) until it comes.
TEST(ReplyLedger, OrderAndTheBoundSettleTheDebtsThatCanNoLongerCome) {
  const TLinkCommand command = BuildCommand(lcIdentify, 0, 0, 0, 0);
  const std::vector<std::uint8_t> identify(command.b.begin(), command.b.end());
  {
    // Three identifications never answered: a list header settles them.
    TReplyLedger l;
    const TReplyLedger::TExchange off = NewExchange(true);
    for (int i = 0; i < 3; ++i) l.Sent(50, off, identify);
    const TReplyLedger::TExchange settle = l.Resync(12);
    EXPECT_TRUE(l.Clouded(50, 0));
    EXPECT_FALSE(l.Clouded(12, settle.id));
    l.Sent(12, settle);
    EXPECT_EQ(Arrive(l, Sealed(12, 1), settle.id), TReplyLedger::TVerdict::Take);
    EXPECT_EQ(l.Owed(), 0u);
  }
  {
    // A block's late original after its resend's answer and the next block's: a copy.
    TReplyLedger l;
    const TReplyLedger::TExchange b21 = NewExchange(true), b22 = NewExchange(true), b23 = NewExchange(true);
    l.Sent(71, b21);
    l.Sent(71, b21);
    EXPECT_EQ(Arrive(l, Sealed(71, 21), b21.id), TReplyLedger::TVerdict::Take);
    l.Sent(71, b22);
    EXPECT_EQ(Arrive(l, Sealed(71, 22), b22.id), TReplyLedger::TVerdict::Take);
    l.Sent(71, b23);
    EXPECT_EQ(Arrive(l, Sealed(71, 21), b23.id), TReplyLedger::TVerdict::Drop);
    EXPECT_EQ(Arrive(l, Sealed(71, 23), b23.id), TReplyLedger::TVerdict::Take);
  }
  {
    // An announce answered by its first send: the resend is owed until its bound.
    TReplyLedger l;
    const TReplyLedger::TExchange announce = NewExchange(false);
    l.Sent(12, announce, {}, 0, 20000);
    l.Sent(12, announce, {}, 1000, 20000);
    EXPECT_EQ(Arrive(l, Sealed(12, 1), announce.id), TReplyLedger::TVerdict::Take);
    EXPECT_TRUE(l.Orphaned());
    l.Expire(20999);
    EXPECT_TRUE(l.Orphaned());
    l.Expire(21000);
    EXPECT_FALSE(l.Orphaned());
    EXPECT_EQ(l.Owed(), 0u);
  }
  {
    // Bytes that pay no entry (the tail of a reply whose head went with a TCP
    // connection) still tell that the instrument answered: the bound of the sends
    // behind, late behind it, runs from them.
    TReplyLedger l;
    const TReplyLedger::TExchange header = NewExchange(false);
    l.Sent(12, header, {}, 0, 20000);
    l.Sent(12, header, {}, 3000, 20000);
    const std::uint8_t tail[] = {1, 2, 3, 4};
    l.Arrived(tail, sizeof tail);
    l.Heard(15000);
    EXPECT_EQ(l.Judge(true, 0).verdict, TReplyLedger::TVerdict::Stray);
    l.DropCame();
    l.Expire(34999);
    EXPECT_EQ(l.Owed(), 2u);
    l.Expire(35000);
    EXPECT_EQ(l.Owed(), 0u);
  }
  {
    // An identification framed from its prefix: a reply of valid checksum without
    // "ZQ#" is none.
    TReplyLedger l;
    const TReplyLedger::TExchange id = NewExchange(true);
    l.Sent(50, id, identify);
    EXPECT_EQ(Arrive(l, Sealed(50, 0), id.id), TReplyLedger::TVerdict::Stray);
    EXPECT_EQ(Arrive(l, Identity(), id.id), TReplyLedger::TVerdict::Take);
  }
}

// What a settling request leaves owed: its other sends are copies until the next
// request's reply settles them, so no copy of a list header takes a later reply of
// the same bytes; its exchange is shared only while its sends are the last owed;
// answered while another request awaits, its other sends may still come.
TEST(ReplyLedger, ASettledLineLeavesNoCopyToTakeALaterReply) {
  const auto frame = [](std::uint8_t code, std::uint16_t low, std::uint8_t block) {
    const TLinkCommand c = BuildCommand(code, 0, low, 0, block);
    return std::vector<std::uint8_t>(c.b.begin(), c.b.end());
  };
  const std::vector<std::uint8_t> identify = frame(lcIdentify, 0, 0), list = frame(lcReadList, 0, 0);
  const std::vector<std::uint8_t> header = frame(lcReadObject, 3, 0);
  const std::vector<std::uint8_t> answer = Sealed(12, 7);
  {
    // Off for three calls, each settling request unanswered; on: the first answered
    // settles the line, the identification's reply settles the settling request's
    // other sends, and a header of the same bytes as the list's is taken.
    TReplyLedger l;
    l.Sent(50, NewExchange(true), identify);
    TReplyLedger::TExchange settle{};
    for (int call = 0; call < 3; ++call) {
      settle = l.Resync(12);
      for (int i = 0; i < 3; ++i) l.Sent(12, settle, list);
    }
    l.Sent(12, settle, list);
    EXPECT_EQ(Arrive(l, answer, settle.id), TReplyLedger::TVerdict::Take);
    const TReplyLedger::TExchange id = NewExchange(true);
    l.Sent(50, id, identify);
    EXPECT_EQ(Arrive(l, answer, id.id), TReplyLedger::TVerdict::Drop);
    EXPECT_EQ(Arrive(l, Identity(), id.id), TReplyLedger::TVerdict::Take);
    EXPECT_EQ(l.Owed(), 0u);
    const TReplyLedger::TExchange h = NewExchange(true);
    l.Sent(12, h, header);
    EXPECT_EQ(Arrive(l, answer, h.id), TReplyLedger::TVerdict::Take);
  }
  {
    // Another request sent after the settling one: the next settles anew, and the
    // old one's sends cloud it.
    TReplyLedger l;
    const TReplyLedger::TExchange first = l.Resync(12);
    l.Sent(12, first, list);
    EXPECT_EQ(l.Resync(12).id, first.id);
    l.Sent(50, NewExchange(true), identify);
    const TReplyLedger::TExchange next = l.Resync(12);
    EXPECT_NE(next.id, first.id);
    EXPECT_TRUE(l.Clouded(12, next.id));
  }
  {
    // A settling request answered while an identification awaits: its resend may
    // still come, told by its bytes.
    TReplyLedger l;
    const TReplyLedger::TExchange settle = l.Resync(12);
    l.Sent(12, settle, list);
    l.Sent(12, settle, list);
    const TReplyLedger::TExchange id = NewExchange(true);
    l.Sent(50, id, identify);
    EXPECT_EQ(Arrive(l, answer, id.id), TReplyLedger::TVerdict::Drop);
    const TReplyLedger::TExchange h = NewExchange(true);
    l.Sent(12, h, header);
    EXPECT_EQ(Arrive(l, answer, h.id), TReplyLedger::TVerdict::Drop);
  }
}

// A block's reply cut short, then its resend answered: the cut bytes were the first
// send's reply, so no copy is left and the next download's read of the block is
// answered, unless an older debt may have sent them.
TEST(ReplyLedger, ACutReplyFollowedByItsResendsLeavesNoCopy) {
  const TLinkCommand c = BuildCommand(lcReadObject, 0, 3, 0, 1);
  const std::vector<std::uint8_t> block(c.b.begin(), c.b.end());
  for (const bool oldest : {true, false}) {
    SCOPED_TRACE(oldest ? "the block oldest" : "a header owed before");
    TReplyLedger l;
    if (!oldest) l.Sent(12, NewExchange(true));
    const TReplyLedger::TExchange once = NewExchange(true), again = NewExchange(true);
    l.Sent(71, once, block);
    const std::uint8_t cut[] = {'Z', 'Q', '#', 1, 2};
    l.DropCame();
    l.Arrived(cut, sizeof cut);
    EXPECT_EQ(l.Judge(true, once.id).verdict, TReplyLedger::TVerdict::Stray);
    l.DropSpoiled(once.id);
    l.Sent(71, once, block);
    const std::vector<std::uint8_t> bytes = Sealed(71, 3);
    EXPECT_EQ(Arrive(l, bytes, once.id), TReplyLedger::TVerdict::Take);
    l.Sent(71, again, block);
    EXPECT_EQ(Arrive(l, bytes, again.id), oldest ? TReplyLedger::TVerdict::Take : TReplyLedger::TVerdict::Drop);
  }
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
    rig.inst.schedule = SwitchedOff(off);
    TLink& link = rig.Make(false);
    EXPECT_NE(link.ReadPriborInfo(), 1);
    off = false;
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    std::filesystem::path file;
    ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
    EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
  }
}

// A request lost once or twice, or its reply spoiled, in the identification, the
// transfer's header or a block: the program's reading ends right, over the serial
// line and over TCP behind a converter.
TEST(OwedReplies, ALossOrASpoiledReplyInAReadingEndsRight) {
  struct TRow {
    const char* what;
    int code, block;
  };
  struct TFaultRow {
    const char* what;
    TFaultKind kind;
    int times;
  };
  for (const bool tcp : {false, true}) {
    for (const TRow row : {TRow{"identification", lcIdentify, -1}, TRow{"transfer header", lcReadObject, 0},
                           TRow{"block 3", lcReadObject, 3}}) {
      for (const TFaultRow f :
           {TFaultRow{"lost once", TFaultKind::Silence, 1}, TFaultRow{"lost twice", TFaultKind::Silence, 2},
            TFaultRow{"bad checksum", TFaultKind::BadChecksum, 1}, TFaultRow{"cut short", TFaultKind::ShortReply, 1}}) {
        SCOPED_TRACE(std::string(row.what) + ", " + f.what + (tcp ? ", TCP" : ", serial"));
        TVirtualRig rig(kProgramLink, tcp);
        rig.inst.block_payload = 64;
        rig.inst.reply_ms = 20;
        const std::vector<std::uint8_t> payload = Pattern(5 * 64 - 5, 9);
        rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
        rig.inst.faults.push_back({f.kind, row.code, row.block, f.times, 20});
        TLink& link = rig.Make(false);
        ASSERT_EQ(link.ReadPriborInfo(), 1);
        std::filesystem::path file;
        EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
        EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
      }
    }
  }
}

}  // namespace
}  // namespace tarnel::test
