#pragma once
// A link engine wired to the test instrument over one transport, in a private
// folder with its own LINK.INI and work folder.
#include <filesystem>
#include <memory>
#include <string>

#include "import/link/link_engine.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/instrument.h"

namespace tarnel::test {

enum class TPortKind { Com, Lpt, Usb, Tcp };
const char* PortName(TPortKind k);

// The usual contents: type 120, protocol 107, a measurement (7), a statistic (12)
// and a folder whose name tries to climb out of the work folder.
void FillInstrument(instrument::TInstrument& inst);
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed);
// The bytes of a file, empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p);

class TLinkRig {
  TTempDir temp_{"link_rig"};  // first, so that it goes last

 public:
  TLinkRig();
  ~TLinkRig();
  // Starts the instrument's front end and points LinkParams at it; false with a
  // gtest failure when it could not start.
  bool Start(TPortKind kind);
  TLink& Link() { return *LinkObj(); }
  // Regular files under a folder.
  static int FileCount(const std::filesystem::path& dir);

  instrument::TInstrument inst;
  std::filesystem::path dir, work, ini;

 private:
  std::unique_ptr<instrument::TPtyServer> pty_;
  std::unique_ptr<instrument::TTcpServer> tcp_;
  std::unique_ptr<instrument::TUsbSim> usb_;
};

}  // namespace tarnel::test
