/*
 * Reads measurement blocks from a data collector, over a serial port or USB, into the import list.
 * TPort counts nested opens and may connect on the first one, while TCommPort and TSimpleUSBPort
 * supply the connection, the writes and the timed reads. TCollectorReader saves the settings and
 * opens the port chosen by Settings.ComPort among Ports. It then asks for each block from
 * StartBlock to EndBlock, with up to five tries each, and turns every block that answers into an
 * import record; afterwards the port is closed and freed. Over serial each request is a framed
 * 16-bit value; over USB it is a link command followed by a long reply.
 */
#include "import/collector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "import/import_services.h"
#include "import/link/link_protocol.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "platform/clock.h"
#include "platform/files/inifile.h"
#include "platform/ports/zqusb.h"

namespace tarnel {

// ---- ports ----------------------------------------------------------------------

std::string PortErrorText(const TPortError& e) {
  // Maps a connection failure code to its interface text; codes without a text give an empty
  // string, for which Open shows no dialog.
  switch (e.Code) {
    case -1:
      return LangText(1, 68);
    case -2:
    case -5:
      return LangText(1, 67);
    case -3:
      return LangText(1, 71);
    case -4:
      return LangText(1, 72);
    case -7: {
      const std::string& f = LangText(1, 74);
      const std::string::size_type at = f.find("%d");
      // Only the first "%d" of the text is replaced by Detail.
      return at == std::string::npos ? f : f.substr(0, at) + std::to_string(e.Detail) + f.substr(at + 2);
    }
    default:
      return {};
  }
}

void TPort::SetConnected(bool on) {
  // Callbacks fire only on a real change, so repeated calls stay silent.
  if (on == connected_) return;
  connected_ = on;
  if (OnConnectedChange) OnConnectedChange(*this);
}

void TPort::SetOpenCount(std::int32_t n) {
  if (n == open_count_) return;
  open_count_ = n;
  if (OnOpenChange) OnOpenChange(*this);
}

// Opens nest: each further Open only raises the count, and Close must be called as many times
// before the port disconnects.
bool TPort::Open(TPortError* error) {
  if (IsOpen()) {
    SetOpenCount(open_count_ + 1);
    return true;
  }
  // Only the first open connects, and only when AutoConnect is on; a negative code fails the open
  // and is reported through error and, with ShowErrors, a dialog.
  if (!connected_ && AutoConnect) {
    TPortError e;
    Connect(e);
    if (e.Code < 0) {
      if (error) *error = e;
      if (ShowErrors) {
        const std::string text = PortErrorText(e);
        if (!text.empty()) LangMessageDlg(text, mtInformation, mbOK, 0);
      }
      return false;
    }
  }
  // Without AutoConnect the port must already be connected.
  if (!connected_) return false;
  SetOpenCount(1);
  return true;
}

void TPort::Close() {
  if (!IsOpen()) return;
  if (open_count_ > 1) {
    SetOpenCount(open_count_ - 1);
    return;
  }
  // The last close disconnects only a port that connects itself.
  if (connected_ && AutoConnect) Disconnect();
  SetOpenCount(0);
}

namespace {

int ValidBaud(int baud) {
  static constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};
  // Any other rate falls back to 9600: 12345 becomes 9600.
  return std::find(std::begin(kRates), std::end(kRates), baud) != std::end(kRates) ? baud : 9600;
}

}  // namespace

TCommPort::TCommPort(std::string device, int baud, int parity, int data_bits, int stop_bits)
    : device_(std::move(device)) {
  static constexpr TSerialParity kParity[] = {TSerialParity::None, TSerialParity::Even, TSerialParity::Odd,
                                              TSerialParity::Mark, TSerialParity::Space};
  settings_.baud = ValidBaud(baud);
  // Parity 0..4 maps to None, Even, Odd, Mark and Space, and anything out of range to None; below,
  // stop bits 0 means one stop bit and any other value two.
  settings_.parity = parity >= 0 && parity <= 4 ? kParity[parity] : TSerialParity::None;
  settings_.data_bits = data_bits >= 5 && data_bits <= 8 ? data_bits : 8;
  settings_.stop_bits = stop_bits == 0 ? 1 : 2;
  settings_.flow = TSerialFlow::None;
  AutoConnect = true;
}

TCommPort::~TCommPort() {
  Destroying = true;
  Disconnect();
}

void TCommPort::Connect(TPortError& error) {
  if (Connected()) return;
  // serial_ is replaced only after the device opened, so a failed attempt leaves the port
  // disconnected with code -1.
  auto s = std::make_unique<TSerialBytePort>(device_, settings_);
  if (!s->Open()) {
    error.Code = -1;
    return;
  }
  serial_ = std::move(s);
  SetConnected(true);
}

void TCommPort::Disconnect() {
  if (!Connected()) return;
  // State and count are cleared first so that the callbacks hear of it; then up to about 100 ms is
  // allowed for queued output to leave.
  SetConnected(false);
  SetOpenCount(0);
  // The last command (the end value) goes out before the port is let go.
  for (int i = 0; i < 100 && serial_->OutputQueued() > 0; ++i) SleepMs(1);
  serial_.reset();
}

void TCommPort::Write(const void* data, int count) {
  if (!IsOpen() || !serial_) return;
  // Every command starts afresh: what the collector sent before is of no use.
  serial_->PurgeOutput();
  serial_->PurgeInput();
  serial_->Write(data, count);
}

int TCommPort::Read(void* buffer, int count, int timeout_ms) {
  // Waits up to timeout_ms for the first byte, then keeps waiting in kSettleMs steps until the
  // queue stops growing, and takes the reply as complete. IsOpen is checked after every wait, so a
  // port closed meanwhile ends the read with 0.
  const std::uint32_t start = GetTickCount();
  auto queued = [this] { return IsOpen() && serial_ ? std::max(0, serial_->Queued()) : 0; };
  while (IsOpen() && queued() == 0 && TicksSince(start) < static_cast<std::uint32_t>(timeout_ms))
    WaitWithMessages(1, true);
  if (!IsOpen() || queued() == 0) return 0;
  int seen = queued();
  for (;;) {
    WaitWithMessages(kSettleMs, true);
    if (!IsOpen()) return 0;
    const int now = queued();
    if (now == seen) break;
    seen = now;
  }
  // Copies at most count bytes but returns the number queued, so a reply longer than count still
  // reports its full length.
  const int n = std::min(seen, count);
  int got = 0;
  while (got < n) {
    const int r = serial_->Read(static_cast<std::uint8_t*>(buffer) + got, n - got, 0);
    if (r <= 0) break;
    got += r;
  }
  return seen;
}

TSimpleUSBPort::TSimpleUSBPort() { AutoConnect = true; }

TSimpleUSBPort::~TSimpleUSBPort() {
  Destroying = true;
  Disconnect();
}

void TSimpleUSBPort::Connect(TPortError& error) {
  if (Connected()) return;
  // -3 when EnsureZQUSBBound fails and -4 when the device does not open; PortErrorText has texts
  // for both.
  if (!EnsureZQUSBBound()) {
    error.Code = -3;
    return;
  }
  if (!usb_.Open()) {
    error.Code = -4;
    return;
  }
  SetConnected(true);
}

void TSimpleUSBPort::Disconnect() {
  if (!Connected()) return;
  SetConnected(false);
  SetOpenCount(0);
  usb_.Close();
}

void TSimpleUSBPort::Write(const void* data, int count) {
  if (!IsOpen()) return;
  // Transfers are clamped to 0..kMaxTransfer bytes, and a negative read result becomes 0.
  usb_.Write(data, std::clamp(count, 0, kMaxTransfer));
}

int TSimpleUSBPort::Read(void* buffer, int count, int timeout_ms) {
  if (!IsOpen()) return 0;
  return std::max(
      0, usb_.Read(buffer, std::clamp(count, 0, kMaxTransfer), static_cast<std::uint32_t>(std::max(0, timeout_ms))));
}

// ---- frames ---------------------------------------------------------------------

std::array<std::uint8_t, kCollectorCommandSize> CollectorCommand(std::int16_t value) {
  // Three fixed leading bytes, then the value little-endian from byte 3; the remaining bytes stay
  // zero until SealFrame completes the frame.
  std::array<std::uint8_t, kCollectorCommandSize> c{0x55, 0x99, 0xAA};
  PutLe16(&c[3], static_cast<std::uint16_t>(value));
  SealFrame(c.data(), c.size());
  return c;
}

// ---- settings and ports ---------------------------------------------------------

namespace {
constexpr const char* kSection = "Import";
std::function<std::vector<std::string>()> g_port_lister;
}  // namespace

TCollectorSettings ReadCollectorSettings(const std::string& ini_path) {
  const TIniFile ini(ini_path);
  TCollectorSettings s;
  // ComPort is an index into Ports, not a port number; blocks default to 0..999.
  s.ComPort = ini.ReadInteger(kSection, "ComPort", 1);
  s.StartBlock = ini.ReadInteger(kSection, "StartBlock", 0);
  s.EndBlock = ini.ReadInteger(kSection, "EndBlock", 999);
  s.Excess = ini.ReadBool(kSection, "Excess", false);
  return s;
}

void WriteCollectorSettings(const std::string& ini_path, const TCollectorSettings& s) {
  TIniFile ini(ini_path);
  ini.WriteInteger(kSection, "ComPort", s.ComPort);
  ini.WriteInteger(kSection, "StartBlock", s.StartBlock);
  ini.WriteInteger(kSection, "EndBlock", s.EndBlock);
  ini.WriteBool(kSection, "Excess", s.Excess);
}

void SetCollectorPortLister(std::function<std::vector<std::string>()> lister) { g_port_lister = std::move(lister); }

std::vector<std::string> CollectorPortNames() {
  // Device paths keep their letter case: unlike Windows port names, they need it.
  std::vector<std::string> names = g_port_lister ? g_port_lister() : TSerialPort::ListPorts();
  std::sort(names.begin(), names.end());
  // "Com2" stands in when no port is found, and "USB" always comes last, so the list is never
  // empty.
  if (names.empty()) names.push_back("Com2");
  names.push_back("USB");
  return names;
}

// ---- the reading ----------------------------------------------------------------

TCollectorReader::TCollectorReader(TImportCollector& records, TCollectorView& view) : records_(records), view_(view) {
  Ports = CollectorPortNames();
  records_.Records.clear();
}

TCollectorReader::~TCollectorReader() { FreePort(); }

// Each load starts with an empty log and list and saves the settings before the port is opened;
// whatever the outcome, the port is closed and then freed.
void TCollectorReader::LoadBtnClick() {
  view_.ClearLog();
  records_.Records.clear();
  memory_reported_ = false;
  if (!IniPath.empty()) WriteCollectorSettings(IniPath, Settings);
  if (OpenPort()) {
    if (UsbChosen())
      ImportByUsb();
    else
      ImportByCom();
  }
  // Closing while OnOpenChange is still attached lets the view hear the port close; FreePort then
  // detaches the callback and destroys the port.
  StopBtnClick();
  FreePort();
}

void TCollectorReader::StopBtnClick() {
  if (port_) port_->Close();
}

bool TCollectorReader::OpenPort() {
  FreePort();
  // Clamped into the list, so with three names index 7 picks the third; the list always holds at
  // least "USB", so the range is never empty.
  const int i = std::clamp(Settings.ComPort, 0, static_cast<int>(Ports.size()) - 1);
  if (UsbChosen())
    port_ = std::make_unique<TSimpleUSBPort>();
  else
    port_ = std::make_unique<TCommPort>(Ports[static_cast<std::size_t>(i)], 38400, 0, 8, 0);
  // The reader shows its own message below, so the port's dialog is turned off.
  port_->ShowErrors = false;
  port_->OnOpenChange = [this](TPort& p) { view_.PortStateChanged(p.IsOpen()); };
  if (!port_->Open()) {
    LangMessageDlg(LangText(1, 34), mtError, mbOK | mbHelp, 63);
    return false;
  }
  return true;
}

void TCollectorReader::FreePort() {
  if (!port_) return;
  // Detached before the port is destroyed, so its Disconnect cannot reach the view; the view is
  // told directly instead.
  port_->OnOpenChange = nullptr;
  port_.reset();
  view_.PortStateChanged(false);
}

void TCollectorReader::Progress(int block) {
  // Percent of the range done before this block: with blocks 0..999, block 500 gives 100*500/1000
  // = 50.
  view_.SetProgress(static_cast<int>(std::nearbyint(100.0 * (block - first_) / (last_ - first_ + 1))));
}

void TCollectorReader::LogBlock(int block, int text) {
  char number[8];
  // The block number is right-aligned in three characters; callers pass text 12 when the block was
  // added, 11 when memory ran out and 10 when it could not be read.
  std::snprintf(number, sizeof number, "%3d", block);
  view_.Log(LangText(22, 9) + number + LangText(22, text));
}

void TCollectorReader::Append(int block) {
  try {
    records_.Records.push_back(rec_);
    LogBlock(block, 12);
  } catch (const std::bad_alloc&) {
    // The memory message appears once per load; later blocks are still tried and logged.
    if (!memory_reported_) LangMessageDlg(LangText(1, 35), mtError, mbOK | mbHelp, 39);
    memory_reported_ = true;
    LogBlock(block, 11);
  }
}

void TCollectorReader::SendCollectorValue(std::int16_t value) {
  const auto c = CollectorCommand(value);
  port_->Write(c.data(), static_cast<int>(c.size()));
}

std::int16_t TCollectorReader::ReadCollectorAnswer() {
  std::array<std::uint8_t, kCollectorCommandSize> a{};
  // Waits up to 121 ms; a short reply or one failing CheckReply gives kCollectorNoAnswer.
  if (port_->Read(a.data(), static_cast<int>(a.size()), 121) < static_cast<int>(a.size())) return kCollectorNoAnswer;
  if (!CheckReply(a.data(), a.size())) return kCollectorNoAnswer;
  return static_cast<std::int16_t>(GetLe16(&a[3]));
}

bool TCollectorReader::ReadCollectorBlock() {
  block_.fill(0);
  // The block must arrive whole within 373 ms; a reply of any other length is refused.
  if (port_->Read(block_.data(), static_cast<int>(block_.size()), 373) != static_cast<int>(block_.size())) return false;
  if (!CheckReply(block_.data(), block_.size())) return false;
  // A fresh record for every block: nothing of an earlier reading may remain.
  std::array<std::uint8_t, kImportRecordSize> bytes = PackImportRecord(TImportRecord{});
  // Only the first kCollectorBlockData bytes come from the collector; every later field keeps the
  // empty record's packed value.
  std::memcpy(bytes.data(), block_.data(), kCollectorBlockData);
  rec_ = UnpackImportRecord(bytes.data());
  rec_.Name.Set("");
  rec_.HasKurtosis = 0;
  return true;
}

void TCollectorReader::ImportByCom() {
  view_.SetProgress(0);
  // Opens the exchange with the hello value; anything but the acknowledgement ends the import with
  // an error message.
  SendCollectorValue(kCollectorHello);
  if (ReadCollectorAnswer() != kCollectorAck) {
    LangMessageDlg(LangText(1, 34), mtError, mbOK | mbHelp, 63);
    return;
  }
  view_.Log(LangText(22, 15));
  first_ = Settings.StartBlock;
  last_ = Settings.EndBlock;
  for (int b = first_; b <= last_; ++b) {
    if (!port_->IsOpen()) {
      view_.SetProgress(0);
      return;
    }
    Progress(b);
    bool done = false;
    int tries = 0;
    for (; tries < 5 && !done; ++tries) {
      SendCollectorValue(static_cast<std::int16_t>(b));
      const std::int16_t answer = ReadCollectorAnswer();
      // The collector echoes the block number before sending that block; a failed block read uses
      // up a try.
      if (answer == b) {
        if (ReadCollectorBlock()) {
          Append(b);
          done = true;
        }
      } else if (answer == kCollectorEnd) {
        // After the loop's increment b exceeds last_, so no further block is asked for.
        b = last_ + 1;  // the collector holds nothing further
        done = true;
      } else if (answer == kCollectorEmptyBlock) {
        // An empty block ends its tries without a record or a log line.
        done = true;
      }
    }
    // Five failed tries log the block as unread, unless the port was closed meanwhile.
    if (!done && port_->IsOpen()) LogBlock(b, 10);
  }
  view_.SetProgress(100);
  // The end value follows the last block or the collector's end, but is not sent when the port was
  // closed or the greeting failed.
  SendCollectorValue(kCollectorEnd);
}

void TCollectorReader::BuildUsbCommand(std::uint8_t code, std::uint16_t arg) {
  // The three further arguments are 0.
  const TLinkCommand c = BuildCommand(code, arg, 0, 0, 0);
  port_->Write(c.b.data(), static_cast<int>(c.b.size()));
}

bool TCollectorReader::IdentifyCollector() {
  TLinkDeviceInfo info;
  // Waits up to 5 s for the device information, which must pass CheckReply and begin with "ZQ#".
  if (port_->Read(info.b.data(), static_cast<int>(info.b.size()), 5000) < static_cast<int>(info.b.size())) return false;
  if (!CheckReply(info.b.data(), info.b.size())) return false;
  if (info.b[0] != 'Z' || info.b[1] != 'Q' || info.b[2] != '#') return false;
  // The device type chooses the log line; any type not listed is refused as no collector.
  switch (info.DeviceType()) {
    case 12:
      view_.Log(LangText(22, 18));
      return true;
    case 20:
      view_.Log(LangText(22, 15));
      return true;
    case 71:
      view_.Log(LangText(22, 19));
      return true;
    case 140:
      view_.Log(LangText(22, 16));
      return true;
    default:
      return false;  // 200, 240 and 243 too: not known as collectors
  }
}

namespace {

float GetFloat(const std::uint8_t* p) {
  const std::uint32_t u = GetLe32(p);
  float f;
  // Copies the bits of the little-endian word into the float.
  std::memcpy(&f, &u, sizeof f);
  return f;
}

}  // namespace

bool TCollectorReader::ReadUsbBlock(int block, bool& has_data) {
  std::vector<std::uint8_t> b(kCollectorUsbBlockSize);
  has_data = false;
  if (port_->Read(b.data(), static_cast<int>(b.size()), 5000) < static_cast<int>(b.size())) return false;
  if (!CheckReply(b.data(), b.size()) || b[0] != 'Z' || b[1] != 'Q' || b[2] != '#') return false;
  // Byte 3 equal to 1 marks a block with data; any other value is a successful read that gives no
  // record.
  has_data = b[3] == 1;
  if (!has_data) return true;
  rec_ = TImportRecord{};
  rec_.Number = block;
  rec_.Day = b[9];
  rec_.Month = b[8];
  // The year byte loses its hundreds and gains 100: 24 becomes 124.
  rec_.Year = static_cast<std::uint8_t>(b[7] % 100 + 100);
  const bool excess = Settings.Excess;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kImportValues); ++k) {
    // Each value has a 44-byte cell from byte 26, with the value at 0, the excess value at 20 and
    // a presence word at 24; value 2 starts at byte 114.
    const std::uint8_t* cell = &b[26 + 44 * k];
    const bool present = GetLe32(cell + 24) != 0;
    auto take = [present](float v, std::int16_t& out) {
      std::int16_t t = 0;
      // An absent cell, a value not above zero, or one that ValueToTenths refuses gives 0.
      out = present && v > 0 && ValueToTenths(v, t) ? t : 0;
    };
    take(GetFloat(cell), rec_.Values[k]);
    // Excess values are read only when Settings.Excess is on, and HasKurtosis records that choice
    // below.
    if (excess) take(GetFloat(cell + 20), rec_.Kurtosis[k]);
  }
  // The name is the 46 bytes from byte 1866, cut at the first NUL, trimmed of spaces and control
  // bytes at both ends and limited to 32 bytes.
  std::string name(reinterpret_cast<const char*>(&b[1866]), 46);
  name = name.substr(0, name.find('\0'));
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  name.erase(0, static_cast<std::size_t>(std::find_if_not(name.begin(), name.end(), blank) - name.begin()));
  rec_.Name.Set(name.substr(0, 32));
  rec_.HasKurtosis = excess ? 1 : 0;
  return true;
}

void TCollectorReader::ImportByUsb() {
  view_.SetProgress(0);
  // Lets the interface handle pending events before the identification wait of up to 5 s.
  if (TUiHost* h = UiHost()) h->ProcessMessages();
  // Command 1 with argument 0 asks for the device information that IdentifyCollector reads.
  BuildUsbCommand(1, 0);
  if (!IdentifyCollector()) {
    LangMessageDlg(LangText(1, 34), mtError, mbOK | mbHelp, 63);
    return;
  }
  first_ = Settings.StartBlock;
  last_ = Settings.EndBlock;
  for (int b = first_; b <= last_; ++b) {
    // Pending events are handled before each block; a port closed meanwhile ends the import at the
    // check below, with progress reset.
    if (TUiHost* h = UiHost()) h->ProcessMessages();
    SleepMs(1);
    if (!port_->IsOpen()) {
      view_.SetProgress(0);
      return;
    }
    Progress(b);
    bool done = false;
    for (int tries = 0; tries < 5 && !done; ++tries) {
      BuildUsbCommand(kCollectorUsbRead, static_cast<std::uint16_t>(b));
      bool has_data = false;
      // A failed read is retried up to five times; an answered block ends the tries whether or not
      // it held data.
      if (!ReadUsbBlock(b, has_data)) continue;
      done = true;
      if (has_data) Append(b);
    }
    if (!done && port_->IsOpen()) LogBlock(b, 10);
  }
  // Unlike the serial reading, no end command is sent.
  view_.SetProgress(100);
}

}  // namespace tarnel
