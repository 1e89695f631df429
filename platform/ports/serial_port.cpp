/*
 * Drives a serial device through libserialport when the library can find it by name, and otherwise
 * through raw termios on a plain descriptor. Impl holds one or the other, never both. Both paths
 * are non-blocking, so reads and writes return at once, and waiting is done separately by poll in
 * WaitReadable. Close releases whichever is held and Open calls it first, so a TSerialPort can be
 * reopened.
 */
#include "platform/ports/serial_port.h"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnel {

struct TSerialPort::Impl {
  sp_port* sp = nullptr;  // a port libserialport knows
  int fd = -1;            // otherwise a termios descriptor
};

namespace {

// Gives B0 for any rate not listed, and Open then keeps the speed the device already has; for
// example, 14400 leaves the current speed.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

// Builds "what: message" from the last libserialport error and frees the library's string.
std::string SpError(const char* what) {
  char* msg = sp_last_error_message();
  std::string s = std::string(what) + ": " + (msg ? msg : "unknown error");
  if (msg) sp_free_error_message(msg);
  return s;
}

}  // namespace

TSerialPort::TSerialPort() : impl_(std::make_unique<Impl>()) {}
TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(const std::string& device, const TSerialSettings& s) {
  Close();
  error_.clear();
  sp_port* port = nullptr;
  // This lookup decides the path: only a name libserialport resolves is opened with it. Any other
  // name falls through to termios below.
  if (sp_get_port_by_name(device.c_str(), &port) == SP_OK) {
    if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
      error_ = SpError("open");
      sp_free_port(port);
      return false;
    }
    sp_parity parity = SP_PARITY_NONE;
    switch (s.parity) {
      case TSerialParity::None:
        parity = SP_PARITY_NONE;
        break;
      case TSerialParity::Odd:
        parity = SP_PARITY_ODD;
        break;
      case TSerialParity::Even:
        parity = SP_PARITY_EVEN;
        break;
      case TSerialParity::Mark:
        parity = SP_PARITY_MARK;
        break;
      case TSerialParity::Space:
        parity = SP_PARITY_SPACE;
        break;
    }
    sp_flowcontrol flow = SP_FLOWCONTROL_NONE;
    if (s.flow == TSerialFlow::RtsCts) flow = SP_FLOWCONTROL_RTSCTS;
    if (s.flow == TSerialFlow::DtrDsr) flow = SP_FLOWCONTROL_DTRDSR;
    if (s.flow == TSerialFlow::XonXoff) flow = SP_FLOWCONTROL_XONXOFF;
    // The settings are applied in this order and the first failure stops the chain. The port is
    // then closed and freed, so nothing stays held.
    if (sp_set_baudrate(port, s.baud) != SP_OK || sp_set_bits(port, s.data_bits) != SP_OK ||
        sp_set_parity(port, parity) != SP_OK || sp_set_stopbits(port, s.stop_bits) != SP_OK ||
        sp_set_flowcontrol(port, flow) != SP_OK) {
      error_ = SpError("configure");
      sp_close(port);
      sp_free_port(port);
      return false;
    }
    impl_->sp = port;
    return true;
  }
  // A failed lookup may still have filled port, so it is freed here.
  if (port) sp_free_port(port);

  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps open from
  // waiting on modem lines and leaves later reads and writes non-blocking.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = "open " + device + ": " + std::strerror(errno);
    return false;
  }
  termios t{};
  // tcgetattr fails on a device that is not a terminal. The descriptor is closed before returning.
  if (tcgetattr(fd, &t) != 0) {
    error_ = device + " is no terminal: " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  cfmakeraw(&t);
  const speed_t speed = SpeedOf(s.baud);
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  // Clears the size, parity, stop and hardware-flow bits the device had, so only the requested
  // ones are set. CLOCAL ignores the modem lines and CREAD enables the receiver.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  // Any data_bits other than 5, 6 or 7 gives 8.
  t.c_cflag |= s.data_bits == 5 ? CS5 : s.data_bits == 6 ? CS6 : s.data_bits == 7 ? CS7 : CS8;
  // A value of 2 or more gives two stop bits, so one and a half stored as 2 also gives two.
  if (s.stop_bits >= 2) t.c_cflag |= CSTOPB;
  if (s.parity == TSerialParity::Odd) t.c_cflag |= PARENB | PARODD;
  if (s.parity == TSerialParity::Even) t.c_cflag |= PARENB;
  // Mark is sticky parity with PARODD, and Space is sticky parity without it.
  if (s.parity == TSerialParity::Mark) t.c_cflag |= PARENB | CMSPAR | PARODD;
  if (s.parity == TSerialParity::Space) t.c_cflag |= PARENB | CMSPAR;
  if (s.flow == TSerialFlow::RtsCts) t.c_cflag |= CRTSCTS;
  if (s.flow == TSerialFlow::XonXoff) t.c_iflag |= IXON | IXOFF;
  // With VMIN and VTIME both 0, read returns at once with whatever is queued.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    error_ = "configure " + device + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  impl_->fd = fd;
  return true;
}

void TSerialPort::Close() {
  if (impl_->sp) {
    sp_close(impl_->sp);
    sp_free_port(impl_->sp);
    impl_->sp = nullptr;
  }
  if (impl_->fd >= 0) {
    ::close(impl_->fd);
    impl_->fd = -1;
  }
}

int TSerialPort::Write(const void* data, int count) {
  if (impl_->sp) {
    // Takes only what fits now, so the count may be short.
    const int n = sp_nonblocking_write(impl_->sp, data, static_cast<size_t>(count));
    return n < 0 ? -1 : n;
  }
  if (impl_->fd < 0) return -1;
  const ssize_t n = ::write(impl_->fd, data, static_cast<size_t>(count));
  // EAGAIN or EINTR means nothing could be written just now, which is reported as 0 rather than as
  // an error.
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  return static_cast<int>(n);
}

int TSerialPort::Read(void* buffer, int count) {
  if (impl_->sp) {
    const int n = sp_nonblocking_read(impl_->sp, buffer, static_cast<size_t>(count));
    return n < 0 ? -1 : n;
  }
  if (impl_->fd < 0) return -1;
  const ssize_t n = ::read(impl_->fd, buffer, static_cast<size_t>(count));
  // Likewise, nothing to read gives 0, and only a real error gives -1.
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  return static_cast<int>(n);
}

int TSerialPort::InputWaiting() {
  if (impl_->sp) {
    const int n = sp_input_waiting(impl_->sp);
    return n < 0 ? -1 : n;
  }
  int n = 0;
  if (impl_->fd < 0 || ioctl(impl_->fd, FIONREAD, &n) != 0) return -1;
  return n;
}

bool TSerialPort::WaitReadable(std::uint32_t timeout_ms) {
  int fd = impl_->fd;
  // For a libserialport port, the poll uses the descriptor the library reports. A closed port
  // keeps fd at -1 and gives false.
  if (impl_->sp && sp_get_port_handle(impl_->sp, &fd) != SP_OK) return false;
  if (fd < 0) return false;
  pollfd pf{fd, POLLIN, 0};
  // Both a poll error and a timeout give false.
  return ::poll(&pf, 1, static_cast<int>(timeout_ms)) > 0;
}

int TSerialPort::OutputWaiting() {
  if (impl_->sp) {
    const int n = sp_output_waiting(impl_->sp);
    return n < 0 ? -1 : n;
  }
  int n = 0;
  if (impl_->fd < 0 || ioctl(impl_->fd, TIOCOUTQ, &n) != 0) return -1;
  return n;
}

void TSerialPort::PurgeInput() {
  // Only one of the two handles is set at a time, so at most one flush runs.
  if (impl_->sp) sp_flush(impl_->sp, SP_BUF_INPUT);
  if (impl_->fd >= 0) tcflush(impl_->fd, TCIFLUSH);
}

void TSerialPort::PurgeOutput() {
  if (impl_->sp) sp_flush(impl_->sp, SP_BUF_OUTPUT);
  if (impl_->fd >= 0) tcflush(impl_->fd, TCOFLUSH);
}

std::vector<std::string> TSerialPort::ListPorts() {
  std::vector<std::string> names;
  sp_port** ports = nullptr;
  // If listing fails, the result is an empty list.
  if (sp_list_ports(&ports) != SP_OK) return names;
  // The library's array ends with a null entry.
  for (int i = 0; ports[i]; ++i) names.emplace_back(sp_get_port_name(ports[i]));
  sp_free_port_list(ports);
  return names;
}

}  // namespace tarnel
