#pragma once
// A test instrument: answers the link protocol from a description of its contents
// (device information, measurement list, stored objects), and can inject faults.
// Front ends serve it over a pseudo-terminal, TCP on 127.0.0.1, faked parallel-port
// registers and the simulated USB driver library.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "import/link/link_protocol.h"
#include "platform/ports/lpt_port.h"

namespace tarnel::instrument {

enum class TFaultKind {
  BadChecksum,  // the reply's checksum is wrong
  ShortReply,   // the reply lacks its last `value` bytes
  Silence,      // no reply at all
  BlockSize,    // the transfer header announces blocks of `value` bytes
  LongBlock,    // blocks are sent one byte longer than announced
  Delay,        // the reply comes `value` ms late; the instrument answers nothing meanwhile
  Trailing,     // `value` bytes follow the reply, outside its checksum
};

struct TFault {
  TFaultKind kind;
  int code = -1;   // command code it hits, -1 any
  int block = -1;  // block index it hits, -1 any
  int times = -1;  // how often, -1 always
  int value = 0;
};

struct TDeviceDesc {
  std::int32_t device_type = 120;
  std::int32_t serial = 12345;
  std::int32_t prog_version = 105;
  std::int32_t link_version = 107;
  std::int32_t flash_size = 1 << 20;
  std::int32_t eeprom_size = 4096;
  std::int32_t mem_mark = 100;
  std::uint16_t mem_tag = 7;
  std::uint16_t mem_base = 10;
};

// A reply and the time the instrument takes before it sends it; split_at > 0: the
// bytes from there on come split_gap_ms after the first part.
struct TTimedReply {
  std::string bytes;
  int delay_ms = 0;
  std::size_t split_at = 0;
  int split_gap_ms = 0;
};

// What a test's schedule does to one message the host sends (a command, or an
// upload's data frame when the command is null), in the order they come.
struct TDelivery {
  bool lost = false;     // it never reaches the instrument
  bool unheard = false;  // it is done, but its reply never reaches the host
  bool refused = false;  // a finish or a clear is refused and nothing is done
  int reply_ms = -1;     // the reply's time in place of the instrument's own (-1)
  int late_ms = 0;       // and this much later
  std::size_t split_at = 0;
  int split_gap_ms = 0;
  int trailing = 0;  // bytes after the reply
};
using TSchedule = std::function<TDelivery(const TLinkCommand* command)>;

class TInstrument {
 public:
  TDeviceDesc device;
  // Every reply takes reply_ms, or when reply_ms_max is larger a time from reply_ms
  // to reply_ms_max in a fixed sequence; requests that come meanwhile wait their
  // turn and are answered in order.
  int reply_ms = 0;
  int reply_ms_max = 0;
  std::vector<TLinkListEntry> list;
  // Stored objects by the command's (NumberHigh << 16 | NumberLow).
  std::map<std::uint32_t, std::vector<std::uint8_t>> objects;
  // Payload bytes per block of an object transfer, and per object where it differs.
  int block_payload = 57;
  std::map<std::uint32_t, int> block_payload_of;
  std::vector<TFault> faults;
  // Uploads: payload bytes of each data frame asked for, and the code of the
  // finishing reply (0 accepts, else the instrument refuses).
  int upload_payload = 64;
  int finish_code = 0;
  // Finished uploads by (command code, record index), all frames' bytes in order.
  std::map<std::pair<int, int>, std::vector<std::uint8_t>> uploads;
  // False: a block's prefix carries no block number, so that two blocks of the same
  // payload are the same bytes.
  bool block_number_in_prefix = true;
  // When set, what happens to each message on its way (TCommandReader asks it).
  TSchedule schedule;
  // Clears of the memory and of records done, and finishes refused by the schedule.
  int memory_clears = 0;
  int record_clears = 0;
  int refused_finishes = 0;

  // A list entry and its object.
  void AddEntry(const TLinkListEntry& e, std::vector<std::uint8_t> payload);
  void AddObject(std::uint16_t number_high, std::uint16_t number_low, std::vector<std::uint8_t> payload);
  // The payload as the host receives it: padded to whole blocks.
  std::vector<std::uint8_t> Downloaded(const std::vector<std::uint8_t>& payload, int per_block = 0) const;

  TLinkDeviceInfo Info() const;
  // The reply to a command and its time; nothing for silence.
  std::optional<TTimedReply> Reply(const TLinkCommand& command);
  // The same under a schedule's delivery (refusal, time, split, trailing bytes).
  std::optional<TTimedReply> Reply(const TLinkCommand& command, const TDelivery& delivery);
  // The same, given once its time has passed.
  std::optional<std::string> Answer(const TLinkCommand& command);
  // Commands answered or ignored so far.
  int Commands() const { return commands_.load(); }
  // The length of the data frame the instrument waits for next; 0 for a command.
  std::size_t ExpectedFrame() const { return expect_frame_; }
  // The reply to a data frame of that length.
  std::optional<TTimedReply> FrameReply(const std::string& frame, const TDelivery& delivery = {});
  // Forgets a finished route selection: the next header request starts an upload.
  void EndRouteSelection() { route_selected_ = false; }
  // A command of the upload under way.
  bool UploadCommand(std::uint8_t code) const;
  // The data frame awaited was lost: the instrument awaits commands again.
  void FrameLost() { expect_frame_ = 0; }

 private:
  // The time of the next reply by reply_ms and reply_ms_max.
  int ReplyTime();
  // The reply as the delivery shapes it, its own time own_ms.
  static TTimedReply Delivered(std::string reply, int own_ms, const TDelivery& d);
  TFault* FaultFor(const TLinkCommand& c, TFaultKind kind);
  std::optional<std::string> AnswerUpload(const TLinkCommand& c, bool refused);
  std::string RouteAnswer() const;
  struct TUpload {
    int code = -1;
    int record = 0;
    int frame = 0;
    std::vector<std::uint8_t> bytes;
  } upload_;
  std::size_t expect_frame_ = 0;
  bool route_selected_ = false;
  std::string route_name_;
  std::atomic<int> commands_{0};
  int replies_ = 0;
};

// A list entry of the usual fields.
TLinkListEntry MakeEntry(std::uint16_t number_low, std::uint16_t number_high, std::uint16_t shown, std::uint16_t kind,
                         const std::string& name_1251, int year, int month, int day, int hour, int minute, int second);

// Reads a description file (INI): section [Device] with Type, Serial, ProgVersion,
// LinkVersion, FlashSize, EepromSize, MemMark, MemTag, MemBase, BlockPayload;
// sections [Entry1], [Entry2]... with Number, NumberHigh (255), Shown, Kind, Name,
// Date (yyyy-mm-dd), Time (hh:mm:ss) and Size (pattern bytes), File (its bytes) or
// Tester (a cable tester's measurement at that many kilovolts, of the entry's kind:
// 26 return voltage, 27 absorption current).
bool LoadDescription(const std::string& path, TInstrument& inst, std::string* error);

// Cuts a byte stream into commands and upload data frames.
class TCommandReader {
 public:
  // Commands and the data frames of uploads, answered by the instrument, each once
  // its time has passed.
  std::vector<std::string> Serve(TInstrument& inst, const std::uint8_t* bytes, std::size_t count);
  // The same replies with their times, at once.
  std::vector<TTimedReply> ServeTimed(TInstrument& inst, const std::uint8_t* bytes, std::size_t count);

 private:
  std::string buf_;
};

// Answers the bytes a host wrote with the replies to send back, in order.
using TByteServer = std::function<std::vector<std::string>(const std::uint8_t* bytes, std::size_t count)>;

// Serves the instrument (or another device's byte server) on the master side of a
// pseudo-terminal.
class TPtyServer {
 public:
  explicit TPtyServer(TInstrument& inst);
  explicit TPtyServer(TByteServer serve);
  ~TPtyServer();
  bool Start(std::string* error);
  void Stop();
  // The device the host opens.
  const std::string& DevicePath() const { return path_; }

 private:
  void Run();
  TByteServer serve_;
  int master_ = -1, slave_ = -1, wake_[2] = {-1, -1};
  std::string path_;
  std::thread thread_;
};

// Serves the instrument on 127.0.0.1, one connection at a time: each starts afresh
// and what it still owes is lost with it (or, behind a converter, is not).
class TTcpServer {
 public:
  explicit TTcpServer(TInstrument& inst);
  ~TTcpServer();
  // port 0: an ephemeral port; the address is one of the loopback range.
  bool Start(int port, std::string* error, const std::string& address = "127.0.0.1");
  void Stop();
  int Port() const { return port_; }
  // Before Start: the instrument is a serial one behind a serial-to-network
  // converter, whose late replies come on the newest connection.
  void SetConverter(bool converter) { converter_ = converter; }

 private:
  void Run();
  void RunConverter();
  bool converter_ = false;
  TInstrument& inst_;
  int listen_ = -1, wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

// The instrument's side of the parallel-port byte handshake behind faked
// registers: a byte the host strobes is heard, and a byte the instrument has to
// send is presented when the host asks and gone when it took it.
class TLptHandshake : public TLptRegisters {
 public:
  std::uint8_t Read(std::uint16_t offset) override;
  void Write(std::uint16_t offset, std::uint8_t value) override;

 protected:
  virtual void Heard(std::uint8_t b) = 0;
  // Whether a byte is there to send, the byte, and taking it.
  virtual bool Pending() = 0;
  virtual std::uint8_t Front() = 0;
  virtual void Pop() = 0;

 private:
  std::uint8_t data_ = 0, control_ = 0, ecr_ = 0;
  bool presenting_ = false;
};

// The instrument behind the handshake, answering at once;
// SetLptFactory(TLptPeer::Factory(inst)) makes the link use it.
class TLptPeer final : public TLptHandshake {
 public:
  explicit TLptPeer(TInstrument& inst) : inst_(inst) {}
  static TLptFactory Factory(TInstrument& inst);

 protected:
  void Heard(std::uint8_t b) override;
  bool Pending() override { return !out_.empty(); }
  std::uint8_t Front() override { return static_cast<std::uint8_t>(out_.front()); }
  void Pop() override { out_.erase(0, 1); }

 private:
  TInstrument& inst_;
  TCommandReader reader_;
  std::string out_;  // bytes the instrument still has to send
};

// Wires the simulated USB driver library at `library_path` to the instrument;
// the library must stay loaded while the link uses it.
class TUsbSim {
 public:
  TUsbSim(TInstrument& inst, const std::string& library_path);
  // Each write that carries a frame goes to serve; its last reply is queued.
  TUsbSim(TByteServer serve, const std::string& library_path);
  ~TUsbSim();
  bool Loaded() const { return handle_ != nullptr; }
  // Replies unpadded (protocol 201 and 202), the result of ZQUSBInit, the
  // driver version.
  void SetUnpadded(bool unpadded);
  void SetInitResult(int result);
  // Every read succeeds with bytes of 0xAA; each read says success but delivers
  // bytes fewer than asked (0: reads as queued).
  void SetEndless(bool endless);
  void SetShortBy(int bytes);

 private:
  static int Exchange(void* ctx, const unsigned char* frame, int len, unsigned char* reply, int cap);
  TByteServer serve_;
  void* handle_ = nullptr;
};

}  // namespace tarnel::instrument
