#include "platform/dynlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files/file_io.h"
#include "platform/files/program_dir.h"

namespace tarnel {
namespace {

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l';
}

// Why LoadLibrary refused a file before the loader saw it; the loader's own words otherwise.
thread_local std::string g_refused;

}  // namespace

std::filesystem::path LibraryFilePath(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  std::error_code ec;
  if (!EndsWithDll(name) || std::filesystem::exists(path, ec)) return path;
  std::filesystem::path so = path;
  so.replace_filename(name.substr(0, name.size() - 4) + ".so");
  return so;
}

TLibHandle LoadLibrary(const std::filesystem::path& path) {
  std::filesystem::path file = LibraryFilePath(path);
  // dlopen searches the library path for a bare name; keep it to the file named.
  if (!file.has_parent_path()) file = std::filesystem::path(".") / file;
  // The loader opens the file blocking: a FIFO in a library's place would hold it for ever.
  const int fd = OpenRegularFile(file, O_RDONLY);
  if (fd < 0) {
    g_refused = file.string() + ": " + (errno == ENOTSUP ? "not a regular file" : std::strerror(errno));
    return nullptr;
  }
  ::close(fd);
  g_refused.clear();
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(TLibHandle lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

void FreeLibrary(TLibHandle lib) {
  if (lib) dlclose(lib);
}

TLibHandle LoadSystemLibrary(const char* soname) { return soname ? dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr; }

std::string LastLibraryError() {
  if (!g_refused.empty()) return std::exchange(g_refused, std::string());
  const char* e = dlerror();
  return e ? e : "";
}

void* ProgramModuleExport(const char* file_name, const char* export_name, std::string& why) {
  const std::string path = (ProgramFileDirectory() / file_name).string();
  void* found = nullptr;
  if (TLibHandle lib = LoadLibrary(path)) found = GetProcAddress(lib, export_name);
  if (!found) {
    const std::string e = LastLibraryError();
    why = path + ", which cannot be loaded" + (e.empty() ? "" : ": " + e);
  }
  return found;
}

}  // namespace tarnel
