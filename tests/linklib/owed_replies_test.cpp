// The library's link over a stand-in serial line on a virtual clock: every call
// takes only its own replies, also when a reply outlives the link object of the
// export that asked for it, and a silent instrument costs the reply waits only.
#include <gtest/gtest.h>

#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "tests/support/link_rig.h"
#include "tests/support/serial_grid.h"

namespace tarnel::test {
namespace {

using namespace instrument;
using linklib::kLibraryLink;

constexpr int kRecordCode = 11;

int Accept(std::uint32_t, std::uint32_t, std::uint32_t) { return 1; }

// Code 11 of record 3: 193 bytes in frames of 64 bytes.
int Upload(TLink& link, const std::vector<std::uint8_t>& data) {
  if (link.OpenPort() != 1) return -1000;
  const int r = link.SendCommandData(
      kRecordCode, 3, &Accept, [](const std::uint8_t*, int) { return 1; }, [] {}, data.data(), data.size());
  link.ClosePort();
  return r;
}

int ClearRecord(TVirtualRig& rig, std::int32_t id) {
  TLink& link = rig.Make(false);
  int r = link.OpenPort();
  if (r == 1) r = link.ClearPriborRecord(id);
  link.ClosePort();
  rig.Free();
  return r;
}

// A late reply to a data frame, an announce or the header (about two reply waits,
// or past every resend) and a finish the instrument refuses: the upload answers 103
// or fails with its code, never 1.
TEST(LibOwedReplies, ARefusedUploadIsNeverReportedDone) {
  struct TCase {
    int frame;  // the data frame whose reply is late, else 0
    int block, times, late_ms;
  };
  for (const TCase c : {TCase{2, 0, 0, 11500}, TCase{2, 0, 0, 17500}, TCase{1, 0, 0, 14000}, TCase{0, 2, 1, 11500},
                        TCase{0, 2, 1, 17500}, TCase{0, 3, 2, 7000}, TCase{0, 0, 1, 11500}}) {
    SCOPED_TRACE((c.frame ? "frame " + std::to_string(c.frame) : "announce " + std::to_string(c.block)) + " late " +
                 std::to_string(c.late_ms));
    TVirtualRig rig(kLibraryLink);
    rig.inst.reply_ms = 150;
    rig.inst.finish_code = 3;
    TLink& link = rig.Make();
    int frames = 0;
    if (c.frame > 0) {
      rig.inst.schedule = [&frames, c](const TLinkCommand* command) {
        TDelivery d;
        if (!command && ++frames == c.frame) d.late_ms = c.late_ms;
        return d;
      };
    } else {
      rig.inst.faults.push_back({TFaultKind::Delay, kRecordCode, c.block, c.times, c.late_ms});
    }
    const int r = Upload(link, Pattern(193, 5));
    EXPECT_NE(r, 1);
    EXPECT_TRUE(r == 103 || r < 0) << r;
  }
}

// An upload gives up on its header request, each send answered 18.5 s late behind
// the one before (within the line's bound of four reply waits); the clears that follow, each in a link object of its
// own, never take those replies, although each would confirm a clear of record 4 (they announce frames of 4 bytes): a
// record the instrument lacks is never reported cleared.
TEST(LibOwedReplies, AReplyOwedByOneCallAnswersNoOtherCall) {
  TVirtualRig rig(kLibraryLink);
  rig.inst.AddEntry(MakeEntry(11, 255, 11, 0, "B", 2021, 3, 4, 5, 6, 7), Pattern(100, 1));
  rig.inst.reply_ms = 150;
  rig.inst.upload_payload = 4;
  TLink& link = rig.Make();
  rig.inst.faults.push_back({TFaultKind::Delay, kRecordCode, 0, 3, 18500});
  EXPECT_NE(Upload(link, Pattern(193, 5)), 1);
  rig.Free();
  for (int i = 0; i < 3; ++i) EXPECT_NE(ClearRecord(rig, 4), 1) << i;
}

// RepeatCount 3, nothing answers: each call gives up after the waits of its
// exchange (5,000 ms for the first byte, a reopening of 1,000 ms between sends),
// a tenth more at most; a rate search tries four rates so.
TEST(LibOwedReplies, ASilentInstrumentCostsTheReplyWaitsOnly) {
  struct TCase {
    const char* what;
    std::function<int(TLink&)> call;
    std::uint64_t most_ms;
  };
  const std::vector<TCase> cases = {
      {"identification", [](TLink& l) { return l.ReadPriborInfo(); }, 17600},
      {"rate search",
       [](TLink& l) {
         LinkParams.BaudCode = 0;
         return l.ReadPriborInfo();
       },
       72000},
      {"upload", [](TLink& l) { return Upload(l, Pattern(193, 5)); }, 19800},
      {"clear record",
       [](TLink& l) {
         l.OpenPort();
         return l.ClearPriborRecord(11);
       },
       19900},
      {"clear memory",
       [](TLink& l) {
         l.OpenPort();
         return l.ClearPriborMemory();
       },
       19900},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TVirtualRig rig(kLibraryLink);
    TLink& link = rig.Make();
    rig.inst.faults.push_back({TFaultKind::Silence});
    const std::uint64_t start = rig.Ms();
    EXPECT_NE(c.call(link), 1);
    EXPECT_LE(rig.Ms() - start, c.most_ms);
  }
}

// One block request lost once in a download of three blocks: the resend after
// the reopening is answered, and the download costs one reply wait more.
TEST(LibOwedReplies, ALostCommandCostsOneResend) {
  TVirtualRig rig(kLibraryLink);
  const std::vector<std::uint8_t> payload = Pattern(3 * 57 - 5, 2);
  rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
  TLink& link = rig.Make();
  rig.inst.faults.push_back({TFaultKind::Silence, lcReadObject, 2, 1});
  const std::uint64_t start = rig.Ms();
  ASSERT_EQ(link.OpenPort(), 1);
  std::filesystem::path file;
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
  EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
  EXPECT_LE(rig.Ms() - start, 11700u);
}

// The instrument was still off for one export's identification (at one rate, or
// through a rate search): none of its requests reached it. Switched on, it is
// identified by the next export, and the one after it downloads its bytes.
TEST(LibOwedReplies, AnInstrumentSwitchedOnAfterAFailedIdentificationIsIdentifiedByTheNextExport) {
  for (const bool search : {false, true}) {
    for (const bool tcp : {false, true}) {
      if (search && tcp) continue;
      SCOPED_TRACE(std::string(search ? "rate search" : "one rate") + (tcp ? ", TCP" : ", serial"));
      TVirtualRig rig(kLibraryLink, tcp);
      const std::vector<std::uint8_t> payload = Pattern(3 * 57 - 5, 2);
      rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
      bool off = true;
      rig.inst.schedule = SwitchedOff(off);
      const auto identify = [&] {
        TLink& link = rig.Make(false);
        if (search) LinkParams.BaudCode = 0;
        return link.ReadPriborInfo();
      };
      EXPECT_EQ(identify(), leSearchPribor);
      rig.Free();
      off = false;
      EXPECT_EQ(identify(), 1);
      rig.Free();
      TLink& link = rig.Make();
      ASSERT_EQ(link.OpenPort(), 1);
      std::filesystem::path file;
      EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
      EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
      rig.Free();
    }
  }
}

// A command or a data frame's reply lost once or twice, or a reply spoiled, in
// each exchange of a call: the call ends right, over the serial line and TCP behind
// a converter.
TEST(LibOwedReplies, ALossOrASpoiledReplyInAnyExchangeEndsRight) {
  enum class TCall { Identify, Download, Upload, ClearRecord };
  struct TRow {
    const char* what;
    TCall call;
    int code, block;
  };
  const std::vector<TRow> rows = {
      {"identification", TCall::Identify, lcIdentify, -1},     {"transfer header", TCall::Download, lcReadObject, 0},
      {"block 2", TCall::Download, lcReadObject, 2},           {"upload header", TCall::Upload, kRecordCode, 0},
      {"announce 2", TCall::Upload, kRecordCode, 2},           {"data frame 2", TCall::Upload, -1, 2},
      {"clear record", TCall::ClearRecord, lcClearRecord, -1},
  };
  struct TFaultRow {
    const char* what;
    TFaultKind kind;
    int times;
  };
  const std::vector<TFaultRow> faults = {{"lost once", TFaultKind::Silence, 1},
                                         {"lost twice", TFaultKind::Silence, 2},
                                         {"bad checksum", TFaultKind::BadChecksum, 1},
                                         {"cut short", TFaultKind::ShortReply, 1}};
  for (const bool tcp : {false, true}) {
    for (const TRow& row : rows) {
      for (const TFaultRow& f : faults) {
        // A frame's reply is lost, never spoiled here; a clear done whose reply was
        // spoiled is refused at its resend (the record is gone), as the protocol has it.
        if ((row.code < 0 || row.call == TCall::ClearRecord) && f.kind != TFaultKind::Silence) continue;
        SCOPED_TRACE(std::string(row.what) + ", " + f.what + (tcp ? ", TCP" : ", serial"));
        TVirtualRig rig(kLibraryLink, tcp);
        rig.inst.reply_ms = 20;
        const std::vector<std::uint8_t> payload = Pattern(3 * 57 - 5, 2);
        rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
        TLink& link = rig.Make();
        int frames = 0;
        if (row.code < 0) {
          rig.inst.schedule = [&frames, &row, &f](const TLinkCommand* c) {
            TDelivery d;
            d.unheard = !c && ++frames >= row.block && frames < row.block + f.times;
            return d;
          };
        } else {
          rig.inst.faults.push_back({f.kind, row.code, row.block, f.times, 3});
        }
        ASSERT_EQ(link.OpenPort(), 1);
        switch (row.call) {
          case TCall::Identify:
            EXPECT_EQ(link.ReadPriborInfo(), 1);
            EXPECT_EQ(link.DeviceInfo.DeviceType(), 120);
            break;
          case TCall::Download: {
            std::filesystem::path file;
            EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
            EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
            break;
          }
          case TCall::Upload: {
            const std::vector<std::uint8_t> data = Pattern(193, 5);
            EXPECT_EQ(Upload(link, data), 1);
            std::vector<std::uint8_t> stored = data;
            stored.resize(256, 0);
            EXPECT_EQ((rig.inst.uploads[{kRecordCode, 3}]), stored);
            break;
          }
          case TCall::ClearRecord:
            EXPECT_EQ(link.ClearPriborRecord(7), 1);
            EXPECT_EQ(rig.inst.record_clears, 1);
            break;
        }
        link.ClosePort();
      }
    }
  }
}

}  // namespace
}  // namespace tarnel::test
