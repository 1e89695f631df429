#include "link_importers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "chunk_container.h"
#include "link_run.h"
#include "link_texts.h"
#include "link_util.h"
#include "text/codepage.h"

namespace tarnel {

TImportCollector* LinkImportForm = nullptr;

namespace {

std::string g_last_error;

using TBytes = std::vector<std::uint8_t>;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float F32(const std::uint8_t* p) {
  const std::uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

std::filesystem::path PathOf(const char* name) { return std::filesystem::path(name ? name : ""); }

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

void Remove(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

// At most limit bytes of the file; nothing when it cannot be read.
std::optional<TBytes> ReadBytes(const std::filesystem::path& p, std::size_t limit) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  TBytes b;
  b.reserve(std::min<std::size_t>(limit, 1 << 20));
  char buf[4096];
  while (b.size() < limit && f) {
    f.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, limit - b.size())));
    b.insert(b.end(), buf, buf + f.gcount());
  }
  if (f.bad()) return std::nullopt;
  return b;
}

void Refuse(const std::filesystem::path& file, const std::string& why_1251) {
  g_last_error = why_1251 + "\n" + Utf8ToCp1251(file.filename().string());
}

// The record goes in only when it is whole: a real date, at least one value.
bool Append(TImportRecord& r, int year, const std::filesystem::path& file) {
  const int full_year = year < 100 ? ImportFullYear(static_cast<std::uint8_t>(year)) : year;
  if (!ImportDateValid(r.Day, r.Month, full_year)) {
    char date[48];
    std::snprintf(date, sizeof date, " %02d.%02d.%04d", r.Day, r.Month, full_year);
    Refuse(file, Utf8ToCp1251("Неверная дата замера:") + date);
    return false;
  }
  bool any = false;
  for (std::int16_t v : r.Values) any = any || v != 0;
  if (!any) {
    Refuse(file, Utf8ToCp1251("В замере нет ни одного значения"));
    return false;
  }
  if (!LinkImportForm) {
    Refuse(file, linklang::ErrorInternalStr);
    return false;
  }
  r.Year = static_cast<std::uint8_t>(full_year % 100);
  LinkImportForm->Records.push_back(r);
  g_last_error.clear();
  return true;
}

void Put(TImportRecord& r, int k, double value) {
  std::int16_t t = 0;
  if (ValueToTenths(value, t)) r.Values[static_cast<std::size_t>(k)] = t;
}

std::string TrimName(const char* p, std::size_t width) {
  std::size_t n = 0;
  while (n < width && p[n] != '\0') ++n;
  std::size_t a = 0, e = n;
  while (a < e && static_cast<unsigned char>(p[a]) <= ' ') ++a;
  while (e > a && static_cast<unsigned char>(p[e - 1]) <= ' ') --e;
  return std::string(p + a, std::min<std::size_t>(e - a, 32));
}

// The fields each chunk must hold: number (1), date (8), values and name start (5).
constexpr std::size_t kChunk1Min = 244, kChunk8Min = 6, kChunk5Min = 1856;

}  // namespace

const std::string& LastImportError() { return g_last_error; }

std::int32_t ImportTovikFile(const char* file_name, std::int32_t) {
  const std::filesystem::path file = PathOf(file_name);
  g_last_error.clear();
  if (!IsFile(file)) {
    Refuse(file, linklang::ErrorTmpFileRouteStr);
    return 0;
  }
  std::optional<TBytes> bytes = ReadBytes(file, std::size_t{64} << 20);
  if (!bytes || bytes->empty()) {
    Refuse(file, linklang::ErrorProcessingDataStr);
    return 0;  // kept
  }
  TChunkContainer c;
  std::uint8_t c1[512] = {}, c8[10] = {}, c7[4] = {}, c5[1900] = {};
  std::size_t s1 = 0, s8 = 0, s7 = 0, s5 = 0, pos = 0;
  std::uint8_t version = 0;
  const bool ok = bytes->size() > 9 && OpenChunkContainer(c, bytes->data() + 9, bytes->size() - 9) == ccOk &&
                  FindChunk(c, 1, 0, &version, c1, sizeof c1, &pos, &s1) == ccOk &&
                  FindChunk(c, 8, 0, &version, c8, sizeof c8, &pos, &s8) == ccOk &&
                  FindChunk(c, 7, 0, &version, c7, sizeof c7, &pos, &s7) == ccOk &&
                  FindChunk(c, 5, 0, &version, c5, sizeof c5, &pos, &s5) == ccOk && s1 >= kChunk1Min &&
                  s8 >= kChunk8Min && s5 >= kChunk5Min;
  std::int32_t result = 0;
  if (!ok) {
    Refuse(file, linklang::ErrorProcessingDataStr);
  } else {
    TImportRecord r;
    r.Number = static_cast<std::int32_t>(U32(c1 + 240));
    r.Day = c8[0];
    r.Month = c8[2];
    const int year = U16(c8 + 4);
    for (int k = 0; k < kImportValues; ++k) {
      const std::uint8_t* cell = c5 + 44 * k;
      if (U32(cell + 40) != 0) Put(r, k, F32(cell + 16));
    }
    r.Name.Set(TrimName(reinterpret_cast<const char*>(c5 + 1856), std::min<std::size_t>(s5, 1900) - 1856));
    result = Append(r, year, file) ? 1 : 0;
  }
  Remove(file);
  return result;
}

std::int32_t ImportMerloSFile(const char* file_name, std::int32_t) {
  const std::filesystem::path file = PathOf(file_name);
  g_last_error.clear();
  std::optional<TBytes> b = ReadBytes(file, 1710);
  bool accepted = b && b->size() == 1710 && (*b)[0] == 22 && U16(b->data() + 600) == 2 && (*b)[602] == 2;
  if (accepted) {
    bool any = false;
    for (int k = 0; k < kImportValues; ++k) any = any || (*b)[603 + static_cast<std::size_t>(k)] != 0;
    accepted = any;
  }
  Remove(file);
  if (!accepted) {
    Refuse(file, linklang::ErrorProcessingDataStr);
    return 0;
  }
  const std::uint8_t* p = b->data();
  TImportRecord r;
  r.Number = static_cast<std::int16_t>(U16(p + 1));
  r.Month = p[9];
  r.Day = p[10];
  // The flag of value k is the byte at 603 + k, the one the acceptance test reads.
  for (int k = 0; k < kImportValues; ++k)
    if (p[603 + k] != 0) Put(r, k, F32(p + 645 + 4 * k));
  return Append(r, U16(p + 7), file) ? 1 : 0;
}

namespace {

struct TFlatLayout {
  std::size_t size;
  std::size_t presence;
  std::size_t Value(int point, int dir) const;
  bool tovik2;
};

std::size_t TFlatLayout::Value(int p, int d) const {
  return tovik2 ? 988 + 12 * static_cast<std::size_t>(p - 1) + 4 * static_cast<std::size_t>(d - 1)
                : 116 + 36 * static_cast<std::size_t>(p - 1) + 12 * static_cast<std::size_t>(d - 1);
}

std::int32_t ImportFlatFile(const char* file_name, const TFlatLayout& layout) {
  const std::filesystem::path file = PathOf(file_name);
  g_last_error.clear();
  if (!IsFile(file)) {
    Refuse(file, linklang::ErrorTmpFileRouteStr);
    return 0;
  }
  std::optional<TBytes> b = ReadBytes(file, layout.size);
  if (!b || b->size() < layout.size) {
    Refuse(file, linklang::ErrorProcessingDataStr);
    return 0;  // kept
  }
  const std::uint8_t* p = b->data();
  TImportRecord r;
  r.Number = static_cast<std::int32_t>(U32(p + 8));
  const TLinkDateTime t = DecodeLinkSeconds(U32(p + 104));
  r.Day = static_cast<std::uint8_t>(t.day);
  r.Month = static_cast<std::uint8_t>(t.month);
  for (int pt = 1; pt <= 14; ++pt) {
    const std::uint8_t bits = p[layout.presence + static_cast<std::size_t>(pt - 1)];
    for (int d = 1; d <= 3; ++d)
      if (bits & (1u << (d - 1))) Put(r, ImportValueIndex(pt, d), F32(p + layout.Value(pt, d)));
  }
  const std::int32_t result = Append(r, t.year, file) ? 1 : 0;
  Remove(file);
  return result;
}

}  // namespace

std::int32_t ImportPelmar2File(const char* file_name, std::int32_t) {
  return ImportFlatFile(file_name, TFlatLayout{1364, 784, false});
}

std::int32_t ImportTovik2File(const char* file_name, std::int32_t) {
  return ImportFlatFile(file_name, TFlatLayout{1380, 844, true});
}

const TLinkTypeEntry LinkImportPairs[kLinkImportPairs] = {
    {120, &ImportMerloSFile},  {200, &ImportTovikFile},   {240, &ImportTovikFile},
    {243, &ImportTovikFile},   {220, &ImportPelmar2File}, {230, &ImportTovik2File},
};

std::int32_t ImportFromLinkDevices(const std::string& dir, TImportCollector& collector) {
  LinkImportForm = &collector;
  std::string base = dir;
  for (char& ch : base)
    if (ch == '\\') ch = '/';
  if (!base.empty() && base.back() != '/') base += '/';
  char ini[256] = {};
  const std::string path = base + "LINK.INI";
  if (path.size() >= sizeof ini) return 2;
  std::memcpy(ini, path.data(), path.size());
  // The settings dialog, the only other way to make the file, is reached from the
  // reading window, which would refuse to open without it.
  if (!LinkFileExists(path)) {
    TLinkParams defaults;
    SetDefaultLinkParams(defaults);
    SaveLinkParams(path, defaults);
  }
  static constexpr std::int32_t kKinds[2] = {9, 22};
  for (std::int32_t type : {120, 200, 230, 240, 243, 220})
    if (WriteDeviceTypes(ini, type, kKinds, 2) <= 0) return 2;
  const std::string work = base + "temp";
  std::int32_t result = RunReadingSession(ini, &collector, work.c_str(), LinkImportPairs, kLinkImportPairs);
  if (result == 1 && collector.Records.empty()) result = 2;
  return result;
}

}  // namespace tarnel
