/*
 * Drives all traffic with an instrument through one port object whose type follows
 * LinkParams.Status, under a TLinkPolicy that sets retries, pauses, list limits and port reuse.
 * Every command goes through SendCommandRepeat, which resends until a reply, a stop or the attempt
 * limit. StartRead106 builds block transfers on top of it, and ReadZamerList and ReadZamer pass it
 * header and block callbacks that fill List or the Download file. Identification fills DeviceInfo,
 * whose link version selects the protocol that gates object reads and uploads, so it has to come
 * first. DownloadEntry writes into a side file that is renamed only on success, and a single
 * global TLink is shared by reference count through CreateLinkObj and DestroyLinkObj.
 */
#include "import/link/link_engine.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "import/link/link_families.h"
#include "import/link/link_trace.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel {

const TLinkPolicy kProgramLink = {
    .settings = &kProgramSettings,
    .reopen_on_retry = false,
    .pause_after_failed_read = true,
    .retry_failure = leDataRead,
    .identify_by_attempts = false,
    .port_pauses = false,
    .list_capacity = 8193,
    .list_clear_last = 8192,
    .list_by_protocol = false,
    .route_file_error = leRouteFile,
    .download_on_open_port = false,
};

// ---- raw save ---------------------------------------------------------------

std::filesystem::path TLinkDumpWriter::FileName() const {
  // Index -1 gives info.bin and any other index N gives "N.bin" in the folder, so index 0 gives
  // 0.bin and index 1234 gives 1234.bin.
  return folder_ / (index_ == -1 ? std::string("info.bin") : std::to_string(index_) + ".bin");
}

// Nothing is written while no folder is set.
void TLinkDumpWriter::Start(const std::uint8_t* bytes, std::size_t count) {
  if (!Active()) return;
  std::error_code ec;
  // The previous file of this index is removed so each header starts a fresh file; the error_code
  // overload keeps a missing file from throwing.
  std::filesystem::remove(FileName(), ec);
  Append(bytes, count);
}

void TLinkDumpWriter::Append(const std::uint8_t* bytes, std::size_t count) {
  if (!Active()) return;
  // The file is reopened in append mode on each call and closed when the stream goes out of scope,
  // so blocks follow the header Start wrote and nothing stays open between blocks.
  std::ofstream f(FileName(), std::ios::binary | std::ios::app);
  f.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// ---- link object ------------------------------------------------------------

TLink::TLink(const TLinkPolicy& policy)
    : List(static_cast<std::size_t>(policy.list_capacity)), ListRoom(policy.list_capacity), policy_(&policy) {}
// FreePort closes the port before the port object is released.
TLink::~TLink() { FreePort(); }

namespace {

// Tells whether an existing port object's dynamic type matches a status code. A null port or an
// unknown status gives false, which makes OpenPort build a new port.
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

// The version is kept in hundredths: 109 gives "1.09" and 201 gives "2.01", and the minor part
// always has two digits.
std::string VersionText(std::int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%1d.%2.2d", v / 100, v % 100);
  return buf;
}

// A failing exchange always ends, also with a RepeatCount of 0 or below.
int Attempts() { return std::max(LinkParams.RepeatCount, 1); }

// A header the engine accepts for an object read.
bool HeaderUsable(std::uint32_t w1, std::uint32_t w2) {
  // The block count is the high half of w1 and the block size the low half of w2, so w1 =
  // 0x00050000 and w2 = 0x00000200 mean 5 blocks of 512 bytes.
  const std::uint16_t count = static_cast<std::uint16_t>(w1 >> 16);
  const std::uint16_t size = static_cast<std::uint16_t>(w2 & 0xFFFF);
  return count != 0 && size >= kLinkMinBlockSize;
}

// Writes the three words as little-endian 32-bit values at offsets 0, 4 and 8 of a reply header.
void HeaderBytes(std::uint8_t* h, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) {
  PutLe32(h, w0);
  PutLe32(h + 4, w1);
  PutLe32(h + 8, w2);
}

}  // namespace

// w0 is ignored. w1 and w2 go to offsets 4 and 8 and are read back through BlockCount and
// BlockSize, so the test uses the same field layout as a live reply.
int TLink::CheckHeader(std::uint32_t, std::uint32_t w1, std::uint32_t w2) {
  TLinkReplyHeader h;
  PutLe32(&h.b[4], w1);
  PutLe32(&h.b[8], w2);
  return h.BlockCount() != 0 && h.BlockSize() != 0 ? 1 : 0;
}

// ---- ports ------------------------------------------------------------------

int TLink::OpenPort() {
  const std::uint8_t status = LinkParams.Status;
  // A status beyond the policy's last allowed one fails with leInitPort before any port is
  // touched.
  if (status > policy_->settings->status_last) return leInitPort;
  // A port whose type already matches is kept and reopened. Otherwise it is closed and replaced by
  // one made for the status.
  if (!PortIsOfStatus(port_.get(), status)) {
    FreePort();
    port_ = MakeLinkPort(status);
  }
  // The pause flag is set again on every open, including on a reused serial port.
  if (auto* com = dynamic_cast<TComLinkPort*>(port_.get()))
    com->SetPauseAfterFailedRead(policy_->pause_after_failed_read);
  const int r = port_->Open(LinkParams);
  // With port pauses, only a successful TCP open waits 10 before the first command.
  if (r == 1 && status == lsEthernet && policy_->port_pauses) LinkDelay(10);
  return r;
}

// Unlike FreePort, the port object is kept, so the next OpenPort with the same status reuses it.
void TLink::ClosePort() {
  if (port_) port_->Close();
  if (policy_->port_pauses) {
    LinkDelay(1);
    LinkDelay(1);
  }
}

void TLink::FreePort() {
  if (port_) port_->Close();
  port_.reset();
}

bool TLink::PortMatchesSettings() const { return PortIsOfStatus(port_.get(), LinkParams.Status); }

// False once the settings' status no longer matches the port's type, even when the old port is
// still open.
bool TLink::IsPortOpen() const { return PortMatchesSettings() && port_->IsOpen(); }

int TLink::SendCommandRepeat(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                             std::uint16_t block_index, std::uint8_t* reply, std::size_t reply_len) {
  // Without a port the result is 0 and nothing is sent.
  if (!port_) return 0;
  const TLinkCommand command = BuildCommand(code, arg, number_low, number_high, block_index);
  // The command and its resends are one exchange; a read's resends ask for the
  // same bytes.
  port_->BeginExchange(code == lcIdentify || code == lcReadObject || code == lcReadList);
  int failures = 0;
  for (;;) {
    if (LinkStopFlag) return leStop;
    // Each try starts from a zeroed reply, so a failed try leaves zeros and not bytes from an
    // earlier try.
    std::memset(reply, 0, reply_len);
    // A closed port counts as a failed try. With reopen_on_retry the retry path can open it again.
    const int r = IsPortOpen() ? port_->SendCommand(command, reply, reply_len) : 0;
    if (r == 1) return 1;
    // A stop inside the transport ends the transfer as a stop, not as a failure.
    if (r == leStop || LinkStopFlag) return leStop;
    // With a RepeatCount of 3 there are three sends with two retry pauses between them, and then
    // the policy's retry_failure.
    if (++failures >= Attempts()) {
      LinkTrace("SendCommandRepeat -1 ");
      return policy_->retry_failure;
    }
    if (policy_->reopen_on_retry) {
      LinkTrace("SendCommandRepeat reopen ");
      ClosePort();
      LinkDelay(200);
      OpenPort();
      LinkDelay(800);
      // Passing true tells DropLateReplies that the port was reopened.
      DropLateReplies(true);
    } else {
      LinkDelay(10);
      LinkProcessMessages();
      DropLateReplies(false);
    }
  }
}

void TLink::DropLateReplies(bool reopened) {
  // Nothing is drained after a stop or on a closed port.
  if (LinkStopFlag || !IsPortOpen()) return;
  // The reopened port already accounted for what came before it closed; what is
  // still owed stays in the line's ledger either way.
  if (reopened && LinkParams.Status == lsEthernet) return;
  port_->DrainLateReplies();
}

// ---- identification -----------------------------------------------------------

int TLink::ReadPriborInfo() {
  // After a successful identification the device info is saved raw as info.bin, index -1.
  const int r = policy_->identify_by_attempts ? IdentifyByAttempts() : IdentifyOnce();
  if (r == 1) {
    Dump.SetIndex(-1);
    Dump.Start(DeviceInfo.b.data(), DeviceInfo.b.size());
  }
  return r;
}

// A non-zero device type counts as already identified, and nothing is sent.
int TLink::ReadPriborInfoOnce() { return DeviceInfo.DeviceType() != 0 ? 1 : ReadPriborInfo(); }

int TLink::IdentifyOnce() {
  const int opened = OpenPort();
  // An opening failure is returned with its own code, and the port is left as OpenPort left it.
  if (opened != 1) return opened;
  const int r = SendCommandRepeat(lcIdentify, 0, 0, 0, 0, DeviceInfo.b.data(), DeviceInfo.b.size());
  ClosePort();
  return r;
}

int TLink::IdentifyAttempt() {
  // DeviceInfo is cleared before the send and again after a failed one, so a partial reply never
  // leaves a device type that would make ReadPriborInfoOnce skip identification.
  DeviceInfo = TLinkDeviceInfo{};
  if (LinkStopFlag || !IsPortOpen()) return 0;
  // One send with no retries. IdentifyByAttempts supplies the attempts.
  const int r = port_->SendCommand(BuildCommand(lcIdentify, 0, 0, 0, 0), DeviceInfo.b.data(), DeviceInfo.b.size());
  if (r != 1) {
    DeviceInfo = TLinkDeviceInfo{};
    return r;
  }
  port_->SetDeviceInfo(DeviceInfo);
  return 1;
}

int TLink::IdentifyByAttempts() {
  const std::uint8_t status = LinkParams.Status;
  // An out-of-range status gives 0 rather than leInitPort.
  if (status > policy_->settings->status_last) return 0;
  // Rate code 0 on a serial port searches the rates from the fastest; the one that
  // answers stays in the settings.
  const bool search = status == lsCom && LinkParams.BaudCode == 0;
  // The rate codes are tried in the listed order. A non-serial port or a fixed rate code gives a
  // one-element list, so the outer loop runs once.
  const std::vector<std::uint8_t> rates =
      search ? std::vector<std::uint8_t>{12, 11, 9, 6} : std::vector<std::uint8_t>{LinkParams.BaudCode};
  for (const std::uint8_t code : rates) {
    // The code is written into LinkParams before opening, so the rate that answers stays for later
    // opens.
    LinkParams.BaudCode = code;
    const int opened = OpenPort();
    if (opened != 1) return opened;
    // All attempts at this rate form one exchange.
    port_->BeginExchange(true);
    for (int a = 0; a < Attempts(); ++a) {
      if (IdentifyAttempt() == 1) {
        ClosePort();
        return 1;
      }
      if (LinkStopFlag) {
        ClosePort();
        return leStop;
      }
      // Draining runs only between attempts. After the last one the port is closed anyway.
      if (a + 1 < Attempts()) DropLateReplies(false);
    }
    ClosePort();
  }
  // After a failed search the code goes back to 0, so the next identification searches again.
  if (search) LinkParams.BaudCode = 0;
  return leSearchPribor;
}

// ---- reads ------------------------------------------------------------------

int TLink::StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                        std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                        const TEndFunc& end) {
  // ReadOk is cleared first, so it is true only after every block was taken and the end callback
  // ran.
  ReadOk = false;
  if (!IsPortOpen()) return 0;
  LinkTrace("StartRead106 " + std::to_string(number_low));
  // The first command asks for the header, with header_block_index, and its reply lands in Reply.
  int r = SendCommandRepeat(code, arg, number_low, number_high, header_block_index, Reply.b.data(), Reply.b.size());
  if (r != 1) {
    LinkTrace("StartRead106 abort0 " + std::to_string(Reply.BlockCount()));
    LinkTrace("Stop");
    return r;
  }
  LinkTrace("StartRead106a");
  // A missing header callback accepts any header, and a rejecting one gives 2.
  if (header && header(Reply.Word(0), Reply.Word(1), Reply.Word(2)) != 1) {
    LinkTrace("StartRead106 end2");
    LinkTrace("Stop");
    return 2;
  }
  // A header of 3 blocks of size S makes the loop request indexes 1, 2 and 3, each into the same
  // S-byte buffer handed to the block callback.
  const int count = Reply.BlockCount();
  const std::size_t size = Reply.BlockSize();
  // The callbacks may accept any header; a block that cannot hold its prefix and
  // checksum is never requested.
  if (count > 0 && size < kLinkMinBlockSize) {
    LinkTrace("Stop");
    return 2;
  }
  LinkTrace("StartRead106b");
  std::vector<std::uint8_t> buffer(size);
  for (int i = 1; i <= count; ++i) {
    r = SendCommandRepeat(code, arg, number_low, number_high, static_cast<std::uint16_t>(i), buffer.data(), size);
    // A block callback that refuses ends the read with leCreateTmpFile.
    if (r == 1 && block && block(buffer.data(), size, i) != 1) r = leCreateTmpFile;
    if (r != 1) {
      LinkTrace("StartRead106 abort " + std::to_string(i));
      LinkTrace("Stop");
      return r;
    }
    // Pending messages get to run between blocks.
    LinkProcessMessages();
  }
  LinkTrace("StartRead106c " + std::to_string(count));
  if (end) end();
  ReadOk = true;
  LinkTrace("StartRead106 end1");
  LinkTrace("Stop");
  return 1;
}

int TLink::ReadByProtocol(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                          std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                          const TEndFunc& end) {
  // An unknown link version returns 0 with no traffic.
  if (!ProtocolReadable(DeviceInfo.LinkVersion())) return 0;
  return StartRead106(code, arg, number_low, number_high, header_block_index, header, block, end);
}

int TLink::ReadZamerList() {
  // Counts and flags are reset and entries blanked before any traffic, so a failed read leaves an
  // empty list.
  ListCount = 0;
  ListFull = false;
  ListLeftFrom = ListBlocks = 0;
  ClearList();
  const std::vector<int> kinds = ParseLinkTypes(LinkParams.Types);
  const bool all = std::find(kinds.begin(), kinds.end(), 14) != kinds.end();
  // The entries kept are capped by both ListRoom and the policy's capacity.
  const std::int32_t room = std::min(ListRoom, ListCapacity());
  auto header = [&](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) -> int {
    TLinkReplyHeader h;
    HeaderBytes(h.b.data(), w0, w1, w2);
    ListCount = 0;
    LinkProcessMessages();
    // Every list block holds exactly one entry. An instrument without measurements
    // announces no blocks.
    if (h.BlockCount() > 0 && h.BlockSize() != kLinkListBlockSize) return 0;
    // The announced block count is kept, so ListLeftFrom..ListBlocks can name what a full list
    // skipped.
    ListBlocks = static_cast<std::int32_t>(h.BlockCount());
    Dump.SetIndex(0);
    // The list header is saved raw as 0.bin, and each block is appended to it.
    Dump.Start(h.b.data(), kLinkReplySize);
    return 1;
  };
  auto block = [&](const std::uint8_t* b, std::size_t size, int index) -> int {
    Dump.Append(b, size);
    if (size != kLinkListBlockSize) return 0;
    // An entry's kind is the byte 4 past the block prefix.
    const int kind = b[kLinkBlockPrefix + 4];
    // Blocks of other kinds are still transferred and reported to Progress, but they are not
    // stored.
    if (all || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
      if (ListCount >= room) {
        // What fits is read; the rest is not asked for.
        ListFull = true;
        ListLeftFrom = index;
        return 0;
      }
      // The entry is copied without its block prefix into the next free slot, starting at index 0.
      std::memcpy(List[static_cast<std::size_t>(ListCount)].b.data(), b + kLinkBlockPrefix, kLinkListEntrySize);
      ++ListCount;
    }
    // The total comes from Reply, the header the transfer started with.
    if (Progress) Progress(index, static_cast<int>(Reply.BlockCount()));
    return 1;
  };
  const int r = policy_->list_by_protocol ? ReadByProtocol(lcReadList, 0, 0, 0, 0, header, block, nullptr)
                                          : StartRead106(lcReadList, 0, 0, 0, 0, header, block, nullptr);
  // A full list ends the transfer through the block callback's refusal. That code is replaced by 1
  // with ReadOk set. With room for 2 entries, the third admitted entry sets ListFull and
  // ListLeftFrom to its block index.
  if (!ListFull) return r;
  LinkTrace("List full " + std::to_string(ListCount));
  ReadOk = true;
  return 1;
}

int TLink::ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  const TLinkProtocol* protocol = FindLinkProtocol(DeviceInfo.LinkVersion());
  const bool word_header = protocol && protocol->word_header;
  int blocks = 0;
  auto header = [&](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) -> int {
    // The header must announce at least one block of at least kLinkMinBlockSize bytes.
    if (!HeaderUsable(w1, w2)) return 0;
    // The count is kept for Progress.
    blocks = static_cast<int>(w1 >> 16);
    std::uint8_t h[kLinkReplySize];
    HeaderBytes(h, w0, w1, w2);
    // The Dump index comes from the caller. DownloadEntry sets it to the entry's number.
    Dump.Start(h, sizeof h);
    // Blocks are appended: one seek here, not one per block (a seek flushes the file).
    return Download && std::fseek(Download, 0, SEEK_END) != 0 ? 0 : 1;
  };
  auto block = [&](const std::uint8_t* b, std::size_t size, int index) -> int {
    if (Progress) Progress(index, blocks);
    Dump.Append(b, size);
    // Only on the first block, with a word-header protocol, a Title callback, and a block long
    // enough for the words at offsets 5 and 9.
    if (index == 1 && word_header && Title && size >= kLinkBlockPrefix + 8 + 2) {
      const std::uint32_t k = GetLe32(b + 5);
      std::string t = LinkKindText(DeviceInfo.DeviceType(), static_cast<std::int32_t>(k & 0xFF));
      const int kk = static_cast<int>(k & 0xFF);
      // Kinds 0, 3 and 12 get "№" and the word at offset 9 padded to three digits, for example 7
      // becomes "007". The sign is converted because titles are CP1251 text.
      if (kk == 0 || kk == 12 || kk == 3) t += Utf8ToCp1251(" №") + ZeroPadNumber(GetLe32(b + 9), 3);
      Title(t);
    }
    LinkProcessMessages();
    if (!Download) return 1;
    // Only the bytes after the block prefix are stored, kLinkMinBlockSize fewer than the block,
    // and a short write refuses the block.
    const std::size_t n = size - kLinkMinBlockSize;
    return std::fwrite(b + kLinkBlockPrefix, 1, n, Download) == n ? 1 : 0;
  };
  // The empty end callback is passed explicitly, so StartRead106 always calls a callable here.
  return ReadByProtocol(lcReadObject, kind, number_low, number_high, 0, header, block, [] {});
}

void TLink::ClearList() {
  // Entry 0 is never blanked, and the upper bound is capped at capacity - 1 so indexing stays in
  // range. The program's policy gives 1..8192 of 8193.
  const std::int32_t last = std::min(policy_->list_clear_last, ListCapacity() - 1);
  for (std::int32_t i = 1; i <= last; ++i) List[static_cast<std::size_t>(i)] = TLinkListEntry{};
}

std::string TLink::ReadPriborTypes(std::int32_t device_type) const {
  return ReadLinkPriborTypes(LinkParams.IniPath, device_type);
}

bool TLink::IsTypeAllowed(int kind) const { return LinkTypesHave(LinkParams.Types, kind); }

std::string TLink::DeviceName() const { return LinkDeviceName(DeviceInfo.DeviceType()); }
std::string TLink::SerialText() const { return std::to_string(DeviceInfo.Serial()); }
std::string TLink::ProgVersionText() const { return VersionText(DeviceInfo.ProgVersion()); }
std::string TLink::LinkVersionText() const { return VersionText(DeviceInfo.LinkVersion()); }

// ---- uploads and clearing ---------------------------------------------------------

int TLink::SendCommandData(std::uint8_t code, std::uint16_t record_index, const THeaderFunc& header,
                           const TUploadBlockFunc& block, const TEndFunc& end, const std::uint8_t* data,
                           std::size_t length) {
  // All three callbacks and a known protocol are required; otherwise the result is 0 with no
  // traffic.
  if (!header || !block || !end) return 0;
  const std::int32_t v = DeviceInfo.LinkVersion();
  const TLinkProtocol* protocol = FindLinkProtocol(v);
  if (!protocol) return 0;
  const bool first_form = protocol->finish_arg0;
  ReadOk = false;
  if (!IsPortOpen()) return 0;
  // Arg 0 asks for the header. The record index travels in NumberLow.
  int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 0, record_index, 0, 0);
  if (r != 1) {
    LinkTrace("Stop");
    return r;
  }
  if (header(Reply.Word(0), Reply.Word(1), Reply.Word(2)) != 1) {
    LinkTrace("Stop");
    return 2;
  }
  const std::size_t n = Reply.BlockCount();
  // Non-empty data with no frames announced gives 2.
  if (n == 0 && length > 0) {
    LinkTrace("Stop");
    return 2;
  }
  // The last frame is filled up with zeros; nothing is read past the data.
  const std::vector<std::string> frames = CutUploadFrames(data, length, n);
  for (std::size_t i = 1; i <= frames.size(); ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    int attempts = 0;
    for (;;) {
      if (LinkStopFlag) return leStop;
      // Each attempt announces the frame again with arg 1 and its index before sending its bytes
      // raw through Transact.
      r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 1, record_index, 0, index);
      if (r != 1) {
        LinkTrace("Stop");
        return r;
      }
      const std::string& frame = frames[i - 1];
      if (port_) port_->BeginExchange(false);
      r = LinkStopFlag || !IsPortOpen() ? 0
                                        : port_->Transact(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                                          frame.size(), Reply.b.data(), Reply.b.size());
      ++attempts;
      // The second form returns leStop at once. The first form notices a stop only at the next
      // pass, after its 100 pause.
      if (!first_form && LinkStopFlag) return leStop;
      LinkDelay(first_form ? 100 : 10);
      if (r == 1) break;
      if (attempts >= Attempts()) {
        LinkTrace("Stop");
        // After Attempts() failed frames the first form gives -2 and the second gives
        // leNotResponding.
        return first_form ? -2 : leNotResponding;
      }
      DropLateReplies(false);
    }
    block(data, static_cast<int>(i));
  }
  // The first form finishes with arg 0 and NumberHigh 1, and the second with arg 2.
  r = first_form ? SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 0, record_index, 1, 0)
                 : SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 2, record_index, 0, 0);
  LinkTrace("Stop");
  if (r != 1) return r;
  // A non-zero reply code in the second form returns 100 plus the code, with ReadOk set and end
  // not called: code 3 gives 103.
  if (!first_form && Reply.ReplyCode() != 0) {
    ReadOk = true;
    return 100 + Reply.ReplyCode();
  }
  end();
  ReadOk = true;
  return 1;
}

// Only traces. The stop flag stops transfers.
void TLink::Stop() { LinkTrace("Stop"); }

int TLink::ClearPriborMemory() {
  // The low 16 bits of the memory mark go as the arg and those of the serial as NumberLow, with
  // the memory tag as NumberHigh. An unconfirmed reply gives 0.
  const auto mark = static_cast<std::uint16_t>(DeviceInfo.MemMark() & 0xFFFF);
  const auto serial = static_cast<std::uint16_t>(DeviceInfo.Serial() & 0xFFFF);
  const int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), lcClearMemory, mark, serial, DeviceInfo.MemTag(), 0);
  if (r != 1) return r;
  return ClearMemoryConfirmed(Reply, DeviceInfo) ? 1 : 0;
}

int TLink::ClearPriborRecord(std::int32_t record_id) {
  // The id is split as unsigned: 0x00020005 sends arg 5 and NumberHigh 2.
  const auto u = static_cast<std::uint32_t>(record_id);
  const int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), lcClearRecord, static_cast<std::uint16_t>(u & 0xFFFF),
                                  0, static_cast<std::uint16_t>(u >> 16), 0);
  if (r != 1) return r;
  return ClearRecordConfirmed(Reply, u) ? 1 : 0;
}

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
  // Folders of other kinds add no path component.
  for (const TLinkListEntry& f : folders)
    if (f.Kind() == 4 || f.Kind() == 9) rel /= SafeComponent(LinkNameText(f.NameField(), TLinkListEntry::kNameWidth));
  const TLinkTimeDate td{entry.Time(), entry.Date()};
  // Shown number 7 gives "#007", and a time of 9:05:03 gives "_090503".
  std::string name = LinkKindText(device_type, entry.Kind()) + "#" + ZeroPadNumber(entry.ShownNumber(), 3) + "_" +
                     ZeroPadNumber(td.Year(), 4) + ZeroPadNumber(td.Month(), 2) + ZeroPadNumber(td.Day(), 2) + "_" +
                     ZeroPadNumber(td.Hour(), 2) + ZeroPadNumber(td.Minute(), 2) + ZeroPadNumber(td.Second(), 2) +
                     ".msm";
  // ShortStr's result passes through SafeComponent too, so a separator in the kind text also
  // becomes "_".
  return rel / SafeComponent(ShortStr(name));
}

int TLink::DownloadEntry(const std::vector<TLinkListEntry>& folders, const TLinkListEntry& entry,
                         std::filesystem::path* file_name) {
  // The name is set before any check, so the caller learns it even when the download fails.
  const std::filesystem::path file =
      std::filesystem::path(LinkParams.WorkDir) / MakeMsmFileName(DeviceInfo.DeviceType(), folders, entry);
  if (file_name) *file_name = file;
  LinkTrace("ReadTo " + file.string().substr(0, 254));
  // The path length is checked before any folder or file is made.
  if (!LinkPathFits(file)) {
    LinkTrace("PathTooLong");
    return lePathTooLong;
  }
  if (!ForceLinkDir(file.parent_path())) {
    LinkTrace("ErrorCreateTempDir");
    return leCreateTempDir;
  }
  // The transfer goes to a side file that becomes the measurement file only when
  // it is complete, so a failed or stopped read leaves nothing behind.
  std::filesystem::path part = file;
  part += kPartialDownloadSuffix;
  // "w+b" truncates a side file left from an earlier run.
  std::FILE* f = std::fopen(part.c_str(), "w+b");
  if (!f) {
    LinkTrace("ErrorCreateTempFile");
    return leCreateTempFile;
  }

  const int kind = entry.Kind();
  const std::int32_t number = LinkEntryNumber(entry);
  // The policy reuses an already open port only when one is open. Otherwise this download opens
  // and later closes its own.
  const bool own_port = !(policy_->download_on_open_port && IsPortOpen());
  int r = own_port ? OpenPort() : 1;
  if (r == 1) {
    Dump.SetIndex(number);
    const std::int32_t v = DeviceInfo.LinkVersion();
    // Readable kinds also need a known protocol, or the 0 result later becomes leDataRead. Kind 5
    // goes to the route reader without that check.
    if (IsReadableKind(kind)) {
      if (ProtocolReadable(v)) {
        Download = f;
        r = ReadZamer(static_cast<std::uint16_t>(kind), entry.NumberLow(), entry.NumberHigh());
        Download = nullptr;
      } else {
        r = 0;
      }
    } else if (kind == 5) {
      r = ReadRoute(f, static_cast<std::uint16_t>(kind), entry.NumberLow(), entry.NumberHigh());
    } else {
      r = leFunctionReading;
    }
    if (own_port) ClosePort();
  }
  // The flush is checked before closing, so a write error at the end fails a read that otherwise
  // succeeded.
  const bool flushed = std::fflush(f) == 0;
  std::fclose(f);
  std::error_code ec;
  // A stop overrides every result. A 1 without ReadOk becomes leDataRead, 0 and 2 become
  // leDataRead, and other codes such as route or opening codes pass through.
  if (LinkStopFlag)
    r = leStop;
  else if (r == 1 && (!ReadOk || !flushed))
    r = flushed ? leDataRead : leCreateTempFile;
  else if (r == 0 || r == 2)
    r = leDataRead;
  LinkTrace("DownloadCurrentNode FileClose");
  if (r != 1) {
    std::filesystem::remove(part, ec);
    LinkTrace(r == leFunctionReading ? "ErrorFunctionReading"
              : r == leStop          ? "DownloadCurrentNode ErrorReadBreakUser"
                                     : "DownloadCurrentNode ErrorDataRead");
    return r;
  }
  // An existing file of the final name is replaced, per std::filesystem::rename.
  std::filesystem::rename(part, file, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    LinkTrace("ErrorCreateTempFile");
    return leCreateTempFile;
  }
  return 1;
}

bool ProtocolReadable(std::int32_t version) { return FindLinkProtocol(version) != nullptr; }

// ---- the one link object ----------------------------------------------------

namespace {
// Null before the first CreateLinkObj and after the last matching DestroyLinkObj.
std::unique_ptr<TLink> g_link;
}

TLink* LinkObj() { return g_link.get(); }

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count, const TLinkPolicy& policy) {
  // Every call adds a reference and reloads the settings, even when the object already existed.
  // The policy builds the object only on the first call, and later calls use just its settings.
  // Errors while loading are swallowed, and the result still reports 1 or 2.
  int result = 2;
  if (!g_link) {
    try {
      g_link = std::make_unique<TLink>(policy);
    } catch (...) {
      return leCreateClass;
    }
    result = 1;
  }
  try {
    ++g_link->RefCount;
    LoadLinkParams(settings_path, LinkParams, *policy.settings);
    // An empty work folder keeps the one from the settings.
    if (!work_dir.empty()) LinkParams.WorkDir = ShortStr(work_dir);
    FillImportFuncs(LinkParams.ImportFuncs, pairs, pair_count);
  } catch (...) {
  }
  return result;
}

void DestroyLinkObj() {
  if (!g_link) return;
  // Each call drops one reference. At zero the object goes, and its destructor closes the port.
  if (--g_link->RefCount <= 0) g_link.reset();
}

}  // namespace tarnel
