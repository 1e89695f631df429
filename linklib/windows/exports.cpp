// The exports of libLink.so. Each one catches every exception and answers a code;
// the device exports hold the link object around their operation.
#include <QCoreApplication>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "import/link/link_texts.h"
#include "import/link/link_trace.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/lib_params.h"
#include "linklib/lib_route.h"
#include "linklib/link.h"
#include "linklib/windows/lib_reading_window.h"
#include "linklib/windows/setup_dialog.h"
#include "platform/clock.h"
#include "platform/files/inifile.h"
#include "platform/number_format.h"
#include "platform/text/shortstring.h"

using namespace tarnel;
using namespace tarnel::linklib;

// The host's struct and the library's must match in size and in the offset of the function field,
// since Pairs passes the one as the other without copying.
static_assert(sizeof(::TLinkTypeEntry) == sizeof(tarnel::TLinkTypeEntry));
static_assert(offsetof(::TLinkTypeEntry, Func) == offsetof(tarnel::TLinkTypeEntry, func));

namespace {

// Codes answered to the host; the -65 in LinkClearData is the same value as kNotCleared.
constexpr int kSettingsMissing = -66;
constexpr int kNotWritten = -67;
constexpr int kException = -79;
constexpr int kBadRouteName = -43;
constexpr int kRouteHeader = -40;
constexpr int kRoutePoint = -41;
constexpr int kNotCleared = -65;
constexpr int kNotTransferred = -62;

// Lets the host's or our own event loop run while the link waits.
void ProcessQtEvents() {
  // Without an application object there is no event loop to run, and the hook does nothing.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The library's start-up, run by the first export that is called: the order in
// which a shared object's static texts are built leaves no earlier safe point.
void LibraryLoad() {
  // A function-local static: the lambda runs once, on the first call of any export that calls
  // LibraryLoad, and later calls only read the flag.
  static const bool loaded = [] {
    // Exceptions in start-up are swallowed and loaded still becomes true, so start-up is not tried
    // again on later calls.
    try {
      InitDecimalSeparator();
      LoadLinkTexts("./link.lng");
      LoadSetupTexts("./link.lng");
      SetProcessMessagesHook(&ProcessQtEvents);
    } catch (...) {
    }
    return true;
  }();
  (void)loaded;
}

// Valid only through the static_asserts at the top; the host's array is passed on, not copied.
const tarnel::TLinkTypeEntry* Pairs(const ::TLinkTypeEntry* p) {
  return reinterpret_cast<const tarnel::TLinkTypeEntry*>(p);
}

// The empty-path rule on the host's buffer. False when the name does not fit its
// 256 bytes with the NUL.
bool SettingsPath(char* buffer, std::string& path) {
  if (!buffer) return false;
  // An empty buffer is filled in place with the default path, so the host sees the path that was
  // used.
  if (buffer[0] == '\0') {
    const std::string p = ProgramDirSlash() + "LINK.INI";
    // The default path must fit the buffer with its NUL; otherwise nothing is written and the
    // export answers kSettingsMissing.
    if (p.size() > LINK_SETTINGS_PATH_SIZE - 1) return false;
    std::memcpy(buffer, p.c_str(), p.size() + 1);
  }
  // strnlen keeps the read inside the buffer even when the host's text has no NUL.
  path.assign(buffer, strnlen(buffer, LINK_SETTINGS_PATH_SIZE - 1));
  return true;
}

// The folder part of a path with its trailing delimiter.
std::string LinkIniFolder(const std::string& path) {
  // "/opt/x/LINK.INI" gives "/opt/x/"; a name with no '/' gives an empty folder.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

template <class F>
std::int32_t Guarded(std::int32_t on_exception, F&& f) {
  // Every guarded export runs the start-up first; an exception from it or from f becomes
  // on_exception.
  try {
    LibraryLoad();
    return f();
  } catch (...) {
    return on_exception;
  }
}

// The frame of a device export: settings path, a hold on the link object, the
// operation, and the hold dropped again on every path.
template <class F>
std::int32_t DeviceFrame(char* settings, const ::TLinkTypeEntry* pairs, std::int32_t count, F&& op) {
  std::string path;
  if (!SettingsPath(settings, path)) return kSettingsMissing;
  const int created = tarnel::linklib::CreateLinkObj(path, LinkIniFolder(path), Pairs(pairs), count);
  // A zero or negative result from creating the link object goes to the host unchanged, and the
  // operation is not run.
  if (created <= 0) return created;
  // Stays kException when op throws.
  std::int32_t r = kException;
  try {
    r = op(*tarnel::LinkObj(), path);
  } catch (...) {
    r = kException;
  }
  // The destroy runs whatever op returned or threw, and its own exception is swallowed so r still
  // reaches the host.
  try {
    tarnel::DestroyLinkObj();
  } catch (...) {
  }
  return r;
}

// Adapts TLink::CheckHeader to the header-callback form that LibUpload passes on.
int LibHeader(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) { return TLink::CheckHeader(w0, w1, w2); }

// UploadLinkCommand inside another export: its own frame, the stop flag left alone.
std::int32_t UploadCommand(char* settings, std::int32_t code, std::int32_t block_index,
                           const TLink::THeaderFunc& header, const TLink::TUploadBlockFunc& block,
                           const TLink::TEndFunc& end, const void* data, std::int32_t length) {
  // Data the host announced but did not pass is never sent as an empty upload.
  if (length < 0 || (length > 0 && !data)) return kNotTransferred;
  // No type pairs are given: the upload frame does not need them.
  return DeviceFrame(settings, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
    // The device info is read (once) before the port is opened for the command.
    int r = link.ReadPriborInfoOnce();
    if (r != 1) return r;
    r = link.OpenPort();
    if (r != 1) return r;
    // Only the low byte of code and the low 16 bits of block_index are sent: code 0x1FF goes out
    // as 0xFF.
    r = link.SendCommandData(static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint16_t>(block_index), header,
                             block, end, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    // The port is closed whatever the send returned.
    link.ClosePort();
    return r;
  });
}

std::int32_t LibUpload(char* settings, std::int32_t code, std::int32_t index, const void* data, std::int32_t length) {
  // An upload from inside the library: the library's own header check and no block or end
  // callbacks.
  return UploadCommand(settings, code, index, &LibHeader, &NoBlockCallback, &NoEndCallback, data, length);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t LINK_CALL CreateLinkObj(char* settings_path, const char* work_dir,
                                                                            const ::TLinkTypeEntry* pairs,
                                                                            std::int32_t count) {
  return Guarded(leCreateClass, [&] {
    // Host strings are read up to 255 bytes; a null pointer gives an empty string.
    const std::string path = settings_path ? std::string(settings_path, strnlen(settings_path, 255)) : std::string();
    const std::string work = work_dir ? std::string(work_dir, strnlen(work_dir, 255)) : std::string();
    return tarnel::linklib::CreateLinkObj(path, work, Pairs(pairs), count);
  });
}

// The argument is not used.
__attribute__((visibility("default"))) void LINK_CALL DestroyLinkObj(std::int32_t) {
  try {
    LibraryLoad();
    tarnel::DestroyLinkObj();
  } catch (...) {
  }
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkStoping(void) {
  // Not guarded: it only sets the flag that a running operation sees. Each other device export
  // clears it at its start, so a stop asked before a call does not cancel that call.
  LinkStopFlag = true;
  return 1;
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkInfoPribor(char* settings_path, void* info) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      // Zeroed first, so the host gets all zeros when the read fails.
      if (info) std::memset(info, 0, LINK_DEVICE_INFO_SIZE);
      const int r = link.ReadPriborInfo();
      if (r == 1 && info) std::memcpy(info, link.DeviceInfo.b.data(), LINK_DEVICE_INFO_SIZE);
      return r;
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkClearData(char* settings_path) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      // Any failure of this first read is answered as leSearchPribor, not with its own code.
      if (link.ReadPriborInfoOnce() != 1) return leSearchPribor;
      int r = link.OpenPort();
      if (r != 1) return r;
      r = link.ClearPriborMemory();
      link.ClosePort();
      if (r != 1) return r;
      // Waits 5 s after clearing, then reads the info again to confirm that the memory is empty.
      LinkDelay(5000);
      r = link.ReadPriborInfo();
      if (r != 1) return r;
      return MemoryEmpty(link.DeviceInfo) ? 1 : -65;
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkClearDataID(char* settings_path,
                                                                              std::int32_t record) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    // Record numbers are not negative: such a one is never sent.
    if (record < 0) return kNotCleared;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      if (link.ReadPriborInfoOnce() != 1) return leSearchPribor;
      int r = link.OpenPort();
      if (r != 1) return r;
      r = link.ClearPriborRecord(record);
      link.ClosePort();
      // The 1 s wait follows only a successful clear.
      if (r == 1) LinkDelay(1000);
      return r;
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL UploadLinkCommand(char* settings_path, std::int32_t code,
                                                                                std::int32_t, std::int32_t block_index,
                                                                                TLinkHeaderFunc header,
                                                                                TLinkBlockFunc block, TLinkEndFunc end,
                                                                                const void* data, std::int32_t length) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    TLink::THeaderFunc h;
    TLink::TUploadBlockFunc b;
    TLink::TEndFunc e;
    // Each host callback is wrapped only when given, so a null one leaves its std::function empty;
    // the header words are passed on as signed 32-bit values.
    if (header)
      h = [header](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) {
        return header(static_cast<std::int32_t>(w0), static_cast<std::int32_t>(w1), static_cast<std::int32_t>(w2));
      };
    if (block) b = [block](const std::uint8_t* d, int i) { return block(d, i); };
    if (end) e = [end] { return end(); };
    return UploadCommand(settings_path, code, block_index, h, b, e, data, length);
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL UploadLinkRoute(char* settings_path, std::int32_t,
                                                                              std::int32_t,
                                                                              const ::TLinkRouteHeader* header,
                                                                              const ::TLinkRoutePoint* points) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    // A route the instrument cannot take is refused before anything is sent.
    if (!header || header->PointCount < 0) return kRouteHeader;
    const int n = header->PointCount;
    if (n > 0 && !points) return kRoutePoint;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      if (link.ReadPriborInfo() != 1) return leSearchPribor;
      // The header goes as block 0 of lcStoreRoute and point i as block i for i from 1 to
      // PointCount, each through its own upload frame on the same settings path.
      if (LibUpload(settings_path, lcStoreRoute, 0, header, LINK_ROUTE_HEADER_SIZE) != 1) return kRouteHeader;
      // A 1.5 s pause between the header and the first point.
      LinkDelay(1500);
      for (int i = 1; i <= n; ++i)
        if (LibUpload(settings_path, lcStoreRoute, i, &points[i - 1], LINK_ROUTE_POINT_SIZE) != 1) return kRoutePoint;
      return 1;
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL DownloadLinkRoute(char* settings_path, std::int32_t,
                                                                                std::int32_t, const char* route_name,
                                                                                const ::TLinkTypeEntry* pairs,
                                                                                std::int32_t count) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    // A name RouteNameFits refuses gives kBadRouteName before the device is touched.
    if (!RouteNameFits(route_name)) return kBadRouteName;
    return DeviceFrame(settings_path, pairs, count, [&](TLink& link, const std::string&) -> std::int32_t {
      // DownloadRoute gets an upload function that goes through LibUpload, so each of its uploads
      // runs its own frame on the same settings path.
      return DownloadRoute(link, route_name,
                           [&](std::int32_t code, std::int32_t index, const void* data, std::int32_t length) {
                             return LibUpload(settings_path, code, index, data, length);
                           });
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL DownloadLinkRouteMerlo8(
    char* settings_path, std::int32_t, std::int32_t, const char* route_name, const ::TLinkTypeEntry* pairs,
    std::int32_t count, TLinkStatusFunc status, TLinkProgressFunc progress) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    if (!RouteNameFits(route_name)) return kBadRouteName;
    return DeviceFrame(settings_path, pairs, count, [&](TLink& link, const std::string&) -> std::int32_t {
      return DownloadRouteMerlo8(
          link, route_name,
          [&](const std::string& text) {
            // The host's status and progress callbacks are optional; null ones are skipped.
            if (status) status(text.c_str());
          },
          [&](int first, int n, int current) {
            if (progress) progress(first, n, current);
          });
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL SetLinkPriborArrayTypes(char* settings_path,
                                                                                      std::int32_t device_type,
                                                                                      const std::int32_t* kinds,
                                                                                      std::int32_t count) {
  // Only the settings file is written; no link object is made, and an exception is answered as
  // kNotWritten.
  return Guarded(kNotWritten, [&] {
    std::string path;
    if (!SettingsPath(settings_path, path)) return kSettingsMissing;
    return WriteLinkPriborTypes(path, device_type, kinds, count);
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL SetLinkPriborTypes(char* settings_path,
                                                                                 std::int32_t device_type,
                                                                                 std::int32_t kind) {
  // The single kind is passed as an array of one.
  return SetLinkPriborArrayTypes(settings_path, device_type, &kind, 1);
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkSetup(char* settings_path, std::int32_t left,
                                                                        std::int32_t top) {
  return Guarded(kException, [&] {
    std::string path;
    if (!SettingsPath(settings_path, path)) return kSettingsMissing;
    return RunLinkSetup(path, left, top);
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL RunLinkFlash(char* settings_path, void*,
                                                                           const char* work_dir,
                                                                           const ::TLinkTypeEntry* pairs,
                                                                           std::int32_t count) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    std::string path;
    // The settings file must exist as well; with an empty buffer that means the default file in
    // the program's folder.
    if (!SettingsPath(settings_path, path) || !LinkFileExists(path)) return kSettingsMissing;
    // The pointer argument before work_dir is not used.
    const std::string work = work_dir ? std::string(work_dir, strnlen(work_dir, 255)) : std::string();
    return RunReadingWindow(path, work, Pairs(pairs), count);
  });
}

}  // extern "C"
