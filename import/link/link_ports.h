#pragma once
// The transports of the instrument link: each moves the frames of the protocol over
// one kind of connection and checks the trailing checksum of every reply. Results:
// 1 success, 0 failure without a code (time-out, short read, refused write), -64
// checksum mismatch, -69 stopped, -71 no USB reply, -61 port not available, -82
// parallel-port driver not active, -83 USB driver not ready. Every wait is bounded by
// the tick count and lets the event loop run between its steps: the serial and
// Ethernet ports block until input comes for at most a few milliseconds at a time,
// the others sleep about 1 ms between polls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/link/link_ledger.h"
#include "import/link/link_params.h"
#include "import/link/link_protocol.h"
#include "import/link/link_reply_loop.h"
#include "platform/ports/byte_port.h"

namespace tarnel {

class TLinkLine;
class TLptRegisters;

// How an instrument was lost: its port no longer opens, the port fails with an
// I/O error (a serial adapter pulled out), or not a byte of a reply came.
enum class TPortLoss { None, Gone, Io, Silent };

class TLinkPort {
 public:
  TLinkPort() = default;
  virtual ~TLinkPort() = default;
  TLinkPort(const TLinkPort&) = delete;
  TLinkPort& operator=(const TLinkPort&) = delete;

  virtual int Open(TLinkParams& params);
  virtual void Close() { open_ = false; }
  // Purge, write the frame (a request of the exchange, owing its reply on a port
  // with a ledger), pause, read the reply of the known length.
  virtual int Transact(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply, std::size_t reply_len);
  virtual int SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len);
  virtual void Purge() {}
  // Before a retry: what came so far pays the debts it can (the ledger, not this,
  // keeps a late reply from answering the retry). The base purges.
  virtual void DrainLateReplies() { Purge(); }
  virtual int Write(const std::uint8_t* bytes, std::size_t count);
  virtual int Read(std::uint8_t* buffer, std::size_t count);
  virtual void PauseAfterWrite() {}
  virtual void SelectSource(int kind, std::int32_t index) { (void)kind, (void)index; }
  virtual void SetDeviceInfo(const TLinkDeviceInfo& info) { (void)info; }
  virtual bool WaitOutputEmpty(std::size_t count);

  bool IsOpen() const { return open_; }
  // Why the last Open or write failed, for messages and logs.
  const std::string& LastError() const { return error_; }
  // How the last opening or reply failed; None after a success or where the port
  // cannot tell.
  TPortLoss Loss() const { return loss_; }
  // The request about to be sent and its resends are one exchange; a read's
  // resends ask for the same bytes.
  void BeginExchange(bool read) { exchange_ = NewExchange(read); }
  // No reply of this length later than this after its request belongs to it: the
  // line's lateness bound: five reply waits (an instrument late by four and its reply
  // time on top is within it), at least 20 s.
  std::uint32_t LateBoundMs(std::size_t reply_len) const;

 protected:
  // 1 when the reply's checksum holds, else -64.
  static int CheckedReply(const std::uint8_t* reply, std::size_t count);
  // How a port with a ledger awaits a reply.
  using TReplyWaits = TReplyLoop::TWaits;
  // The line the port opened on: it keeps its debts in the line's ledger.
  void UseLine(TLinkLine& line);
  // The reply loop on the line's ledger.
  TReplyLoop Loop();
  // Write the frame and read its reply, on a line made clear for it.
  virtual int Exchange(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply, std::size_t reply_len);
  // The longest this port awaits a reply of this length.
  virtual std::uint32_t ReplyWaitMs(std::size_t reply_len) const { return static_cast<std::uint32_t>(reply_len); }
  // Before a request: lets a send of an exchange already answered come or pass its
  // bound; before an identification whose reply a debt of another could be, settles
  // the line by a request no debt's reply can be. 1, or the failure of that request.
  int ClearLine(std::size_t reply_len, bool identify);
  // Accounts for what comes for up to ms: false when the port failed or a stop came.
  virtual bool Listen(std::uint32_t ms);
  // Purge, write the frame as a request of the exchange, pause after it: the
  // write's result.
  int WriteRequest(const std::uint8_t* frame, std::size_t frame_len, std::size_t reply_len);
  // The exchange's own reply by the ledger: 1, -64, 0 or -69. What comes meanwhile
  // pays the debts it can.
  int AwaitReply(std::uint8_t* reply, std::size_t count, const TReplyWaits& waits);
  // Accounts for what comes for for_ms (0: what has come); a reply of the exchange
  // still waiting is kept for its read. False when the port failed or a stop came.
  bool Absorb(std::uint32_t for_ms, std::uint32_t gap_ms);
  // Before closing: what came is accounted for, what is on its way is lost.
  void LeaveLine(std::uint32_t gap_ms);
  // What came, at most max bytes, waiting at most wait_ms for the first: the count,
  // -1 on an error.
  virtual int Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms);
  TReplyLedger* ledger_ = nullptr;
  TReplyLedger::TExchange exchange_;
  // The last AwaitReply heard a byte / met a port error.
  bool heard_ = false;
  bool broken_ = false;
  bool open_ = false;
  std::string error_;
  TPortLoss loss_ = TPortLoss::None;
};

// The serial, parallel, TCP and USB ports keep the debts of their line in its
// line's ledger (link_line.h, link_ledger.h): a reply is taken for the request awaited only when no
// reply still owed can be it, and a reply owed is dropped when it comes, never
// awaited, so that a late answer never stands in for another request's. Bytes
// right behind a reply trail it and are dropped.
class TComLinkPort final : public TLinkPort {
 public:
  TComLinkPort();
  ~TComLinkPort() override;
  int Open(TLinkParams& params) override;
  void Close() override;
  void Purge() override;
  int Write(const std::uint8_t* bytes, std::size_t count) override;
  int Read(std::uint8_t* buffer, std::size_t count) override;
  void PauseAfterWrite() override;
  bool WaitOutputEmpty(std::size_t count) override;
  // Whether a read pauses after a reply whose checksum failed, as it does after a
  // good one.
  void SetPauseAfterFailedRead(bool pause) { pause_after_failed_read_ = pause; }

 protected:
  int Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) override;
  std::uint32_t ReplyWaitMs(std::size_t reply_len) const override;

 private:
  std::unique_ptr<TBytePort> port_;
  std::uint32_t first_byte_ms_ = 0;
  bool pause_after_failed_read_ = true;
};

class TLptLinkPort final : public TLinkPort {
 public:
  TLptLinkPort();
  ~TLptLinkPort() override;
  int Open(TLinkParams& params) override;
  void Close() override;
  void Purge() override;
  int Write(const std::uint8_t* bytes, std::size_t count) override;
  int Read(std::uint8_t* buffer, std::size_t count) override;
  void PauseAfterWrite() override;

 protected:
  int Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) override;
  std::uint32_t ReplyWaitMs(std::size_t reply_len) const override;

 private:
  std::uint8_t Reg(std::uint16_t offset);
  void SetReg(std::uint16_t offset, std::uint8_t value);
  bool SendByte(std::uint8_t b, std::uint32_t t);
  // A byte presented within t, its handshake done within ack.
  bool ReceiveByte(std::uint8_t& b, std::uint32_t t, std::uint32_t ack);
  std::unique_ptr<TLptRegisters> regs_;
  std::uint32_t unit_ = 250;
};

class TUsbLinkPort final : public TLinkPort {
 public:
  TUsbLinkPort();
  ~TUsbLinkPort() override;
  int Open(TLinkParams& params) override;
  void Close() override;
  int SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) override;
  void Purge() override;
  int Write(const std::uint8_t* bytes, std::size_t count) override;
  int Read(std::uint8_t* buffer, std::size_t count) override;
  void SetDeviceInfo(const TLinkDeviceInfo& info) override;

 protected:
  int Exchange(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply, std::size_t reply_len) override;
  std::uint32_t ReplyWaitMs(std::size_t reply_len) const override;
  bool Listen(std::uint32_t ms) override;

 private:
  bool Unpadded() const;
  std::int32_t version_ = 0;
  TUsbBytePort usb_;
};

class TEthernetLinkPort final : public TLinkPort {
 public:
  TEthernetLinkPort();
  ~TEthernetLinkPort() override;
  int Open(TLinkParams& params) override;
  void Close() override;
  void Purge() override;
  int Write(const std::uint8_t* bytes, std::size_t count) override;
  int Read(std::uint8_t* buffer, std::size_t count) override;
  // Reconnects. What the old connection still carries is lost with it, or, behind
  // a serial-to-network converter, comes on the new one: the debts stay.
  void DrainLateReplies() override;

 protected:
  int Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) override;
  std::uint32_t ReplyWaitMs(std::size_t) const override { return timeout_; }

 private:
  int Connect();
  std::unique_ptr<TBytePort> socket_;
  std::uint32_t timeout_ = 3000;
  std::string ip_;
  int port_ = 0;
};

// Replays a folder of saved raw replies: info.bin for the identification, 0.bin
// for the list, N.bin for the object of full number N, each read on in order.
class TFileLinkPort final : public TLinkPort {
 public:
  ~TFileLinkPort() override;
  int Open(TLinkParams& params) override;
  void Close() override;
  int SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) override;
  int Write(const std::uint8_t* bytes, std::size_t count) override;
  int Read(std::uint8_t* buffer, std::size_t count) override;
  void SelectSource(int kind, std::int32_t index) override;
  std::string GetFileName() const;

 private:
  void CloseFile();
  std::string folder_;
  std::int64_t position_ = 0;
  std::int32_t index_ = 0;
  int kind_ = 0;
  int fd_ = -1;
};

// The port of a port type (0 serial .. 4 folder), or null.
std::unique_ptr<TLinkPort> MakeLinkPort(std::uint8_t status);

}  // namespace tarnel
