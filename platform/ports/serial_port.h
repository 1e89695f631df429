#pragma once
// The serial-port component of the link: open a
// device with line settings, non-blocking reads and writes, queue sizes and purges.
// Real ports go through libserialport. libserialport only opens devices it finds in
// sysfs, so a device it does not know (a pseudo-terminal) is driven with termios.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

enum class TSerialParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TSerialFlow : std::uint8_t { None, RtsCts, DtrDsr, XonXoff };

struct TSerialSettings {
  int baud = 9600;
  int data_bits = 8;  // 5..8
  int stop_bits = 1;  // 1 or 2 (one and a half is taken as two)
  TSerialParity parity = TSerialParity::None;
  TSerialFlow flow = TSerialFlow::None;
};

class TSerialPort {
 public:
  TSerialPort();
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // False with LastError() set when the device cannot be opened or configured.
  bool Open(const std::string& device, const TSerialSettings& settings);
  void Close();

  // Bytes written (possibly fewer than asked), or -1 on an error.
  int Write(const void* data, int count);
  // Bytes read without waiting (0 when none is queued), or -1 on an error.
  int Read(void* buffer, int count);
  // Bytes queued for reading / still waiting to be sent; -1 on an error.
  int InputWaiting();
  // Waits at most timeout_ms for input; true when the port became readable.
  bool WaitReadable(std::uint32_t timeout_ms);
  int OutputWaiting();
  void PurgeInput();
  void PurgeOutput();

  const std::string& LastError() const { return error_; }

  // The serial devices of the system, from libserialport.
  static std::vector<std::string> ListPorts();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace tarnel
