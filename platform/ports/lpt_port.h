#pragma once
// Register access to a parallel port: the data register
// at offset 0, status at 1, control at 2 and the extended control register at 0x402
// of the port's base address. On Linux the registers are reached through ppdev
// (/dev/parportN for LPT(N+1)); bit 5 of the control register, the data direction,
// becomes PPDATADIR. Tests install a factory that hands out faked registers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnel {

enum : std::uint16_t { kLptData = 0, kLptStatus = 1, kLptControl = 2, kLptEcr = 0x402 };

class TLptRegisters {
 public:
  virtual ~TLptRegisters() = default;
  virtual std::uint8_t Read(std::uint16_t offset) = 0;
  virtual void Write(std::uint16_t offset, std::uint8_t value) = 0;
  // The I/O base address the driver reports, 0 when it reports none.
  virtual std::uint32_t BaseAddress() const { return 0; }
};

using TLptFactory = std::function<std::unique_ptr<TLptRegisters>(int port_number, std::string* error)>;

// LPTn (n from 1): the registers of that port, or null with a reason in *error.
std::unique_ptr<TLptRegisters> OpenLptRegisters(int port_number, std::string* error);
// Replaces ppdev (an empty factory restores it).
void SetLptFactory(TLptFactory factory);

}  // namespace tarnel
