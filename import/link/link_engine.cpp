#include "link_engine.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "link_route.h"
#include "link_ui.h"
#include "link_util.h"
#include "text/codepage.h"
#include "text/shortstring.h"

namespace tarnel {

// ---- raw save ---------------------------------------------------------------

std::filesystem::path TLinkDumpWriter::FileName() const {
  return folder_ / (index_ == -1 ? std::string("info.bin") : std::to_string(index_) + ".bin");
}

void TLinkDumpWriter::Start(const std::uint8_t* bytes, std::size_t count) {
  if (!Active()) return;
  std::error_code ec;
  std::filesystem::remove(FileName(), ec);
  Append(bytes, count);
}

void TLinkDumpWriter::Append(const std::uint8_t* bytes, std::size_t count) {
  if (!Active()) return;
  std::ofstream f(FileName(), std::ios::binary | std::ios::app);
  f.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// ---- link object ------------------------------------------------------------

TLink::TLink() : List(kListCapacity) {}
TLink::~TLink() { FreePort(); }

namespace {

bool PortIsOfStatus(const TLinkPort* port, std::uint8_t status) {
  if (!port) return false;
  switch (status) {
    case lsCom:
      return dynamic_cast<const TComLinkPort*>(port) != nullptr;
    case lsLpt:
      return dynamic_cast<const TLptLinkPort*>(port) != nullptr;
    case lsUsb:
      return dynamic_cast<const TUsbLinkPort*>(port) != nullptr;
    case lsEthernet:
      return dynamic_cast<const TEthernetLinkPort*>(port) != nullptr;
    case lsFolder:
      return dynamic_cast<const TFileLinkPort*>(port) != nullptr;
    default:
      return false;
  }
}

std::string VersionText(std::int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%1d.%2.2d", v / 100, v % 100);
  return buf;
}

}  // namespace

int TLink::OpenPort() {
  if (LinkParams.Status > lsFolder) return leInitPort;
  if (!PortIsOfStatus(port_.get(), LinkParams.Status)) {
    FreePort();
    port_ = MakeLinkPort(LinkParams.Status);
  }
  return port_->Open(LinkParams);
}

void TLink::ClosePort() {
  if (port_) port_->Close();
}

void TLink::FreePort() {
  ClosePort();
  port_.reset();
}

bool TLink::PortMatchesSettings() const { return PortIsOfStatus(port_.get(), LinkParams.Status); }

int TLink::SendCommandRepeat(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                             std::uint16_t block_index, std::uint8_t* reply, std::size_t reply_len) {
  if (!port_) return 0;
  const TLinkCommand command = BuildCommand(code, arg, number_low, number_high, block_index);
  int failures = 0;
  for (;;) {
    if (LinkStopFlag) return leStop;
    std::memset(reply, 0, reply_len);
    const int r = port_->SendCommand(command, reply, reply_len);
    if (r == 1) return 1;
    // A stop inside the transport ends the transfer as a stop, not as a failure.
    if (r == leStop || LinkStopFlag) return leStop;
    if (++failures >= std::max(LinkParams.RepeatCount, 1)) return leDataRead;
    LinkDelay(10);
    LinkProcessMessages();
    // A reply that came too late must not answer the retry or a later request.
    port_->DrainLateReplies(reply_len);
  }
}

int TLink::ReadPriborInfo() {
  const int opened = OpenPort();
  if (opened != 1) return opened;
  const int r = SendCommandRepeat(lcIdentify, 0, 0, 0, 0, DeviceInfo.b.data(), DeviceInfo.b.size());
  ClosePort();
  if (r == 1) {
    Dump.SetIndex(-1);
    Dump.Start(DeviceInfo.b.data(), DeviceInfo.b.size());
  }
  return r;
}

int TLink::StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                        std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                        const TEndFunc& end) {
  ReadOk = false;
  if (!PortMatchesSettings()) return 0;
  TLinkReplyHeader head;
  int r = SendCommandRepeat(code, arg, number_low, number_high, header_block_index, head.b.data(), head.b.size());
  if (r != 1) return r;
  if (header && header(head.Word(0), head.Word(1), head.Word(2)) != 1) return 2;
  const std::uint16_t count = head.BlockCount();
  const std::size_t size = head.BlockSize();
  // The callbacks may accept any header; a block that cannot hold its prefix and
  // checksum is never requested.
  if (count > 0 && size < kLinkMinBlockSize) return 2;
  std::vector<std::uint8_t> buffer(size);
  for (int i = 1; i <= count; ++i) {
    r = SendCommandRepeat(code, arg, number_low, number_high, static_cast<std::uint16_t>(i), buffer.data(), size);
    if (r != 1) return r;
    if (block) block(buffer.data(), size, i);
  }
  if (end) end();
  ReadOk = true;
  return 1;
}

namespace {

// A header the engine accepts for an object read.
bool HeaderUsable(std::uint32_t w1, std::uint32_t w2) {
  const std::uint16_t count = static_cast<std::uint16_t>(w1 >> 16);
  const std::uint16_t size = static_cast<std::uint16_t>(w2 & 0xFFFF);
  return count != 0 && size >= kLinkMinBlockSize;
}

bool AppendPayload(std::FILE* f, const std::uint8_t* block, std::size_t size) {
  if (!f || size < kLinkMinBlockSize) return false;
  const std::size_t n = size - kLinkMinBlockSize;
  return std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(block + kLinkBlockPrefix, 1, n, f) == n;
}

}  // namespace

int TLink::ReadZamerList() {
  ListCount = 0;
  ClearList();
  const std::vector<int> kinds = ParseLinkTypes(LinkParams.Types);
  const bool all = std::find(kinds.begin(), kinds.end(), 14) != kinds.end();
  bool overflow = false;
  std::uint16_t list_blocks = 0;
  auto header = [&](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) -> int {
    TLinkReplyHeader h;
    PutLe32(&h.b[0], w0);
    PutLe32(&h.b[4], w1);
    PutLe32(&h.b[8], w2);
    ListCount = 0;
    LinkProcessMessages();
    // Every list block holds exactly one entry, and the list has room for 8193. An
    // instrument without measurements announces no blocks.
    if (h.BlockCount() > 0 && h.BlockSize() != kLinkListBlockSize) return 0;
    if (h.BlockCount() > kListCapacity) return 0;
    list_blocks = h.BlockCount();
    Dump.SetIndex(0);
    Dump.Start(h.b.data(), kLinkReplySize);
    return 1;
  };
  auto block = [&](const std::uint8_t* b, std::size_t size, int index) -> int {
    Dump.Append(b, size);
    if (size != kLinkListBlockSize) return 0;
    const int kind = b[kLinkBlockPrefix + 4];
    if (all || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
      if (ListCount >= kListCapacity) {
        overflow = true;
        return 0;
      }
      std::memcpy(List[ListCount].b.data(), b + kLinkBlockPrefix, kLinkListEntrySize);
      ++ListCount;
    }
    if (Progress) Progress(index, static_cast<int>(list_blocks));
    return 1;
  };
  const int r = StartRead106(lcReadList, 0, 0, 0, 0, header, block, nullptr);
  return overflow ? 2 : r;
}

int TLink::ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  const std::int32_t version = DeviceInfo.LinkVersion();
  int blocks = 0;
  auto header = [&](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) -> int {
    if (!HeaderUsable(w1, w2)) return 0;
    blocks = static_cast<int>(w1 >> 16);
    std::uint8_t h[kLinkReplySize];
    PutLe32(h, w0);
    PutLe32(h + 4, w1);
    PutLe32(h + 8, w2);
    Dump.Start(h, sizeof h);
    return 1;
  };
  bool written = true;
  auto block = [&](const std::uint8_t* b, std::size_t size, int index) -> int {
    if (Progress) Progress(index, blocks);
    Dump.Append(b, size);
    if (index == 1 && version >= 109 && Title && size >= kLinkBlockPrefix + 8 + 2) {
      const std::uint32_t k = GetLe32(b + 5);
      std::string t = LinkKindText(DeviceInfo.DeviceType(), static_cast<std::int32_t>(k & 0xFF));
      const int kk = static_cast<int>(k & 0xFF);
      if (kk == 0 || kk == 12 || kk == 3) t += Utf8ToCp1251(" №") + ZeroPadNumber(GetLe32(b + 9), 3);
      Title(t);
    }
    if (download_ && !AppendPayload(download_, b, size)) written = false;
    LinkProcessMessages();
    return 1;
  };
  int r = StartRead106(lcReadObject, kind, number_low, number_high, 0, header, block, [] {});
  if (r == 1 && !written) {
    ReadOk = false;
    r = leCreateTempFile;
  }
  return r;
}

int TLink::ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  std::FILE* saved = download_;
  download_ = file;
  const int r = ReadZamer(kind, number_low, number_high);
  download_ = saved;
  if (r != 1) return r;
  auto read = [&](std::uint16_t low, std::uint16_t high, const TPayloadSink& sink) {
    auto header = [](std::uint32_t, std::uint32_t w1, std::uint32_t w2) { return HeaderUsable(w1, w2) ? 1 : 0; };
    auto block = [&](const std::uint8_t* b, std::size_t size, int) {
      // The header admits only blocks that hold their prefix and checksum.
      sink(b + kLinkBlockPrefix, size - kLinkMinBlockSize);
      LinkProcessMessages();
      return 1;
    };
    return StartRead106(lcReadObject, 0, low, high, 0, header, block, nullptr);
  };
  return ReadRouteMeasures(file, read, leRouteFile);
}

void TLink::ClearList() {
  for (int i = 1; i < kListCapacity; ++i) List[i] = TLinkListEntry{};
}

std::string TLink::ReadPriborTypes(std::int32_t device_type) const {
  return ReadLinkPriborTypes(LinkParams.IniPath, device_type);
}

bool TLink::IsTypeAllowed(int kind) const {
  const std::vector<int> kinds = ParseLinkTypes(LinkParams.Types);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string TLink::DeviceName() const { return LinkDeviceName(DeviceInfo.DeviceType()); }
std::string TLink::SerialText() const { return std::to_string(DeviceInfo.Serial()); }
std::string TLink::ProgVersionText() const { return VersionText(DeviceInfo.ProgVersion()); }
std::string TLink::LinkVersionText() const { return VersionText(DeviceInfo.LinkVersion()); }

// ---- measurement files ------------------------------------------------------

namespace {

// One path component from an instrument's or a text file's name: separators and
// control characters become "_", and "", "." and ".." cannot name a folder.
std::string SafeComponent(const std::string& name_1251) {
  std::string s = name_1251;
  for (char& c : s)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (s.empty() || s == "." || s == "..") s = "_";
  return Cp1251ToUtf8(s);
}

}  // namespace

std::filesystem::path MakeMsmFileName(std::int32_t device_type, const std::vector<TLinkListEntry>& folders,
                                      const TLinkListEntry& entry) {
  std::filesystem::path rel;
  for (const TLinkListEntry& f : folders)
    if (f.Kind() == 4 || f.Kind() == 9) rel /= SafeComponent(LinkNameText(f.NameField(), TLinkListEntry::kNameWidth));
  const TLinkTimeDate td{entry.Time(), entry.Date()};
  std::string name = LinkKindText(device_type, entry.Kind()) + "#" + ZeroPadNumber(entry.ShownNumber(), 3) + "_" +
                     ZeroPadNumber(td.Year(), 4) + ZeroPadNumber(td.Month(), 2) + ZeroPadNumber(td.Day(), 2) + "_" +
                     ZeroPadNumber(td.Hour(), 2) + ZeroPadNumber(td.Minute(), 2) + ZeroPadNumber(td.Second(), 2) +
                     ".msm";
  return rel / SafeComponent(ShortStr(name));
}

int TLink::DownloadEntry(const std::vector<TLinkListEntry>& folders, const TLinkListEntry& entry,
                         std::filesystem::path* file_name) {
  const std::filesystem::path file =
      std::filesystem::path(LinkParams.WorkDir) / MakeMsmFileName(DeviceInfo.DeviceType(), folders, entry);
  if (file_name) *file_name = file;
  if (!ForceLinkDir(file.parent_path())) return leCreateTempDir;
  // The transfer goes to a side file that becomes the measurement file only when
  // it is complete, so a failed or stopped read leaves nothing behind.
  std::filesystem::path part = file;
  part += ".part";
  std::FILE* f = std::fopen(part.c_str(), "w+b");
  if (!f) return leCreateTempFile;

  const int kind = entry.Kind();
  const std::int32_t number = LinkEntryNumber(entry);
  int r = OpenPort();
  if (r == 1) {
    Dump.SetIndex(number);
    const std::int32_t v = DeviceInfo.LinkVersion();
    if (IsReadableKind(kind)) {
      if ((v >= 106 && v <= 109) || v == 201 || v == 202) {
        download_ = f;
        r = ReadZamer(static_cast<std::uint16_t>(kind), entry.NumberLow(), entry.NumberHigh());
        download_ = nullptr;
      } else {
        r = 0;
      }
    } else if (kind == 5) {
      r = ReadRoute(f, static_cast<std::uint16_t>(kind), entry.NumberLow(), entry.NumberHigh());
    } else {
      r = leFunctionReading;
    }
    ClosePort();
  }
  const bool flushed = std::fflush(f) == 0;
  std::fclose(f);
  std::error_code ec;
  if (LinkStopFlag)
    r = leStop;
  else if (r == 1 && (!ReadOk || !flushed))
    r = flushed ? leDataRead : leCreateTempFile;
  else if (r == 0 || r == 2)
    r = leDataRead;
  if (r != 1) {
    std::filesystem::remove(part, ec);
    return r;
  }
  std::filesystem::rename(part, file, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    return leCreateTempFile;
  }
  return 1;
}

// ---- the one link object ----------------------------------------------------

namespace {
std::unique_ptr<TLink> g_link;
}

TLink* LinkObj() { return g_link.get(); }

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count) {
  int result = 2;
  if (!g_link) {
    try {
      g_link = std::make_unique<TLink>();
    } catch (...) {
      return leCreateClass;
    }
    result = 1;
  }
  ++g_link->RefCount;
  LoadLinkParams(settings_path, LinkParams);
  if (!work_dir.empty()) LinkParams.WorkDir = ShortStr(work_dir);
  FillImportFuncs(LinkParams.ImportFuncs, pairs, pair_count);
  return result;
}

void DestroyLinkObj() {
  if (!g_link) return;
  if (--g_link->RefCount <= 0) g_link.reset();
}

}  // namespace tarnel
