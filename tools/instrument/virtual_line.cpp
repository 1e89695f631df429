/*
 * Puts a simulated instrument behind one line whose timing runs on a virtual clock. FromHost hands
 * what the host writes to a command reader and queues each timed reply in on_way_. Start times are
 * spaced by the line's pace and by busy_until_us_, so replies never overlap. Arrive moves the
 * bytes that have come by the clock's time onto a connection's queue, and Take hands them out.
 * TPort, TLpt and TUsb call Arrive before looking at a queue. The Install methods point the link's
 * factories and clock at this line.
 */
#include "tools/instrument/virtual_line.h"

#include <algorithm>
#include <cstring>

#include "import/link/link_line.h"
#include "import/link/link_ports.h"
#include "platform/ports/zqusb.h"

namespace tarnel::instrument {

// A sleep of 0, or of at least one step, is exact. A shorter sleep runs to the end of the step, or
// to the next byte if that is sooner, but never ends before the exact time. For example, with a 10
// ms step at time 0, a 2 ms sleep ends at 5000 µs if a byte is due at 5000, and at 2000 µs if one
// is due at 1000.
void TVirtualClock::Sleep(std::uint32_t ms) {
  const std::uint64_t exact = now_us_ + std::uint64_t{ms} * 1000;
  if (ms == 0 || ms >= step_ms_) {
    now_us_ = exact;
    return;
  }
  std::uint64_t until = now_us_ + std::uint64_t{step_ms_} * 1000;
  if (next_byte_us_ > 0 && next_byte_us_ < until) until = std::max(exact, next_byte_us_);
  now_us_ = until;
}

// A serial port on connection 0, or a TCP connection made anew at each opening.
class TVirtualLine::TPort final : public TBytePort {
 public:
  TPort(TVirtualLine& line, bool connects) : line_(line), connects_(connects) {}
  // A connecting port gives up its old connection and takes a new one. A serial port reuses
  // connection 0 and drops whatever came while it was closed, after Arrive has delivered
  // everything due by now.
  bool Open() override {
    if (connects_) {
      Close();
      conn_ = line_.OpenConnection();
      return true;
    }
    line_.Arrive();
    Drop();
    line_.Conn(conn_).open = true;
    return true;
  }
  void Close() override {
    line_.Arrive();
    Drop();
    line_.Conn(conn_).open = false;
  }
  bool IsOpen() const override { return line_.Conn(conn_).open; }
  int Write(const void* data, int count) override {
    if (!IsOpen()) return -1;
    line_.FromHost(conn_, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count));
    return count;
  }
  int Read(void* buffer, int count, std::uint32_t timeout_ms) override {
    if (!IsOpen()) return -1;
    WaitReadable(timeout_ms);
    return static_cast<int>(line_.Take(conn_, static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(count)));
  }
  bool WaitReadable(std::uint32_t timeout_ms) override {
    return line_.WaitInput(conn_, line_.clock_.NowUs() + std::uint64_t{timeout_ms} * 1000);
  }
  int Queued() override {
    if (!IsOpen()) return -1;
    line_.Arrive();
    return static_cast<int>(line_.Queued(conn_));
  }
  void PurgeInput() override {
    line_.Arrive();
    Drop();
  }

 private:
  void Drop() { line_.Take(conn_, nullptr, line_.Queued(conn_)); }
  TVirtualLine& line_;
  bool connects_;
  int conn_ = 0;
};

// The parallel port's handshake on connection 0, which stays open: the instrument
// holds a byte until it is taken.
class TVirtualLine::TLpt final : public TLptHandshake {
 public:
  explicit TLpt(TVirtualLine& line) : line_(line) {}

 protected:
  void Heard(std::uint8_t b) override { line_.FromHost(0, &b, 1); }
  bool Pending() override {
    line_.Arrive();
    return line_.Queued(0) > 0;
  }
  // Reads the oldest byte without removing it; call it only after Pending returned true.
  std::uint8_t Front() override { return static_cast<std::uint8_t>(line_.Conn(0).queued[line_.Conn(0).head]); }
  void Pop() override { line_.Take(0, nullptr, 1); }

 private:
  TVirtualLine& line_;
};

// The driver's entry points on the line installed for USB. Like the simulated
// driver library: closing drops what is queued, and a read of more than has come
// by its time fails.
struct TVirtualLine::TUsb {
  // A function-local static, so that the capture-less entry points in kEntries can find the
  // installed line.
  static TVirtualLine*& Line() {
    static TVirtualLine* line = nullptr;
    return line;
  }
  static int Init() {
    if (!Line()) return 1;
    Line()->Arrive();
    Line()->Conn(0).open = true;
    return 0;
  }
  static int Done() {
    if (!Line()) return 1;
    Line()->Arrive();
    Line()->Take(0, nullptr, Line()->Queued(0));
    Line()->Conn(0).open = false;
    return 0;
  }
  static int Version() { return 600; }
  static int Write(void* buffer, int count, std::int32_t* transferred, int) {
    if (!Line() || count < 0) return 1;
    Line()->FromHost(0, static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(count));
    if (transferred) *transferred = count;
    return 0;
  }
  // All or nothing: on a time-out, nothing is taken and the bytes stay queued for a later read. A
  // negative time-out counts as 0.
  static int Read(void* buffer, int count, std::int32_t* transferred, int timeout_ms) {
    if (transferred) *transferred = 0;
    TVirtualLine* line = Line();
    if (!line || count < 0) return 1;
    const auto n = static_cast<std::size_t>(count);
    const std::uint64_t until = line->clock_.NowUs() + static_cast<std::uint64_t>(std::max(timeout_ms, 0)) * 1000;
    if (!line->WaitBytes(0, n, until)) return 1;
    line->Take(0, static_cast<std::uint8_t*>(buffer), n);
    if (transferred) *transferred = count;
    return 0;
  }
  static constexpr TZQUSBEntryPoints kEntries = {&Init, &Done, &Version, &Write, &Read};
};

// Connection 0 serves the serial, parallel and USB ports; TCP connections start at index 1.
TVirtualLine::TVirtualLine(TInstrument& inst, TVirtualClock& clock, std::uint32_t bytes_per_s)
    : inst_(inst), clock_(clock), bytes_per_s_(bytes_per_s) {
  conns_.emplace_back();
}

TVirtualLine::~TVirtualLine() {
  if (TUsb::Line() == this) TUsb::Line() = nullptr;
}

std::unique_ptr<TBytePort> TVirtualLine::MakePort() { return std::make_unique<TPort>(*this, false); }

void TVirtualLine::Install() {
  LinkLines().SetClock(&clock_);
  LinkLines().SetSerialFactory([this](const std::string&, const TSerialSettings&) { return MakePort(); });
}

void TVirtualLine::Uninstall() {
  LinkLines().SetSerialFactory({});
  LinkLines().SetClock(nullptr);
}

std::unique_ptr<TBytePort> TVirtualLine::MakeConnection() { return std::make_unique<TPort>(*this, true); }

void TVirtualLine::InstallTcp(TTcpRouting routing) {
  routing_ = routing;
  own_readers_ = routing == TTcpRouting::Own;
  LinkLines().SetClock(&clock_);
  LinkLines().SetTcpFactory([this](const std::string&, int, std::uint32_t) { return MakeConnection(); });
}

std::unique_ptr<TLptRegisters> TVirtualLine::MakeLptRegisters() { return std::make_unique<TLpt>(*this); }

void TVirtualLine::InstallLpt() {
  Conn(0).open = true;
  LinkLines().SetClock(&clock_);
  SetLptFactory([this](int, std::string*) { return MakeLptRegisters(); });
  LinkLines().Forget("lpt");
}

// From now on, FromHost pads each reply to a multiple of 64 bytes.
void TVirtualLine::InstallUsb() {
  packet_ = 64;
  TUsb::Line() = this;
  LinkLines().SetClock(&clock_);
  SetZQUSBEntryPoints(&TUsb::kEntries);
  LinkLines().Forget("usb");
}

void TVirtualLine::UninstallAll() {
  LinkLines().SetSerialFactory({});
  LinkLines().SetTcpFactory({});
  SetLptFactory({});
  LinkLines().Forget("lpt");
  if (TUsb::Line() == this) {
    SetZQUSBEntryPoints(nullptr);
    TUsb::Line() = nullptr;
    LinkLines().Forget("usb");
  }
  LinkLines().SetClock(nullptr);
}

// Arrive runs first, so bytes that have already come are routed before the new connection can
// receive them.
int TVirtualLine::OpenConnection() {
  Arrive();
  conns_.emplace_back();
  conns_.back().open = true;
  return static_cast<int>(conns_.size() - 1);
}

// Rounded down: at 960 bytes/s, 96 bytes take 100000 µs.
std::uint64_t TVirtualLine::ByteUs(std::size_t n) const { return n * 1000000 / bytes_per_s_; }

// The bytes that have come are floor((now - start) * pace / 1e6); at 960 bytes/s, 50000 µs gives
// 48. Under Own, a closed connection loses its bytes. Under Newest, the highest-numbered open
// connection gets them, and they are dropped when none is open. A reply leaves the deque only when
// it has been fully sent.
void TVirtualLine::Arrive() {
  const std::uint64_t now = clock_.NowUs();
  if (next_due_us_ == 0 || now < next_due_us_) return;
  while (!on_way_.empty()) {
    TOnWay& w = on_way_.front();
    const std::size_t come =
        now < w.start_us ? 0 : std::min<std::uint64_t>(w.bytes.size(), (now - w.start_us) * bytes_per_s_ / 1000000);
    if (come > w.sent) {
      int to = -1;
      if (routing_ == TTcpRouting::Own) {
        if (Conn(w.conn).open) to = w.conn;
      } else {
        for (int c = static_cast<int>(conns_.size()) - 1; c >= 0 && to < 0; --c)
          if (Conn(c).open) to = c;
      }
      if (to >= 0) Conn(to).queued.append(w.bytes, w.sent, come - w.sent);
      w.sent = come;
    }
    if (w.sent < w.bytes.size()) break;
    on_way_.pop_front();
  }
  next_due_us_ = NextUs();
  clock_.SetNextByte(next_due_us_);
}

void TVirtualLine::SwitchOff() {
  Arrive();
  // What of a reply under way has come is on its connection already.
  on_way_.clear();
  // Resetting busy_until_us_ means the next reply does not wait behind replies that were dropped.
  busy_until_us_ = clock_.NowUs();
  next_due_us_ = NextUs();
  clock_.SetNextByte(next_due_us_);
}

bool TVirtualLine::WaitInput(int conn, std::uint64_t until_us) { return WaitBytes(conn, 1, until_us); }

// Jumps the clock straight to each byte's due time. When no byte is due, or the next one comes
// after until_us, it jumps to until_us and checks one last time.
bool TVirtualLine::WaitBytes(int conn, std::size_t count, std::uint64_t until_us) {
  Arrive();
  while (Queued(conn) < count) {
    const std::uint64_t next = NextUs();
    if (next == 0 || next > until_us) {
      clock_.AdvanceTo(until_us);
      Arrive();
      return Queued(conn) >= count;
    }
    clock_.AdvanceTo(next);
    Arrive();
  }
  return true;
}

std::size_t TVirtualLine::Take(int conn, std::uint8_t* to, std::size_t n) {
  TConn& c = Conn(conn);
  n = std::min(n, c.queued.size() - c.head);
  if (to && n) std::memcpy(to, c.queued.data() + c.head, n);
  c.head += n;
  // Once everything has been read, the buffer is emptied so that head returns to 0.
  if (c.head >= c.queued.size()) {
    c.queued.clear();
    c.head = 0;
  }
  return n;
}

// Gives the due time of byte index sent. At 960 bytes/s, the first byte is due at 1042 µs, when
// Arrive's floor first counts one byte; at 1041 µs it would count none.
std::uint64_t TVirtualLine::NextUs() const {
  if (on_way_.empty()) return 0;
  const TOnWay& w = on_way_.front();
  // Rounded up, so that the byte has come by then.
  return w.start_us + ((w.sent + 1) * 1000000 + bytes_per_s_ - 1) / bytes_per_s_;
}

void TVirtualLine::FromHost(int conn, const std::uint8_t* bytes, std::size_t count) {
  // The reply clock starts when the written bytes have crossed the line. Under Own, each
  // connection parses with its own reader; otherwise all connections share reader_.
  const std::uint64_t heard = clock_.NowUs() + ByteUs(count);
  TCommandReader& reader = own_readers_ ? Conn(conn).reader : reader_;
  for (TTimedReply& r : reader.ServeTimed(inst_, bytes, count)) {
    // Pads up to a whole packet: with 64-byte packets, a 70-byte reply becomes 128 bytes.
    if (packet_ > 0 && r.bytes.size() % packet_) r.bytes.resize((r.bytes.size() / packet_ + 1) * packet_, '\0');
    std::uint64_t start = std::max(heard, busy_until_us_) + std::uint64_t(std::max(r.delay_ms, 0)) * 1000;
    if (r.split_at > 0 && r.split_at < r.bytes.size()) {
      on_way_.push_back({start, r.bytes.substr(0, r.split_at), 0, conn});
      // The second part starts once the first part has been sent, plus split_gap_ms.
      start += ByteUs(r.split_at) + std::uint64_t(std::max(r.split_gap_ms, 0)) * 1000;
      r.bytes.erase(0, r.split_at);
    }
    // The next reply cannot start before this reply's last byte.
    busy_until_us_ = start + ByteUs(r.bytes.size());
    on_way_.push_back({start, std::move(r.bytes), 0, conn});
  }
  next_due_us_ = NextUs();
  clock_.SetNextByte(next_due_us_);
}

}  // namespace tarnel::instrument
