// The program's link over a stand-in serial line on a virtual clock: an instrument
// that answers every request once and in order, slowly, late once, with bytes
// behind its replies.
#include <gtest/gtest.h>

#include "import/link/link_util.h"
#include "tests/support/serial_grid.h"

namespace tarnel::test {
namespace {

// Reply times up to the header's wait (336 ms), block 2 late from not at all to
// past every resend, its resend's answer late too but within a block's wait
// (1,857 ms), and nothing, one byte after every reply or five after each of the
// transfer's: a download that says 1 holds the instrument's bytes, any other fails
// with the engine's code and leaves no file; without a late answer every download
// succeeds.
TEST(SerialLine, NoAnswerStandsInForAnotherBlock) {
  TSerialGrid grid(kProgramLink, 512);
  const std::vector<TSerialCase> cases =
      SerialCases({0, 30, 75, 150, 300, 330}, {0, 300, 1000, 1800, 1900, 2500, 3000, 3700, 4000, 5000, 6000, 8000},
                  {0, 75, 300, 1000, 1450}, {{0, 0}, {1, 0}, {0, 5}});
  grid.Check(cases);
  // 71-byte blocks (a reply wait of 523 ms) from an instrument that answers in 150
  // ms, one block stalled on its request and again on its resend, about a second
  // and up to several waits each time.
  TSerialGrid small(kProgramLink, 64);
  small.Check(SerialCases({0, 150}, {600, 1000, 1400, 2500}, {600, 1000, 1400, 2500}, {{0, 0}, {1, 0}, {0, 5}}));
}

}  // namespace
}  // namespace tarnel::test
