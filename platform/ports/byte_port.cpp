/*
 * Adapts three transports to TBytePort: serial through a TSerialPort it owns, USB through the
 * global driver calls of zqusb.h, and TCP through a TTcpClient it owns. The serial and TCP ports
 * open by building a new inner object and keep it only if it opens, so IsOpen is whether one is
 * held and Close destroys it. The USB port keeps a flag instead. Open clears error_ first, and
 * failures copy the inner object's error text into it.
 */
#include "platform/ports/byte_port.h"

#include <algorithm>
#include <cstring>

#include "platform/ports/tcp_socket.h"
#include "platform/ports/zqusb.h"

namespace tarnel {

// ---- serial -----------------------------------------------------------------

TSerialBytePort::TSerialBytePort(std::string device, const TSerialSettings& settings)
    : device_(std::move(device)), settings_(settings) {}
TSerialBytePort::~TSerialBytePort() = default;

bool TSerialBytePort::Open() {
  // Closing first drops any device already held before the new one is tried, so a failed Open
  // leaves the port closed.
  Close();
  error_.clear();
  auto port = std::make_unique<TSerialPort>();
  if (!port->Open(device_, settings_)) {
    error_ = port->LastError();
    return false;
  }
  port_ = std::move(port);
  return true;
}

void TSerialBytePort::Close() { port_.reset(); }
bool TSerialBytePort::IsOpen() const { return port_ != nullptr; }

int TSerialBytePort::Write(const void* data, int count) {
  if (!port_) return -1;
  const int n = port_->Write(data, count);
  // Only a failed write sets the error. A short count is a normal result here, not an error.
  if (n < 0) error_ = port_->LastError();
  return n;
}

int TSerialBytePort::Read(void* buffer, int count, std::uint32_t timeout_ms) {
  if (!port_) return -1;
  // Waits only when nothing is queued yet, and ignores what the wait returns: the read that
  // follows does not block, so a timeout gives 0 rather than -1. A timeout of 0 just takes what is
  // queued.
  if (timeout_ms > 0 && port_->InputWaiting() == 0) port_->WaitReadable(timeout_ms);
  return port_->Read(buffer, count);
}

bool TSerialBytePort::WaitReadable(std::uint32_t timeout_ms) { return port_ && port_->WaitReadable(timeout_ms); }
// A closed port gives -1, the error value of the base interface.
int TSerialBytePort::Queued() { return port_ ? port_->InputWaiting() : -1; }
int TSerialBytePort::OutputQueued() { return port_ ? port_->OutputWaiting() : -1; }

void TSerialBytePort::PurgeInput() {
  if (port_) port_->PurgeInput();
}

void TSerialBytePort::PurgeOutput() {
  if (port_) port_->PurgeOutput();
}

// ---- USB --------------------------------------------------------------------

TUsbBytePort::~TUsbBytePort() { Close(); }

// The driver is asked again even when open: it may have lost the instrument.
bool TUsbBytePort::Open() {
  error_.clear();
  // Any non-zero result of USBInit counts as failure and leaves open_ as it was.
  if (USBInit() != 0) {
    error_ = "the USB driver library is missing or reports no instrument";
    return false;
  }
  open_ = true;
  return true;
}

void TUsbBytePort::Close() {
  // USBDone is called only after a successful USBInit, so closing twice, or closing a port never
  // opened, does not call the driver.
  if (open_) USBDone();
  open_ = false;
}

int TUsbBytePort::Write(const void* data, int count) {
  if (!open_ || count < 0) return -1;
  // The driver takes a buffer it may write to.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // out_ is a member, so its capacity is reused from one write to the next.
  out_.assign(bytes, bytes + count);
  // A zero status from the driver is reported as all count bytes written. Any other status gives
  // -1.
  return USBWrite(out_.data(), count, kWriteTimeOutMs) == 0 ? count : -1;
}

int TUsbBytePort::Read(void* buffer, int count, std::uint32_t timeout_ms) {
  if (!open_ || count < 0) return -1;
  std::int32_t received = 0;
  // Any non-zero status gives -1, whatever received holds.
  if (USBRead(buffer, count, static_cast<int>(timeout_ms), &received) != 0) return -1;
  // Clamping keeps a driver count outside 0..count from reaching the caller; for example, 600
  // received with count 512 gives 512.
  return std::clamp<std::int32_t>(received, 0, count);
}

// ---- TCP --------------------------------------------------------------------

TTcpBytePort::TTcpBytePort(std::string address, int port, std::uint32_t connect_ms, std::uint32_t send_ms)
    : address_(std::move(address)), port_(port), connect_ms_(connect_ms), send_ms_(send_ms) {}
TTcpBytePort::~TTcpBytePort() = default;

bool TTcpBytePort::Open() {
  Close();
  error_.clear();
  auto socket = std::make_unique<TTcpClient>();
  // A socket whose options cannot be set is rejected like one that cannot connect. It is destroyed
  // when this returns, because it is not kept.
  if (!socket->Connect(address_, port_, connect_ms_) || !socket->SetLinkOptions()) {
    error_ = socket->LastError();
    return false;
  }
  socket_ = std::move(socket);
  return true;
}

void TTcpBytePort::Close() { socket_.reset(); }
bool TTcpBytePort::IsOpen() const { return socket_ != nullptr; }

int TTcpBytePort::Write(const void* data, int count) {
  if (!socket_) return -1;
  // Send delivers all count bytes within send_ms_ or fails, so this returns count or -1 and never
  // a short count.
  if (!socket_->Send(data, count, send_ms_)) {
    error_ = socket_->LastError();
    return -1;
  }
  return count;
}

int TTcpBytePort::Read(void* buffer, int count, std::uint32_t timeout_ms) {
  // A timeout of 0 takes what is queued without waiting. A peer that closed the connection gives
  // -1.
  return socket_ ? socket_->ReceiveWithin(buffer, count, timeout_ms) : -1;
}

bool TTcpBytePort::WaitReadable(std::uint32_t timeout_ms) { return socket_ && socket_->WaitReadable(timeout_ms); }
int TTcpBytePort::Queued() { return socket_ ? socket_->Queued() : -1; }

void TTcpBytePort::PurgeInput() {
  std::uint8_t scratch[1024];
  // Reads 1024-byte chunks without waiting until nothing is queued or a read yields nothing. Bytes
  // arriving afterwards stay in place. Output is not purged: the base PurgeOutput does nothing.
  while (Queued() > 0 && Read(scratch, sizeof scratch, 0) > 0) {
  }
}

}  // namespace tarnel
