// Engine behaviour over TCP and the simulated USB library: retries, refused
// headers, routes, file names, the link object's count, ports the settings name.
#include <gtest/gtest.h>

#include <fstream>

#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "platform/clock.h"
#include "platform/files/file_io.h"
#include "platform/ports/lpt_port.h"
#include "platform/ports/zqusb.h"
#include "platform/text/codepage.h"
#include "tests/support/link_rig.h"

namespace tarnel::test {
namespace {

using namespace instrument;

// With the identification never answered, the number of identification commands the instrument saw
// shows how many tries ReadPriborInfo makes before it gives up with leDataRead.
TEST(LinkEngine, RetriesUpToRepeatCount) {
  struct Case {
    int repeat;
    int sends;
  };
  // RepeatCount 3 gives three sends, and both 0 and 1 give a single send, so a count below one
  // still sends the request once.
  for (const Case c : {Case{3, 3}, Case{0, 1}, Case{1, 1}}) {
    TLinkRig rig;
    FillInstrument(rig.inst);
    rig.inst.faults.push_back({TFaultKind::Silence, lcIdentify});
    ASSERT_TRUE(rig.Start(TPortKind::Tcp));
    // A short reply wait keeps the unanswered tries quick; the settings are changed after Start,
    // just before the call that uses them.
    LinkParams.EthernetTimeOut = 20;
    LinkParams.RepeatCount = c.repeat;
    EXPECT_EQ(rig.Link().ReadPriborInfo(), leDataRead);
    EXPECT_EQ(rig.inst.Commands(), c.sends) << c.repeat;
  }
}

TEST(LinkEngine, RetryRecoversFromOneBadReply) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  // The fault spoils the checksum of block 2's reply once, so the one resend that RepeatCount 2
  // allows gets a good copy.
  rig.inst.faults.push_back({TFaultKind::BadChecksum, lcReadObject, 2, 1});
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  LinkParams.RepeatCount = 2;
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  std::filesystem::path file;
  ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
  // Downloaded gives the file a download should write for the given payload, so any bytes left
  // from the spoiled reply would show up as a mismatch.
  EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(Pattern(171, 1)));
}

// Block 2 answers after the time-out, and the answer to its retry comes a little
// later still: that second copy must not be taken for block 3.
TEST(LinkEngine, ALateReplyAnswersNoLaterRequest) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  // Both faults hit block 2 once each, in turn: the first send's reply comes 1200 late, past the
  // 800 of EthernetTimeOut set below, which forces a resend; that resend's reply is delayed by 50.
  rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 2, 1, 1200});
  rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 2, 1, 50});
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  LinkParams.EthernetTimeOut = 800;
  // Three tries leave room for the resend, and the late first reply must be dropped rather than
  // read as block 3.
  LinkParams.RepeatCount = 3;
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  std::filesystem::path file;
  ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
  EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(Pattern(171, 1)));
}

// Over a pseudo-terminal, a block's reply cut short once in each of three
// downloads, or its request lost once: the resend is answered and each download
// holds the instrument's bytes.
TEST(LinkEngine, ABlockCutShortOrLostOnceOverAPseudoTerminalCostsAResend) {
  struct TCase {
    TFaultKind kind;
    int downloads;  // one after another, as a reading makes them
  };
  for (const TCase c : {TCase{TFaultKind::ShortReply, 3}, TCase{TFaultKind::Silence, 1}}) {
    SCOPED_TRACE(c.kind == TFaultKind::ShortReply ? "cut short" : "lost");
    TLinkRig rig;
    // With 64 payload bytes a block, the 640-byte payload takes ten blocks, so block 3 lies well
    // inside the transfer.
    rig.inst.block_payload = 64;
    const std::vector<std::uint8_t> payload = Pattern(640, 7);
    rig.inst.AddEntry(MakeEntry(12, 0, 12, 0, "Big", 2024, 5, 6, 7, 8, 9), payload);
    ASSERT_TRUE(rig.Start(TPortKind::Com));
    LinkParams.RepeatCount = 3;
    TLink& link = rig.Link();
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    // Several downloads run in a row on one link, so a resend in one download must leave nothing
    // owed that answers a request in the next.
    for (int download = 0; download < c.downloads; ++download) {
      SCOPED_TRACE("download " + std::to_string(download + 1));
      // Assigning the list (not appending) gives each download exactly one fault on block 3,
      // whatever the last download left.
      rig.inst.faults = {{c.kind, lcReadObject, 3, 1, 20}};
      std::filesystem::path file;
      ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
      EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
      // Each download's file is removed after its check, so the next check reads only what that
      // download wrote.
      std::filesystem::remove(file);
    }
  }
}

// Over a serial line block 2 answers late, and its resend late too, from just over
// the reply's time (3 x size + 310 ms: 523 ms for 71 bytes, 1867 ms for 519) to
// five times it: the download holds exactly the instrument's bytes or fails with
// its code, and a late copy of one block never stands in for another.
TEST(LinkEngine, LateSerialRepliesNeverStandInForAnotherBlock) {
  struct TCase {
    int payload, late_ms;
    bool sure;  // the late replies come while the host waits for the line to calm
  };
  // For 64 payload bytes a block is 71 bytes, with a reply time of 3 x 71 + 310 = 523: 650 and
  // 1000 must succeed, while 1600 and 2600 (up to about five times 523) may fail. At 512 a block
  // is 519 bytes (1867), so 2600 must still succeed.
  const std::vector<TCase> cases = {
      {64, 650, true}, {64, 1000, true}, {64, 1600, false}, {64, 2600, false}, {512, 2600, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.payload + 7) + "-byte blocks, " + std::to_string(c.late_ms) + " ms late");
    TLinkRig rig;
    rig.inst.block_payload = c.payload;
    // 3 x 64 - 5 = 187 bytes fill blocks of 64, 64 and 59, so the last block is short.
    const std::vector<std::uint8_t> payload = Pattern(static_cast<std::size_t>(3 * c.payload - 5), 9);
    rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    // Two delays on block 2: the request and its resend both answer late.
    rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 2, 2, c.late_ms});
    ASSERT_TRUE(rig.Start(TPortKind::Com));
    LinkParams.RepeatCount = 3;
    TLink& link = rig.Link();
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    std::filesystem::path file;
    const int r = link.DownloadEntry({}, rig.inst.list[0], &file);
    // A case not marked sure may fail, but only with leDataRead and an empty work folder, never
    // with wrong bytes.
    EXPECT_TRUE(r == 1 || !c.sure) << r;
    if (r == 1) {
      EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
    } else {
      EXPECT_EQ(r, leDataRead);
      EXPECT_EQ(rig.FileCount(rig.work), 0);
    }
  }
}

// An instrument on a pty that takes 75 to 300 ms for every reply and answers the
// requests in order: with one block answered so late that the answer comes while
// the host waits for its resend's, or with bytes behind its replies, the
// identification and the download hold exactly its bytes.
TEST(LinkEngine, ASlowSerialInstrumentIsReadExactly) {
  struct TCase {
    const char* what;
    TFault fault;
  };
  // A code, block and times of -1 put the trailing-byte fault on every reply, as the label says;
  // the last case limits it to object reads.
  const std::vector<TCase> cases = {
      {"block 2 late once", {TFaultKind::Delay, lcReadObject, 2, 1, 4000}},
      {"one byte after every reply", {TFaultKind::Trailing, -1, -1, -1, 1}},
      {"five bytes after each block", {TFaultKind::Trailing, lcReadObject, -1, -1, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLinkRig rig;
    rig.inst.block_payload = 512;
    // Every reply takes between 75 and 300, so replies on the pty queue behind one another.
    rig.inst.reply_ms = 75;
    rig.inst.reply_ms_max = 300;
    const std::vector<std::uint8_t> payload = Pattern(3 * 512 - 5, 9);
    rig.inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
    rig.inst.faults.push_back(c.fault);
    ASSERT_TRUE(rig.Start(TPortKind::Com));
    LinkParams.RepeatCount = 3;
    TLink& link = rig.Link();
    ASSERT_EQ(link.ReadPriborInfo(), 1);
    std::filesystem::path file;
    ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
    EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(payload));
  }
}

TEST(LinkEngine, EmptyObjectIsRefusedWithoutBlockRequests) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  // Entry 30 is added with no payload, so its transfer header announces nothing to fetch.
  rig.inst.AddEntry(MakeEntry(30, 255, 30, 0, "E", 2022, 1, 2, 3, 4, 5), {});
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  // ReadZamer needs the port opened by hand; DownloadEntry, called after ClosePort, opens it
  // itself.
  ASSERT_EQ(link.OpenPort(), 1);
  const int before = rig.inst.Commands();
  // Exactly one more command is counted: the header request is answered with 2 and ReadOk is
  // cleared, and no block is asked for.
  EXPECT_EQ(link.ReadZamer(0, 30, 255), 2);
  EXPECT_EQ(rig.inst.Commands(), before + 1);
  EXPECT_FALSE(link.ReadOk);
  link.ClosePort();
  std::filesystem::path file;
  // list.back() is the empty entry: the download fails with leDataRead and leaves no file in the
  // work folder.
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list.back(), &file), leDataRead);
  EXPECT_EQ(rig.FileCount(rig.work), 0);
}

TEST(LinkEngine, ListHeaderMustAnnounceListBlocks) {
  for (int size : {70, 72, 3}) {
    TLinkRig rig;
    FillInstrument(rig.inst);
    // The list header announces blocks of the given size; for each of 70, 72 and 3 the list read
    // answers 2 and keeps no entries.
    rig.inst.faults.push_back({TFaultKind::BlockSize, lcReadList, 0, -1, size});
    ASSERT_TRUE(rig.Start(TPortKind::Tcp));
    TLink& link = rig.Link();
    ASSERT_EQ(link.OpenPort(), 1);
    EXPECT_EQ(link.ReadZamerList(), 2) << size;
    EXPECT_EQ(link.ListCount, 0);
  }
}

TEST(LinkEngine, ListKeepsAdmittedKindsOnly) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TLink& link = rig.Link();
  // Only kinds 2 and 9 are admitted, so of the instrument's list only those two entries remain, in
  // list order.
  LinkParams.Types = "$02$09";
  EXPECT_TRUE(link.IsTypeAllowed(9));
  EXPECT_FALSE(link.IsTypeAllowed(0));
  ASSERT_EQ(link.OpenPort(), 1);
  ASSERT_EQ(link.ReadZamerList(), 1);
  ASSERT_EQ(link.ListCount, 2);
  EXPECT_EQ(link.List[0].Kind(), 2);
  EXPECT_EQ(link.List[1].Kind(), 9);
  // This is the value ReadPriborTypes gives for a model with no section in the settings file; with
  // it the list keeps no entries.
  LinkParams.Types = "\xFF";
  ASSERT_EQ(link.ReadZamerList(), 1);
  EXPECT_EQ(link.ListCount, 0);
}

TEST(LinkEngine, DeviceTypesFromTheSettingsFile) {
  TLinkRig rig;
  // The section is named after model 120 and written with CRLF line ends; model 130 has no
  // section.
  std::ofstream(rig.ini) << "[Vorn-120]\r\nTypes=$09$16\r\n";
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  EXPECT_EQ(rig.Link().ReadPriborTypes(120), "$09$16");
  EXPECT_EQ(rig.Link().ReadPriborTypes(130), "\xFF");
}

// A route of two points: the first with measurements 3 and -2, the second with none.
struct TRoute {
  // object holds the object header, the route header and both points; m3 and m2 are served as
  // measurements 3 and -2.
  std::vector<std::uint8_t> object, m3, m2;
};

TRoute MakeRoute() {
  TRoute r;
  // The buffer starts zeroed, so every field not set below, including all of the second point
  // except its checksum, is zero.
  r.object.assign(kLinkObjectHeaderSize + kLinkRouteHeaderSize + 2 * kLinkRoutePointSize, 0);
  r.object[0] = 5;
  std::uint8_t* route = r.object.data() + kLinkObjectHeaderSize;
  // Two points are declared at offset 24 of the route header; the header checksum over its first
  // 86 bytes must be computed after this and after any other change to those bytes.
  PutLe16(route + 24, 2);
  route[0] = 'R';
  PutLe16(route + 86, CalcCheckSum(route, 86));
  std::uint8_t* p1 = route + kLinkRouteHeaderSize;
  // The first point names measurement 3 and measurement -2, the latter stored as the 16-bit value
  // 0xFFFE.
  PutLe16(p1 + 115, 3);
  PutLe16(p1 + 117, static_cast<std::uint16_t>(-2));
  PutLe16(p1 + 121, CalcCheckSum(p1, 121));
  std::uint8_t* p2 = p1 + kLinkRoutePointSize;
  // The second point names no measurement, yet its checksum over its own 121 zeroed bytes must
  // still hold.
  PutLe16(p2 + 121, CalcCheckSum(p2, 121));
  for (auto* m : {&r.m3, &r.m2}) {
    *m = Pattern(kLinkRouteMeasureHead + 2 * 8, m == &r.m3 ? 3 : 4);
    // Offset 56 of each measurement head holds its sample count, 8, matching the 2 x 8 bytes that
    // follow the head; the seeds 3 and 4 make the two measurements differ.
    PutLe16(m->data() + 56, 8);
  }
  return r;
}

void AddRoute(TInstrument& inst, const TRoute& r) {
  inst.AddEntry(MakeEntry(40, 255, 40, 5, "Route", 2023, 5, 6, 7, 8, 9), r.object);
  // Keys put the high word above bit 16: 255 << 16 | 40 is the route object, sent here as a single
  // block.
  inst.block_payload_of[255u << 16 | 40] = static_cast<int>(r.object.size());
  inst.AddObject(0, 3, r.m3);
  // Measurement -2 is stored as high word 0xFFFF and low word 0xFFFE, the key 0xFFFFFFFE.
  inst.AddObject(0xFFFF, 0xFFFE, r.m2);
  // Each measurement is split into blocks of a third of m3's size, rounded down.
  for (std::uint32_t key : {3u, 0xFFFFFFFEu}) inst.block_payload_of[key] = static_cast<int>(r.m3.size() / 3);
}

TEST(LinkEngine, RouteWithItsMeasurements) {
  TLinkRig rig;
  const TRoute r = MakeRoute();
  AddRoute(rig.inst, r);
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  std::filesystem::path file;
  ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
  // The file holds the route object followed by measurement 3 and then -2, in the order the first
  // point names them.
  std::vector<std::uint8_t> want = r.object;
  want.insert(want.end(), r.m3.begin(), r.m3.end());
  want.insert(want.end(), r.m2.begin(), r.m2.end());
  EXPECT_EQ(FileBytes(file), want);
  // Entry 40 dated 2023-05-06 07:08:09 gives the number 040 and 20230506_070809; the expected name
  // goes through code page 1251 and back, as the engine's name does.
  EXPECT_EQ(file.filename().string(), Cp1251ToUtf8(Utf8ToCp1251("Маршрут#040_20230506_070809.msm")));
}

// Each measurement lies at its data position whatever padding the block transfers
// carry; the file keeps the route object's whole length and grows only where a
// measurement, as it came, runs past its end.
TEST(LinkEngine, RouteMeasurementsLieAtTheirDataPositions) {
  struct Case {
    const char* name;
    int route_per_block, measure_per_block;  // 0: the instrument's usual 57
  } cases[] = {
      {"padded blocks", 0, 0},
      {"route object not a whole number of blocks", 100, 101},
      {"padded measurements only", 379, 64},
  };
  for (const Case& c : cases) {
    TLinkRig rig;
    const TRoute r = MakeRoute();
    AddRoute(rig.inst, r);
    // AddRoute's block sizes are cleared, so a zero in a case leaves that object at the
    // instrument's block_payload.
    rig.inst.block_payload_of.clear();
    if (c.route_per_block) rig.inst.block_payload_of[255u << 16 | 40] = c.route_per_block;
    if (c.measure_per_block)
      for (std::uint32_t key : {3u, 0xFFFFFFFEu}) rig.inst.block_payload_of[key] = c.measure_per_block;
    ASSERT_TRUE(rig.Start(TPortKind::Tcp));
    ASSERT_EQ(rig.Link().ReadPriborInfo(), 1);
    std::filesystem::path file;
    ASSERT_EQ(rig.Link().DownloadEntry({}, rig.inst.list[0], &file), 1) << c.name;
    const int route_per = c.route_per_block ? c.route_per_block : rig.inst.block_payload;
    const int measure_per = c.measure_per_block ? c.measure_per_block : rig.inst.block_payload;
    // The route object's downloaded form may be longer than the object when its blocks are padded,
    // so want starts from that form.
    std::vector<std::uint8_t> want = rig.inst.Downloaded(r.object, route_per);
    // lay copies a measurement to its offset and grows want only when the measurement runs past
    // its current end.
    auto lay = [&want](std::size_t at, const std::vector<std::uint8_t>& m) {
      if (want.size() < at + m.size()) want.resize(at + m.size());
      std::copy(m.begin(), m.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
    };
    lay(r.object.size(), rig.inst.Downloaded(r.m3, measure_per));
    // Measurement -2 sits after m3's own length, not after m3's padded download.
    lay(r.object.size() + r.m3.size(), rig.inst.Downloaded(r.m2, measure_per));
    const std::vector<std::uint8_t> got = FileBytes(file);
    EXPECT_EQ(got, want) << c.name;
    // The heads where the table puts them: both count 8 samples.
    const std::size_t first = kLinkObjectHeaderSize + kLinkRouteHeaderSize + 2 * kLinkRoutePointSize;
    const std::size_t second = first + kLinkRouteMeasureHead + 2 * 8;
    // Reading the count at offset 56 of each head needs 58 bytes from the second head's start.
    ASSERT_GE(got.size(), second + 58) << c.name;
    EXPECT_EQ(GetLe16(got.data() + first + 56), 8) << c.name;
    EXPECT_EQ(GetLe16(got.data() + second + 56), 8) << c.name;
  }
}

TEST(LinkEngine, RouteErrors) {
  struct Case {
    const char* name;
    std::function<void(TRoute&, TInstrument&)> spoil;
    int want;
  };
  const Case cases[] = {
      {"route header sum", [](TRoute& r, TInstrument&) { r.object[kLinkObjectHeaderSize + 3] ^= 1; }, leRouteCrc},
      {"point sum", [](TRoute& r, TInstrument&) { r.object[kLinkObjectHeaderSize + kLinkRouteHeaderSize] ^= 1; },
       lePointCrc},
      {"missing measurement", [](TRoute&, TInstrument& i) { i.objects.erase(3); }, leLoadPoint},
      {"more samples than sent", [](TRoute&, TInstrument& i) { PutLe16(i.objects[3].data() + 56, 9); }, leLoadPoint},
      {"more points than sent",
       [](TRoute& r, TInstrument&) {
         std::uint8_t* route = r.object.data() + kLinkObjectHeaderSize;
         // Nine points are declared with the header checksum recomputed, so the header passes its
         // check but only two points follow.
         PutLe16(route + 24, 9);
         PutLe16(route + 86, CalcCheckSum(route, 86));
       },
       leRouteFile},
  };
  for (const Case& c : cases) {
    TLinkRig rig;
    TRoute r = MakeRoute();
    AddRoute(rig.inst, r);
    c.spoil(r, rig.inst);
    // spoil works on a copy of the route, so its bytes are written back under the route object's
    // key before the instrument starts.
    rig.inst.objects[255u << 16 | 40] = r.object;
    ASSERT_TRUE(rig.Start(TPortKind::Tcp));
    ASSERT_EQ(rig.Link().ReadPriborInfo(), 1);
    std::filesystem::path file;
    EXPECT_EQ(rig.Link().DownloadEntry({}, rig.inst.list[0], &file), c.want) << c.name;
    EXPECT_EQ(rig.FileCount(rig.work), 0) << c.name;
  }
}

TEST(LinkEngine, UnreadableKindAndUnknownProtocol) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  std::filesystem::path file;
  // list[2] is a folder, which the engine refuses to download with leFunctionReading.
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[2], &file), leFunctionReading);  // a folder
  // Writing 110 as four bytes at offset 15 of the stored identification gives a protocol the
  // engine does not know, so the next download fails with leDataRead and leaves no file.
  PutLe32(&link.DeviceInfo.b[15], 110);
  EXPECT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), leDataRead);
  EXPECT_EQ(rig.FileCount(rig.work), 0);
}

TEST(MakeMsmFileName, FoldersFromTheInstrumentStayInside) {
  const TLinkListEntry m = MakeEntry(7, 255, 7, 0, "M", 2021, 3, 4, 5, 6, 7);
  // The entry with 8 in the fourth field is left out of the path, while the 4 and 9 entries become
  // folders in list order.
  const std::vector<TLinkListEntry> folders = {
      MakeEntry(1, 255, 1, 4, "B", 2021, 1, 1, 0, 0, 0),
      MakeEntry(2, 255, 2, 8, "Skipped", 2021, 1, 1, 0, 0, 0),
      MakeEntry(3, 255, 3, 9, "A", 2021, 1, 1, 0, 0, 0),
  };
  EXPECT_EQ(MakeMsmFileName(120, folders, m),
            std::filesystem::path("B") / "A" / Cp1251ToUtf8(Utf8ToCp1251("Замер#007_20210304_050607.msm")));
  // Each bad folder name must still give exactly one folder part and a file name, with no "." or
  // ".." part and no absolute root.
  for (const char* bad : {"..", "../../etc", "/abs", ".", "   ", "a\\..\\b"}) {
    const auto p = MakeMsmFileName(120, {MakeEntry(1, 255, 1, 9, bad, 2021, 1, 1, 0, 0, 0)}, m);
    ASSERT_EQ(std::distance(p.begin(), p.end()), 2) << bad;
    EXPECT_NE(p.begin()->string(), "..") << bad;
    EXPECT_NE(p.begin()->string(), ".") << bad;
    EXPECT_FALSE(p.is_absolute()) << bad;
  }
}

TEST(LinkObject, ReferenceCounted) {
  EXPECT_EQ(LinkObj(), nullptr);
  const TLinkTypeEntry pairs[] = {{120, [](const char*, std::int32_t) { return 1; }}, {300, nullptr}, {-1, nullptr}};
  // The first call creates the object and answers 1; the second answers the count, 2.
  EXPECT_EQ(CreateLinkObj("/nonexistent/LINK.INI", "/tmp/w", pairs, 3, kProgramLink), 1);
  EXPECT_EQ(CreateLinkObj("/nonexistent/LINK.INI", "", nullptr, 0, kProgramLink), 2);
  EXPECT_EQ(LinkObj()->RefCount, 2);
  EXPECT_EQ(LinkParams.ImportFuncs[120], nullptr);  // the second call cleared the table
  // One destroy only drops the count; the object goes on the second.
  DestroyLinkObj();
  ASSERT_NE(LinkObj(), nullptr);
  DestroyLinkObj();
  EXPECT_EQ(LinkObj(), nullptr);
  // An empty settings path still creates the object, fills the import table and takes the work
  // folder.
  EXPECT_EQ(CreateLinkObj("", "/tmp/w", pairs, 3, kProgramLink), 1);
  EXPECT_NE(LinkParams.ImportFuncs[120], nullptr);
  EXPECT_EQ(LinkParams.WorkDir, "/tmp/w");
  DestroyLinkObj();
}

TEST(LinkPorts, SettingsThatCannotOpen) {
  TLinkRig rig;
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TLink& link = rig.Link();
  // 0, -1 and 65536 are out of range; 65536 + 21173 would become the valid 21173 if cut to 16
  // bits, and is refused too.
  for (int port : {0, -1, 65536, 65536 + 21173}) {
    LinkParams.EthernetPort = port;
    EXPECT_EQ(link.OpenPort(), leInitPort) << port;
  }
  LinkParams.EthernetPort = 21173;
  LinkParams.IP = "not an address";
  EXPECT_EQ(link.OpenPort(), leInitPort);
  // 7 names no port kind, so the open fails.
  LinkParams.Status = 7;
  EXPECT_EQ(link.OpenPort(), leInitPort);

  LinkParams.Status = lsLpt;
  LinkParams.LptDosDriver = true;
  EXPECT_EQ(link.OpenPort(), leInitDriverLpt);
  EXPECT_NE(link.Port()->LastError().find("DOS"), std::string::npos);
  LinkParams.LptDosDriver = false;
  // A factory that returns no registers makes the LPT open fail with leInitDriverLpt; resetting it
  // afterwards lets later tests use the default.
  SetLptFactory([](int, std::string* e) -> std::unique_ptr<TLptRegisters> {
    *e = "no such port";
    return nullptr;
  });
  EXPECT_EQ(link.OpenPort(), leInitDriverLpt);
  SetLptFactory({});

  LinkParams.Status = lsUsb;
  SetZQUSBLibraryPath((rig.dir / "none.so").string());
  EXPECT_EQ(link.OpenPort(), leInitDriverUsb);

  LinkParams.Status = lsCom;
  // ComPort counts from 1, so port 3 opens ComDevices[2], here a path that does not exist.
  LinkParams.ComDevices[2] = (rig.dir / "no-tty").string();
  LinkParams.ComPort = 3;
  EXPECT_EQ(link.OpenPort(), leInitPort);
}

TEST(LinkPorts, EveryAcceptedComPortOpensItsOwnDevice) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Com));
  LinkParams.ComPort = 5;
  // Port 5 opens ComDevices[4], which now holds the working device, while ComDevices[0] points
  // nowhere; success shows the number picks the device.
  LinkParams.ComDevices[4] = LinkParams.ComDevices[0];
  LinkParams.ComDevices[0] = (rig.dir / "no-tty").string();
  EXPECT_EQ(rig.Link().ReadPriborInfo(), 1);
}

TEST(LinkPorts, LptEcrAndBaseAddress) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Lpt));
  TLptPeer* peer = nullptr;
  SetLptFactory([&](int, std::string*) -> std::unique_ptr<TLptRegisters> {
    auto p = std::make_unique<TLptPeer>(rig.inst);
    // The peer starts with 0xE5 in the extended control register; OpenPort must leave 0x35 there.
    p->Write(kLptEcr, 0xE5);
    peer = p.get();
    return p;
  });
  LinkParams.LptPort = 2;
  ASSERT_EQ(rig.Link().OpenPort(), 1);
  EXPECT_EQ(peer->Read(kLptEcr), 0x35);
  // LPT port 2 takes base address 0x278.
  EXPECT_EQ(LinkParams.LptBaseAddress, 0x278u);
  rig.Link().ClosePort();
}

TEST(LinkPorts, UsbUnpaddedInstrumentBeforeAndAfterIdentification) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  rig.inst.device.link_version = 201;
  ASSERT_TRUE(rig.Start(TPortKind::Usb));
  // TUsbSim serves the instrument through the simulated library whose path TARNEL_USB_SIM gives;
  // the unpadded mode is set back before the test ends.
  TUsbSim sim(rig.inst, TARNEL_USB_SIM);
  sim.SetUnpadded(true);
  TLink& link = rig.Link();
  ASSERT_EQ(link.ReadPriborInfo(), 1);
  EXPECT_EQ(link.DeviceInfo.LinkVersion(), 201);
  std::filesystem::path file;
  ASSERT_EQ(link.DownloadEntry({}, rig.inst.list[0], &file), 1);
  EXPECT_EQ(FileBytes(file), rig.inst.Downloaded(Pattern(171, 1)));
  sim.SetUnpadded(false);
}

// A driver that never runs dry is purged for a bounded while only, and a read that
// says success with fewer bytes than asked is no reply.
TEST(LinkPorts, UsbPurgeEndsAndAShortReadIsNoReply) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Usb));
  TUsbSim sim(rig.inst, TARNEL_USB_SIM);
  TUsbLinkPort port;
  ASSERT_EQ(port.Open(LinkParams), 1);
  sim.SetEndless(true);
  // With the driver never running dry, Purge must still return.
  port.Purge();
  sim.SetEndless(false);
  for (const std::size_t count : {std::size_t{10}, std::size_t{100}}) {
    // Each read now delivers one byte fewer than asked while reporting success; for 10 and for 100
    // bytes that counts as no reply.
    sim.SetShortBy(1);
    std::uint8_t reply[100] = {};
    EXPECT_EQ(port.Read(reply, count), leNotResponding) << count;
  }
  sim.SetShortBy(0);
  port.Close();
}

TEST(LinkPorts, UsbInitFailure) {
  TLinkRig rig;
  ASSERT_TRUE(rig.Start(TPortKind::Usb));
  TUsbSim sim(rig.inst, TARNEL_USB_SIM);
  // A nonzero init result from the library fails the open with leInitDriverUsb; 0 lets it open.
  sim.SetInitResult(5);
  EXPECT_EQ(rig.Link().OpenPort(), leInitDriverUsb);
  sim.SetInitResult(0);
  EXPECT_EQ(rig.Link().OpenPort(), 1);
  rig.Link().ClosePort();
}

TEST(LinkPorts, ReplayReadsOnWhereItStopped) {
  TLinkRig rig;
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  const auto dump = rig.dir / "d";
  std::filesystem::create_directories(dump);
  std::string twelve;
  for (int i = 0; i < 2; ++i) {
    // Each saved reply starts with "ZQ#" and carries i + 1 at byte 6, which BlockCount reads back;
    // SealFrame makes the frame's checksum hold.
    std::uint8_t r[kLinkReplySize] = {'Z', 'Q', '#', 0, 0, 0, static_cast<std::uint8_t>(i + 1)};
    SealFrame(r, sizeof r);
    twelve.append(reinterpret_cast<char*>(r), sizeof r);
  }
  // 12.bin is named for object 12 and holds both replies back to back.
  ReplaceFile(dump / "12.bin", twelve);
  LinkParams.Status = lsFolder;
  LinkParams.FlashDir = dump.string();
  TLink& link = rig.Link();
  ASSERT_EQ(link.OpenPort(), 1);
  TLinkReplyHeader h;
  const TLinkCommand c = BuildCommand(lcReadObject, 0, 12, 255, 0);
  ASSERT_EQ(link.Port()->SendCommand(c, h.b.data(), h.b.size()), 1);
  EXPECT_EQ(h.BlockCount(), 1);
  ASSERT_EQ(link.Port()->SendCommand(c, h.b.data(), h.b.size()), 1);
  EXPECT_EQ(h.BlockCount(), 2);
  // The third read of object 12 finds nothing more in the file and answers 0.
  EXPECT_EQ(link.Port()->SendCommand(c, h.b.data(), h.b.size()), 0);  // nothing more saved
  EXPECT_EQ(link.Port()->SendCommand(BuildCommand(lcIdentify, 0, 0, 0, 0), h.b.data(), h.b.size()), 0);
  // The identification looks for info.bin in the folder, which was never written, so it answers 0;
  // the cast holds because lsFolder opens a TFileLinkPort.
  EXPECT_EQ(static_cast<TFileLinkPort*>(link.Port())->GetFileName(), dump.string() + "/info.bin");
  link.ClosePort();
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

// A scripted user interface: answers message boxes and, once armed, presses the
// stop button after a number of event-loop turns.
class TScriptedUi final : public TLinkUi {
 public:
  // Every call records what was shown and returns the preset answer.
  std::int32_t MessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) override {
    shown = text;
    last_type = type;
    last_buttons = buttons;
    return answer;
  }
  void ProcessMessages() override {
    ++turns;
    // stop_after counts event-loop turns down and sets LinkStopFlag on reaching zero; 0 never
    // stops.
    if (stop_after > 0 && --stop_after == 0) LinkStopFlag = true;
  }
  std::string shown;
  std::uint8_t last_type = 0;
  std::uint16_t last_buttons = 0;
  std::int32_t answer = 6;
  int turns = 0;
  int stop_after = 0;
};

TEST(LinkUi, MessageBoxAndEventLoop) {
  // With no interface set, LinkMessageBox shows nothing and answers 2.
  EXPECT_EQ(LinkMessageBox("x", lmtError, 4), 2);  // no interface: nothing shown
  TScriptedUi ui;
  // LinkUi() returns the global interface slot by reference; it is set back to null before ui, a
  // local, goes out of scope.
  LinkUi() = &ui;
  EXPECT_EQ(LinkMessageBox("question", lmtConfirmation, 1 | 8), 6);
  EXPECT_EQ(ui.shown, "question");
  EXPECT_EQ(ui.last_type, lmtConfirmation);
  EXPECT_EQ(ui.last_buttons, 9);
  // A delay of 1 runs the event loop once; a delay of 5 lasts at least 5 ticks and runs it at
  // least twice.
  LinkDelay(1);
  EXPECT_EQ(ui.turns, 1);
  const std::uint32_t start = GetTickCount();
  LinkDelay(5);
  EXPECT_GE(TicksSince(start), 5u);
  EXPECT_GE(ui.turns, 2);
  LinkUi() = nullptr;
}

TEST(LinkUi, StopButtonDuringATransfer) {
  TLinkRig rig;
  FillInstrument(rig.inst);
  ASSERT_TRUE(rig.Start(TPortKind::Tcp));
  TScriptedUi ui;
  LinkUi() = &ui;
  ASSERT_EQ(rig.Link().ReadPriborInfo(), 1);
  // The stop is armed only after identification, so it falls inside the download, which ends with
  // leStop and leaves no file.
  ui.stop_after = 3;
  std::filesystem::path file;
  EXPECT_EQ(rig.Link().DownloadEntry({}, rig.inst.list[0], &file), leStop);
  EXPECT_EQ(rig.FileCount(rig.work), 0);
  LinkUi() = nullptr;
}

}  // namespace
}  // namespace tarnel::test
