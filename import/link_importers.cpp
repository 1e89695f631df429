/*
 * Provides the helpers shared by the per-family decoders and the table pairing device types with
 * decoders. The byte readers decode little-endian integers and floats. The file helpers read a
 * file up to a size limit and delete it. Append checks a record's date and pushes the record into
 * the collector that LinkImportForm points to. Refuse stores the reason when nothing is appended,
 * and LastImportError returns it. ImportFlatFile decodes one fixed-layout file from start to
 * finish. The collector pointer and the last error are module-wide state shared by every importer
 * call.
 */
#include "import/link_importers.h"

#include <array>
#include <cstring>
#include <fstream>

#include "import/importer_support.h"
#include "import/link/link_families.h"
#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "import/link/reading_model.h"
#include "platform/text/codepage.h"

namespace tarnel {

// This stays null until a caller sets it, and Append refuses records while it is null.
TImportCollector* LinkImportForm = nullptr;

namespace {
// Cleared when a flat import starts and whenever a record is appended.
std::string g_last_error;
}  // namespace

const std::string& LastImportError() { return g_last_error; }

namespace importer {

// Little-endian: the bytes 0x34 0x12 give 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Copies the bit pattern into a float with memcpy instead of reading through a cast pointer.
float F32(const std::uint8_t* p) {
  const std::uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// A null name becomes an empty path, for which IsFile is false.
std::filesystem::path PathOf(const char* name) { return std::filesystem::path(name ? name : ""); }

// The error_code overload turns a failure into false instead of an exception.
bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

void Remove(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

// Reads at most limit bytes in 4096-byte chunks. A shorter file yields fewer bytes, so callers
// must check the size. Only a failed open or a bad stream gives nullopt; reaching the end of the
// file does not count as an error.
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

void Refuse(const std::string& why_1251) { g_last_error = why_1251; }

bool Append(TImportRecord& r, int year) {
  // Years below 100 are widened by ImportFullYear, and larger years are used as given.
  const int full_year = year < 100 ? ImportFullYear(static_cast<std::uint8_t>(year)) : year;
  if (!ImportDateValid(r.Day, r.Month, full_year)) {
    // The text pads the numbers as its language writes dates.
    Refuse(FormatLinkText(linklang::ImportBadDate,
                          {std::to_string(r.Day), std::to_string(r.Month), std::to_string(full_year)}));
    return false;
  }
  // A reading of zeros is a reading: the record goes in whatever its values.
  if (!LinkImportForm) {
    Refuse(linklang::ErrorInternalStr);
    return false;
  }
  // Only the last two digits are stored, so 2024 becomes 24.
  r.Year = static_cast<std::uint8_t>(full_year % 100);
  LinkImportForm->Records.push_back(r);
  g_last_error.clear();
  return true;
}

// The value is stored in tenths only when ValueToTenths accepts it; otherwise the slot keeps its
// earlier content. k is not range-checked here.
void Put(TImportRecord& r, int k, double value) {
  std::int16_t t = 0;
  if (ValueToTenths(value, t)) r.Values[static_cast<std::size_t>(k)] = t;
}

// Stops at width characters or at the first NUL, trims bytes up to ' ' from both ends, and keeps
// at most 32 characters. For example, "  AB  " with a width of 8 gives "AB".
std::string TrimName(const char* p, std::size_t width) {
  std::size_t n = 0;
  while (n < width && p[n] != '\0') ++n;
  std::size_t a = 0, e = n;
  while (a < e && static_cast<unsigned char>(p[a]) <= ' ') ++a;
  while (e > a && static_cast<unsigned char>(p[e - 1]) <= ' ') --e;
  return std::string(p + a, std::min<std::size_t>(e - a, 32));
}

void ClearImportError() { g_last_error.clear(); }

// Values are numbered from 1 by point p and value d. With p=2 and d=3, the tovik2 layout gives
// 988+12+8 = 1008, and the other layout gives 116+36+24 = 176.
std::size_t TFlatLayout::Value(int p, int d) const {
  return tovik2 ? 988 + 12 * static_cast<std::size_t>(p - 1) + 4 * static_cast<std::size_t>(d - 1)
                : 116 + 36 * static_cast<std::size_t>(p - 1) + 12 * static_cast<std::size_t>(d - 1);
}

std::int32_t ImportFlatFile(const char* file_name, const TFlatLayout& layout) {
  const std::filesystem::path file = PathOf(file_name);
  ClearImportError();
  if (!IsFile(file)) {
    Refuse(linklang::ErrorTmpFileRouteStr);
    return 0;
  }
  std::optional<TBytes> b = ReadBytes(file, layout.size);
  // A missing or short file returns here, before Remove, so the file stays on disk.
  if (!b || b->size() < layout.size) {
    Refuse(linklang::ErrorProcessingDataStr);
    return 0;  // kept
  }
  const std::uint8_t* p = b->data();
  TImportRecord r;
  r.Number = static_cast<std::int32_t>(U32(p + 8));
  const TLinkDateTime t = DecodeLinkSeconds(U32(p + 104));
  r.Day = static_cast<std::uint8_t>(t.day);
  r.Month = static_cast<std::uint8_t>(t.month);
  // Each of the 14 points has a presence byte. Its low three bits say which of the three values
  // are stored: bits 0b101 store d=1 and d=3.
  for (int pt = 1; pt <= 14; ++pt) {
    const std::uint8_t bits = p[layout.presence + static_cast<std::size_t>(pt - 1)];
    for (int d = 1; d <= 3; ++d)
      if (bits & (1u << (d - 1))) Put(r, ImportValueIndex(pt, d), F32(p + layout.Value(pt, d)));
  }
  const std::int32_t result = Append(r, t.year) ? 1 : 0;
  // Once the file has been read in full, it is deleted whether the record was appended or refused.
  Remove(file);
  return result;
}

}  // namespace importer

namespace {

// The decoder of each importer of the family table.
TLinkImportFunc DecoderOf(TFamilyImporter i) {
  // None, and any value not listed, gives no decoder.
  switch (i) {
    case TFamilyImporter::MerloS:
      return &ImportMerloSFile;
    case TFamilyImporter::Tovik:
      return &ImportTovikFile;
    case TFamilyImporter::Pelmar2:
      return &ImportPelmar2File;
    case TFamilyImporter::Tovik2:
      return &ImportTovik2File;
    case TFamilyImporter::None:
      break;
  }
  return nullptr;
}

// Families without a decoder are skipped, and at most kLinkImportPairs entries are filled. Any
// unfilled entries stay value-initialised.
std::array<TLinkTypeEntry, kLinkImportPairs> MakePairs() {
  std::array<TLinkTypeEntry, kLinkImportPairs> pairs{};
  std::size_t n = 0;
  ForEachLinkFamily([&](const TLinkFamily& f) {
    if (TLinkImportFunc d = DecoderOf(f.importer); d && n < pairs.size()) pairs[n++] = {f.device_type, d};
  });
  return pairs;
}

// The table is built once, during static initialisation.
const std::array<TLinkTypeEntry, kLinkImportPairs> kPairs = MakePairs();

}  // namespace

const TLinkTypeEntry* const LinkImportPairs = kPairs.data();

}  // namespace tarnel
