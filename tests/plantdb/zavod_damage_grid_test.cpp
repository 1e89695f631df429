// The load of measurement files damaged one way at a time, over a grid of damage in
// every version: what is shown, what is set aside and named, what a save writes back
// and what the next load makes of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plantdb/plant_files.h"
#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {
namespace fs = std::filesystem;

// Measurements of one, two and three sections of two machines, current and archived.
const char* const kGrid = R"(
today 20250601
plant Grid
shop Pumps
machine 001 | type 001 | group 100 | name Pump P-1 | classes 4455 | kinds KKSS | elements E Motor; P Pump
  zamer 20240110 | on 90
    v 1.2 1.0 0.6 / 1.4 1.1 0.7
  zamer 20240201 | on 100
    v 1.3 1.0 0.6 / 1.4 1.1 0.7
    f 0.5 0.4 0.3
  remont 20240301 | service RMC
  zamer 20240401 | on 80
    v 1.1 0.9 0.5 / 1.2 1.0 0.6
  zamer 20240501 | on 95
    v 1.4 1.1 0.7 / 1.6 1.3 0.8
    f 0.6 0.5 0.3
    e 4 5 6
  zamer 20240601 | on 100
    v 1.5 1.2 0.8 / 1.7 1.4 0.9
    f 0.7 0.5 0.4
machine 002 | type 002 | group 100 | name Pump P-2 | classes 5555 | kinds KKKK | elements E Motor; P Pump
  zamer 20240115 | on 70
    v 2.1 1.8 1.0
  zamer 20240215 | on 75
    v 2.3 2.0 1.1
    e 1 2 3
)";

constexpr std::size_t kRec = sizeof(TZamerRec);

bool BlankText(std::string_view t) { return t.find_first_not_of(std::string_view(" \0", 2)) == t.npos; }
std::string_view KeyOf(std::string_view r) { return r.substr(2, std::min<std::size_t>(std::uint8_t(r[1]), 3)); }
std::string_view DateOf(std::string_view r) { return r.substr(6, std::min<std::size_t>(std::uint8_t(r[5]), 8)); }
// A record with nothing of its own to say whose it is.
bool NoKeyNorDate(std::string_view r) { return BlankText(KeyOf(r)) && BlankText(DateOf(r)); }
// The sections a record announces as a measurement's head, -1 for a record that heads none.
int Announced(std::string_view r) {
  const char marker = r[14] == 0 ? '\0' : r[15];
  if (marker == 'F' || marker == 'E' || NoKeyNorDate(r)) return -1;
  return (marker == ' ' || marker == '!') ? 1 : marker == '"' ? 2 : 0;
}

// Where a record of a damaged file came from: the measurement (by its place in the
// sound file, -1 for a record the damage put in) and its place in it, 0 the head.
struct TOrigin {
  int Measurement = -1, Place = 0;
};

// One damaged measurement file.
struct TDamage {
  std::string Name;
  enum TKind { Marker, Zeroed, Identity, Swap, Removed, Doubled, BlankRun, Stray, Shift, Cut } Kind;
  std::vector<std::string> Records;  // in the file's version
  std::vector<TOrigin> Of;
  std::string Tail;      // bytes after the last whole record
  int Measurement = -1;  // the one damaged, where one is
  int Place = 0;
  std::size_t SoundUpTo = 0;  // records before this place are as they were, or all (SIZE_MAX)
};

using TShown = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> RecordsOf(const std::string& file, std::size_t size) {
  std::vector<std::string> recs;
  for (std::size_t at = 4; at + size <= file.size(); at += size) recs.push_back(file.substr(at, size));
  return recs;
}

class ZavodDamageGridTest : public ZavodFilesTest {
 protected:
  void TearDown() override {
    SetLoadRunRecords(0);
    ZavodFilesTest::TearDown();
  }
  fs::path Plant() const { return dir_ / "Grid"; }
  // The load of the plant: what it shows, its words (one message or none) and what a
  // forced save writes.
  struct TLoaded {
    TShown Shown;
    std::string Words;
    TZavodFileImages Images;
    std::unique_ptr<TZavod> Zavod;
  };
  TLoaded LoadGrid() {
    host_.shown.clear();
    TLoaded l;
    l.Zavod = ZavodFilesTest::Load("Grid");
    l.Shown = MeasurementsByMachine(*l.Zavod);
    EXPECT_LE(host_.shown.size(), 1u);
    if (!host_.shown.empty()) l.Words = host_.shown[0].Text;
    l.Images = l.Zavod->FileImages();
    return l;
  }
  void WriteImages(const TZavodFileImages& f) {
    WriteFile(Plant() / "p01.tpf", f.Machines);
    WriteFile(Plant() / "vb.tpf", f.Current);
    WriteFile(Plant() / "arch_vb.tpf", f.Archive);
    WriteFile(Plant() / "remont.tpf", f.Repairs);
  }
};

// A sound file's records with their origins; each of the measurements given by the
// date of its head is put in once more behind itself as a deleted measurement of
// another date, with its sections.
struct TSoundFile {
  std::vector<std::string> Records;
  std::vector<TOrigin> Of;
  std::vector<bool> Deleted;  // by measurement
};
TSoundFile SoundFile(const std::string& file, std::size_t size, const std::string& deleted_copy_of,
                     const std::string& deleted_date) {
  TSoundFile s;
  const std::vector<std::string> recs = RecordsOf(file, size);
  for (std::size_t i = 0; i < recs.size();) {
    const int sections = Announced(recs[i]);
    std::vector<std::string> group(recs.begin() + static_cast<std::ptrdiff_t>(i),
                                   recs.begin() + static_cast<std::ptrdiff_t>(i + 1 + sections));
    i += 1 + static_cast<std::size_t>(sections);
    for (const bool deleted : {false, true}) {
      if (deleted && std::string(DateOf(group[0])) != deleted_copy_of) break;
      const int m = static_cast<int>(s.Deleted.size());
      s.Deleted.push_back(deleted);
      for (std::size_t p = 0; p < group.size(); ++p) {
        std::string r = group[p];
        if (deleted) {
          r.replace(6, 8, deleted_date);
          if (p == 0) r[0] = '*';
        }
        s.Records.push_back(r);
        s.Of.push_back({m, static_cast<int>(p)});
      }
    }
  }
  return s;
}

// The grid of damage over one sound file. all: every offset of the cuts and of a stray
// byte, and every length of a zeroed start; otherwise a sample of them.
std::vector<TDamage> DamageGrid(const TSoundFile& s, std::size_t size, bool all) {
  std::vector<TDamage> grid;
  const std::size_t n = s.Records.size();
  const auto base = [&](std::string name, TDamage::TKind kind) {
    TDamage d{std::move(name), kind, s.Records, s.Of};
    d.SoundUpTo = SIZE_MAX;
    return d;
  };
  const auto at = [&](TDamage d, std::size_t r) {
    d.Measurement = s.Of[r].Measurement;
    d.Place = s.Of[r].Place;
    return d;
  };
  for (std::size_t r = 0; r < n; ++r) {
    const std::string rn = "record " + std::to_string(r);
    // Each marker value, a NUL length, NULs at both bytes.
    for (const char m : std::string(" !\"NFEXf")) {
      TDamage d = at(base(rn + " marker " + m, TDamage::Marker), r);
      d.Records[r][14] = 1;
      d.Records[r][15] = m;
      if (d.Records[r] != s.Records[r]) grid.push_back(std::move(d));
    }
    for (const bool both : {false, true}) {
      TDamage d = at(base(rn + (both ? " marker NULs" : " marker length 0"), TDamage::Marker), r);
      d.Records[r][14] = 0;
      if (both) d.Records[r][15] = 0;
      grid.push_back(std::move(d));
    }
    // Bytes 0..k zeroed.
    for (std::size_t k = 0; k <= 40; ++k) {
      if (!all && !(k <= 6 || k == 12 || k == 13 || k == 14 || k == 15 || k == 16 || k == 40)) continue;
      TDamage d = at(base(rn + " zeroed to " + std::to_string(k), TDamage::Zeroed), r);
      std::fill_n(d.Records[r].begin(), k + 1, '\0');
      grid.push_back(std::move(d));
    }
    // Keys and dates blanked or changed: to another machine's key, to one of no
    // machine, to another date of the file and to a date of none.
    const std::string key(KeyOf(s.Records[r]));
    const std::pair<const char*, std::string> identities[] = {
        {"key blanked", std::string("\3   ")},
        {"key of another machine", key == "001" ? "\3002" : "\3001"},
        {"key of no machine", "\3777"},
        {"date blanked", "\010        "},
        {"date of another measurement", "\01020240115"},
        {"date of none", "\01020231111"}};
    for (const auto& [what, field] : identities) {
      TDamage d = at(base(rn + " " + what, TDamage::Identity), r);
      d.Records[r].replace(field.size() == 4 ? 1 : 5, field.size(), field);
      if (d.Records[r] != s.Records[r]) grid.push_back(std::move(d));
    }
    {
      TDamage d = at(base(rn + " removed", TDamage::Removed), r);
      d.Records.erase(d.Records.begin() + static_cast<std::ptrdiff_t>(r));
      d.Of.erase(d.Of.begin() + static_cast<std::ptrdiff_t>(r));
      d.SoundUpTo = SIZE_MAX;
      grid.push_back(std::move(d));
    }
    {
      TDamage d = at(base(rn + " doubled", TDamage::Doubled), r);
      d.Records.insert(d.Records.begin() + static_cast<std::ptrdiff_t>(r), s.Records[r]);
      d.Of.insert(d.Of.begin() + static_cast<std::ptrdiff_t>(r), s.Of[r]);
      grid.push_back(std::move(d));
    }
    if (r + 1 < n) {
      TDamage d = at(base(rn + " swapped with the next", TDamage::Swap), r);
      std::swap(d.Records[r], d.Records[r + 1]);
      std::swap(d.Of[r], d.Of[r + 1]);
      grid.push_back(std::move(d));
    }
    // One byte put in at the record's start and in its middle: every record behind is
    // read out of step.
    for (const std::size_t offset : {std::size_t{0}, size / 2}) {
      TDamage d = at(base(rn + " stray byte at " + std::to_string(offset), TDamage::Shift), r);
      std::string bytes;
      for (const std::string& rec : d.Records) bytes += rec;
      bytes.insert(r * size + offset, 1, 'x');
      d.Records = RecordsOf("A222" + bytes, size);
      d.Tail = bytes.substr(d.Records.size() * size);
      d.Of.resize(d.Records.size());
      for (std::size_t k = r + (offset == 0 ? 0 : 1); k < d.Of.size(); ++k) d.Of[k] = {};
      d.SoundUpTo = r;
      grid.push_back(std::move(d));
    }
  }
  // Before each record and after the last: runs of records of blanks or zeros, and
  // records of blanks with a stray byte whose marker says that sections follow.
  for (std::size_t r = 0; r <= n; ++r) {
    const std::string rn = "before record " + std::to_string(r);
    for (const char* run : {"b", "0", "0b0"}) {
      TDamage d = base(rn + " blank run " + run, TDamage::BlankRun);
      std::size_t k = 0;
      for (const char* c = run; *c; ++c, ++k) {
        d.Records.insert(d.Records.begin() + static_cast<std::ptrdiff_t>(r + k),
                         std::string(size, *c == 'b' ? ' ' : '\0'));
        d.Of.insert(d.Of.begin() + static_cast<std::ptrdiff_t>(r + k), TOrigin{});
      }
      grid.push_back(std::move(d));
    }
    for (std::size_t stray = 0; stray < size; ++stray) {
      if (!all && stray != 0 && stray != 1 && stray != 3 && stray != 5 && stray != 9 && !(stray >= 13 && stray <= 15) &&
          stray != 40)
        continue;
      for (const char marker : {' ', '!', '"'}) {
        TDamage d = base(rn + " near-blank " + marker + ", stray byte at " + std::to_string(stray), TDamage::Stray);
        std::string rec(size, ' ');
        rec[15] = marker;
        rec[stray] = 'x';
        d.Records.insert(d.Records.begin() + static_cast<std::ptrdiff_t>(r), rec);
        d.Of.insert(d.Of.begin() + static_cast<std::ptrdiff_t>(r), TOrigin{});
        grid.push_back(std::move(d));
      }
    }
  }
  // Cuts: at every byte, or at each record's ends and a few bytes into it.
  const std::size_t bytes = n * size;
  for (std::size_t cut = 0; cut < bytes; ++cut) {
    const std::size_t in = cut % size;
    if (!all && !(in <= 1 || in == 14 || in == 16 || in == size / 2 || in + 1 == size)) continue;
    TDamage d = base("cut at " + std::to_string(cut), TDamage::Cut);
    d.Records.resize(cut / size);
    d.Of.resize(cut / size);
    d.Tail = s.Records[cut / size].substr(0, in);
    grid.push_back(std::move(d));
  }
  return grid;
}

// Over every version and both measurement files, for each damage of the grid: no
// measurement shows a record of another measurement (a section without key and date
// of its own aside) or of a deleted one; a measurement whole but for its section's
// marker or zeroed start reads whole; every record as it was stays byte for byte in
// what a save writes; what is set aside is named (but a whole measurement of no
// machine or on a date taken, as the load passes those over silently), and a second
// load and save change nothing, in the tree or in any file. TARNEL_DAMAGE_GRID=all
// sweeps every cut, every length of a zeroed start and every place of a stray byte.
TEST_F(ZavodDamageGridTest, EachDamageCostsOnlyWhatItTouchesAndReadsBackTheSame) {
  const char* env = std::getenv("TARNEL_DAMAGE_GRID");
  const bool all = env && std::string(env) == "all";
  std::size_t rows = 0;
  for (const char* version : {"A101", "A201", "A202", "A222"}) {
    const Files generated = Generate(kGrid, version);
    for (const std::string file : {"vb.tpf", "arch_vb.tpf"}) {
      const bool current = file == "vb.tpf";
      const std::size_t size = TpfRecSize(version, current ? TTpfKind::Measurements : TTpfKind::Archive);
      const TSoundFile sound =
          SoundFile(generated.at(file), size, current ? "20240601" : "20240201", current ? "20240415" : "20240120");
      const auto upgraded = [&](std::string rec) {
        UpgradeTpfRecord(current ? TTpfKind::Measurements : TTpfKind::Archive, version, rec);
        return rec;
      };
      const auto write = [&](const std::vector<std::string>& recs, const std::string& tail) {
        std::string bytes = generated.at(file).substr(0, 4);
        for (const std::string& r : recs) bytes += r;
        WriteFile(Plant() / file, bytes + tail);
      };
      for (const auto& [name, bytes] : generated) WriteFile(Plant() / name, bytes);
      write(sound.Records, "");
      const TLoaded sound_load = LoadGrid();
      ASSERT_EQ(sound_load.Words, "");
      // The other file's records, with their origins: a measurement of their own.
      const std::string& other_file = generated.at(current ? "arch_vb.tpf" : "vb.tpf");
      std::map<std::string, std::set<std::pair<int, int>>> other_origin;
      int other_measurements = 0, other_place = 0;
      for (const std::string& r : RecordsOf(other_file, size)) {
        if (Announced(r) >= 0) ++other_measurements, other_place = 0;
        other_origin[upgraded(r)].insert({-1000 - other_measurements, other_place++});
      }
      for (const TDamage& d : DamageGrid(sound, size, all)) {
        const std::size_t run_records = std::string(version) == kCurrentSignature ? ++rows % 4 : (++rows, 0);
        SCOPED_TRACE(std::string(version) + " " + file + ": " + d.Name + ", runs of " + std::to_string(run_records));
        SetLoadRunRecords(run_records);
        for (const auto& [name, bytes] : generated) WriteFile(Plant() / name, bytes);
        write(d.Records, d.Tail);
        const TLoaded first = LoadGrid();
        // Where each record shown can have come from.
        std::map<std::string, std::set<std::pair<int, int>>> origin = other_origin;
        for (std::size_t r = 0; r < d.Records.size(); ++r)
          origin[upgraded(d.Records[r])].insert({d.Of[r].Measurement, d.Of[r].Place});
        const auto live = [&](int m) { return m <= -1000 || (m >= 0 && !sound.Deleted[static_cast<std::size_t>(m)]); };
        const bool undeleted = d.Kind == TDamage::Zeroed && d.Place == 0 && d.Measurement >= 0 &&
                               sound.Deleted[static_cast<std::size_t>(d.Measurement)];
        for (const auto& [key, measurements] : first.Shown)
          for (const std::string& m : measurements) {
            const std::size_t sections = (m.size() - 8) / kRec;
            std::set<int> heads;
            for (const auto& [mi, place] : origin[m.substr(8, kRec)])
              if (place == 0 && (live(mi) || undeleted)) heads.insert(mi);
            EXPECT_FALSE(heads.empty()) << key << " " << m.substr(0, 8) << ": a head of no live measurement";
            for (std::size_t k = 1; k < sections; ++k) {
              const std::string sec = m.substr(8 + k * kRec, kRec);
              bool own = NoKeyNorDate(sec);
              for (const auto& [mi, place] : origin[sec]) own = own || (place > 0 && heads.count(mi));
              EXPECT_TRUE(own) << key << " " << m.substr(0, 8) << ": section " << k << " of another record";
            }
          }
        // Whole but for a section's marker or its zeroed start: read whole, in place.
        if ((d.Kind == TDamage::Marker || d.Kind == TDamage::Zeroed) && d.Place > 0) {
          TShown want = sound_load.Shown;
          const std::string& head = sound.Records[static_cast<std::size_t>(
              std::find_if(sound.Of.begin(), sound.Of.end(),
                           [&](const TOrigin& o) { return o.Measurement == d.Measurement; }) -
              sound.Of.begin())];
          if (head[0] != '*')
            for (std::string& m : want[std::string(KeyOf(head))])
              if (m.substr(0, 8) == DateOf(head))
                for (std::size_t r = 0; r < d.Records.size(); ++r)
                  if (d.Of[r].Measurement == d.Measurement && d.Of[r].Place == d.Place)
                    m.replace(8 + static_cast<std::size_t>(d.Place) * kRec, kRec, upgraded(d.Records[r]));
          EXPECT_EQ(first.Shown, want);
          EXPECT_EQ(first.Words, "");
        }
        // Every record as it was, in what the save writes.
        std::multiset<std::string> written;
        for (const std::string* f : {&first.Images.Current, &first.Images.Archive})
          for (const std::string& r : RecordsOf(*f, kRec)) written.insert(r);
        std::multiset<std::string> kept;
        for (std::size_t r = 0; r < d.Records.size() && r < d.SoundUpTo; ++r) {
          const TOrigin o = d.Of[r];
          if (o.Measurement < 0 || sound.Deleted[static_cast<std::size_t>(o.Measurement)]) continue;
          const auto in_sound = std::find(sound.Records.begin(), sound.Records.end(), d.Records[r]);
          if (in_sound != sound.Records.end()) kept.insert(upgraded(d.Records[r]));
        }
        for (const std::string& r : kept)
          EXPECT_GE(written.count(r), kept.count(r)) << "a sound record lost: " << KeyOf(r) << " " << DateOf(r);
        // What is set aside is named: every record carried that is no whole measurement,
        // by its count; a whole one only when its key names no machine or its date is
        // taken.
        const TCarriedRecords& carried = first.Zavod->Carried();
        std::size_t lone = 0;
        for (const std::string& unit : current ? carried.Current : carried.Archive) {
          const int announced = Announced(unit);
          if (announced < 0 || unit.size() != kRec * static_cast<std::size_t>(1 + announced)) {
            ++lone;
            continue;
          }
          const TAgregat* machine = first.Zavod->FindAgregat(KeyOf(unit));
          bool taken = false;
          for (int i = 0; machine && i < machine->ZamerCount(); ++i)
            taken = taken || machine->GetZamer(i)->GetDate() == DateOf(unit);
          EXPECT_TRUE(!machine || taken) << "a whole measurement set aside: " << KeyOf(unit) << " " << DateOf(unit);
        }
        const std::string aside = "aside " + file + " (" + std::to_string(lone) + ") in Grid: carried.";
        EXPECT_EQ(first.Words.find(aside) != std::string::npos, lone > 0) << first.Words;
        const std::string& cut = carried.Cut[current ? kCurrentFile : kArchiveFile];
        EXPECT_EQ(cut, d.Tail);
        EXPECT_EQ(first.Words.find("cut " + file) != std::string::npos, !d.Tail.empty()) << first.Words;
        // The next load of what the save wrote sets the same aside and shows the same.
        WriteImages(first.Images);
        const TLoaded second = LoadGrid();
        EXPECT_EQ(second.Shown, first.Shown);
        const auto without_blanks = [](const std::string& words) {
          std::string kept_lines;
          std::size_t from = 0;
          while (from <= words.size() && !words.empty()) {
            const std::size_t end = std::min(words.find('\n', from), words.size());
            const std::string line = words.substr(from, end - from);
            if (line.rfind("blank ", 0) != 0) kept_lines += line + "\n";
            from = end + 1;
          }
          return kept_lines;
        };
        EXPECT_EQ(without_blanks(second.Words), without_blanks(first.Words));
        EXPECT_TRUE(second.Images.Machines == first.Images.Machines);
        EXPECT_TRUE(second.Images.Current == first.Images.Current);
        EXPECT_TRUE(second.Images.Archive == first.Images.Archive);
        EXPECT_TRUE(second.Images.Repairs == first.Images.Repairs);
        if (HasFailure()) return;
      }
    }
  }
  std::printf("%zu damaged files\n", rows);
}

}  // namespace
}  // namespace tarnel::test
