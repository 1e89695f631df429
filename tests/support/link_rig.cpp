/*
 * Helpers for link tests and a rig that joins one link object to the test instrument over one
 * chosen transport. The constructor puts LINK.INI and the work folder in the rig's temp folder.
 * Start creates the link object, sets LinkParams for one try with short waits and starts the
 * transport's front end. The destructor destroys every link object before it drops the servers,
 * then clears the LPT factory and the USB library path.
 */
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "import/link/link_line.h"
#include "import/link/link_util.h"
#include "platform/files/file_io.h"
#include "platform/ports/lpt_port.h"
#include "platform/ports/zqusb.h"

namespace tarnel::test {

using namespace instrument;

const char* PortName(TPortKind k) {
  switch (k) {
    case TPortKind::Com:
      return "Com";
    case TPortKind::Lpt:
      return "Lpt";
    case TPortKind::Usb:
      return "Usb";
    case TPortKind::Tcp:
      return "Tcp";
  }
  return "?";
}

// Bytes that vary with position and seed, wrapping modulo 256: for seed 1, byte 0 is 1 and byte 8
// is 1 + 248 + 1 = 250.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 3));
  return v;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
  auto s = ReadWholeFile(p);
  return s ? std::vector<std::uint8_t>(s->begin(), s->end()) : std::vector<std::uint8_t>{};
}

void FillInstrument(TInstrument& inst) {
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  inst.block_payload = 57;
  inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), Pattern(171, 1));  // three blocks
  inst.AddEntry(MakeEntry(12, 255, 12, 2, "B", 2020, 12, 31, 23, 59, 58), Pattern(100, 2));
  inst.AddEntry(MakeEntry(2, 1, 2, 9, "..", 2020, 1, 1, 0, 0, 0), {});
}

TLinkRig::TLinkRig() {
  dir = temp_.Path();
  work = dir / "work";
  ini = dir / "LINK.INI";
  // Cleared here and again in the destructor, so a stop raised in one test is not seen by the
  // next.
  LinkStopFlag = false;
}

TLinkRig::~TLinkRig() {
  while (LinkObj()) DestroyLinkObj();
  pty_.reset();
  tcp_.reset();
  usb_.reset();
  SetLptFactory({});
  SetZQUSBLibraryPath("");
  LinkStopFlag = false;
}

bool TLinkRig::Start(TPortKind kind) {
  // A failed creation is reported but Start goes on; each case that breaks out of the switch
  // reaches the failure below with its error text.
  EXPECT_EQ(CreateLinkObj(ini.string(), work.string(), nullptr, 0, kProgramLink), 1);
  TLinkParams& p = LinkParams;
  p.RepeatCount = 1;
  p.Types = "$0E";
  p.EthernetTimeOut = 150;
  p.LptTimeOut = 5;
  std::string error;
  switch (kind) {
    case TPortKind::Com:
      pty_ = std::make_unique<TPtyServer>(inst);
      if (!pty_->Start(&error)) break;
      p.Status = lsCom;
      p.ComPort = 1;
      p.ComDevices[0] = pty_->DevicePath();
      return true;
    case TPortKind::Lpt:
      SetLptFactory(TLptPeer::Factory(inst));
      LinkLines().Forget("lpt");
      p.Status = lsLpt;
      return true;
    case TPortKind::Usb:
      usb_ = std::make_unique<TUsbSim>(inst, TARNEL_USB_SIM);
      if (!usb_->Loaded()) {
        error = "simulated USB driver library not loaded";
        break;
      }
      SetZQUSBLibraryPath(TARNEL_USB_SIM);
      LinkLines().Forget("usb");
      p.Status = lsUsb;
      return true;
    case TPortKind::Tcp:
      tcp_ = std::make_unique<TTcpServer>(inst);
      // Port 0 is passed, and the server's port is then read back into LinkParams.
      if (!tcp_->Start(0, &error)) break;
      p.Status = lsEthernet;
      p.IP = "127.0.0.1";
      p.EthernetPort = tcp_->Port();
      return true;
  }
  ADD_FAILURE() << PortName(kind) << ": " << error;
  return false;
}

int TLinkRig::FileCount(const std::filesystem::path& d) {
  int n = 0;
  std::error_code ec;
  // A missing folder counts 0 files; only regular files are counted, not folders.
  if (!std::filesystem::exists(d, ec)) return 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(d))
    if (e.is_regular_file()) ++n;
  return n;
}

}  // namespace tarnel::test
