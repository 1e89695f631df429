/*
 * A single process-wide TBinding holds the driver's entry points, and the USB wrappers call
 * through it. BindZQUSBDll fills it either from entry points set in the process or from the
 * library file. SetZQUSBEntryPoints unbinds first, so the next EnsureZQUSBBound or BindZQUSBDll
 * binds from the new source. SetZQUSBLibraryPath does not unbind; the new path is used from the
 * next bind on.
 */
#include "platform/ports/zqusb.h"

#include <filesystem>
#include <system_error>

#include "platform/dynlib.h"

namespace tarnel {

namespace {

using TNoArg = int (*)();
using TTransfer = int (*)(void*, int, std::int32_t*, int);

// The bound pointers and library handle, plus two settings (path, entries) that Clear leaves
// untouched so they survive every rebind.
struct TBinding {
  TLibHandle lib = nullptr;
  TNoArg init = nullptr, done = nullptr, init2 = nullptr, done2 = nullptr, version = nullptr;
  TTransfer write = nullptr, read = nullptr, write2 = nullptr, read2 = nullptr;
  int driver_version = 0;
  std::string path;
  const TZQUSBEntryPoints* entries = nullptr;

  // Resets only the pointers and the version, not lib; callers unload the library first.
  void Clear() {
    init = done = init2 = done2 = version = nullptr;
    write = read = write2 = read2 = nullptr;
    driver_version = 0;
  }
};

// Function-local static: built on first use and shared by every function here.
TBinding& B() {
  static TBinding b;
  return b;
}

// A null result leaves the matching wrapper answering 1.
template <class F>
F Lookup(TLibHandle lib, const char* name) {
  void* p = GetProcAddress(lib, name);
  // Tries the plain name first, then with a leading underscore, for example "ZQUSBInit" and then
  // "_ZQUSBInit".
  if (!p) p = GetProcAddress(lib, (std::string("_") + name).c_str());
  return reinterpret_cast<F>(p);
}

void Unload(TBinding& b) {
  FreeLibrary(b.lib);
  b.lib = nullptr;
}

bool IsFile(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void SetZQUSBLibraryPath(const std::string& path) { B().path = path; }

void SetZQUSBEntryPoints(const TZQUSBEntryPoints* entries) {
  UnbindZQUSBDll();
  B().entries = entries;
}

int BindZQUSBDll() {
  TBinding& b = B();
  Unload(b);
  b.Clear();
  // Entry points set in the process take precedence and no file is touched; the four entry points
  // named with a 2 stay null.
  if (const TZQUSBEntryPoints* e = b.entries) {
    b.init = e->init;
    b.done = e->done;
    b.write = e->write;
    b.read = e->read;
    b.version = e->version;
    b.driver_version = b.version ? b.version() : 256;
    return 0;
  }
  const std::string file = b.path.empty() ? LibraryFilePath("./ZQUSBDll.dll").string() : b.path;
  // Checked before loading, so a missing file (2) is told apart from one that cannot be loaded
  // (1).
  if (!IsFile(file)) return 2;
  b.lib = LoadLibrary(file);
  if (!b.lib) return 1;
  b.init = Lookup<TNoArg>(b.lib, "ZQUSBInit");
  b.done = Lookup<TNoArg>(b.lib, "ZQUSBDone");
  b.write = Lookup<TTransfer>(b.lib, "ZQUSBWrite");
  b.read = Lookup<TTransfer>(b.lib, "ZQUSBRead");
  b.init2 = Lookup<TNoArg>(b.lib, "ZQUSBInit2");
  b.done2 = Lookup<TNoArg>(b.lib, "ZQUSBDone2");
  b.write2 = Lookup<TTransfer>(b.lib, "ZQUSBWrite2");
  b.read2 = Lookup<TTransfer>(b.lib, "ZQUSBRead2");
  b.version = Lookup<TNoArg>(b.lib, "ZQUSBVersion");
  // A partial binding still counts as bound (0); each missing entry point only makes its wrapper
  // return 1.
  b.driver_version = b.version ? b.version() : 256;
  return 0;
}

// With entry points set, lib stays null, so a non-null init is what counts as bound.
bool EnsureZQUSBBound() { return B().lib != nullptr || B().init != nullptr || BindZQUSBDll() == 0; }

void UnbindZQUSBDll() {
  Unload(B());
  B().Clear();
}

int ZQUSBDriverVersion() { return B().driver_version; }

int USBInit() { return B().init ? B().init() : 1; }
int USBDone() { return B().done ? B().done() : 1; }

int USBWrite(void* buffer, int count, int timeout_ms) {
  std::int32_t transferred = 0;
  // The driver's transferred count is dropped; only its status is returned.
  return B().write ? B().write(buffer, count, &transferred, timeout_ms) : 1;
}

int USBRead(void* buffer, int count, int timeout_ms, std::int32_t* received) {
  std::int32_t transferred = 0;
  const int r = B().read ? B().read(buffer, count, &transferred, timeout_ms) : 1;
  // Written even when unbound, then as 0.
  if (received) *received = transferred;
  return r;
}

}  // namespace tarnel
