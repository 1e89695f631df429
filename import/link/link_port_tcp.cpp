/*
 * Talks to an instrument over a TCP connection to the settings' IP and port, opened through the
 * shared line registry. Open copies the address, port and timeout into the object so that Connect
 * can run again later. DrainLateReplies uses this to drop the connection and reconnect, discarding
 * the old socket with whatever it still held.
 */
#include "import/link/link_ports.h"

#include "import/link/link_line.h"
#include "import/link/link_port_waits.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"

namespace tarnel {

TEthernetLinkPort::TEthernetLinkPort() = default;
TEthernetLinkPort::~TEthernetLinkPort() { Close(); }

int TEthernetLinkPort::Open(TLinkParams& p) {
  Close();
  error_.clear();
  timeout_ = p.EthernetTimeOut;
  ip_ = p.IP;
  port_ = p.EthernetPort;
  return Connect();
}

int TEthernetLinkPort::Connect() {
  TLinkLine& line = LinkLines().Tcp(ip_, port_, timeout_);
  socket_ = line.OpenPort();
  // On failure socket_ is reset and open_ stays false, as Close left it.
  if (!socket_->Open()) {
    error_ = ip_ + ":" + std::to_string(port_) + ": " + socket_->LastError();
    socket_.reset();
    return leInitPort;
  }
  LinkDelay(1);
  open_ = true;
  UseLine(line);
  return 1;
}

void TEthernetLinkPort::DrainLateReplies() {
  if (LinkStopFlag || !socket_) return;
  Close();
  // A failed reconnect leaves no socket: the retry then fails as a write.
  Connect();
}

void TEthernetLinkPort::Close() {
  if (socket_) {
    LeaveLine(kQuietMs);
    socket_->Close();
    LinkDelay(1);
    socket_.reset();
  }
  open_ = false;
}

void TEthernetLinkPort::Purge() {
  if (LinkStopFlag || !socket_) return;
  LinkProcessMessages();
  Absorb(0, kQuietMs);
}

int TEthernetLinkPort::Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) {
  if (!socket_) return -1;
  return socket_->Read(to, static_cast<int>(max), wait_ms);
}

int TEthernetLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !socket_) return TLinkPort::Write(bytes, count);
  // The whole frame goes in one socket call; only a negative result counts as a failure.
  if (socket_->Write(bytes, static_cast<int>(count)) < 0) {
    error_ = "TCP write failed: " + socket_->LastError();
    return 0;
  }
  return 1;
}

int TEthernetLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !socket_) return TLinkPort::Read(buffer, count);
  LinkProcessMessages();
  // The reply is taken as it comes; the event loop runs between slices.
  TReplyWaits w;
  // No first-byte limit is set: the whole reply has EthernetTimeOut ms, with up to kQuietMs
  // between arrivals.
  w.window_ms = timeout_;
  w.gap_ms = kQuietMs;
  return AwaitReply(buffer, count, w);
}

}  // namespace tarnel
