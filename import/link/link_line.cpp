/*
 * Keeps one TLinkLine per name for the process and hands out references to it. std::map never
 * moves its elements, so a line a port holds stays put as other lines are added. Serial and Tcp
 * install an opener, while Lpt and Usb leave none.
 */
#include "import/link/link_line.h"

#include <utility>

namespace tarnel {

// operator[] makes an empty line on first use. A second call with the same name returns that line,
// and Serial and Tcp then only replace its opener.
TLinkLine& TLinkLines::Line(const std::string& name) { return lines_[name]; }

TLinkLine& TLinkLines::Serial(const std::string& device, const TSerialSettings& settings) {
  TLinkLine& line = Line("com:" + device + "@" + std::to_string(settings.baud));
  // Captures this rather than the factory, so a factory set later is used at the next OpenPort of
  // an existing line.
  line.open_ = [this, device, settings]() -> std::unique_ptr<TBytePort> {
    return serial_ ? serial_(device, settings) : std::make_unique<TSerialBytePort>(device, settings);
  };
  return line;
}

TLinkLine& TLinkLines::Tcp(const std::string& ip, int port, std::uint32_t timeout_ms) {
  TLinkLine& line = Line("tcp:" + ip + ":" + std::to_string(port));
  line.open_ = [this, ip, port, timeout_ms]() -> std::unique_ptr<TBytePort> {
    return tcp_ ? tcp_(ip, port, timeout_ms) : std::make_unique<TTcpBytePort>(ip, port, timeout_ms, timeout_ms);
  };
  return line;
}

TLinkLine& TLinkLines::Lpt(int port) { return Line("lpt:" + std::to_string(port)); }
TLinkLine& TLinkLines::Usb() { return Line("usb"); }

void TLinkLines::SetSerialFactory(TSerialLineFactory factory) {
  serial_ = std::move(factory);
  Forget("com");
}

void TLinkLines::SetTcpFactory(TTcpLineFactory factory) {
  tcp_ = std::move(factory);
  Forget("tcp");
}

// The line stays (a port may hold it); its ledger starts anew.
void TLinkLines::Forget(const std::string& kind) {
  for (auto& [name, line] : lines_) {
    // Matches the kind followed by ':' or by nothing. "com" matches "com:dev@9600", "usb" matches
    // "usb", and "tcp" does not match "tcpx".
    const bool of_kind =
        name.compare(0, kind.size(), kind) == 0 && (name.size() == kind.size() || name[kind.size()] == ':');
    if (of_kind) line.ledger_ = TReplyLedger{};
  }
}

void TLinkLines::SetClock(TLinkClock* clock) { clock_ = clock; }
TLinkClock& TLinkLines::Clock() { return clock_ ? *clock_ : SteadyLinkClock(); }

TLinkLines& LinkLines() {
  static TLinkLines lines;
  return lines;
}

TLinkClock& LinkClock() { return LinkLines().Clock(); }

}  // namespace tarnel
