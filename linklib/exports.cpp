// The exports of libLink.so. Each one catches every exception and answers a code;
// the device exports hold the link object around their operation.
#include <QApplication>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "clock.h"
#include "files/inifile.h"
#include "lib_link.h"
#include "lib_params.h"
#include "lib_route.h"
#include "link_trace.h"
#include "link.h"
#include "link_texts.h"
#include "link_util.h"
#include "number_format.h"
#include "import_dlg.h"
#include "setup_dialog.h"
#include "text/shortstring.h"

using namespace tarnel;
using namespace tarnel::linklib;

// Pairs reinterprets the host's entry type as the library's, so both must agree in size and in the
// offset of the function field.
static_assert(sizeof(::TLinkTypeEntry) == sizeof(tarnel::TLinkTypeEntry));
static_assert(offsetof(::TLinkTypeEntry, Func) == offsetof(tarnel::TLinkTypeEntry, func));

namespace {

// Codes answered by this file; the link operations report success as 1.
constexpr int kSettingsMissing = -66;
constexpr int kNotWritten = -67;
constexpr int kException = -79;
constexpr int kBadRouteName = -43;
constexpr int kNoImporter = -203;

tarnel::linklib::TLinkParams& LibParams() { return tarnel::linklib::LinkParams; }

// Lets the host's or our own event loop run while the link waits.
void ProcessQtEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The library's start-up, run by the first export that is called: the order in
// which a shared object's static texts are built leaves no earlier safe point.
void LibraryLoad() {
  // The function-local static runs the initializer once, on the first call, thread-safely; a
  // failure inside is swallowed so the exports still run.
  static const bool loaded = [] {
    try {
      InitDecimalSeparator();
      // The text file is looked up relative to the process's current directory.
      LoadLinkTexts("./link.lng");
      LoadSetupTexts("./link.lng");
      // Lets the link's waits pump Qt events; ProcessQtEvents does nothing when no
      // QCoreApplication exists.
      SetProcessMessagesHook(&ProcessQtEvents);
    } catch (...) {
    }
    return true;
  }();
  (void)loaded;
}

// Sound only because of the layout checks above; a null pointer stays null.
const tarnel::TLinkTypeEntry* Pairs(const ::TLinkTypeEntry* p) {
  return reinterpret_cast<const tarnel::TLinkTypeEntry*>(p);
}

// The empty-path rule on the host's buffer. False when the name does not fit its
// 256 bytes with the NUL.
bool SettingsPath(char* buffer, std::string& path) {
  if (!buffer) return false;
  // An empty path is replaced in the caller's buffer by LINK.INI in the program folder, so the
  // host sees the path that was used.
  if (buffer[0] == '\0') {
    const std::string p = ProgramDirSlash() + "LINK.INI";
    // A default path that with its NUL would not fit LINK_SETTINGS_PATH_SIZE bytes is refused
    // rather than written.
    if (p.size() > LINK_SETTINGS_PATH_SIZE - 1) return false;
    std::memcpy(buffer, p.c_str(), p.size() + 1);
  }
  // strnlen bounds the read when the host's text has no NUL inside the buffer.
  path.assign(buffer, strnlen(buffer, LINK_SETTINGS_PATH_SIZE - 1));
  return true;
}

// The folder part of a path with its trailing delimiter.
std::string LinkIniFolder(const std::string& path) {
  // Only '/' counts as a delimiter: "/etc/link/LINK.INI" gives "/etc/link/", a bare file name an
  // empty text.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

template <class F>
std::int32_t Guarded(std::int32_t on_exception, F&& f) {
  // LibraryLoad runs inside the try, so a throw from it also becomes on_exception.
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
  // Each device export creates the link object anew from the settings file and its folder.
  const int created = tarnel::linklib::CreateLinkObj(path, LinkIniFolder(path), Pairs(pairs), count);
  // Zero or a negative code from creation is returned as it is, before any hold exists to drop.
  if (created <= 0) return created;
  std::int32_t r = kException;
  try {
    r = op(*tarnel::LinkObj(), path);
  } catch (...) {
    r = kException;
  }
  // Destroy runs after success, failure or throw alike; its own exception is dropped so r is still
  // answered.
  try {
    tarnel::DestroyLinkObj();
  } catch (...) {
  }
  return r;
}

// Adapts TLink::CheckHeader to the header callback of the plain uploads.
int LibHeader(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) { return TLink::CheckHeader(w0, w1, w2); }

// UploadLinkCommand inside another export: its own frame, the stop flag left alone.
std::int32_t UploadCommand(char* settings, std::int32_t code, std::int32_t block_index,
                           const TLink::THeaderFunc& header, const TLink::TUploadBlockFunc& block, const TLink::TEndFunc& end,
                           const void* data, std::int32_t length) {
  return DeviceFrame(settings, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
    // The port is opened only after the device info read answered 1.
    int r = link.ReadPriborInfoOnce();
    if (r != 1) return r;
    r = link.OpenPort();
    if (r != 1) return r;
    // Only the low byte of code and the low 16 bits of block_index go out; code 0x1234 sends 0x34.
    r = link.SendCommandData(static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint16_t>(block_index), header,
                             block, end, static_cast<const std::uint8_t*>(data),
                             data && length > 0 ? static_cast<std::size_t>(length) : 0);
    // The port is closed whatever SendCommandData answered; that answer is returned.
    link.ClosePort();
    return r;
  });
}

std::int32_t LibUpload(char* settings, std::int32_t code, std::int32_t index, const void* data, std::int32_t length) {
  // The header is checked; no block or end callback is used.
  return UploadCommand(
      settings, code, index, &LibHeader, &NoBlockCallback, &NoEndCallback, data, length);
}

TLinkImportFunc ImporterOf(const std::array<TLinkImportFunc, 256>& table, std::int32_t device_type) {
  // Falls back to entry 5 when device_type is outside 0..255 or its entry is empty; type 300 and
  // an unset type 12 both get table[5], which may itself be null.
  TLinkImportFunc f = device_type >= 0 && device_type <= 255 ? table[static_cast<std::size_t>(device_type)] : nullptr;
  return f ? f : table[5];
}

// The 71-byte route answer's entry; false when the exchange failed.
int SelectRoute(TLink& link, TLinkListEntry& entry) {
  std::uint8_t answer[kLinkRouteSelectSize];
  const int r = link.SendCommandRepeat(answer, sizeof answer, lcSelectRoute, 0, 0, 0, 0);
  // The entry is copied from past the block prefix only when the exchange returned 1; otherwise it
  // is left untouched.
  if (r == 1) std::memcpy(entry.b.data(), answer + kLinkBlockPrefix, kLinkListEntrySize);
  return r;
}

// Deletes a file the download left behind.
void RemoveFile(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code overload keeps a failed or absent file from throwing.
  std::filesystem::remove(p, ec);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t LINK_CALL CreateLinkObj(char* settings_path, const char* work_dir,
                                                                            const ::TLinkTypeEntry* pairs,
                                                                            std::int32_t count) {
  return Guarded(leCreateClass, [&] {
    // Each path is read up to 255 characters; a null pointer becomes an empty text.
    const std::string path = settings_path ? std::string(settings_path, strnlen(settings_path, 255)) : std::string();
    const std::string work = work_dir ? std::string(work_dir, strnlen(work_dir, 255)) : std::string();
    return tarnel::linklib::CreateLinkObj(path, work, Pairs(pairs), count);
  });
}

// The argument is ignored; exceptions are dropped, as there is no result to carry them.
__attribute__((visibility("default"))) void LINK_CALL DestroyLinkObj(std::int32_t) {
  try {
    LibraryLoad();
    tarnel::DestroyLinkObj();
  } catch (...) {
  }
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkStoping(void) {
  // Sets the shared stop flag and answers 1; the device exports clear it at their start, so a stop
  // raised before a call does not carry into it.
  LinkStopFlag = true;
  return 1;
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkInfoPribor(char* settings_path, void* info) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      // The host's buffer is zeroed first, so a failed read leaves zeros; the info is copied only
      // on success.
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
      // Any failure to find the device becomes leSearchPribor, whatever code it gave.
      if (link.ReadPriborInfoOnce() != 1) return leSearchPribor;
      int r = link.OpenPort();
      if (r != 1) return r;
      r = link.ClearPriborMemory();
      link.ClosePort();
      if (r != 1) return r;
      // Waits five seconds, then reads the info again: only info that shows empty memory counts as
      // cleared, otherwise -65.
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
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      if (link.ReadPriborInfoOnce() != 1) return leSearchPribor;
      int r = link.OpenPort();
      if (r != 1) return r;
      r = link.ClearPriborRecord(record);
      link.ClosePort();
      // The one-second pause follows a successful delete only.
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
    // The third argument is ignored; each host callback is wrapped into the link's type, and a
    // null one leaves the wrapper empty.
    TLink::THeaderFunc h;
    TLink::TUploadBlockFunc b;
    TLink::TEndFunc e;
    if (header)
      h = [header](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) {
        // The unsigned header words reach the host as signed 32-bit values.
        return header(static_cast<std::int32_t>(w0), static_cast<std::int32_t>(w1), static_cast<std::int32_t>(w2));
      };
    if (block) b = [block](const std::uint8_t* d, int i) { return block(d, i); };
    if (end) e = [end] { return end(); };
    // Unlike UploadCommand alone, this export cleared the stop flag first.
    return UploadCommand(settings_path, code, block_index, h, b, e, data, length);
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL UploadLinkRoute(char* settings_path, std::int32_t,
                                                                              std::int32_t,
                                                                              const ::TLinkRouteHeader* header,
                                                                              const ::TLinkRoutePoint* points) {
  return Guarded(kException, [&] {
    LinkStopFlag = false;
    // -40 answers a missing or failed header, -41 a failed or missing point.
    if (!header) return -40;
    return DeviceFrame(settings_path, nullptr, 0, [&](TLink& link, const std::string&) -> std::int32_t {
      if (link.ReadPriborInfo() != 1) return leSearchPribor;
      // The uploads run through frames of their own on the same settings path, after the device
      // was found with this frame's link object.
      if (LibUpload(settings_path, lcStoreRoute, 0, header, LINK_ROUTE_HEADER_SIZE) != 1) return -40;
      // A pause of 1.5 seconds separates the header from the points.
      LinkDelay(1500);
      const int n = header->PointCount;
      if (n > 0 && !points) return -41;
      // Point i goes out as block index i, so block 0 stays the header; three points are sent as
      // blocks 1, 2 and 3.
      for (int i = 1; i <= n; ++i)
        if (LibUpload(settings_path, lcStoreRoute, i, &points[i - 1], LINK_ROUTE_POINT_SIZE) != 1) return -41;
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
    // The name is checked before any link object is made.
    if (!RouteNameFits(route_name)) return kBadRouteName;
    return DeviceFrame(settings_path, pairs, count, [&](TLink& link, const std::string&) -> std::int32_t {
      if (link.ReadPriborInfo() != 1) return leSearchPribor;
      const std::int32_t type = link.DeviceInfo.DeviceType();
      // The nested upload reloads the settings; the host's importers are kept here.
      const std::array<TLinkImportFunc, 256> importers = LibParams().ImportFuncs;
      // Chosen early so the trace shows a missing importer; it is chosen again, with the fallback,
      // before importing.
      LibParams().Import = type >= 0 && type <= 255 ? importers[static_cast<std::size_t>(type)] : nullptr;
      if (!LibParams().Import && TraceLogExists()) LinkTrace("LinkParams.Import==nil 3 " + std::to_string(type));
      const auto block = RouteNameBlock(route_name);
      // The name block selects the route; the select command then asks the device for its entry.
      if (LibUpload(settings_path, lcSelectRoute, 0, block.data(), kRouteNameBlock) != 1) return leDataRead;
      int r = link.OpenPort();
      if (r != 1) return r;
      TLinkListEntry entry;
      if (SelectRoute(link, entry) != 1) {
        link.ClosePort();
        // A raised stop flag turns the failure into leStop.
        return LinkStopFlag ? leStop : leDataRead;
      }
      const std::string file = RouteFileName(entry, false);
      // The file is created or truncated; after a failed read it is removed again.
      std::FILE* f = std::fopen(file.c_str(), "w+b");
      if (!f) {
        link.ClosePort();
        return leCreateTmpFile;
      }
      // The link writes through Download only while the read runs.
      link.Download = f;
      // The entry is asked for by its own number words: a high word of 255 goes out as it is.
      const std::uint16_t low = entry.NumberLow(), high = entry.NumberHigh();
      // Kind 5 is read as a route, any other kind as a measurement.
      r = entry.Kind() == 5 ? link.ReadRoute(f, 5, low, high) : link.ReadZamer(entry.Kind(), low, high);
      link.Download = nullptr;
      // A failed flush counts as a failed read, as the importer would see a short file.
      const bool flushed = std::fflush(f) == 0;
      std::fclose(f);
      link.ClosePort();
      if (r != 1 || !flushed) {
        RemoveFile(file);
        return LinkStopFlag ? leStop : leDataRead;
      }
      LibParams().Import = ImporterOf(importers, type);
      // kNoImporter only when the fallback is null too; otherwise the importer's answer becomes
      // the export's.
      if (!LibParams().Import) return kNoImporter;
      return LibParams().Import(file.c_str(), type);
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
      auto say = [&](const std::string& text) {
        if (status) status(text.c_str());
      };
      const std::array<TLinkImportFunc, 256> importers = LibParams().ImportFuncs;
      std::filesystem::path file;
      int r = 1;
      // Unlike DownloadLinkRoute, a failed step does not return: each later step runs only while r
      // is 1, so the port is closed and the importer set on every path.
      say(linklang::MainFuncSearchPribor);
      r = link.ReadPriborInfoOnce();
      const std::int32_t type = link.DeviceInfo.DeviceType();
      if (r == 1) {
        LibParams().Import = type >= 0 && type <= 255 ? importers[static_cast<std::size_t>(type)] : nullptr;
        const auto block = RouteNameBlock(route_name);
        say(linklang::MainFuncSearchRoute);
        // Any port failure is reported here as leInitPort.
        r = link.OpenPort() == 1 ? 1 : leInitPort;
        if (r == 1) {
          r = link.SendCommandData(
              lcSelectRoute, 0, &LibHeader, &NoBlockCallback, &NoEndCallback, block.data(),
              block.size());
          link.ClosePort();
          // -70 covers a refused route name and, below, an entry of a kind other than 5.
          if (r != 1) r = LinkStopFlag ? leStop : -70;
        }
      }
      TLinkListEntry entry;
      if (r == 1) r = link.OpenPort();
      if (r == 1) r = SelectRoute(link, entry);
      if (r == 1 && entry.Kind() != 5) r = -70;
      if (r == 1) {
        const std::filesystem::path dir = LibParams().WorkDir;
        file = dir / RouteFileName(entry, true);
        std::error_code ec;
        // An old file of the same name is deleted first; if that fails, -68.
        if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec)) r = -68;
        if (r == 1 && !ForceLinkDir(dir)) r = leCreateTempDir;
      }
      std::FILE* f = nullptr;
      // A null file skips the read; r then already holds the error.
      if (r == 1 && !(f = std::fopen(file.c_str(), "w+b"))) r = leCreateTmpFile;
      if (f) {
        TLink::TTextFunc text = [&](const std::string& s) { say(s); };
        TLink::TCounterFunc counter = [&](int a, int b, int c) {
          if (progress) progress(a, b, c);
        };
        const std::uint16_t low = entry.NumberLow(), high = entry.NumberHigh();
        const std::uint16_t kind = entry.Kind();
        // Device types not listed give -202, and the empty file is then removed.
        switch (type) {
          case 70:
            r = link.ReadRouteA(f, kind, text, counter, low, high);
            break;
          case 11:
          case 51:
          case 61:
          case 120:
            r = link.ReadRouteB(f, kind, text, counter, low, high);
            break;
          case 12:
          case 200:
          case 240:
            r = link.ReadRouteC(f, kind, text, counter, low, high);
            break;
          case 220:
            r = link.ReadRouteD(f, kind, text, counter, low, high);
            break;
          default:
            r = -202;
        }
        // A failed flush turns only a success into leCreateTmpFile; an earlier error code is kept.
        if (std::fflush(f) != 0 && r == 1) r = leCreateTmpFile;
        std::fclose(f);
        if (r != 1) RemoveFile(file);
      }
      link.ClosePort();
      LibParams().Import = ImporterOf(importers, type);
      // The import runs only after a good read, and its result is dropped: the export answers the
      // read's result.
      if (r == 1 && LibParams().Import) LibParams().Import(file.c_str(), type);
      return r;
    });
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL SetLinkPriborArrayTypes(char* settings_path,
                                                                                      std::int32_t device_type,
                                                                                      const std::int32_t* kinds,
                                                                                      std::int32_t count) {
  // Exceptions here are answered as kNotWritten, not kException.
  return Guarded(kNotWritten, [&] {
    std::string path;
    if (!SettingsPath(settings_path, path)) return kSettingsMissing;
    // The settings file must already exist; this export never creates it.
    if (!LinkFileExists(path)) return kSettingsMissing;
    std::string text;
    for (int i = 0; kinds && i < count; ++i) {
      char item[16];
      // Each kind becomes "$" and two upper-case hex digits: kinds 5 and 26 give "$05$1A"; values
      // above 0xFF print more digits.
      std::snprintf(item, sizeof item, "$%02X", static_cast<unsigned>(kinds[i]));
      text += item;
    }
    TIniFile ini(path);
    // Written to the Types key of the section named after the device type; a failed write answers
    // kNotWritten.
    return ini.WriteString(LinkDeviceName(device_type), "Types", ShortStr(text)) ? 1 : kNotWritten;
  });
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL SetLinkPriborTypes(char* settings_path,
                                                                                 std::int32_t device_type,
                                                                                 std::int32_t kind) {
  // A single kind goes through the array form with a count of 1.
  return SetLinkPriborArrayTypes(settings_path, device_type, &kind, 1);
}

__attribute__((visibility("default"))) std::int32_t LINK_CALL LinkSetup(char* settings_path, std::int32_t left,
                                                                        std::int32_t top) {
  return Guarded(kException, [&] {
    std::string path;
    // The empty-path default applies, but the settings file need not exist yet.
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
    // Here, unlike LinkSetup, the settings file must exist.
    if (!SettingsPath(settings_path, path) || !LinkFileExists(path)) return kSettingsMissing;
    const std::string work = work_dir ? std::string(work_dir, strnlen(work_dir, 255)) : std::string();
    // The second argument is ignored; the reading window runs on the settings, the work folder and
    // the host's pairs.
    return RunReadingWindow(path, work, Pairs(pairs), count);
  });
}

}  // extern "C"
