/*
 * Checks how StartReport treats arguments that leave nothing to run. Empty machine lists warn
 * once. A repair-quality request lacking either measurement returns true and shows nothing.
 * Arguments that do not match the starter return false without touching the host. Each test reads
 * its messages from a language table that SetUp resets and fills, and the recording host catches
 * every message box and busy-cursor call.
 */
#include "reports/report_kinds.h"

#include <gtest/gtest.h>

#include "plantdb/lang_texts.h"
#include "tests/reports/report_support.h"
#include "tests/support/shared_state.h"

namespace tarnel {
namespace {

using test::Ansi;

class ReportKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texts are reset first so each test sees only these three entries; the warning expected below
    // is the text of entry 1, 31.
    ResetLangTexts();
    SetLangText(1, 62, Ansi("Word не запускается"));
    SetLangText(1, 65, Ansi("Шаблон не создан"));
    SetLangText(1, 31, Ansi("Нет данных"));
  }
  void TearDown() override { ResetSharedState(); }
  test::TRecordingHost host;
};

// A stand-in for a measurement of the plant tree: the starter only passes it on.
TZamer* const kZamer = reinterpret_cast<TZamer*>(0x20);

TEST_F(ReportKinds, BooleanKindWithNothingToReportWarns) {
  const TReportArgs empty_lists[] = {
      TZamerDeadlinesArgs{{}, true, 0},
      TRemontDeadlinesArgs{{}, false, 0},
      TMachineStatesArgs{0, {}, false, 0, 0, 5},
      TMachineListArgs{{}, true, 0, 0},
  };
  const TReportStarter starters[] = {TReportStarter::ViewSrZam, TReportStarter::ViewSrRem,
                                     TReportStarter::GetStateOnDate, TReportStarter::GetMachinesList};
  // Starters and argument lists pair by index, and each pair runs with both writers, eight runs in
  // all; clearing the shown list makes each run add exactly one warning.
  for (int i = 0; i < 4; ++i)
    for (bool in_word : {true, false}) {
      host.shown.clear();
      EXPECT_TRUE(StartReport(starters[i], empty_lists[i], in_word));
      ASSERT_EQ(host.shown.size(), 1u);
      EXPECT_EQ(host.shown[0].Text, Ansi("Нет данных"));
      EXPECT_EQ(host.shown[0].Kind, mtWarning);
      EXPECT_EQ(host.shown[0].Buttons, mbOK | mbHelp);
      EXPECT_EQ(host.shown[0].HelpContext, 42);
    }
}

TEST_F(ReportKinds, RepairQualityWithoutBothMeasurementsDoesNothing) {
  for (const TRemontQualityArgs& a :
       {TRemontQualityArgs{nullptr, kZamer, nullptr}, TRemontQualityArgs{kZamer, nullptr, nullptr}}) {
    EXPECT_TRUE(StartReport(TReportStarter::VRemKach, a, false));
    EXPECT_TRUE(StartReport(TReportStarter::ZamerFormCmp, a, true));
  }
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(ReportKinds, ArgumentsOfAnotherKindRunNothing) {
  EXPECT_FALSE(StartReport(TReportStarter::ViewPasport, TZamerAssessArgs{kZamer}, true));
  EXPECT_TRUE(host.shown.empty());
  // A max_busy of 0 means the busy cursor was never turned on.
  EXPECT_EQ(host.max_busy, 0);
  EXPECT_EQ(KindOf(TMachineListArgs{}), TReportKind::MachineList);
  EXPECT_EQ(ChooseReportWriter(true), TReportWriter::Word);
  EXPECT_EQ(ChooseReportWriter(false), TReportWriter::Preview);
}

}  // namespace
}  // namespace tarnel
