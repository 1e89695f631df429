/*
 * TTcpClient connects to an IPv4 address without blocking, bounds the wait with poll, then
 * switches the socket to blocking. Send and Receive still pass MSG_DONTWAIT on each call.
 * ReceiveWithin blocks in recv with SO_RCVTIMEO, and caches the last timeout in receive_wait_ms_
 * so the option is set only when it changes. Each call on a closed client (fd_ -1) fails.
 */
#include "platform/ports/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tarnel {

namespace {

std::uint32_t NowMs() {
  using namespace std::chrono;
  // Cut to 32 bits; differences taken by unsigned subtraction stay right across the wrap.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool TTcpClient::Connect(const std::string& address, int port, std::uint32_t timeout_ms) {
  Close();
  error_.clear();
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // The port and address are checked before any socket exists, so rejecting them leaves nothing
  // open.
  if (port < 1 || port > 65535) {
    error_ = "port " + std::to_string(port) + " is out of range";
    return false;
  }
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  // Only a numeric IPv4 address is accepted; host names are not resolved.
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error_ = "bad IPv4 address \"" + address + "\"";
    return false;
  }
  // Non-blocking, so connect returns at once with EINPROGRESS and the wait below can be bounded by
  // timeout_ms.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      error_ = std::string("connect: ") + std::strerror(errno);
      Close();
      return false;
    }
    // The socket becomes writable when the handshake ends, whether it succeeded or not. SO_ERROR
    // tells which.
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout_ms));
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (r <= 0) {
      // A poll result of 0 means the timeout passed with no answer.
      error_ = r == 0 ? "connect: timed out" : std::string("poll: ") + std::strerror(errno);
      Close();
      return false;
    }
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      error_ = std::string("connect: ") + std::strerror(so_error ? so_error : errno);
      Close();
      return false;
    }
  }
  // Blocking from here on, so that a wait for a reply is the receive itself; the
  // calls that must not wait say so.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // A new socket has no receive timeout set, so the cache is reset to match.
  receive_wait_ms_ = 0;
  return true;
}

void TTcpClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TTcpClient::SetLinkOptions() {
  const int one = 1;
  // Both options must be set for this to return true.
  return fd_ >= 0 && setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0 &&
         setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

bool TTcpClient::Send(const void* data, int count, std::uint32_t timeout_ms) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::uint32_t start = NowMs();
  while (count > 0) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of SIGPIPE. MSG_DONTWAIT lets the
    // loop keep the timeout itself.
    const ssize_t n = ::send(fd_, p, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      count -= static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      error_ = std::string("send: ") + std::strerror(errno);
      return false;
    }
    // Time is measured from the start of the whole send, so the limit covers all chunks together;
    // with a 500 ms limit and 300 ms spent, poll waits at most 200 ms.
    const std::uint32_t spent = NowMs() - start;
    if (spent >= timeout_ms) {
      error_ = "send: timed out";
      return false;
    }
    pollfd pf{fd_, POLLOUT, 0};
    ::poll(&pf, 1, static_cast<int>(timeout_ms - spent));
  }
  return true;
}

int TTcpClient::Queued() {
  int n = 0;
  return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

int TTcpClient::Receive(void* buffer, int count) {
  if (fd_ < 0) return -1;
  const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
  // A closed peer gives recv 0, which passes through as 0 here, whereas ReceiveWithin reports it
  // as -1.
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  return static_cast<int>(n);
}

int TTcpClient::ReceiveWithin(void* buffer, int count, std::uint32_t timeout_ms) {
  if (fd_ < 0) return -1;
  // A timeout of 0 never blocks: it takes the instant receive instead.
  if (timeout_ms == 0) return Receive(buffer, count);
  if (timeout_ms != receive_wait_ms_) {
    // For example, 1500 ms becomes 1 s and 500000 µs.
    const timeval tv{static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>(timeout_ms % 1000 * 1000)};
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return -1;
    receive_wait_ms_ = timeout_ms;
  }
  const ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(count), 0);
  if (n == 0) return -1;  // the peer closed
  // When SO_RCVTIMEO runs out, recv fails with EAGAIN, which gives 0 (nothing came) rather than
  // -1.
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  return static_cast<int>(n);
}

bool TTcpClient::WaitReadable(std::uint32_t timeout_ms) {
  if (fd_ < 0) return false;
  pollfd pf{fd_, POLLIN, 0};
  return ::poll(&pf, 1, static_cast<int>(timeout_ms)) > 0;
}

}  // namespace tarnel
