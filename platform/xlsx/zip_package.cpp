/*
 * Builds a zip archive in memory from named parts, and reads entry names and entry bytes back out
 * of such an archive, all through libzip functions looked up at run time. ZipLib loads the library
 * and resolves the pointers once, and no pointer is called while its Missing reason is set:
 * building then throws, and reading returns nothing. Building writes into a growable buffer source
 * that outlives the archive, then copies that buffer into a string. Reading wraps the caller's
 * bytes in a TZipReader that owns the open archive, and ZipEntry checks the directory's claimed
 * sizes before it allocates.
 */
#include "platform/xlsx/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/dynlib.h"

namespace tarnel {

namespace {
// Deflate turns at most 1032 bytes into one.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;

// libzip, with the libraries it needs, is opened when a package is first built or
// read: it is not needed for the program's first window, and every library loaded at
// the start is paid for at every start.
struct TZipLib {
  // Each pointer takes its type from libzip's own declaration, so calls through it are checked
  // against that signature; after a failed load some or all of them stay null, which is why
  // Missing must be checked first.
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_source_buffer_create) source_buffer_create;
  decltype(&::zip_source_buffer) source_buffer;
  decltype(&::zip_source_keep) source_keep;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_source_open) source_open;
  decltype(&::zip_source_seek) source_seek;
  decltype(&::zip_source_tell) source_tell;
  decltype(&::zip_source_read) source_read;
  decltype(&::zip_source_close) source_close;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_file_add) file_add;
  decltype(&::zip_close) close;
  decltype(&::zip_discard) discard;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_get_name) get_name;
  decltype(&::zip_stat) stat;
  decltype(&::zip_fopen) fopen;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
  std::string Missing;  // why it could not be loaded; empty when it was
};

template <typename F>
bool Resolve(TLibHandle lib, const char* name, F& f) {
  // The && chain that calls this stops at the first name not found, leaving every later pointer
  // null.
  f = reinterpret_cast<F>(GetProcAddress(lib, name));
  return f != nullptr;
}

TZipLib LoadZipLib() {
  TZipLib z{};
  // Kept for the rest of the run, as a library linked in would be.
  TLibHandle lib = LoadSystemLibrary(TARNEL_LIBZIP_SONAME);
  if (!lib) {
    const std::string e = LastLibraryError();
    // With no message from the loader, the text is just the soname followed by " cannot be
    // loaded".
    z.Missing = std::string(TARNEL_LIBZIP_SONAME " cannot be loaded") + (e.empty() ? "" : ": " + e);
    return z;
  }
  const bool ok =
      Resolve(lib, "zip_error_init", z.error_init) && Resolve(lib, "zip_error_strerror", z.error_strerror) &&
      Resolve(lib, "zip_source_buffer_create", z.source_buffer_create) &&
      Resolve(lib, "zip_source_buffer", z.source_buffer) && Resolve(lib, "zip_source_keep", z.source_keep) &&
      Resolve(lib, "zip_source_free", z.source_free) && Resolve(lib, "zip_source_open", z.source_open) &&
      Resolve(lib, "zip_source_seek", z.source_seek) && Resolve(lib, "zip_source_tell", z.source_tell) &&
      Resolve(lib, "zip_source_read", z.source_read) && Resolve(lib, "zip_source_close", z.source_close) &&
      Resolve(lib, "zip_open_from_source", z.open_from_source) && Resolve(lib, "zip_file_add", z.file_add) &&
      Resolve(lib, "zip_close", z.close) && Resolve(lib, "zip_discard", z.discard) &&
      Resolve(lib, "zip_get_num_entries", z.get_num_entries) && Resolve(lib, "zip_get_name", z.get_name) &&
      Resolve(lib, "zip_stat", z.stat) && Resolve(lib, "zip_fopen", z.fopen) && Resolve(lib, "zip_fread", z.fread) &&
      Resolve(lib, "zip_fclose", z.fclose);
  // The reason does not say which function was not found.
  if (!ok) z.Missing = TARNEL_LIBZIP_SONAME " lacks a function this program calls";
  return z;
}

const TZipLib& ZipLib() {
  // A function-local static is initialised once, on the first call, even with several threads; a
  // failed load is kept and never retried.
  static const TZipLib lib = LoadZipLib();
  return lib;
}

struct TZipCloser {
  // Discarding frees the archive without writing it, which is what every error path needs.
  void operator()(zip_t* z) const { ZipLib().discard(z); }
};
}  // namespace

std::string ZipPackage(const std::vector<std::pair<std::string, std::string>>& parts) {
  const TZipLib& zl = ZipLib();
  if (!zl.Missing.empty()) throw std::runtime_error("zip: " + zl.Missing);
  zip_error_t error;
  zl.error_init(&error);
  zip_source_t* buffer = zl.source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw std::runtime_error("zip: no buffer");
  // The archive drops its reference to the source when it is closed or discarded; this extra
  // reference keeps the written bytes readable afterwards, and keep releases it on every exit.
  zl.source_keep(buffer);
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(buffer, zl.source_free);
  std::unique_ptr<zip_t, TZipCloser> archive(zl.open_from_source(buffer, ZIP_TRUNCATE, &error));
  if (!archive) throw std::runtime_error(std::string("zip: ") + zl.error_strerror(&error));
  for (const auto& [name, data] : parts) {
    // With 0 for freep the source points into data without taking it over, so data must stay alive
    // until the close below, which is when the entries are compressed; parts outlives that.
    zip_source_t* src = zl.source_buffer(archive.get(), data.data(), data.size(), 0);
    if (!src || zl.file_add(archive.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      // A source that file_add refused still belongs to the caller; one it accepted belongs to the
      // archive.
      if (src) zl.source_free(src);
      throw std::runtime_error("zip: cannot add " + name);
    }
  }
  if (zl.close(archive.get()) < 0) throw std::runtime_error("zip: cannot close the package");
  // A successful close has already freed the handle, so the unique_ptr must not discard it; on a
  // failed close it still does.
  archive.release();  // closed

  if (zl.source_open(buffer) < 0) throw std::runtime_error("zip: cannot read the package");
  zl.source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zl.source_tell(buffer);
  zl.source_seek(buffer, 0, SEEK_SET);
  // A negative tell gives an empty string, and the read then cannot equal the size, so the check
  // below throws.
  std::string out(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)), '\0');
  const zip_int64_t got = zl.source_read(buffer, out.data(), out.size());
  zl.source_close(buffer);
  if (got != size) throw std::runtime_error("zip: short read of the package");
  return out;
}

namespace {
// The archive reads straight from the caller's bytes, which must outlive the reader; Archive stays
// null when libzip is missing, the source cannot be made or the bytes do not open as a zip.
// Copying is deleted so the archive is discarded once.
struct TZipReader {
  explicit TZipReader(std::string_view bytes) {
    const TZipLib& zl = ZipLib();
    if (!zl.Missing.empty()) return;
    zip_error_t error;
    zl.error_init(&error);
    zip_source_t* src = zl.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) return;
    Archive = zl.open_from_source(src, ZIP_RDONLY, &error);
    // An open that failed did not take the source, so it is freed here.
    if (!Archive) zl.source_free(src);
  }
  ~TZipReader() {
    if (Archive) ZipLib().discard(Archive);
  }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;
  zip_t* Archive = nullptr;
};
}  // namespace

std::vector<std::string> ZipEntryNames(std::string_view zip_bytes) {
  TZipReader z(zip_bytes);
  std::vector<std::string> names;
  // An unreadable archive gives an empty list; a name libzip cannot give is skipped, so the list
  // can be shorter than the entry count.
  if (!z.Archive) return names;
  const TZipLib& zl = ZipLib();
  const zip_int64_t n = zl.get_num_entries(z.Archive, 0);
  for (zip_int64_t i = 0; i < n; ++i)
    if (const char* name = zl.get_name(z.Archive, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  return names;
}

std::optional<std::string> ZipEntry(std::string_view zip_bytes, const std::string& name, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const TZipLib& zl = ZipLib();
  // Checked before the reader is made, so why gets the load failure rather than "not a zip
  // archive".
  if (!zl.Missing.empty()) return fail(zl.Missing);
  TZipReader z(zip_bytes);
  if (!z.Archive) return fail("not a zip archive");
  zip_stat_t st;
  if (zl.stat(z.Archive, name.c_str(), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return fail("no such entry");
  // The directory's sizes are claims: no entry is believed to be larger than its
  // archive can hold at deflate's best ratio, or than any part of ours.
  if (st.size > kMaxZipEntrySize || st.size > static_cast<zip_uint64_t>(zip_bytes.size()) * kMaxDeflateRatio ||
      ((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size > zip_bytes.size()))
    return fail("claims " + std::to_string(st.size) + " bytes in an archive of " + std::to_string(zip_bytes.size()));
  zip_file_t* f = zl.fopen(z.Archive, name.c_str(), 0);
  if (!f) return fail("cannot be opened");
  // The checks above bound this allocation: for a 1,000-byte archive no entry may claim more than
  // 1,032,000 bytes.
  std::string data(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = zl.fread(f, data.data(), data.size());
  zl.fclose(f);
  // The file is closed before this check, so it is closed on both outcomes.
  if (got != static_cast<zip_int64_t>(st.size)) return fail("cannot be read");
  return data;
}

}  // namespace tarnel
