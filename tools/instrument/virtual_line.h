#pragma once
// The instrument behind a line on a virtual clock: time passes only while the link
// waits, so that a transfer of minutes takes no real time. What the host writes
// reaches the instrument as the line carries it; the instrument answers each
// request in order, once its time has passed and it finished the reply before, and
// the reply comes at the line's pace. Every wait of a stand-in port jumps the clock
// to the next byte or to its end.
//
// The same line serves every port the link has: a serial port (bytes that come
// while the host has the port closed are lost, as on a real line), TCP connections
// (each opening a new one; a late reply is lost with its connection, or, behind a
// serial-to-network converter, comes on the connection open when it comes), the
// parallel port's registers and the USB driver's entry points.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "import/link/link_clock.h"
#include "platform/ports/byte_port.h"
#include "platform/ports/lpt_port.h"
#include "tools/instrument/instrument.h"

namespace tarnel::instrument {

class TVirtualClock final : public TLinkClock {
 public:
  std::uint32_t Ticks() override { return static_cast<std::uint32_t>(now_us_ / 1000); }
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowUs() const { return now_us_; }
  void AdvanceTo(std::uint64_t us) {
    if (us > now_us_) now_us_ = us;
  }
  // A sleep shorter than step_ms runs on to the step, or to the next byte due if it
  // comes first: the link's pauses and polls take up to a step longer, which no
  // reply's order depends on, in a tenth of the turns. 1: every sleep is exact.
  void SetStep(std::uint32_t step_ms) { step_ms_ = step_ms; }
  // When the next byte comes to the host; 0 none (the line keeps it).
  void SetNextByte(std::uint64_t us) { next_byte_us_ = us; }

 private:
  std::uint64_t now_us_ = 0;
  std::uint32_t step_ms_ = 1;
  std::uint64_t next_byte_us_ = 0;
};

// Where a reply goes that comes after its TCP connection was closed.
enum class TTcpRouting {
  Own,     // nowhere: it belonged to its connection
  Newest,  // to the connection open when it comes (one serial line behind)
};

class TVirtualLine {
 public:
  // bytes_per_s: the line's pace both ways.
  TVirtualLine(TInstrument& inst, TVirtualClock& clock, std::uint32_t bytes_per_s = 960);
  ~TVirtualLine();
  // A port on the line for the host; one at a time.
  std::unique_ptr<TBytePort> MakePort();
  // While set, the link's clock and its serial ports are the line's.
  void Install();
  void Uninstall();
  // The same for TCP: every connect opens a new connection on the line.
  std::unique_ptr<TBytePort> MakeConnection();
  void InstallTcp(TTcpRouting routing);
  // The parallel port's registers with the instrument behind them.
  std::unique_ptr<TLptRegisters> MakeLptRegisters();
  void InstallLpt();
  // The USB driver's entry points (one line at a time); replies come in whole 64-byte
  // packets.
  void InstallUsb();
  // Puts every factory and the clock back.
  void UninstallAll();
  // The instrument switched off or its cable pulled: what it had still to send never
  // comes; a reply under way ends where it is.
  void SwitchOff();

 private:
  class TPort;
  class TLpt;
  struct TUsb;
  struct TConn {
    bool open = false;
    std::string queued;  // what has come and the host has not read, from head on
    std::size_t head = 0;
    TCommandReader reader;
  };
  std::uint64_t ByteUs(std::size_t n) const;
  // Moves what has come by now to the connections, or drops it where none is open.
  void Arrive();
  // Waits for input on the connection until the time; true when some is there.
  bool WaitInput(int conn, std::uint64_t until_us);
  // Waits until count bytes are there or the time passed.
  bool WaitBytes(int conn, std::size_t count, std::uint64_t until_us);
  void FromHost(int conn, const std::uint8_t* bytes, std::size_t count);
  int OpenConnection();
  std::size_t Queued(int conn) const {
    const TConn& c = Conn(conn);
    return c.queued.size() - c.head;
  }
  const TConn& Conn(int conn) const { return conns_[static_cast<std::size_t>(conn)]; }
  TConn& Conn(int conn) { return conns_[static_cast<std::size_t>(conn)]; }
  std::size_t Take(int conn, std::uint8_t* to, std::size_t n);
  // When the next byte comes, or 0 when none is on its way.
  std::uint64_t NextUs() const;
  // A reply on its way from the connection it answers: its byte i comes at
  // start_us + ByteUs(i + 1).
  struct TOnWay {
    std::uint64_t start_us;
    std::string bytes;
    std::size_t sent = 0;
    int conn = 0;
  };

  TInstrument& inst_;
  TVirtualClock& clock_;
  std::uint32_t bytes_per_s_;
  TTcpRouting routing_ = TTcpRouting::Newest;
  bool own_readers_ = false;
  std::size_t packet_ = 0;  // replies padded to whole packets of this size
  TCommandReader reader_;
  std::uint64_t busy_until_us_ = 0;
  std::deque<TOnWay> on_way_;
  std::vector<TConn> conns_;
  // When the next byte comes (NextUs), kept for the waits' polls.
  std::uint64_t next_due_us_ = 0;
};

}  // namespace tarnel::instrument
