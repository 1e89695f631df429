// The program's engine over seeded schedules of every exchange on the stand-in of
// each port: no call says 1 where the instrument's state says otherwise, and a clean
// session succeeds in every call. TARNEL_EXCHANGE_SEED=N replays one session of
// each line with every message of its schedule printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/exchange_property.h"

using namespace tarnel::test;

namespace {

struct TLineCase {
  TLineKind line;
  long calls;  // the parallel port polls each millisecond of a wait: fewer there
};

class ProgramExchanges : public ::testing::TestWithParam<TLineCase> {};

std::string Faults(const TPropertyTally& t) {
  std::string s;
  for (const std::string& f : t.faults) s += f;
  return s;
}

TEST_P(ProgramExchanges, NoSuccessTheInstrumentContradicts) {
  TProgramCalls engine;
  TExchangeProperty property(engine, GetParam().line);
  if (const char* seed = std::getenv("TARNEL_EXCHANGE_SEED")) {
    std::string log;
    property.Session(std::strtoull(seed, nullptr, 10), std::getenv("TARNEL_EXCHANGE_CLEAN") != nullptr, &log);
    std::printf("%s", log.c_str());
    return;
  }
  const char* calls = std::getenv("TARNEL_EXCHANGE_CALLS");
  const TPropertyTally t = property.Run(1, calls ? std::atol(calls) : GetParam().calls, false);
  std::printf("%s line, %ld calls:\n%s", LineName(GetParam().line), t.Calls(), t.Table().c_str());
  EXPECT_EQ(t.Wrong(), 0) << Faults(t);
}

TEST_P(ProgramExchanges, CleanSessionsSucceedInEveryCall) {
  TProgramCalls engine;
  TExchangeProperty property(engine, GetParam().line);
  const TPropertyTally t = property.Run(1, GetParam().calls / 20, true);
  EXPECT_EQ(t.clean_failures, 0) << Faults(t);
  EXPECT_EQ(t.Wrong(), 0) << Faults(t);
}

std::string CaseName(const ::testing::TestParamInfo<TLineCase>& info) { return LineId(info.param.line); }

INSTANTIATE_TEST_SUITE_P(Lines, ProgramExchanges,
                         ::testing::Values(TLineCase{TLineKind::Com, 40000}, TLineCase{TLineKind::TcpOwn, 10000},
                                           TLineCase{TLineKind::TcpNewest, 15000}, TLineCase{TLineKind::Lpt, 10000},
                                           TLineCase{TLineKind::Usb, 25000}),
                         CaseName);

}  // namespace
