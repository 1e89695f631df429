// The byte ports the link and the collector share, each against a far end of the
// test's own: a pseudo-terminal for serial, a loopback listener for TCP.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/ports/byte_port.h"

namespace tarnel {
namespace {

// The instrument's side of a port, and a port of ours connected to it.
struct TFarEnd {
  int fd = -1;
  std::unique_ptr<TBytePort> port;
  // The port is reset before the far end's descriptor is closed, so the port's side goes down
  // first. A descriptor of -1, never opened or already closed by the test, is skipped.
  ~TFarEnd() {
    port.reset();
    if (fd >= 0) ::close(fd);
  }
  void Send(const std::string& bytes) const {
    // An ASSERT inside a void member fails the test but returns only from Send, not from the test.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until count bytes have arrived, a 5-second poll sees nothing, or read reports end or
  // error, so fewer bytes can come back. Each read asks for at most the remaining count, so no
  // byte beyond count is consumed.
  std::string Take(std::size_t count) const {
    std::string got;
    while (got.size() < count) {
      pollfd pf{fd, POLLIN, 0};
      if (::poll(&pf, 1, 5000) <= 0) break;
      char buf[256];
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
};

void OpenSerial(TFarEnd& end) {
  end.fd = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(end.fd, 0);
  // grantpt and unlockpt must come before the slave side named by ptsname can be opened, and the
  // port opens that slave.
  ASSERT_EQ(::grantpt(end.fd), 0);
  ASSERT_EQ(::unlockpt(end.fd), 0);
  TSerialSettings s;
  s.baud = 115200;
  end.port = std::make_unique<TSerialBytePort>(::ptsname(end.fd), s);
  ASSERT_TRUE(end.port->Open()) << end.port->LastError();
}

void OpenTcp(TFarEnd& end) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Zero-initialised, the address has port 0, so bind gets a free port from the kernel, and
  // getsockname then reads that port back for the port to connect to.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  end.port = std::make_unique<TTcpBytePort>("127.0.0.1", ntohs(a.sin_port), 3000, 3000);
  // Open runs before accept. The listen backlog holds the incoming connection, so a single thread
  // can play both ends.
  const bool opened = end.port->Open();
  end.fd = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  ASSERT_TRUE(opened) << end.port->LastError();
  ASSERT_GE(end.fd, 0);
}

struct TTransport {
  const char* name;
  std::function<void(TFarEnd&)> open;
};

class BytePorts : public ::testing::TestWithParam<TTransport> {};

TEST_P(BytePorts, MoveBytesBothWaysWaitForTheFirstAndPurgeWhatIsQueued) {
  TFarEnd end;
  GetParam().open(end);
  // Assertions in the opener return only from the opener, so a fatal failure there is checked for
  // here.
  if (HasFatalFailure()) return;
  TBytePort& port = *end.port;
  ASSERT_TRUE(port.IsOpen());

  EXPECT_EQ(port.Write("\x55\x99\xAA", 3), 3);
  EXPECT_EQ(end.Take(3), "\x55\x99\xAA");

  // Silence: a bounded wait gives nothing, and nothing is queued.
  char buf[16] = {};
  // Silence within the timeout reads as 0, not as the -1 of an error.
  EXPECT_EQ(port.Read(buf, sizeof buf, 20), 0);
  EXPECT_EQ(port.Queued(), 0);

  // A reply that comes while the read waits is taken, at most the count asked.
  end.Send("reply");
  int got = 0;
  while (got < 3) {
    // Read may return fewer bytes than asked. Asking for only 3 - got leaves the last two bytes of
    // the reply queued for the zero-timeout read below.
    const int n = port.Read(buf + got, 3 - got, 2000);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buf, 3), "rep");
  ASSERT_TRUE(port.WaitReadable(2000));
  EXPECT_EQ(port.Read(buf, sizeof buf, 0), 2);
  EXPECT_EQ(std::string(buf, 2), "ly");

  // What is queued is dropped by a purge and answers no later read.
  end.Send("late");
  ASSERT_TRUE(port.WaitReadable(2000));
  // The four bytes may arrive in pieces. Up to 200 short waits let all of them queue before Purge,
  // so the purge is tested on the whole reply.
  for (int i = 0; i < 200 && port.Queued() < 4; ++i) port.WaitReadable(10);
  EXPECT_EQ(port.Queued(), 4);
  port.Purge();
  EXPECT_EQ(port.Queued(), 0);
  EXPECT_EQ(port.Read(buf, sizeof buf, 0), 0);

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  // Once closed, Write, Read and Queued all give -1, unlike the 0 of an open, silent port.
  EXPECT_EQ(port.Write("x", 1), -1);
  EXPECT_EQ(port.Read(buf, 1, 0), -1);
  EXPECT_EQ(port.Queued(), -1);
}

INSTANTIATE_TEST_SUITE_P(Transports, BytePorts,
                         ::testing::Values(TTransport{"Serial", OpenSerial}, TTransport{"Tcp", OpenTcp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpBytePort, APeerThatClosesEndsTheReadAndAnAddressThatFailsSaysWhy) {
  TFarEnd end;
  OpenTcp(end);
  if (HasFatalFailure()) return;
  ::close(end.fd);
  end.fd = -1;
  char buf[4];
  // A peer that has closed makes Read return -1 within the timeout, not the 0 of silence.
  EXPECT_EQ(end.port->Read(buf, sizeof buf, 2000), -1);

  // A host that is not an address fails Open and leaves a reason in LastError.
  TTcpBytePort bad("not an address", 1, 100, 100);
  EXPECT_FALSE(bad.Open());
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_FALSE(bad.LastError().empty());
}

TEST(SerialBytePort, ADeviceThatDoesNotExistFailsToOpenAndSaysWhy) {
  TSerialBytePort port("/nonexistent/tty-of-no-one", TSerialSettings{});
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.LastError().empty());
}

}  // namespace
}  // namespace tarnel
