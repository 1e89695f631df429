#pragma once
// Downloads of one measurement over a stand-in serial line on a virtual clock, in
// front of the test instrument, one per case of a grid of reply times, late
// answers and bytes that trail the replies: a minute's transfer takes no real time.
#include <cstdint>
#include <string>
#include <vector>

#include "import/link/link_engine.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/virtual_line.h"

namespace tarnel::test {

struct TSerialCase {
  int reply_ms = 0;        // every reply takes this long
  int late_block = 2;      // the block whose first answer comes late (0: the header)
  int late_ms = 0;         // that much later than the others
  int resend_ms = 0;       // and the answer to its first resend this much later
  int trailing = 0;        // bytes after every reply
  int block_trailing = 0;  // bytes after every reply of the measurement's transfer
  std::string Text() const;
};

struct TSerialOutcome {
  int identified = 0;  // the identification's result
  int result = 0;      // the download's
  bool exact = false;  // the file holds exactly the instrument's bytes
  int files = 0;       // files left in the work folder
};

class TSerialGrid {
 public:
  // The link object of the policy; blocks of payload + 7 bytes, three of them.
  TSerialGrid(const TLinkPolicy& policy, int payload);
  // Identifies with replies at once (but the trailing bytes), then downloads with
  // the case's times.
  TSerialOutcome Run(const TSerialCase& c);
  // Runs every case: a download that says 1 holds exactly the instrument's bytes,
  // any other fails with the engine's code and leaves no file, every identification
  // succeeds, and without a late answer every download does.
  void Check(const std::vector<TSerialCase>& cases);

 private:
  TTempDir dir_{"serial_grid"};
  const TLinkPolicy& policy_;
  int payload_;
};

// What reaches an instrument while `off` holds: nothing (it is off, its cable out).
instrument::TSchedule SwitchedOff(const bool& off);

// Every combination of the values, late block 2.
std::vector<TSerialCase> SerialCases(const std::vector<int>& reply_ms, const std::vector<int>& late_ms,
                                     const std::vector<int>& resend_ms,
                                     const std::vector<std::pair<int, int>>& trailing);

// The test instrument (type 120, protocol 107) behind a stand-in serial line on a
// virtual clock, or behind a serial-to-network converter whose every TCP
// connection opens onto that line; link objects of a policy made and freed as the
// library's device exports make and free theirs.
class TVirtualRig {
 public:
  explicit TVirtualRig(const TLinkPolicy& policy, bool tcp = false);
  ~TVirtualRig();
  TVirtualRig(const TVirtualRig&) = delete;
  TVirtualRig& operator=(const TVirtualRig&) = delete;
  // A new link object on the line (RepeatCount 3), identified when asked.
  TLink& Make(bool identify = true);
  void Free();
  // Virtual time.
  std::uint64_t Ms() const { return clock_.NowUs() / 1000; }

  instrument::TInstrument inst;
  std::filesystem::path work;

 private:
  TTempDir dir_{"virtual_rig"};
  const TLinkPolicy& policy_;
  bool tcp_;
  instrument::TVirtualClock clock_;
  instrument::TVirtualLine line_{inst, clock_, 11520};
};

}  // namespace tarnel::test
