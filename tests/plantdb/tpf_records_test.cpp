/*
 * Pins the byte layout of the plant files' fixed-size records: where fields lie in the machine,
 * measurement and repair records, how NewMachineRec, NewZamerRec, NewZamerSection and NewRemontRec
 * fill them, and how counted strings and Real48 numbers are stored. RecordFromBytes and
 * RecordToBytes must give back the same bytes, and TpfRecSize derives each file's record size from
 * its signature and kind.
 */
#include "plantdb/tpf_records.h"

#include <gtest/gtest.h>

#include <random>

namespace tarnel {
namespace {

TEST(MachineRec, TechnicalIndexIsStoredSplitAndReadWhole) {
  TMachineRec r;
  // The text is split into a 10- and a 9-character counted field padded with blanks; TechIndex
  // joins and trims them, so the leading blank of " N-12" is lost on reading.
  r.SetTechIndex("ABCDEFGHIJ123456789");
  EXPECT_EQ(r.TechIndex1.Get(), "ABCDEFGHIJ");
  EXPECT_EQ(r.TechIndex2.Get(), "123456789");
  EXPECT_EQ(r.TechIndex(), "ABCDEFGHIJ123456789");
  r.SetTechIndex(" N-12");
  EXPECT_EQ(r.TechIndex1.Get(), " N-12     ");
  EXPECT_EQ(r.TechIndex2.Get(), "         ");
  EXPECT_EQ(r.TechIndex(), "N-12");
}

TEST(MachineRec, NewRecordStartsAsTheAddMachineRoadNeedsIt) {
  TNewMachineValues v;
  v.Key = "007";
  v.ZehNameOem = "\x96\xa5\xe5 1";  // Цех 1
  v.GroupCode = "12";
  v.TypeKey = "A01";
  v.NextZamerDate = "20261215";
  v.ModelA = ExtendedToReal48(0.5L);
  v.NominalPeriod = 180;
  // Counted strings store a length byte before their characters, so the key shows as 0x03 then
  // "007" at offset 1, and an unset date keeps length 8 with eight blanks.
  const TMachineRec r = NewMachineRec(v);
  const std::string bytes = RecordToBytes(r);
  ASSERT_EQ(bytes.size(), 798u);
  EXPECT_EQ(bytes.substr(1, 4), std::string("\x03"
                                            "007",
                                            4));
  EXPECT_EQ(r.ZehName.Get(), std::string("\x96\xa5\xe5 1") + std::string(34, ' '));
  EXPECT_EQ(bytes.substr(231, 9), "\x08        ");
  EXPECT_EQ(bytes.substr(302, 9),
            "\x08"
            "20261215");
  // A new record starts with 14 equal state marks, a work percent of 100 and 100 for each of the
  // 14 points, three characters apiece.
  EXPECT_EQ(r.States.Get(), std::string(14, '\x95'));
  EXPECT_EQ(r.WorkPercent.Get(), 100);
  EXPECT_EQ(r.PointPercents.Get(), "100100100100100100100100100100100100100100");
  // The Real48 at 391 holds 1: exponent byte 0x81 first, mantissa bytes zero; everything from
  // offset 453 to the end stays zero.
  EXPECT_EQ(bytes.substr(391, 6), std::string("\x81\0\0\0\0\0", 6));
  EXPECT_EQ(bytes.substr(428, 5), "\x04    ");
  EXPECT_EQ(r.Period.Get(), 0);
  EXPECT_EQ(r.NominalPeriod.Get(), 180);
  EXPECT_EQ(Real48ToExtended(r.ModelA), 0.5L);
  EXPECT_EQ(bytes.substr(453), std::string(345, '\0'));
}

TEST(MachineRec, PointPercentsAreThreeCharactersPerPoint) {
  TMachineRec r;
  // Each point reads its three-character slot as a number, blanks as 0, and a point past the
  // stored text also gives 0.
  r.PointPercents.Set("100 50  0");
  EXPECT_EQ(r.PointPercent(1), 100);
  EXPECT_EQ(r.PointPercent(2), 50);
  EXPECT_EQ(r.PointPercent(3), 0);
  EXPECT_EQ(r.PointPercent(4), 0);
}

TEST(ZamerRec, SectionsFollowTheMainSectionsMarker) {
  // The marker at offset 15, after its length byte at 14, tells which sections follow; each
  // section repeats the main record's key and date.
  const TZamerRec main = NewZamerRec("001", "20260301", 80, true, true);
  EXPECT_EQ(main.MarkerChar(), '"');
  EXPECT_TRUE(main.HasFoundationSection());
  EXPECT_TRUE(main.HasExcessSection());
  const TZamerRec f = NewZamerSection(main, kMarkerFoundation), e = NewZamerSection(main, kMarkerExcess);
  const std::string file = RecordToBytes(main) + RecordToBytes(f) + RecordToBytes(e);
  ASSERT_EQ(file.size(), 3u * 465);
  EXPECT_EQ(file[14], '\x01');
  EXPECT_EQ(file[15], '"');
  EXPECT_EQ(file[465 + 15], 'F');
  EXPECT_EQ(file[930 + 15], 'E');
  EXPECT_EQ(file.substr(465 + 5, 9),
            "\x08"
            "20260301");
  EXPECT_EQ(file.substr(465 + 268, 465 - 268), std::string(465 - 268, '\0'));  // further sections carry no more
  struct Case {
    bool foundation, excess;
    char marker;
  } cases[] = {{false, false, 'N'}, {true, false, ' '}, {false, true, '!'}, {true, true, '"'}};
  for (const auto& c : cases) EXPECT_EQ(NewZamerRec("1", "20260101", 0, c.foundation, c.excess).MarkerChar(), c.marker);
}

TEST(ZamerRec, ValuesAndParametersLieAtTheirOffsets) {
  TZamerRec r = NewZamerRec("001", "20260301", 100, false, false);
  // Values lie from offset 16 in 18-byte blocks of three six-byte Real48s per point, both counted
  // from 1, so point 14 direction 3 begins at 16 + 18*13 + 12; bearing temperatures lie six bytes
  // apart from 354, the flow unit at 444 and the on-percent 100 as a little-endian 16-bit number
  // at 268.
  r.Value(14, 3) = ExtendedToReal48(1.0L);
  r.Params.BearingTemp[13] = ExtendedToReal48(1.0L);
  r.Params.FlowUnit = 2;
  const std::string b = RecordToBytes(r);
  EXPECT_EQ(static_cast<std::uint8_t>(b[16 + 18 * 13 + 12]), 0x81);
  EXPECT_EQ(static_cast<std::uint8_t>(b[354 + 6 * 13]), 0x81);
  EXPECT_EQ(b[444], 2);
  EXPECT_EQ(b.substr(268, 2), std::string("\x64\0", 2));
  EXPECT_EQ(Real48ToExtended(r.Params.Density), 0.0L);  // never entered
  EXPECT_EQ(Real48ToExtended(r.Params.InletTemp), 0.0L);
}

TEST(RemontRec, TakesThePassportSnapshotAndCutsItsTexts) {
  TMachineRec m;
  m.Key.Set("042");
  m.WorkPercent.Set(87);
  m.PointPercents.Set("100 90 80");
  m.WorkDays.Set(1234);
  m.ModelA = ExtendedToReal48(0.25L);
  m.ModelC = ExtendedToReal48(-1.0L);
  // NewRemontRec copies byte slices of the machine record (work percent, point percents and two
  // Real48 fields), keeps WorkDays twice, cuts the service to 10 characters and leaves the quality
  // blank.
  TRemontRec r = NewRemontRec(m, "20260110", "ServiceNameLonger");
  const std::string mb = RecordToBytes(m), rb = RecordToBytes(r);
  EXPECT_EQ(rb.substr(14, 2), mb.substr(342, 2));
  EXPECT_EQ(rb.substr(16, 43), mb.substr(344, 43));
  EXPECT_EQ(r.WorkDays.Get(), 1234);
  EXPECT_EQ(r.WorkDays2.Get(), 1234);
  EXPECT_EQ(rb.substr(67, 6), mb.substr(413, 6));
  EXPECT_EQ(rb.substr(79, 6), mb.substr(401, 6));
  EXPECT_EQ(r.Service.Get(), "ServiceNam");
  EXPECT_EQ(r.Quality.Get(), "    ");
  // The repair text is capped at 253 characters; rb was taken before this call, and its last ten
  // bytes are zero.
  SetRemontText(r, std::string(300, 'x'));
  EXPECT_EQ(r.Text.Get().size(), 253u);
  EXPECT_EQ(rb.substr(355), std::string(10, '\0'));
}

TEST(Records, BytesRoundTripUnchanged) {
  // Random bytes of each record size, from a fixed seed, must survive the round trip exactly, so
  // no field may be normalised on reading or writing.
  std::mt19937 rng(1);
  for (std::size_t size : {sizeof(TMachineRec), sizeof(TZamerRec), sizeof(TRemontRec)}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::string back;
    if (size == sizeof(TMachineRec)) back = RecordToBytes(RecordFromBytes<TMachineRec>(bytes));
    if (size == sizeof(TZamerRec)) back = RecordToBytes(RecordFromBytes<TZamerRec>(bytes));
    if (size == sizeof(TRemontRec)) back = RecordToBytes(RecordFromBytes<TRemontRec>(bytes));
    EXPECT_EQ(back, bytes);
  }
}

// When the length byte exceeds the field, Get reads only the field's own three characters.
TEST(Records, CountedStringWithOversizedLengthReadsTheField) {
  TMachineRec r;
  r.Key.len = 200;  // a damaged file
  r.Key.chars = {'0', '0', '1'};
  EXPECT_EQ(r.Key.Get(), "001");
}

TEST(Records, SizesBySignature) {
  // The machine record grows from 410 to 798 bytes across the versions, an unknown signature gets
  // the full record size, and signatures match case-sensitively.
  struct Case {
    const char* sig;
    TTpfKind kind;
    std::size_t size;
  } cases[] = {
      {"A101", TTpfKind::Machines, 410}, {"A201", TTpfKind::Machines, 414},     {"A202", TTpfKind::Machines, 443},
      {"A222", TTpfKind::Machines, 798}, {"A202", TTpfKind::Measurements, 438}, {"A101", TTpfKind::Archive, 293},
      {"A202", TTpfKind::Repairs, 355},  {"A222", TTpfKind::Repairs, 365},      {"A101", TTpfKind::Groups, 48},
      {"A101", TTpfKind::Elements, 24},  {"XYZW", TTpfKind::Machines, 798},     {"XYZW", TTpfKind::Measurements, 465},
  };
  for (const auto& c : cases) EXPECT_EQ(TpfRecSize(c.sig, c.kind), c.size) << c.sig;
  EXPECT_TRUE(IsKnownSignature("A202"));
  EXPECT_FALSE(IsKnownSignature("a222"));
}

}  // namespace
}  // namespace tarnel
