/*
 * Downloads one measurement per grid case from a test instrument behind a virtual line whose clock
 * advances only as bytes are sent at kLineBytesPerS, so long transfers take no real time. Run
 * builds the instrument and its faults, installs the line, makes a link object through the global
 * LinkParams, identifies, sets the case's reply time and delays, downloads, then destroys every
 * link object and uninstalls the line. Check runs each case through Run and checks the outcomes
 * against the case. TVirtualRig keeps one line installed for its whole life, can route every TCP
 * connection onto it, and makes and frees link objects on demand. All of them share the global
 * LinkObj, LinkParams and LinkStopFlag, so only one run can be active at a time.
 */
#include "tests/support/serial_grid.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "import/link/link_line.h"
#include "import/link/link_util.h"
#include "tests/support/link_rig.h"
#include "tools/instrument/virtual_line.h"

namespace tarnel::test {

using namespace instrument;

namespace {
// 115200 baud.
constexpr std::uint32_t kLineBytesPerS = 11520;
}  // namespace

// Streamed after each failing expectation in Check, so that a failure names the case that caused
// it.
std::string TSerialCase::Text() const {
  return "reply " + std::to_string(reply_ms) + " ms, block " + std::to_string(late_block) + " " +
         std::to_string(late_ms) + " ms late, its resend " + std::to_string(resend_ms) + " ms, trailing " +
         std::to_string(trailing) + "/" + std::to_string(block_trailing);
}

TSerialGrid::TSerialGrid(const TLinkPolicy& policy, int payload) : policy_(policy), payload_(payload) {}

TSerialOutcome TSerialGrid::Run(const TSerialCase& c) {
  TSerialOutcome out;
  TInstrument inst;
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  inst.block_payload = payload_;
  // 3 * payload_ - 5 bytes is not a whole number of payloads: for payload_ 100 that is 295 bytes.
  const std::vector<std::uint8_t> payload = Pattern(static_cast<std::size_t>(3 * payload_ - 5), 9);
  inst.AddEntry(MakeEntry(7, 255, 7, 0, "A", 2021, 3, 4, 5, 6, 7), payload);
  // Both trailing faults are added before identification, so identification already meets the
  // trailing bytes. The second applies only to lcReadObject replies, the measurement's transfer.
  if (c.trailing > 0) inst.faults.push_back({TFaultKind::Trailing, -1, -1, -1, c.trailing});
  if (c.block_trailing > 0) inst.faults.push_back({TFaultKind::Trailing, lcReadObject, -1, -1, c.block_trailing});

  TVirtualClock clock;
  TVirtualLine line(inst, clock, kLineBytesPerS);
  line.Install();
  const std::filesystem::path work = dir_ / "work";
  // Removed first so that out.files counts only what this case leaves behind.
  std::filesystem::remove_all(work);
  // Cleared so that a stop requested by an earlier run cannot cut this one short.
  LinkStopFlag = false;
  // LinkParams is global and set only after the object exists, so every run and every Make sets
  // all of its fields again.
  CreateLinkObj((dir_ / "LINK.INI").string(), work.string(), nullptr, 0, policy_);
  LinkParams.Status = lsCom;
  LinkParams.ComPort = 1;
  LinkParams.ComDevices[0] = "virtual";
  LinkParams.BaudCode = 12;
  LinkParams.RepeatCount = 3;
  LinkParams.Types = "$0E";
  TLink& link = *LinkObj();
  out.identified = link.ReadPriborInfo();
  // The reply time and delays apply only from here, so identification gets immediate answers. The
  // download runs only after identification has returned 1.
  if (out.identified == 1) {
    inst.reply_ms = c.reply_ms;
    if (c.late_ms > 0 || c.resend_ms > 0) {
      // Two delays on the same block: per TSerialCase, the first for its first answer (late_ms)
      // and the second for the answer to its first resend (resend_ms). Both are added as soon as
      // either is nonzero.
      inst.faults.push_back({TFaultKind::Delay, lcReadObject, c.late_block, 1, c.late_ms});
      inst.faults.push_back({TFaultKind::Delay, lcReadObject, c.late_block, 1, c.resend_ms});
    }
    std::filesystem::path file;
    out.result = link.DownloadEntry({}, inst.list[0], &file);
    // exact is true only when the result is 1 and the file's bytes equal what the instrument says
    // was downloaded.
    out.exact = out.result == 1 && FileBytes(file) == inst.Downloaded(payload);
  }
  // Counted after a failure as well, since Check requires a failed download to leave no file.
  out.files = TLinkRig::FileCount(work);
  while (LinkObj()) DestroyLinkObj();
  line.Uninstall();
  return out;
}

// wrong counts downloads that reported 1 with the wrong bytes, and failed counts downloads that
// did not report 1.
void TSerialGrid::Check(const std::vector<TSerialCase>& cases) {
  int wrong = 0, failed = 0;
  for (const TSerialCase& c : cases) {
    const TSerialOutcome o = Run(c);
    // ASSERT returns from Check at the first failed identification, because a download without one
    // says nothing about the case.
    ASSERT_EQ(o.identified, 1) << c.Text();
    if (o.result == 1) {
      if (!o.exact) ++wrong;
      EXPECT_TRUE(o.exact) << c.Text();
      continue;
    }
    ++failed;
    // A failed download must report either the policy's retry failure or leDataRead, never another
    // code.
    EXPECT_TRUE(o.result == policy_.retry_failure || o.result == leDataRead) << c.Text() << ": " << o.result;
    EXPECT_EQ(o.files, 0) << c.Text();
    // Only a case with a late answer or a late resend may fail at all.
    EXPECT_TRUE(c.late_ms > 0 || c.resend_ms > 0) << c.Text() << ": " << o.result;
  }
  EXPECT_EQ(wrong, 0) << "of " << cases.size();
  std::printf("%zu downloads, %d failed with their code\n", cases.size(), failed);
}

// The lambda keeps a reference to off and reads it on every command, so the bool must outlive the
// schedule. Each command sent while off is true is lost.
TSchedule SwitchedOff(const bool& off) {
  return [&off](const TLinkCommand*) {
    TDelivery d;
    d.lost = off;
    return d;
  };
}

// Builds the full cross product with late_block fixed at 2: for example 2 reply times, 3 late
// values, 1 resend value and 2 trailing pairs give 12 cases.
std::vector<TSerialCase> SerialCases(const std::vector<int>& reply_ms, const std::vector<int>& late_ms,
                                     const std::vector<int>& resend_ms,
                                     const std::vector<std::pair<int, int>>& trailing) {
  std::vector<TSerialCase> cases;
  for (const int r : reply_ms)
    for (const int l : late_ms)
      for (const int s : resend_ms)
        for (const auto& [t, bt] : trailing) cases.push_back({r, 2, l, s, t, bt});
  return cases;
}

// The line is installed for the rig's whole life. In TCP mode every connection the link opens gets
// a new port on that same line, whatever host and port it asks for.
TVirtualRig::TVirtualRig(const TLinkPolicy& policy, bool tcp) : policy_(policy), tcp_(tcp) {
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  work = dir_ / "work";
  line_.Install();
  if (tcp_) LinkLines().SetTcpFactory([this](const std::string&, int, std::uint32_t) { return line_.MakePort(); });
  LinkStopFlag = false;
}

TVirtualRig::~TVirtualRig() {
  while (LinkObj()) DestroyLinkObj();
  // Runs after every link object is gone and before the line is uninstalled, so no object is left
  // with a factory that points at a dead line.
  LinkLines().SetTcpFactory({});
  line_.Uninstall();
}

TLink& TVirtualRig::Make(bool identify) {
  // The previous object is not destroyed here, so the caller pairs each Make with a Free or leaves
  // the rest to the destructor.
  CreateLinkObj((dir_ / "LINK.INI").string(), work.string(), nullptr, 0, policy_);
  LinkParams.Status = tcp_ ? lsEthernet : lsCom;
  LinkParams.ComPort = 1;
  LinkParams.ComDevices[0] = "virtual";
  LinkParams.BaudCode = 12;
  // Status alone chooses between serial and network, so the serial and IP fields can be set
  // together.
  LinkParams.IP = "10.0.0.9";
  LinkParams.RepeatCount = 3;
  LinkParams.Types = "$0E";
  if (identify) {
    // EXPECT rather than ASSERT, so the link is still returned after a failed identification.
    EXPECT_EQ(LinkObj()->ReadPriborInfo(), 1);
  }
  return *LinkObj();
}

void TVirtualRig::Free() { DestroyLinkObj(); }

}  // namespace tarnel::test
