/*
 * Implements both route downloads: identify the instrument, send the 45-byte name block, fetch the
 * selected entry with SelectRoute, read it into a file named by RouteFileName and import it with a
 * copy of LinkParams.ImportFuncs taken at the start. DownloadRoute sends the name through the
 * host's upload and writes to the current directory. DownloadRouteMerlo8 sends the name itself,
 * writes to the work folder and picks the reader by the family's route form.
 */
#include "linklib/lib_route.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "import/link/link_families.h"
#include "import/link/link_texts.h"
#include "import/link/link_trace.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "linklib/lib_params.h"

namespace tarnel::linklib {

// The route name in code page 1251: 1 to 33 bytes.
bool RouteNameFits(const char* name) {
  // strnlen stops after 34 bytes: a 33-byte name gives 33 and passes, while any longer name gives
  // 34 and fails, as do null and empty names.
  return name && name[0] != '\0' && strnlen(name, kRouteNameMax + 1) <= kRouteNameMax;
}

std::array<std::uint8_t, kRouteNameBlock> RouteNameBlock(const char* name) {
  std::array<std::uint8_t, kRouteNameBlock> b{};
  // At most 33 bytes land at offsets 11..43, so byte 44 stays zero as the terminator; a longer
  // name is cut at 33 bytes, and name must not be null.
  std::memcpy(b.data() + 11, name, strnlen(name, kRouteNameMax));
  return b;
}

namespace {

std::string KindWord(int kind, bool merlo8) {
  switch (kind) {
    case 0:
      return "_signal_";
    case 1:
      return "_config_";
    case 2:
      return "_stat_";
    case 3:
      return "_impulse_";
    case 5:
      return "_route_";
    case 7:
      return "_power_";
    case 9:
      return "_dir_";
    case 26:
      // Only kinds 26 and 27 differ between the two exports; every unlisted kind gives "_file_".
      return merlo8 ? "_voltage_" : "_file_";
    case 27:
      return merlo8 ? "_current_" : "_file_";
    default:
      return "_file_";
  }
}

}  // namespace

std::string RouteFileName(const TLinkListEntry& e, bool merlo8) {
  const TLinkTimeDate td{e.Time(), e.Date()};
  // For example, kind 5 with shown number 7 begins "_route_007_", followed by eight date digits,
  // "_", six time digits and ".msm".
  return KindWord(e.Kind(), merlo8) + ZeroPadNumber(e.ShownNumber(), 3) + "_" + ZeroPadNumber(td.Year(), 4) +
         ZeroPadNumber(td.Month(), 2) + ZeroPadNumber(td.Day(), 2) + "_" + ZeroPadNumber(td.Hour(), 2) +
         ZeroPadNumber(td.Minute(), 2) + ZeroPadNumber(td.Second(), 2) + ".msm";
}

int NoBlockCallback(const std::uint8_t*, int) { return 1; }
int NoEndCallback() { return 1; }

namespace {

constexpr int kNoImporter = -203;

// The 71-byte route answer's entry; the exchange's result.
int SelectRoute(TLink& link, TLinkListEntry& entry) {
  std::uint8_t answer[kLinkRouteSelectSize];
  const int r = link.SendCommandRepeat(answer, sizeof answer, lcSelectRoute, 0, 0, 0, 0);
  // The entry is copied only on success, so after a failure it keeps its earlier bytes.
  if (r == 1) std::memcpy(entry.b.data(), answer + kLinkBlockPrefix, kLinkListEntrySize);
  return r;
}

// Deletes a file the download left behind.
void RemoveFile(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

}  // namespace

std::int32_t DownloadRoute(TLink& link, const char* route_name, const TLibUpload& upload) {
  if (link.ReadPriborInfo() != 1) return leSearchPribor;
  const std::int32_t type = link.DeviceInfo.DeviceType();
  // The nested upload reloads the settings; the host's importers are kept here.
  const std::array<TLinkImportFunc, 256> importers = LinkParams.ImportFuncs;
  LinkParams.Import = OwnImporterOf(importers, type);
  if (!LinkParams.Import && TraceLogExists()) LinkTrace("LinkParams.Import==nil 3 " + std::to_string(type));
  const auto block = RouteNameBlock(route_name);
  // The name goes out before this function opens its own port, and a refused upload is reported as
  // leDataRead.
  if (upload(lcSelectRoute, 0, block.data(), kRouteNameBlock) != 1) return leDataRead;
  int r = link.OpenPort();
  if (r != 1) return r;
  TLinkListEntry entry;
  if (SelectRoute(link, entry) != 1) {
    link.ClosePort();
    return LinkStopFlag ? leStop : leDataRead;
  }
  const std::string file = RouteFileName(entry, false);
  // The name is relative, so the file lands in the process's current directory.
  std::FILE* f = std::fopen(file.c_str(), "w+b");
  if (!f) {
    link.ClosePort();
    return leCreateTmpFile;
  }
  // link.Download points at the file only during the read and is reset before the file is closed.
  link.Download = f;
  // The entry is asked for by its own number words: a high word of 255 goes out as it is.
  const std::uint16_t low = entry.NumberLow(), high = entry.NumberHigh();
  r = entry.Kind() == 5 ? link.ReadRoute(f, 5, low, high) : link.ReadZamer(entry.Kind(), low, high);
  link.Download = nullptr;
  const bool flushed = std::fflush(f) == 0;
  std::fclose(f);
  link.ClosePort();
  if (r != 1 || !flushed) {
    RemoveFile(file);
    return LinkStopFlag ? leStop : leDataRead;
  }
  // Unlike the Import set above, ImporterOf may fall back to the entry of type 5.
  LinkParams.Import = ImporterOf(importers, type);
  if (!LinkParams.Import) return kNoImporter;
  return LinkParams.Import(file.c_str(), type);
}

std::int32_t DownloadRouteMerlo8(TLink& link, const char* route_name, const TLink::TTextFunc& status,
                                 const TLink::TCounterFunc& progress) {
  auto say = [&](const std::string& text) {
    if (status) status(text);
  };
  const std::array<TLinkImportFunc, 256> importers = LinkParams.ImportFuncs;
  std::filesystem::path file;
  // Each later step runs only while r is 1, so the first failure becomes the result.
  int r = 1;
  say(linklang::MainFuncSearchPribor);
  r = link.ReadPriborInfoOnce();
  const std::int32_t type = link.DeviceInfo.DeviceType();
  if (r == 1) {
    LinkParams.Import = OwnImporterOf(importers, type);
    const auto block = RouteNameBlock(route_name);
    say(linklang::MainFuncSearchRoute);
    r = link.OpenPort() == 1 ? 1 : leInitPort;
    if (r == 1) {
      r = link.SendCommandData(lcSelectRoute, 0, &TLink::CheckHeader, &NoBlockCallback, &NoEndCallback, block.data(),
                               block.size());
      link.ClosePort();
      if (r != 1) r = LinkStopFlag ? leStop : -70;
    }
  }
  TLinkListEntry entry;
  if (r == 1) r = link.OpenPort();
  if (r == 1) r = SelectRoute(link, entry);
  // Only a route entry (kind 5) is exported here; any other selected entry gives -70.
  if (r == 1 && entry.Kind() != 5) r = -70;
  if (r == 1) {
    const std::filesystem::path dir = LinkParams.WorkDir;
    file = dir / RouteFileName(entry, true);
    std::error_code ec;
    // An existing file of that name is removed first, and a failed removal stops the export with
    // -68.
    if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec)) r = -68;
    if (r == 1 && !ForceLinkDir(dir)) r = leCreateTempDir;
  }
  std::FILE* f = nullptr;
  if (r == 1 && !(f = std::fopen(file.c_str(), "w+b"))) r = leCreateTmpFile;
  if (f) {
    const TLink::TTextFunc& text = status;
    const TLink::TCounterFunc& counter = progress;
    const std::uint16_t low = entry.NumberLow(), high = entry.NumberHigh();
    const std::uint16_t kind = entry.Kind();
    // The reader of each route form; a family without one has no route of this export.
    using TFormReader = int (TLink::*)(std::FILE*, std::uint16_t, const TLink::TTextFunc&, const TLink::TCounterFunc&,
                                       std::uint16_t, std::uint16_t);
    static constexpr TFormReader kReaders[] = {nullptr, &TLink::ReadRouteA, &TLink::ReadRouteB, &TLink::ReadRouteC,
                                               &TLink::ReadRouteD};
    const TLinkFamily* family = FindLinkFamily(type);
    // kReaders must follow TRouteForm's order with None at index 0, so an unknown family or one
    // without a route form gets nullptr and -202.
    const TFormReader read = kReaders[static_cast<std::size_t>(family ? family->route_form : TRouteForm::None)];
    r = read ? (link.*read)(f, kind, text, counter, low, high) : -202;
    // A flush failure replaces only a success, so a reader's own error is kept.
    if (std::fflush(f) != 0 && r == 1) r = leCreateTmpFile;
    std::fclose(f);
    if (r != 1) RemoveFile(file);
  }
  link.ClosePort();
  LinkParams.Import = ImporterOf(importers, type);
  // The importer runs only after a full success, and its result is not returned.
  if (r == 1 && LinkParams.Import) LinkParams.Import(file.c_str(), type);
  return r;
}

}  // namespace tarnel::linklib
