#pragma once
// A simulated data collector: answers the collector's 7-byte commands with its
// blocks over a pseudo-terminal, and the USB identify and block-read commands over
// the simulated USB driver library, with faults on chosen blocks.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/instrument/instrument.h"

namespace tarnel::instrument {

// One measurement as the collector keeps it.
struct TCollectorEntry {
  std::int32_t number = 0;  // serial blocks carry it; USB blocks are numbered by the request
  int year = 2024, month = 1, day = 1;
  std::array<std::int16_t, 42> tenths{};  // the serial block's values
  std::array<float, 42> values{};         // USB: value, kurtosis and presence per cell
  std::array<float, 42> kurtosis{};
  std::array<std::uint32_t, 42> present{};
  std::string name;       // USB only, Windows code page
  std::uint8_t flag = 0;  // the serial block's byte 7
};

class TCollectorSim {
 public:
  // The firmware's hello and acknowledgement.
  std::int16_t hello = 0, ack = 0;
  bool answers_hello = true;
  std::map<int, TCollectorEntry> blocks;
  std::set<int> empty;  // answered with the empty-block value
  int end_at = -1;      // from this block on the collector holds nothing further
  // Faults: how many times a block is not answered, is sent with a bad checksum,
  // or (serial only) comes short; -1 always.
  std::map<int, int> silent, bad_checksum, short_block;
  std::int32_t device_type = 20;

  // Values the host sent over the serial port, in order.
  std::vector<std::int16_t> Received();
  std::vector<int> UsbRequests();

  TByteServer SerialServer();
  TByteServer UsbServer();

  // The frames themselves.
  std::string SerialBlock(const TCollectorEntry& e, bool bad_sum) const;
  std::string UsbBlock(const TCollectorEntry* e, bool bad_sum) const;

 private:
  std::vector<std::string> ServeSerial(std::string& buf, const std::uint8_t* b, std::size_t n);
  std::vector<std::string> ServeUsb(const std::uint8_t* b, std::size_t n);
  bool Take(std::map<int, int>& faults, int block);
  std::mutex mu_;
  std::vector<std::int16_t> received_;
  std::vector<int> usb_requests_;
};

}  // namespace tarnel::instrument
