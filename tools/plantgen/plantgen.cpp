/*
 * Turns a plant-base description into the binary files of plant directories. ParseDescription
 * reads the line-oriented text into a TBaseSpec tree of plants, shops, machines, measurements and
 * repairs with texts in Windows-1251; SyntheticBase builds such a tree from a seeded generator
 * instead. WriteBase binds the reference tables as GlobalBase and LanguageDir, then WritePlant has
 * PlantFilesA222 build each plant through the plant database classes and take their file images in
 * the current format, ConvertFiles downgrade them record by record when the plant names an older
 * version, and writes them. Records those classes would not take are appended as raw bytes after
 * the images.
 */
#include "tools/plantgen/plantgen.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/forecast.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"

namespace tarnel::plantgen {
namespace fs = std::filesystem;

namespace {

// The date the TodayStored hook returns; PlantFilesA222 sets it before building each plant, so
// database code asking for today through that hook gets the description's date.
std::string g_today = "20250601";
std::string TodayOfBase() { return g_today; }

// Strips blanks, tabs and CR at both ends, so CRLF text parses; an all-blank string gives an empty
// one.
std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Keeps empty parts and trims each: "a||b" gives {"a","","b"}, and empty input gives one empty
// part, so segs[0] in ParseDescription always exists.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = s.find(sep, from);
    parts.push_back(Trim(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return parts;
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw TPlantGenError("line " + std::to_string(line) + ": " + what);
}

// The whole string must be one number: "1.5x", "" and "+1" all fail; from_chars ignores the
// locale, so the decimal point is always '.'.
double Number(const std::string& s, int line) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) Fail(line, "not a number: " + s);
  return v;
}

// Truncates toward zero: "2.9" gives 2, "-2.9" gives -2.
int Int(const std::string& s, int line) { return static_cast<int>(Number(s, line)); }

// Runs of blanks give no empty words; a tab inside a word does not split it.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  for (const std::string& p : Split(s, ' '))
    if (!p.empty()) w.push_back(p);
  return w;
}

// Points are separated by '/', each with up to three blank-separated numbers and missing ones left
// 0: "1 2 3 / 4" gives {1,2,3} and {4,0,0}; an empty point is all zeros.
std::vector<std::array<double, 3>> PointValues(const std::string& s, int line) {
  std::vector<std::array<double, 3>> points;
  for (const std::string& p : Split(s, '/')) {
    const auto w = Words(p);
    if (w.size() > 3) Fail(line, "more than three directions in a point");
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < w.size(); ++i) v[i] = Number(w[i], line);
    points.push_back(v);
  }
  if (points.size() > kMaxPoints) Fail(line, "more than 14 points");
  return points;
}

// Checks only eight digits, not month or day ranges, so "20251399" passes.
bool ValidDate(const std::string& d) { return d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos; }

// The segment "word value" split at its first blank.
std::pair<std::string, std::string> Field(const std::string& seg) {
  // A segment without a blank gives the word and an empty value.
  const auto at = seg.find(' ');
  if (at == std::string::npos) return {seg, ""};
  return {seg.substr(0, at), Trim(seg.substr(at + 1))};
}

// Point p of the list goes to point p+1 of the record, direction d to d, each converted to Real48.
void FillValues(TZamerRec& rec, const std::vector<std::array<double, 3>>& values) {
  for (std::size_t p = 0; p < values.size(); ++p)
    for (int d = 1; d <= kDirections; ++d)
      rec.Value(static_cast<int>(p) + 1, d) = ExtendedToReal48(values[p][static_cast<std::size_t>(d - 1)]);
}

// The values are positional: 0 to 9 the named fields below, 10 to 23 the bearing temperatures, 24
// the density, 25 the flow unit truncated to a byte; fields past the list's end keep their values.
void FillParams(TZamerRec& rec, const std::vector<double>& params) {
  rec.HasParams = 1;
  TZamerParams& p = rec.Params;
  TReal48* fields[] = {&p.InletTemp, &p.OutletTemp, &p.OilTemp,      &p.InletPressure, &p.OutletPressure,
                       &p.Flow,      &p.MotorPower, &p.MotorCurrent, &p.Voltage,       &p.RotorSpeed};
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i < 10)
      *fields[i] = ExtendedToReal48(params[i]);
    else if (i < 24)
      p.BearingTemp[i - 10] = ExtendedToReal48(params[i]);
    else if (i == 24)
      p.Density = ExtendedToReal48(params[i]);
    else if (i == 25)
      p.FlowUnit = static_cast<std::uint8_t>(params[i]);
  }
}

// Whether the loader will place a machine of this record (the reference tables know
// its type, group and elements).
bool Loadable(const TMachineRec& m) {
  // The type and group must both be found, then each element the type counts (clamped to
  // 0..kMaxElements) must resolve by its code byte.
  const TNssArray* type = GlobalBase->FindNss(m.TypeKey.Get());
  if (!type || !GlobalBase->FindGroup(m.GroupCode.Get())) return false;
  for (int k = 0; k < std::clamp(type->ElementCount(), 0, kMaxElements); ++k)
    if (!GlobalBase->FindNaim(m.Elements[static_cast<std::size_t>(k)].chars[0])) return false;
  return true;
}

// The foundation and excess sections are derived from Sec1 with their markers only when the spec
// asks for them; the comment is converted to the OEM code page.
TZamerImage ZamerImage(const TMachineSpec& m, const TZamerSpec& z, bool archived) {
  TZamerImage image;
  image.Archived = archived;
  image.Sec1 = NewZamerRec(m.Key, z.Date, static_cast<std::int16_t>(z.OnPercent), z.HasFoundation, z.HasExcess);
  FillValues(image.Sec1, z.Values);
  image.Sec1.Comment.Set(AnsiToOemStr(z.Comment));
  if (z.HasParams) FillParams(image.Sec1, z.Params);
  if (z.HasFoundation) {
    image.Sec2 = NewZamerSection(image.Sec1, kMarkerFoundation);
    FillValues(image.Sec2, z.Foundation);
  }
  if (z.HasExcess) {
    image.Sec3 = NewZamerSection(image.Sec1, kMarkerExcess);
    FillValues(image.Sec3, z.Excess);
  }
  return image;
}

// Sec1's own section flags decide what follows it, so the bytes carry exactly the sections the
// first record announces.
std::string ZamerBytes(const TZamerImage& image) {
  std::string out = RecordToBytes(image.Sec1);
  if (image.Sec1.HasFoundationSection()) out += RecordToBytes(image.Sec2);
  if (image.Sec1.HasExcessSection()) out += RecordToBytes(image.Sec3);
  return out;
}

TRemontRec RemontRecord(const TAgregat& a, const TRemontSpec& r) {
  // The service name is converted to OEM and cut to 10 bytes; the text lines are joined by line
  // feeds.
  TRemontRec rec = NewRemontRec(a.Record(), r.Date, AnsiToOemStr(r.Service).substr(0, 10));
  std::string joined;
  for (std::size_t i = 0; i < r.Lines.size(); ++i) joined += (i ? "\n" : "") + AnsiToOemStr(r.Lines[i]);
  SetRemontText(rec, joined);
  return rec;
}

TPassportData Passport(const TMachineSpec& m, const TZeh& zeh) {
  TPassportData d;
  d.GroupCode = m.Group;
  d.TypeKey = m.Type;
  d.ZehName = zeh.GetName();
  d.Key = m.Key;
  d.AgrName = m.Name;
  d.TechIndex = m.Index;
  d.Power = m.Power;
  d.EngineSpeed = m.EngineSpeed;
  d.MechSpeed = m.MechSpeed;
  const TNssArray* type = GlobalBase->FindNss(m.Type);
  // 0 when the type is known and has no shaft direction, or when shaft is blank; 2 for 'Y'; 1 for
  // anything else.
  d.Shaft = (type && !type->HasShaftDir()) || m.Shaft == ' ' ? 0 : m.Shaft == 'Y' ? 2 : 1;
  // 'O' gives 0, 'U' gives 2, anything else, a blank included, 1.
  d.Foundation = m.Fund == 'O' ? 0 : m.Fund == 'U' ? 2 : 1;
  if (const TGroupRec* g = GlobalBase->FindGroup(m.Group)) {
    d.ModelA = g->ModelA;
    d.ModelB = g->ModelB;
    d.ModelC = g->ModelC;
    d.NominalPeriod = g->NominalPeriod.Get();
  }
  // A positive machine period overrides the group's nominal period.
  if (m.Period > 0) d.NominalPeriod = m.Period;
  // The number of points comes from the classes string, capped at kMaxPoints; a digit gives its
  // norm class, anything else 0, and 'S' in kinds gives kind 1, a missing kind 0.
  d.PointCount = static_cast<std::uint8_t>(std::min<std::size_t>(m.Classes.size(), kMaxPoints));
  for (std::size_t p = 0; p < d.PointCount; ++p) {
    d.Points[p].NormClass =
        static_cast<std::uint8_t>(m.Classes[p] >= '0' && m.Classes[p] <= '9' ? m.Classes[p] - '0' : 0);
    d.Points[p].Kind = p < m.Kinds.size() && m.Kinds[p] == 'S' ? 1 : 0;
  }
  d.ElementCount = static_cast<std::uint8_t>(std::min<std::size_t>(m.Elements.size(), kMaxElements));
  for (std::size_t k = 0; k < d.ElementCount; ++k)
    d.Elements[k] = {static_cast<std::uint8_t>(m.Elements[k].first), m.Elements[k].second};
  return d;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one check covers opening and writing.
  if (!out.flush()) throw TPlantGenError("cannot write " + path.string());
}

}  // namespace

// --- the description -----------------------------------------------------------------

namespace {

// The fields of the machine record: the name, and an element's code and name.
constexpr std::size_t kMachineNameChars = sizeof(TMachineRec::AgrName) - 1;
// An element field's first byte is its code (Loadable reads chars[0]), so the name gets less than
// the field's size.
constexpr std::size_t kElementNameChars = sizeof(TMachineRec::Elements[0]) - 2;

}  // namespace

// The pointers name the latest plant, shop, machine and measurement; each item attaches to the
// latest item above it, and a new item clears the pointers below it. Each pointer is set again
// right after the push_back that could move its element.
TBaseSpec ParseDescription(std::string_view text) {
  TBaseSpec base;
  int line_no = 0;
  TPlantSpec* plant = nullptr;
  TShopSpec* shop = nullptr;
  TMachineSpec* machine = nullptr;
  TZamerSpec* zamer = nullptr;
  for (const std::string& raw : Split(text, '\n')) {
    ++line_no;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // The first word picks the item; the rest is cut at '|' into a head and "name value" fields:
    // "machine 012 | type 001 | name Pump" gives head "012" and fields type and name.
    const auto [kind, rest] = Field(line);
    std::vector<std::string> segs = Split(rest, '|');
    const std::string head = Utf8ToCp1251(segs[0]);
    if (kind == "today") {
      if (!ValidDate(head)) Fail(line_no, "today needs a date YYYYMMDD");
      base.Today = head;
    } else if (kind == "plant") {
      if (IsBadPlantName(head)) Fail(line_no, "not a usable plant name");
      // A plant starts in the current format until a version line changes it.
      base.Plants.push_back({head, kCurrentSignature, {}});
      plant = &base.Plants.back();
      shop = nullptr;
      machine = nullptr;
      zamer = nullptr;
    } else if (kind == "version") {
      if (!plant || !IsKnownSignature(head)) Fail(line_no, "version A101, A201, A202 or A222 of a plant");
      plant->Version = head;
    } else if (kind == "shop") {
      if (!plant || head.empty()) Fail(line_no, "a named shop of a plant");
      plant->Shops.push_back({head, {}});
      shop = &plant->Shops.back();
      machine = nullptr;
      zamer = nullptr;
    } else if (kind == "machine") {
      // The key length is checked on the converted bytes.
      if (!shop || head.empty() || head.size() > 3)
        Fail(line_no, "a machine needs a shop and a key of 1 to 3 characters");
      shop->Machines.push_back({});
      machine = &shop->Machines.back();
      zamer = nullptr;
      machine->Key = head;
      for (std::size_t i = 1; i < segs.size(); ++i) {
        const auto [name, value_utf8] = Field(segs[i]);
        // Values are converted before their checks, so the 19-character name limit counts
        // Windows-1251 bytes, one per Cyrillic letter.
        const std::string value = Utf8ToCp1251(value_utf8);
        const auto w = Words(value);
        if (name == "type")
          machine->Type = value;
        else if (name == "group")
          machine->Group = value;
        else if (name == "name") {
          // The reports show what the record holds: a longer name would be cut.
          if (value.size() > kMachineNameChars) Fail(line_no, "a machine name of at most 19 characters");
          machine->Name = value;
        } else if (name == "index")
          machine->Index = value;
        else if (name == "power")
          machine->Power = Int(value, line_no);
        else if (name == "speed" && w.size() == 2) {
          machine->EngineSpeed = Int(w[0], line_no);
          machine->MechSpeed = Int(w[1], line_no);
        } else if (name == "classes")
          machine->Classes = value;
        else if (name == "kinds")
          machine->Kinds = value;
        else if (name == "shaft" && value.size() == 1)
          machine->Shaft = value[0];
        else if (name == "fund" && value.size() == 1)
          machine->Fund = value[0];
        else if (name == "period")
          machine->Period = Int(value, line_no);
        else if (name == "start" && ValidDate(value))
          machine->Start = value;
        else if (name == "orphan")
          machine->Orphan = true;
        else if (name == "elements") {
          // Elements are separated by ';': the first character is the code and the trimmed rest
          // the name, so "P Pump;M Motor" gives ('P',"Pump") and ('M',"Motor"); a trailing ';'
          // makes an empty element and fails.
          for (const std::string& e : Split(value, ';')) {
            if (e.empty()) Fail(line_no, "an empty element");
            const std::string element = Trim(e.substr(1));
            if (element.size() > kElementNameChars) Fail(line_no, "an element name of at most 15 characters");
            machine->Elements.push_back({e[0], element});
          }
        } else {
          Fail(line_no, "unknown or malformed machine field: " + name);
        }
      }
    } else if (kind == "zamer") {
      if (!machine || !ValidDate(head)) Fail(line_no, "a measurement needs a machine and a date YYYYMMDD");
      machine->Zamers.push_back({});
      zamer = &machine->Zamers.back();
      zamer->Date = head;
      for (std::size_t i = 1; i < segs.size(); ++i) {
        // Only the comment is converted; on must be a number.
        const auto [name, value] = Field(segs[i]);
        if (name == "on")
          zamer->OnPercent = Int(value, line_no);
        else if (name == "comment")
          zamer->Comment = Utf8ToCp1251(value);
        else
          Fail(line_no, "unknown measurement field: " + name);
      }
    } else if (kind == "v" || kind == "f" || kind == "e" || kind == "params") {
      if (!zamer) Fail(line_no, "values belong to a measurement");
      // v, f and e use the whole rest, not the '|' fields, and a repeated line replaces the
      // earlier values; params lines add up, and the limit of 26 counts them all.
      if (kind == "v") zamer->Values = PointValues(rest, line_no);
      if (kind == "f") {
        zamer->Foundation = PointValues(rest, line_no);
        zamer->HasFoundation = true;
      }
      if (kind == "e") {
        zamer->Excess = PointValues(rest, line_no);
        zamer->HasExcess = true;
      }
      if (kind == "params") {
        for (const std::string& w : Words(rest)) zamer->Params.push_back(Number(w, line_no));
        if (zamer->Params.size() > 26) Fail(line_no, "at most 26 process values");
        zamer->HasParams = true;
      }
    } else if (kind == "remont") {
      if (!machine || !ValidDate(head)) Fail(line_no, "a repair needs a machine and a date YYYYMMDD");
      machine->Remonts.push_back({});
      TRemontSpec& r = machine->Remonts.back();
      r.Date = head;
      // A repair ends the measurement, so a later value line fails until the next zamer.
      zamer = nullptr;
      for (std::size_t i = 1; i < segs.size(); ++i) {
        const auto [name, value] = Field(segs[i]);
        if (name == "service")
          r.Service = Utf8ToCp1251(value);
        else if (name == "text")
          for (const std::string& l : Split(value, '/')) r.Lines.push_back(Utf8ToCp1251(l));
        else
          Fail(line_no, "unknown repair field: " + name);
      }
    } else {
      Fail(line_no, "unknown item: " + kind);
    }
  }
  return base;
}

// --- building ------------------------------------------------------------------------

std::map<std::string, std::string> PlantFilesA222(const TPlantSpec& plant, const std::string& today) {
  // The reference tables must be bound first, as WriteBase does.
  if (!GlobalBase) throw TPlantGenError("no reference tables bound");
  g_today = today;
  TLangDateFunctions dates;
  dates.TodayStored = &TodayOfBase;
  SetLangDateFunctions(dates);

  TZavod zavod(plant.Name, nullptr);
  std::string extra_machines, extra_current, extra_archive, extra_repairs;
  for (const TShopSpec& s : plant.Shops) {
    auto owned = std::make_unique<TZeh>(s.Name, &zavod, nullptr);
    TZeh* zeh = owned.get();
    if (!zavod.AddZeh(std::move(owned))) throw TPlantGenError("shop named twice: " + Cp1251ToUtf8(s.Name));
    for (const TMachineSpec& m : s.Machines) {
      std::unique_ptr<TAgregat> a = TAgregat::CreateNew(Passport(m, *zeh), zeh, nullptr, nullptr);
      if (!m.Start.empty()) {
        a->Record().StartDate.Set(m.Start);
        a->Record().ReturnDate.Set(m.Start);
        a->Record().WindowStart.Set(m.Start);
      }
      // The machine stays unloaded while its measurements and repairs are added, and is
      // recalculated once at the end.
      a->SetLoaded(false);
      std::string newest_repair;
      // YYYYMMDD strings compare in date order; a measurement strictly before the newest repair is
      // archived: with a repair on 20240310, 20240301 is archived and 20240310 is not.
      for (const TRemontSpec& r : m.Remonts) newest_repair = std::max(newest_repair, r.Date);
      // An orphan has no record in p01.tpf, but its measurements and repairs still go out as raw
      // bytes below.
      const bool placed = !m.Orphan && Loadable(a->Record());
      // Taken before the move so it stays valid: the shop owns a placed machine, and a owns an
      // unplaced one until the end of the loop.
      TAgregat* machine = a.get();
      if (placed) {
        zeh->AppendAgregat(std::move(a));
      } else if (!m.Orphan) {
        extra_machines += RecordToBytes(a->Record());
      }
      for (const TZamerSpec& z : m.Zamers) {
        const TZamerImage image = ZamerImage(m, z, z.Date < newest_repair);
        std::unique_ptr<TMeasurement> obj = TZamer::Create(nullptr, image, machine);
        // A measurement of an unplaced machine, or one AddZamer rejects, goes out raw into the
        // archive or current file by its archive flag.
        if (!placed || !machine->AddZamer(obj)) (image.Archived ? extra_archive : extra_current) += ZamerBytes(image);
      }
      for (const TRemontSpec& r : m.Remonts) {
        const TRemontRec rec = RemontRecord(*machine, r);
        // A repair is added to the machine only when FindDateIndex gives a non-negative index for
        // its date; otherwise its raw record is appended.
        if (!placed || machine->FindDateIndex(false, ParseDateKey(r.Date)) < 0)
          extra_repairs += RecordToBytes(rec);
        else
          machine->AddRemont(TRemont::Create(nullptr, rec, machine));
      }
      if (placed) {
        machine->SetLoaded(true);
        machine->RecalcState();
      }
    }
  }
  const TZavodFileImages images = zavod.FileImages();
  std::map<std::string, std::string> files;
  // Raw records follow the images of the objects; empshops.dat is written only when there is
  // something in it.
  files["p01.tpf"] = images.Machines + extra_machines;
  files["vb.tpf"] = images.Current + extra_current;
  files["arch_vb.tpf"] = images.Archive + extra_archive;
  files["remont.tpf"] = images.Repairs + extra_repairs;
  if (!images.EmptyShops.empty()) files["empshops.dat"] = images.EmptyShops;
  return files;
}

// Each of the four record files keeps its content after the 4-byte signature, which is replaced by
// the version, cut into records of current-format size and downgraded one by one. Bytes after the
// last whole record are dropped: records of 100 bytes in 254 bytes give two records. Other files
// are copied unchanged.
std::map<std::string, std::string> ConvertFiles(const std::map<std::string, std::string>& a222,
                                                std::string_view version) {
  const std::pair<const char*, TTpfKind> kinds[] = {{"p01.tpf", TTpfKind::Machines},
                                                    {"vb.tpf", TTpfKind::Measurements},
                                                    {"arch_vb.tpf", TTpfKind::Archive},
                                                    {"remont.tpf", TTpfKind::Repairs}};
  std::map<std::string, std::string> out = a222;
  for (const auto& [name, kind] : kinds) {
    auto it = a222.find(name);
    if (it == a222.end()) continue;
    const std::size_t size = TpfRecSize(kCurrentSignature, kind);
    std::string file(version);
    for (std::size_t at = 4; at + size <= it->second.size(); at += size) {
      std::string rec = it->second.substr(at, size);
      DowngradeTpfRecord(kind, version, rec);
      file += rec;
    }
    out[name] = std::move(file);
  }
  return out;
}

void WritePlant(const TPlantSpec& plant, const std::string& today, const fs::path& out_dir) {
  auto files = PlantFilesA222(plant, today);
  if (plant.Version != kCurrentSignature) files = ConvertFiles(files, plant.Version);
  const fs::path dir = ZavodDirPath(out_dir.string(), plant.Name);
  fs::create_directories(dir);
  std::error_code ec;
  // An empshops.dat left from an earlier run is removed first, because this plant may not write
  // one.
  fs::remove(dir / "empshops.dat", ec);
  for (const auto& [name, bytes] : files) WriteBytes(dir / name, bytes);
}

// LanguageDir and GlobalBase are restored after success or failure; GlobalBase points at the
// tables only while they exist.
void WriteBase(const TBaseSpec& base, const fs::path& tables_dir, const fs::path& out_dir) {
  const std::string language_dir = LanguageDir;
  TGlobalBase* const previous = GlobalBase;
  LanguageDir = fs::absolute(tables_dir).string();
  try {
    fs::create_directories(out_dir);
    TGlobalBase tables(out_dir.string(), nullptr);
    GlobalBase = &tables;
    for (const TPlantSpec& p : base.Plants) WritePlant(p, base.Today, out_dir);
  } catch (...) {
    GlobalBase = previous;
    LanguageDir = language_dir;
    throw;
  }
  GlobalBase = previous;
  LanguageDir = language_dir;
}

// --- a large base --------------------------------------------------------------------

TBaseSpec SyntheticBase(int plants, int shops_per_plant, int machines_per_shop, int zamers_per_machine,
                        std::uint32_t seed) {
  struct TKind {
    const char* type;
    const char* group;
    int points;
    const char* elements;
  };
  // points sets the length of classes and kinds and the number of values per measurement; each
  // letter of elements becomes an element code.
  static const TKind kinds[] = {{"001", "100", 4, "EP"},  {"002", "100", 4, "EP"}, {"003", "200", 4, "EF"},
                                {"004", "200", 4, "ED"},  {"005", "300", 4, "EC"}, {"006", "300", 8, "ERC"},
                                {"007", "400", 8, "ERM"}, {"008", "800", 6, "TG"}, {"009", "100", 4, "EP"},
                                {"010", "100", 2, "E"}};
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  TBaseSpec base;
  base.Today = "20250601";
  for (int p = 0; p < plants; ++p) {
    TPlantSpec plant;
    plant.Name = "Plant " + std::to_string(p + 1);
    int key = 0;
    for (int s = 0; s < shops_per_plant; ++s) {
      TShopSpec shop;
      shop.Name = "Shop " + std::to_string(s + 1);
      for (int m = 0; m < machines_per_shop; ++m) {
        const TKind& k = kinds[next() % 10];
        TMachineSpec mach;
        char buf[8];
        // Keys count per plant and wrap at 1000: the 1000th machine gets "000"; 500 per plant, as
        // main asks, never wraps.
        std::snprintf(buf, sizeof buf, "%03d", ++key % 1000);
        mach.Key = buf;
        mach.Type = k.type;
        mach.Group = k.group;
        mach.Name = "Unit";
        mach.Index = "U-" + std::to_string(p + 1) + "-" + std::to_string(key);
        mach.Power = 100 + static_cast<int>(next() % 900);
        mach.EngineSpeed = 2980;
        mach.MechSpeed = 1480;
        mach.Classes = std::string(static_cast<std::size_t>(k.points), '5');
        mach.Kinds = std::string(static_cast<std::size_t>(k.points), 'K');
        for (const char* e = k.elements; *e; ++e) mach.Elements.push_back({*e, "Element"});
        // Dates start at 1 January 2015 and advance 5 to 24 days per measurement.
        TDMY date{1, 1, 2015};
        for (int z = 0; z < zamers_per_machine; ++z) {
          date = AddDaysDMY(date, 5 + static_cast<int>(next() % 20));
          // Every 40th measurement (z = 40, 80, ...) is preceded by a repair on its date and moved
          // a day later, so all earlier measurements are archived.
          if (z > 0 && z % 40 == 0) {
            mach.Remonts.push_back({MakeDateStr(date), "RMC", {"Bearings replaced"}});
            date = AddDaysDMY(date, 1);
          }
          TZamerSpec zs;
          zs.Date = MakeDateStr(date);
          zs.OnPercent = 50 + static_cast<int>(next() % 51);
          for (int i = 0; i < k.points; ++i)
            zs.Values.push_back({(next() % 60) / 10.0, (next() % 60) / 10.0, (next() % 40) / 10.0});
          // About one measurement in ten gets a foundation section with the same values.
          if (next() % 10 == 0) {
            zs.HasFoundation = true;
            zs.Foundation = zs.Values;
          }
          mach.Zamers.push_back(std::move(zs));
        }
        shop.Machines.push_back(std::move(mach));
      }
      plant.Shops.push_back(std::move(shop));
    }
    base.Plants.push_back(std::move(plant));
  }
  return base;
}

}  // namespace tarnel::plantgen
