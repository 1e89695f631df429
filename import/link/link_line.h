#pragma once
// The lines the link talks over, each kept for the life of the process: a serial
// device at its rate ("com:<device>@<baud>": another rate is another line, what was
// owed at the old one never comes at it), a TCP address ("tcp:<ip>:<port>"), a
// parallel port ("lpt:<n>") and the USB driver ("usb"). A line is what makes its
// byte ports, the clock of its waits and the ledger of the replies the instrument
// still owes on it; a port is handed its line when it opens. Ports, their opening
// and closing, the link objects and the reading windows come and go; the line's
// debts stay.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "import/link/link_clock.h"
#include "import/link/link_ledger.h"
#include "platform/ports/byte_port.h"

namespace tarnel {

// The byte port of a serial device; a test puts a stand-in line in its place. An
// empty factory: the real serial port.
using TSerialLineFactory =
    std::function<std::unique_ptr<TBytePort>(const std::string& device, const TSerialSettings& settings)>;
// The byte port of a TCP connection, made anew at each connect; a test puts a
// stand-in connection in its place. An empty factory: a real socket.
using TTcpLineFactory =
    std::function<std::unique_ptr<TBytePort>(const std::string& ip, int port, std::uint32_t timeout_ms)>;

class TLinkLine {
 public:
  TLinkLine() = default;
  TLinkLine(const TLinkLine&) = delete;
  TLinkLine& operator=(const TLinkLine&) = delete;

  // A byte port on the line (the serial port, a new TCP connection), not yet open;
  // null on a line whose driver stands in for it (the parallel port, USB).
  std::unique_ptr<TBytePort> OpenPort() const { return open_ ? open_() : nullptr; }
  // The clock of its waits: the link's (LinkLines().Clock()).
  TLinkClock& Clock() const { return LinkClock(); }
  TReplyLedger& Ledger() { return ledger_; }

 private:
  friend class TLinkLines;
  std::function<std::unique_ptr<TBytePort>()> open_;
  TReplyLedger ledger_;
};

class TLinkLines {
 public:
  // The line of the device at the settings' rate; its port opens with these settings.
  TLinkLine& Serial(const std::string& device, const TSerialSettings& settings);
  // The line of the address; each connection opens with this time-out.
  TLinkLine& Tcp(const std::string& ip, int port, std::uint32_t timeout_ms);
  TLinkLine& Lpt(int port);
  TLinkLine& Usb();

  // A stand-in is another line: what was owed on the lines it replaces is forgotten,
  // on those only.
  void SetSerialFactory(TSerialLineFactory factory);
  void SetTcpFactory(TTcpLineFactory factory);
  // The parallel port's and the USB driver's stand-ins are set with their drivers
  // (platform/ports): forgets what was owed on the lines of a kind ("com", "tcp",
  // "lpt", "usb").
  void Forget(const std::string& kind);

  // The clock of every line's waits, and of the link's pauses. Null puts the steady
  // clock back.
  void SetClock(TLinkClock* clock);
  TLinkClock& Clock();

 private:
  TLinkLine& Line(const std::string& name);
  std::map<std::string, TLinkLine> lines_;
  TSerialLineFactory serial_;
  TTcpLineFactory tcp_;
  TLinkClock* clock_ = nullptr;
};

// The lines of the process.
TLinkLines& LinkLines();

}  // namespace tarnel
