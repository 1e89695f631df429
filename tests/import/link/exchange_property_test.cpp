// The program's engine over seeded schedules of every exchange on the stand-in of
// each port: no call says 1 where the instrument's state says otherwise, a clean
// session succeeds in every call, and once the instrument answers again after being
// off, the first connect (in the same reading window or in one opened again) and
// every clean call after it are right. TARNEL_EXCHANGE_SEED=N replays one session of
// each test and line with every message of its schedule printed.
#include <gtest/gtest.h>

#include "tests/support/exchange_property.h"

using namespace tarnel::test;

namespace {

struct TLineCase {
  TLineKind line;
  long calls;  // the parallel port polls each millisecond of a wait: fewer there
};

class ProgramExchanges : public ::testing::TestWithParam<TLineCase> {};

// Noisy sessions: no success the instrument's state contradicts, and the first
// call after every off period is right.
TEST_P(ProgramExchanges, NoSuccessTheInstrumentContradictsAndTheFirstCallAfterOffIsRight) {
  TProgramCalls engine;
  CheckExchanges(engine, GetParam().line, GetParam().calls, TSessionKind::Noisy, true);
}

TEST_P(ProgramExchanges, CleanSessionsSucceedInEveryCall) {
  TProgramCalls engine;
  CheckCleanSessions(engine, GetParam().line, GetParam().calls);
}

TEST_P(ProgramExchanges, AfterTheInstrumentAnswersAgainEveryCleanCallSucceeds) {
  TProgramCalls engine;
  CheckExchanges(engine, GetParam().line, GetParam().calls / 4, TSessionKind::OffAndOn, true);
}

std::string CaseName(const ::testing::TestParamInfo<TLineCase>& info) { return LineId(info.param.line); }

INSTANTIATE_TEST_SUITE_P(Lines, ProgramExchanges,
                         ::testing::Values(TLineCase{TLineKind::Com, 40000}, TLineCase{TLineKind::TcpOwn, 10000},
                                           TLineCase{TLineKind::TcpNewest, 15000}, TLineCase{TLineKind::Lpt, 10000},
                                           TLineCase{TLineKind::Usb, 25000}),
                         CaseName);

}  // namespace
