#pragma once
// What the decoders of the families' measurement files share (import/family_*.cpp):
// reading the file, refusing it with the reason, and appending a whole record to the
// collector of the running import.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/import_record.h"

namespace tarnel::importer {

using TBytes = std::vector<std::uint8_t>;

std::uint16_t U16(const std::uint8_t* p);
std::uint32_t U32(const std::uint8_t* p);
float F32(const std::uint8_t* p);

std::filesystem::path PathOf(const char* name);
bool IsFile(const std::filesystem::path& p);
void Remove(const std::filesystem::path& p);
// At most limit bytes of the file; nothing when it cannot be read.
std::optional<TBytes> ReadBytes(const std::filesystem::path& p, std::size_t limit);

void ClearImportError();
// The reason the file appended nothing (Windows code page).
void Refuse(const std::string& why_1251);
// The record goes in only with a real date.
bool Append(TImportRecord& r, int year);
// Value k in tenths, when it fits.
void Put(TImportRecord& r, int k, double value);
// The name up to its first zero within width, without blanks around, at most 32.
std::string TrimName(const char* p, std::size_t width);

// A file of fixed layout: number, date in link seconds, point presence bits and the
// values of points 1..14 in directions 1..3.
struct TFlatLayout {
  std::size_t size;
  std::size_t presence;
  std::size_t Value(int point, int dir) const;
  bool tovik2;
};
std::int32_t ImportFlatFile(const char* file_name, const TFlatLayout& layout);

}  // namespace tarnel::importer
