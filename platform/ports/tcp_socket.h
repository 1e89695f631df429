#pragma once
// The TCP client of the Ethernet link: a
// non-blocking IPv4 socket, a connect bounded by a time-out, sends that wait for
// room with poll, and reads of what has arrived.
#include <cstdint>
#include <string>

namespace tarnel {

class TTcpClient {
 public:
  TTcpClient() = default;
  ~TTcpClient() { Close(); }
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  // The address is dotted IPv4 text; the port 1..65535. False with LastError() set
  // when the address is bad or no connection is made within the time-out.
  bool Connect(const std::string& address, int port, std::uint32_t timeout_ms);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // TCP_NODELAY and SO_REUSEADDR.
  bool SetLinkOptions();

  // Sends all bytes, waiting at most timeout_ms for room; false on an error, a
  // closed peer or the time-out.
  bool Send(const void* data, int count, std::uint32_t timeout_ms);
  // Bytes queued for reading (no check of the connection); -1 on an error.
  int Queued();
  // Reads what has arrived, at most count bytes, without waiting; -1 on an error.
  int Receive(void* buffer, int count);
  // The same, waiting at most timeout_ms for the first byte: 0 when none came, -1 on
  // an error or the peer's close.
  int ReceiveWithin(void* buffer, int count, std::uint32_t timeout_ms);
  // Waits at most timeout_ms for bytes to read (or the peer's close); true when the
  // socket became readable.
  bool WaitReadable(std::uint32_t timeout_ms);

  const std::string& LastError() const { return error_; }

 private:
  int fd_ = -1;
  std::uint32_t receive_wait_ms_ = 0;  // the socket's receive time-out as last set
  std::string error_;
};

}  // namespace tarnel
