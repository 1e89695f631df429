#pragma once
// The maker's data collector: its ports (a serial port and the USB driver library
// behind one nestable port interface), its frame protocol, and the reading of a
// range of blocks into import records. The dialog shows what the reader reports.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/import_record.h"
#include "platform/ports/byte_port.h"

namespace tarnel {

// ---- ports ----------------------------------------------------------------------

// Code 0 success, negative a failure; Detail is formatted into the text of -7.
struct TPortError {
  std::int32_t Code = 0;
  std::int32_t Detail = 0;
};
std::string PortErrorText(const TPortError& e);

// A port that can be opened several times in a nested way; it is open while the
// count is above 0. With AutoConnect the first open connects, the last close
// disconnects.
class TPort {
 public:
  TPort() = default;
  virtual ~TPort() = default;
  TPort(const TPort&) = delete;
  TPort& operator=(const TPort&) = delete;

  bool Open(TPortError* error = nullptr);
  void Close();
  bool IsOpen() const { return open_count_ > 0; }
  bool Connected() const { return connected_; }

  virtual void Connect(TPortError& error) = 0;
  virtual void Disconnect() = 0;
  virtual void Write(const void* data, int count) = 0;
  // Bytes received; may exceed count (the surplus stays queued).
  virtual int Read(void* buffer, int count, int timeout_ms) = 0;

  std::function<void(TPort&)> OnConnectedChange, OnOpenChange;
  bool ShowErrors = true;
  bool AutoConnect = false;
  bool Destroying = false;

 protected:
  void SetConnected(bool on);
  void SetOpenCount(std::int32_t n);

 private:
  bool connected_ = false;
  std::int32_t open_count_ = 0;
};

// A serial port on the platform's serial layer. Parity code 0 none, 1 even, 2 odd,
// 3 mark, 4 space; stop-bits code 0 one, 1 one and a half, 2 two.
class TCommPort final : public TPort {
 public:
  TCommPort(std::string device, int baud, int parity, int data_bits, int stop_bits);
  ~TCommPort() override;
  void Connect(TPortError& error) override;
  void Disconnect() override;
  void Write(const void* data, int count) override;
  // Waits for the first byte, then until the queue stops growing for one settle time.
  int Read(void* buffer, int count, int timeout_ms) override;
  static constexpr int kSettleMs = 24;

 private:
  std::string device_;
  TSerialSettings settings_;
  std::unique_ptr<TBytePort> serial_;
};

// The USB port of the maker's USB driver library; one call moves at most 64 KB.
class TSimpleUSBPort final : public TPort {
 public:
  TSimpleUSBPort();
  ~TSimpleUSBPort() override;
  void Connect(TPortError& error) override;
  void Disconnect() override;
  void Write(const void* data, int count) override;
  int Read(void* buffer, int count, int timeout_ms) override;

 private:
  static constexpr int kMaxTransfer = 65536;
  TUsbBytePort usb_;
};

// ---- frames ---------------------------------------------------------------------

// Values of the 7-byte collector command of the serial port.
constexpr std::int16_t kCollectorHello = 0x3A5C;
constexpr std::int16_t kCollectorAck = 0x5C3A;
constexpr std::int16_t kCollectorEmptyBlock = 8000;
constexpr std::int16_t kCollectorEnd = 10000;
constexpr std::int16_t kCollectorNoAnswer = 11000;
constexpr std::size_t kCollectorCommandSize = 7;
constexpr std::size_t kCollectorBlockSize = 91;
constexpr std::size_t kCollectorBlockData = 89;  // copied over the record's first bytes
constexpr std::size_t kCollectorUsbBlockSize = 1914;
constexpr std::uint8_t kCollectorUsbRead = 18;

// 0x55 0x99 0xAA, the value and the checksum.
std::array<std::uint8_t, kCollectorCommandSize> CollectorCommand(std::int16_t value);

// ---- the reading ----------------------------------------------------------------

// What the dialog shows of a reading run.
class TCollectorView {
 public:
  virtual ~TCollectorView() = default;
  virtual void ClearLog() = 0;
  virtual void Log(const std::string& line_1251) = 0;
  virtual void SetProgress(int percent) = 0;
  // The port opened or closed; records may have arrived.
  virtual void PortStateChanged(bool open) = 0;
};

struct TCollectorSettings {
  int ComPort = 1;  // index into the port list
  int StartBlock = 0;
  int EndBlock = 999;
  bool Excess = false;
};
// Section Import of the main settings file.
TCollectorSettings ReadCollectorSettings(const std::string& ini_path);
void WriteCollectorSettings(const std::string& ini_path, const TCollectorSettings& s);

// The port list: the system's serial ports in sorted order ("Com2" when there is
// none), then "USB".
std::vector<std::string> CollectorPortNames();
// Where the serial ports come from (tests list a pseudo-terminal); null restores
// the system's list.
void SetCollectorPortLister(std::function<std::vector<std::string>()> lister);

class TCollectorReader {
 public:
  TCollectorReader(TImportCollector& records, TCollectorView& view);
  ~TCollectorReader();

  std::vector<std::string> Ports;
  TCollectorSettings Settings;  // the dialog's choice
  std::string IniPath;          // where the choice is kept; empty: not kept

  // One reading run; the records start empty.
  void LoadBtnClick();
  // Closes the port: a reading run ends at its next check.
  void StopBtnClick();
  bool Reading() const { return port_ != nullptr; }
  bool UsbChosen() const { return Settings.ComPort == static_cast<int>(Ports.size()) - 1; }

  // Steps of a run.
  bool OpenPort();
  void FreePort();
  void ImportByCom();
  void SendCollectorValue(std::int16_t value);
  std::int16_t ReadCollectorAnswer();
  bool ReadCollectorBlock();
  void ImportByUsb();
  void BuildUsbCommand(std::uint8_t code, std::uint16_t arg);
  bool IdentifyCollector();
  bool ReadUsbBlock(int block, bool& has_data);

  TPort* Port() const { return port_.get(); }

 private:
  void Progress(int block);
  void Append(int block);
  void LogBlock(int block, int text);

  TImportCollector& records_;
  TCollectorView& view_;
  std::unique_ptr<TPort> port_;
  TImportRecord rec_;
  std::array<std::uint8_t, kCollectorBlockSize> block_{};
  bool memory_reported_ = false;
  int first_ = 0, last_ = 0;
};

}  // namespace tarnel
