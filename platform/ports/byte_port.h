#pragma once
// One byte stream over one kind of port: serial, the maker's USB driver or TCP. It is
// made with its settings and opened with them; what the bytes mean (frames, reply
// lengths, how long to wait) belongs to the protocol above it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ports/serial_port.h"

namespace tarnel {

class TTcpClient;

class TBytePort {
 public:
  TBytePort() = default;
  virtual ~TBytePort() = default;
  TBytePort(const TBytePort&) = delete;
  TBytePort& operator=(const TBytePort&) = delete;

  // False with LastError() set when the port cannot be opened.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Bytes written (a serial port may take fewer than asked), or -1 on an error.
  virtual int Write(const void* data, int count) = 0;
  // Waits at most timeout_ms for input, then takes what has come, at most count
  // bytes: 0 when none came, -1 on an error or a closed connection.
  virtual int Read(void* buffer, int count, std::uint32_t timeout_ms) = 0;
  // Waits at most timeout_ms for input; true when the port became readable.
  virtual bool WaitReadable(std::uint32_t timeout_ms) = 0;
  // Bytes queued for reading / still to be sent; -1 on an error.
  virtual int Queued() = 0;
  virtual int OutputQueued() { return 0; }
  virtual void PurgeInput() {}
  virtual void PurgeOutput() {}
  void Purge() {
    PurgeInput();
    PurgeOutput();
  }

  const std::string& LastError() const { return error_; }

 protected:
  std::string error_;
};

class TSerialBytePort final : public TBytePort {
 public:
  TSerialBytePort(std::string device, const TSerialSettings& settings);
  ~TSerialBytePort() override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override;
  int Write(const void* data, int count) override;
  int Read(void* buffer, int count, std::uint32_t timeout_ms) override;
  bool WaitReadable(std::uint32_t timeout_ms) override;
  int Queued() override;
  int OutputQueued() override;
  void PurgeInput() override;
  void PurgeOutput() override;

 private:
  std::string device_;
  TSerialSettings settings_;
  std::unique_ptr<TSerialPort> port_;
};

// The maker's USB driver library, which must be bound (zqusb.h) before Open. One
// transfer waits at most kWriteTimeOutMs to be taken.
class TUsbBytePort final : public TBytePort {
 public:
  static constexpr int kWriteTimeOutMs = 500;
  ~TUsbBytePort() override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  int Write(const void* data, int count) override;
  // One transfer of the driver: the bytes it says it delivered.
  int Read(void* buffer, int count, std::uint32_t timeout_ms) override;
  // The driver cannot tell: a read is how to find out.
  bool WaitReadable(std::uint32_t) override { return open_; }
  int Queued() override { return open_ ? 0 : -1; }

 private:
  bool open_ = false;
  std::vector<std::uint8_t> out_;
};

// An IPv4 client: the connection is made within connect_ms, and a write waits at
// most send_ms for room.
class TTcpBytePort final : public TBytePort {
 public:
  TTcpBytePort(std::string address, int port, std::uint32_t connect_ms, std::uint32_t send_ms);
  ~TTcpBytePort() override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override;
  int Write(const void* data, int count) override;
  int Read(void* buffer, int count, std::uint32_t timeout_ms) override;
  bool WaitReadable(std::uint32_t timeout_ms) override;
  int Queued() override;
  void PurgeInput() override;

 private:
  std::string address_;
  int port_;
  std::uint32_t connect_ms_, send_ms_;
  std::unique_ptr<TTcpClient> socket_;
};

}  // namespace tarnel
