#include "platform/xlsx/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tarnel {

namespace {
// Deflate turns at most 1032 bytes into one.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;

struct TZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
}  // namespace

std::string ZipPackage(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw std::runtime_error("zip: no buffer");
  zip_source_keep(buffer);
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(buffer, zip_source_free);
  std::unique_ptr<zip_t, TZipCloser> archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
  if (!archive) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
  for (const auto& [name, data] : parts) {
    zip_source_t* src = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (!src || zip_file_add(archive.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      if (src) zip_source_free(src);
      throw std::runtime_error("zip: cannot add " + name);
    }
  }
  if (zip_close(archive.get()) < 0) throw std::runtime_error("zip: cannot close the package");
  archive.release();  // closed

  if (zip_source_open(buffer) < 0) throw std::runtime_error("zip: cannot read the package");
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)), '\0');
  const zip_int64_t got = zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  if (got != size) throw std::runtime_error("zip: short read of the package");
  return out;
}

namespace {
struct TZipReader {
  explicit TZipReader(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) return;
    Archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!Archive) zip_source_free(src);
  }
  ~TZipReader() {
    if (Archive) zip_discard(Archive);
  }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;
  zip_t* Archive = nullptr;
};
}  // namespace

std::vector<std::string> ZipEntryNames(std::string_view zip_bytes) {
  TZipReader z(zip_bytes);
  std::vector<std::string> names;
  if (!z.Archive) return names;
  const zip_int64_t n = zip_get_num_entries(z.Archive, 0);
  for (zip_int64_t i = 0; i < n; ++i)
    if (const char* name = zip_get_name(z.Archive, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  return names;
}

std::optional<std::string> ZipEntry(std::string_view zip_bytes, const std::string& name, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  TZipReader z(zip_bytes);
  if (!z.Archive) return fail("not a zip archive");
  zip_stat_t st;
  if (zip_stat(z.Archive, name.c_str(), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return fail("no such entry");
  // The directory's sizes are claims: no entry is believed to be larger than its
  // archive can hold at deflate's best ratio, or than any part of ours.
  if (st.size > kMaxZipEntrySize || st.size > static_cast<zip_uint64_t>(zip_bytes.size()) * kMaxDeflateRatio ||
      ((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size > zip_bytes.size()))
    return fail("claims " + std::to_string(st.size) + " bytes in an archive of " + std::to_string(zip_bytes.size()));
  zip_file_t* f = zip_fopen(z.Archive, name.c_str(), 0);
  if (!f) return fail("cannot be opened");
  std::string data(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = zip_fread(f, data.data(), data.size());
  zip_fclose(f);
  if (got != static_cast<zip_int64_t>(st.size)) return fail("cannot be read");
  return data;
}

}  // namespace tarnel
