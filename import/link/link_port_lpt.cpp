/*
 * Drives an instrument over a parallel port one byte at a time through its registers, with every
 * wait counted in units of LptTimeOut milliseconds (unit_). Open maps the registers and joins the
 * shared LPT line. Write and Read pass bytes through SendByte and ReceiveByte, which poll the
 * status register under a time limit and toggle control bits as a handshake. Reg and SetReg guard
 * each register access and do nothing once the port is closed or the stop flag is raised.
 */
#include "import/link/link_ports.h"

#include "import/link/link_clock.h"
#include "import/link/link_line.h"
#include "import/link/link_port_waits.h"
#include "import/link/link_util.h"
#include "platform/ports/lpt_port.h"

namespace tarnel {

TLptLinkPort::TLptLinkPort() = default;
TLptLinkPort::~TLptLinkPort() { Close(); }

int TLptLinkPort::Open(TLinkParams& p) {
  Close();
  error_.clear();
  unit_ = p.LptTimeOut;
  if (p.LptDosDriver) {
    error_ =
        "the resident DOS port service (software interrupt 0x0F) does not exist on Linux; "
        "switch the DOS driver off to use the parallel port through ppdev";
    return leInitDriverLpt;
  }
  std::string why;
  regs_ = OpenLptRegisters(p.LptPort, &why);
  std::uint32_t base = regs_ ? regs_->BaseAddress() : 0;
  // The fallback base is only recorded in the settings: LPT1 without an address from the registers
  // gives 0x378, any port other than 1 or 2 gives 0.
  if (base == 0) base = p.LptPort == 1 ? 0x378 : p.LptPort == 2 ? 0x278 : 0;
  p.LptBaseAddress = base;
  if (!regs_) {
    error_ = "LPT" + std::to_string(p.LptPort) + ": " + why;
    return leInitDriverLpt;
  }
  // Bidirectional (PS/2) mode in the extended control register.
  regs_->Write(kLptEcr, static_cast<std::uint8_t>((regs_->Read(kLptEcr) & 0x0F) | 0x30));
  open_ = true;
  UseLine(LinkLines().Lpt(p.LptPort));
  return 1;
}

void TLptLinkPort::Close() {
  if (regs_ && open_) LeaveLine(unit_);
  regs_.reset();
  open_ = false;
}

void TLptLinkPort::Purge() {
  if (regs_ && open_) Absorb(0, unit_);
}

int TLptLinkPort::Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) {
  if (!regs_ || !open_) return -1;
  // A byte begun is taken whole, however short the wait for one.
  return max > 0 && ReceiveByte(to[0], wait_ms, unit_) ? 1 : 0;
}

std::uint8_t TLptLinkPort::Reg(std::uint16_t offset) {
  if (!regs_ || !open_ || LinkStopFlag) return 0;
  return regs_->Read(offset);
}

void TLptLinkPort::SetReg(std::uint16_t offset, std::uint8_t value) {
  if (!regs_ || !open_ || LinkStopFlag) return;
  regs_->Write(offset, value);
}

bool TLptLinkPort::SendByte(std::uint8_t b, std::uint32_t t) {
  const std::uint32_t start = LinkTicks();
  // Waits up to t ms while status bit 0x80 is set, then puts the byte on the data register and
  // pulses control bit 0x01 high and back low.
  while ((Reg(kLptStatus) & 0x80) != 0 && !LinkStopFlag) {
    if (LinkTicksSince(start) >= t) return false;
    PollPause();
  }
  SetReg(kLptData, b);
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x01));
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x01));
  return true;
}

bool TLptLinkPort::ReceiveByte(std::uint8_t& b, std::uint32_t t, std::uint32_t ack) {
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x02));
  std::uint32_t start = LinkTicks();
  while ((Reg(kLptStatus) & 0x40) != 0) {
    if (LinkTicksSince(start) >= t || LinkStopFlag) {
      SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x02));
      return false;
    }
    PollPause();
  }
  bool ok = true;
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x20));
  b = Reg(kLptData);
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x02));
  start = LinkTicks();
  // Status bit 0x40 must set again within ack ms; if it does not, b still holds the byte but false
  // is returned.
  while ((Reg(kLptStatus) & 0x40) == 0 && !LinkStopFlag) {
    if (LinkTicksSince(start) >= ack) {
      ok = false;
      break;
    }
    PollPause();
  }
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x20));
  return ok;
}

int TLptLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !regs_ || !open_) return TLinkPort::Write(bytes, count);
  for (std::size_t i = 0; i < count; ++i)
    if (!SendByte(bytes[i], i == 0 ? 10 * unit_ : unit_) || LinkStopFlag) return TLinkPort::Write(bytes, count);
  return 1;
}

// The first byte within 20 units, each further one within a unit of the one before.
int TLptLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !regs_ || !open_) return TLinkPort::Read(buffer, count);
  TReplyWaits w;
  w.first_ms = 20 * unit_;
  // With a unit of 50 and an 8-byte reply: 1000 ms for the first byte, 400 ms for the whole reply,
  // 50 ms between bytes.
  w.window_ms = static_cast<std::uint32_t>(count) * unit_;
  w.gap_ms = unit_;
  return AwaitReply(buffer, count, w);
}

void TLptLinkPort::PauseAfterWrite() { LinkDelay(1); }

std::uint32_t TLptLinkPort::ReplyWaitMs(std::size_t reply_len) const {
  // This is Read's first-byte wait plus its window, e.g. (20 + 8) * 50 = 1400 ms.
  return static_cast<std::uint32_t>((20 + reply_len) * unit_);
}

}  // namespace tarnel
