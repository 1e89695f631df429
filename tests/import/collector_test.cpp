// The data collector read end to end: the serial frames over a pseudo-terminal and
// the USB blocks over the simulated driver library, with faults.
#include <gtest/gtest.h>

#include <cmath>

#include "import/collector.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "platform/clock.h"
#include "platform/ports/zqusb.h"
#include "tests/support/shared_state.h"
#include "tools/instrument/collector_sim.h"

namespace tarnel::test {
namespace {

using namespace instrument;

// A test double for both the collector view and the UI host. It records every log line, progress
// percentage, port state and dialog help context in the order they arrive, so a test can compare
// whole sequences once the run is over.
class View : public TCollectorView, public TUiHost {
 public:
  void ClearLog() override { log.clear(); }
  void Log(const std::string& line) override { log.push_back(line); }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void PortStateChanged(bool open) override { states.push_back(open); }
  // Only the help context is kept, not the text, so the tests compare numbers such as 63. It
  // always answers mrOk, so the reader goes on as if the user had confirmed the dialog.
  std::int32_t MessageDlg(const std::string& text, std::uint8_t, std::uint16_t, std::int32_t help,
                          std::int32_t) override {
    messages.push_back(help);
    (void)text;
    return mrOk;
  }
  // The reader calls this during the run. on_wait lets a test act in the middle of a read; the
  // stop test uses it to press Stop after two records.
  void ProcessMessages() override {
    if (on_wait) on_wait();
  }
  std::vector<std::string> log;
  std::vector<int> progress;
  std::vector<bool> states;
  std::vector<int> messages;
  std::function<void()> on_wait;
};

// Builds a serial block with the date 1.6.2023 and tenths first, first+1, …, first+41, so each
// value shows its own index. For example, Entry(100, 1, 5) gives Values[0] == 5.
TCollectorEntry Entry(std::int32_t number, int day, std::int16_t first) {
  TCollectorEntry e;
  e.number = number;
  e.day = day;
  e.month = 6;
  e.year = 2023;
  e.flag = 1;  // the program forces it off
  for (std::size_t k = 0; k < 42; ++k) e.tenths[k] = static_cast<std::int16_t>(first + k);
  return e;
}

class CollectorTest : public ::testing::Test {
 protected:
  // The four texts, joined with the block number, make the expected log lines such as "Block   0
  // read". The simulator is given the same hello and acknowledgement values that the reader
  // expects.
  void SetUp() override {
    UiHost() = &view_;
    SetLangText(22, 9, "Block ");
    SetLangText(22, 10, " lost");
    SetLangText(22, 12, " read");
    SetLangText(22, 15, "hello");
    sim_.hello = kCollectorHello;
    sim_.ack = kCollectorAck;
  }
  // The port lister, shared state and USB driver binding are all cleared, so a later test does not
  // find the previous test's library still bound or its ports still listed.
  void TearDown() override {
    SetCollectorPortLister(nullptr);
    ResetSharedState();
    UnbindZQUSBDll();
    SetZQUSBLibraryPath("");
  }
  // A reader on the pseudo-terminal (the first port), blocks from..to.
  void ReadSerial(int from, int to) {
    pty_ = std::make_unique<TPtyServer>(sim_.SerialServer());
    std::string error;
    ASSERT_TRUE(pty_->Start(&error)) << error;
    const std::string dev = pty_->DevicePath();
    // The lister returns only the pseudo-terminal, so port index 0 in Run selects it.
    SetCollectorPortLister([dev] { return std::vector<std::string>{dev}; });
    Run(0, from, to);
  }
  void ReadUsb(int from, int to, bool excess = false) {
    usb_.reset();  // one simulation at a time holds the driver's exchange
    usb_ = std::make_unique<TUsbSim>(sim_.UsbServer(), TARNEL_USB_SIM);
    ASSERT_TRUE(usb_->Loaded());
    usb_->SetUnpadded(true);  // the collector's replies are read whole
    SetZQUSBLibraryPath(TARNEL_USB_SIM);
    // With no serial devices the port names are "Com2" and "USB" (see CommandAndPortList), so port
    // index 1 in Run selects USB.
    SetCollectorPortLister([] { return std::vector<std::string>{}; });
    Run(1, from, to, excess);
  }
  // Each run builds a new reader over the shared record collector and view. LoadBtnClick returns
  // only when the read has ended, so the tests check the results right after this call. The fourth
  // setting decides whether kurtosis values are kept, as the two USB kurtosis tests show.
  void Run(int port, int from, int to, bool excess = false) {
    reader_ = std::make_unique<TCollectorReader>(records_, view_);
    reader_->Settings = {port, from, to, excess};
    reader_->LoadBtnClick();
  }
  View view_;
  TCollectorSim sim_;
  TImportCollector records_;
  std::unique_ptr<TCollectorReader> reader_;
  std::unique_ptr<TPtyServer> pty_;
  std::unique_ptr<TUsbSim> usb_;
};

TEST(CollectorFrames, CommandAndPortList) {
  // The value goes little-endian into bytes 3 and 4. 8000 is 0x1F40, so c[3] is 0x40 and c[4] is
  // 0x1F.
  const auto c = CollectorCommand(8000);
  EXPECT_EQ(c[0], 0x55);
  EXPECT_EQ(c[1], 0x99);
  EXPECT_EQ(c[2], 0xAA);
  EXPECT_EQ(c[3] | c[4] << 8, 8000);
  // With no serial devices the list falls back to "Com2" plus "USB". With devices, they come back
  // sorted (ttyS1 before ttyUSB0) and "USB" is still appended last.
  SetCollectorPortLister([] { return std::vector<std::string>{}; });
  EXPECT_EQ(CollectorPortNames(), (std::vector<std::string>{"Com2", "USB"}));
  SetCollectorPortLister([] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS1"}; });
  EXPECT_EQ(CollectorPortNames(), (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyUSB0", "USB"}));
  SetCollectorPortLister(nullptr);
}

// The read goes from block 0 to the end marker at 7. Block 2 is empty and gives neither a record
// nor a log line. Block 3 fails its checksum twice and then reads. Block 4 never answers and is
// logged as lost. Block 5 comes short once and then reads. Block 8, past the end, is never
// requested.
TEST_F(CollectorTest, SerialBlocksWithFaultsUntilTheEndMarker) {
  sim_.blocks[0] = Entry(100, 1, 5);
  sim_.blocks[1] = Entry(101, 2, 32700);  // values up to the 16-bit limit pass as received
  sim_.blocks[1].tenths[40] = 32767;
  sim_.blocks[1].tenths[41] = 77;  // beyond the block: the record's own byte, zeroed
  sim_.empty = {2};
  sim_.blocks[3] = Entry(103, 3, 1);
  sim_.bad_checksum[3] = 2;  // read on the third try
  sim_.blocks[4] = Entry(104, 4, 1);
  sim_.silent[4] = -1;  // never answers
  sim_.blocks[5] = Entry(105, 5, 1);
  sim_.short_block[5] = 1;
  sim_.end_at = 7;
  sim_.blocks[8] = Entry(108, 8, 1);
  ReadSerial(0, 999);
  ASSERT_EQ(records_.Records.size(), 4u);
  EXPECT_EQ(records_.Records[0].Number, 100);
  EXPECT_EQ(records_.Records[0].HasKurtosis, 0);
  EXPECT_EQ(records_.Records[0].Values[0], 5);
  const TImportRecord& r1 = records_.Records[1];
  EXPECT_EQ(r1.Number, 101);
  EXPECT_EQ(r1.Day, 2);
  EXPECT_EQ(r1.Month, 6);
  // The serial year 2023 is stored as 23, while the USB test stores 2019 as 119.
  EXPECT_EQ(r1.Year, 23);
  // 32700 + 39 = 32739 passes unchanged. Value 40 was set to 32767 (0x7FFF), but only its low byte
  // 0xFF = 255 fits in the block, so value 41 stays 0.
  EXPECT_EQ(r1.Values[39], 32739);
  EXPECT_EQ(r1.Values[40], 255);  // the block ends with its low byte; the rest is zeroed
  EXPECT_EQ(r1.Values[41], 0);
  EXPECT_TRUE(r1.Name.Get().empty());
  EXPECT_EQ(records_.Records[2].Number, 103);
  EXPECT_EQ(records_.Records[3].Number, 105);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"hello", "Block   0 read", "Block   1 read", "Block   3 read",
                                                 "Block   4 lost", "Block   5 read"}));
  EXPECT_EQ(view_.progress.back(), 100);
  // The end value may still be on its way to the collector.
  for (int i = 0; i < 500 && (sim_.Received().empty() || sim_.Received().back() != kCollectorEnd); ++i) SleepMs(2);
  const std::vector<std::int16_t> sent = sim_.Received();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), kCollectorHello);
  EXPECT_EQ(sent.back(), kCollectorEnd);
  // Value 4 is sent five times before block 4 is reported lost. Value 8 is never sent, because the
  // end marker at 7 stops the read.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 4), 5);  // five tries
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 8), 0);
  EXPECT_TRUE(view_.messages.empty());
  // After the run the port is closed: Port() is null and the last state reported is false.
  EXPECT_EQ(reader_->Port(), nullptr);
  EXPECT_EQ(view_.states.front(), true);
  EXPECT_EQ(view_.states.back(), false);
}

// Without an acknowledgement, the reader shows dialog 63 and sends nothing after the hello, so no
// block is ever requested.
TEST_F(CollectorTest, NoAcknowledgementReadsNothing) {
  sim_.answers_hello = false;
  sim_.blocks[0] = Entry(1, 1, 1);
  ReadSerial(0, 3);
  EXPECT_TRUE(records_.Records.empty());
  EXPECT_EQ(view_.messages, std::vector<int>{63});
  EXPECT_EQ(sim_.Received(), std::vector<std::int16_t>{kCollectorHello});
}

// on_wait presses Stop once two records exist. The Port() check keeps it from firing again after
// the port closes. Stopping leaves the progress at 0 and never sends the end value.
TEST_F(CollectorTest, StoppingEndsTheRunWithoutTheEndValue) {
  for (int b = 0; b < 20; ++b) sim_.blocks[b] = Entry(b, 1, 1);
  view_.on_wait = [this] {
    if (records_.Records.size() == 2 && reader_->Port()) reader_->StopBtnClick();
  };
  ReadSerial(0, 19);
  EXPECT_EQ(records_.Records.size(), 2u);
  EXPECT_EQ(view_.progress.back(), 0);
  const std::vector<std::int16_t> sent = sim_.Received();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kCollectorEnd), 0);
}

// A listed device that cannot be opened is reported through dialog 63, and no records are added.
TEST_F(CollectorTest, AMissingPortIsReported) {
  SetCollectorPortLister([] { return std::vector<std::string>{"/nonexistent/tty"}; });
  Run(0, 0, 5);
  EXPECT_EQ(view_.messages, std::vector<int>{63});
  EXPECT_TRUE(records_.Records.empty());
}

// One float-valued USB block that exercises each conversion rule at once. The results are checked
// in UsbBlocksWithFaults: 12.5 tenths becomes 12, 3276.7 becomes 32767, the 40-character name
// padded with spaces is cut to 32, and kurtosis 3.05 becomes 30.
TCollectorEntry UsbEntry() {
  TCollectorEntry e;
  e.year = 2019;
  e.month = 11;
  e.day = 30;
  e.values[0] = 1.25f;  // 12.5 tenths: half to even
  e.present[0] = 1;
  e.values[1] = 2.0f;   // absent by its presence word
  e.values[2] = -1.0f;  // not above 0
  e.present[2] = 1;
  e.values[3] = 3276.7f;  // the 16-bit limit
  e.present[3] = 1;
  e.values[4] = 3276.9f;  // beyond: absent, not wrapped
  e.present[4] = 1;
  e.values[5] = NAN;
  e.present[5] = 1;
  e.values[6] = INFINITY;
  e.present[6] = 1;
  e.kurtosis[0] = 3.05f;
  e.name = "  " + std::string(40, 'N') + "  ";
  return e;
}

// Device type 140 is accepted, and the read runs over blocks 1 to 5 with kurtosis kept. Block 1
// gives nothing. Block 3 reads after one bad checksum. Block 4 is lost. Block 5, with its first
// value changed to 9.0, gives 90 tenths.
TEST_F(CollectorTest, UsbBlocksWithFaults) {
  sim_.device_type = 140;
  sim_.blocks[2] = UsbEntry();
  sim_.blocks[3] = UsbEntry();
  sim_.bad_checksum[3] = 1;
  sim_.blocks[4] = UsbEntry();
  sim_.silent[4] = -1;
  sim_.blocks[5] = UsbEntry();
  sim_.blocks[5].values[0] = 9;  // a later block after one without kurtosis values keeps nothing of it
  SetLangText(22, 16, "found 140");
  ReadUsb(1, 5, true);
  ASSERT_EQ(records_.Records.size(), 3u) << view_.log.size();
  const TImportRecord& r = records_.Records[0];
  EXPECT_EQ(r.Number, 2);
  EXPECT_EQ(r.Day, 30);
  EXPECT_EQ(r.Month, 11);
  EXPECT_EQ(r.Year, 119);
  EXPECT_EQ(r.HasKurtosis, 1);
  EXPECT_EQ(r.Values[0], 12);
  EXPECT_EQ(r.Values[1], 0);
  EXPECT_EQ(r.Values[2], 0);
  EXPECT_EQ(r.Values[3], 32767);
  EXPECT_EQ(r.Values[4], 0);
  EXPECT_EQ(r.Values[5], 0);
  EXPECT_EQ(r.Values[6], 0);
  EXPECT_EQ(r.Kurtosis[0], 30);
  EXPECT_EQ(r.Name.Get(), std::string(32, 'N'));
  EXPECT_EQ(records_.Records[1].Number, 3);
  EXPECT_EQ(records_.Records[2].Number, 5);
  EXPECT_EQ(records_.Records[2].Values[0], 90);
  EXPECT_EQ(view_.log.front(), "found 140");
  EXPECT_EQ(view_.log, (std::vector<std::string>{"found 140", "Block   2 read", "Block   3 read", "Block   4 lost",
                                                 "Block   5 read"}));
  EXPECT_EQ(view_.progress.back(), 100);
  EXPECT_TRUE(view_.messages.empty());
}

// With the fourth setting false, both HasKurtosis and the kurtosis values stay zero even though
// the block carries 3.05.
TEST_F(CollectorTest, UsbKurtosisOnlyWhenChosen) {
  sim_.blocks[0] = UsbEntry();
  ReadUsb(0, 0, false);
  ASSERT_EQ(records_.Records.size(), 1u);
  EXPECT_EQ(records_.Records[0].HasKurtosis, 0);
  EXPECT_EQ(records_.Records[0].Kurtosis[0], 0);
}

// Device types 30, 200 and 240 are each refused before any block request reaches the simulator.
// ReadUsb replaces the simulation on each pass, so the requests are counted per type.
TEST_F(CollectorTest, UsbDeviceTypesThatAreNoCollector) {
  for (int type : {30, 200, 240}) {
    sim_.device_type = type;
    view_.messages.clear();
    ReadUsb(0, 2);
    EXPECT_EQ(view_.messages, std::vector<int>{63}) << type;
    EXPECT_TRUE(sim_.UsbRequests().empty()) << type;
  }
}

// A driver library that cannot be loaded is reported through dialog 63, like a missing serial
// port.
TEST_F(CollectorTest, UsbWithoutTheDriverLibrary) {
  SetZQUSBLibraryPath("/nonexistent/ZQUSBDll.so");
  SetCollectorPortLister([] { return std::vector<std::string>{}; });
  Run(1, 0, 2);
  EXPECT_EQ(view_.messages, std::vector<int>{63});
}

}  // namespace
}  // namespace tarnel::test
