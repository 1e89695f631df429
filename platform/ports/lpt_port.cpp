/*
 * Hands out parallel-port registers, either from an installed factory or through Linux ppdev. The
 * ppdev path claims /dev/parport(n-1) and wraps the descriptor in TPpdevRegisters, which turns
 * register offsets into ppdev ioctls. SetLptFactory and OpenLptRegisters share one function-local
 * factory, and while it is empty OpenLptRegisters falls through to ppdev.
 */
#include "platform/ports/lpt_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnel {

namespace {

TLptFactory& Factory() {
  // Being a function-local static, it is built on first use, whatever the order of static
  // initialisation.
  static TLptFactory f;
  return f;
}

class TPpdevRegisters final : public TLptRegisters {
 public:
  explicit TPpdevRegisters(int fd) : fd_(fd) {}
  ~TPpdevRegisters() override {
    // The object owns the descriptor it was given. It releases the claim before closing the
    // descriptor.
    ioctl(fd_, PPRELEASE);
    ::close(fd_);
  }
  std::uint8_t Read(std::uint16_t offset) override {
    unsigned char v = 0;
    switch (offset) {
      case kLptData:
        ioctl(fd_, PPRDATA, &v);
        break;
      case kLptStatus:
        ioctl(fd_, PPRSTATUS, &v);
        break;
      case kLptControl:
        ioctl(fd_, PPRCONTROL, &v);
        // Bit 5 is reported from the last direction this object set, so a read-modify-write of the
        // control register keeps the direction.
        if (reverse_) v |= 0x20;
        break;
      default:
        break;  // the extended register is the kernel driver's: it keeps the port bidirectional
    }
    return v;
  }
  void Write(std::uint16_t offset, std::uint8_t value) override {
    unsigned char v = value;
    switch (offset) {
      case kLptData:
        ioctl(fd_, PPWDATA, &v);
        break;
      case kLptControl: {
        const int reverse = (value & 0x20) ? 1 : 0;
        // PPDATADIR is issued only when bit 5 changes. For example, writing 0x24 after 0x04
        // switches to reverse once and then writes 0x04 as control.
        if (reverse != reverse_) {
          ioctl(fd_, PPDATADIR, &reverse);
          reverse_ = reverse;
        }
        // Only the low four bits go to PPWCONTROL.
        v = static_cast<unsigned char>(value & 0x0F);
        ioctl(fd_, PPWCONTROL, &v);
        break;
      }
      default:
        break;
    }
  }

 private:
  int fd_;
  int reverse_ = 0;
};

}  // namespace

void SetLptFactory(TLptFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TLptRegisters> OpenLptRegisters(int port_number, std::string* error) {
  if (Factory()) return Factory()(port_number, error);
  std::string dummy;
  // A null error pointer is redirected to a local string, so the failure paths below can write to
  // it without checks.
  if (!error) error = &dummy;
  if (port_number < 1) {
    *error = "no parallel port " + std::to_string(port_number);
    return nullptr;
  }
  // LPT1 is /dev/parport0.
  const std::string device = "/dev/parport" + std::to_string(port_number - 1);
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = device + ": " + std::strerror(errno);
    return nullptr;
  }
  // If the claim fails, the descriptor is closed before returning, so nothing is left open.
  if (ioctl(fd, PPCLAIM) != 0) {
    *error = device + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TPpdevRegisters>(fd);
}

}  // namespace tarnel
