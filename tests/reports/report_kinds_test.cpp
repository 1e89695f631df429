#include "report_kinds.h"

#include <gtest/gtest.h>

#include "lang_texts.h"
#include "report_support.h"

namespace tarnel {
namespace {

using test::Ansi;

class ReportKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLangTexts();
    SetLangText(1, 62, Ansi("Word не запускается"));
    SetLangText(1, 65, Ansi("Шаблон не создан"));
    SetLangText(1, 31, Ansi("Нет данных"));
  }
  void TearDown() override { ResetLangTexts(); }
  test::TRecordingHost host;
};

// Stand-ins for objects of the plant tree: the writers only pass them on.
TAgregat* const kAgregat = reinterpret_cast<TAgregat*>(0x10);
TZamer* const kZamer = reinterpret_cast<TZamer*>(0x20);
TZamer* const kZamer2 = reinterpret_cast<TZamer*>(0x30);

// Kinds whose two writers are built.
bool Built(TReportKind k) {
  return k == TReportKind::ZamerAssess || k == TReportKind::DefectDiag || k == TReportKind::FundDiag ||
         k == TReportKind::RemontQuality;
}

TEST_F(ReportKinds, EveryStarterReachesTheWriterItsSettingChooses) {
  struct TCase {
    TReportStarter starter;
    TReportArgs args;
    bool busy;
    bool by_setting;
  };
  const TAgregatList one{kAgregat};
  const TCase cases[] = {
      {TReportStarter::ViewPasport, TPassportArgs{kAgregat}, true, true},
      {TReportStarter::OcZamer, TZamerAssessArgs{kZamer}, true, true},
      {TReportStarter::VRemKach, TRemontQualityArgs{kZamer, kZamer2, nullptr}, false, true},
      {TReportStarter::ViewSrZam, TZamerDeadlinesArgs{one, false, 0}, true, true},
      {TReportStarter::ViewSrRem, TRemontDeadlinesArgs{one, true, 0}, true, true},
      {TReportStarter::ViewATAgrs, TMachineStatesArgs{1, one, false, 1, 2, 0}, true, true},
      {TReportStarter::GetStateOnDate, TMachineStatesArgs{0, one, true, 0, 0, 3}, true, true},
      {TReportStarter::VRSOtch, TRepairServicesArgs{Ansi("Служба"), nullptr}, true, true},
      {TReportStarter::GetMachinesList, TMachineListArgs{one, false, 0, 0}, true, true},
      {TReportStarter::ZamerFormOc, TZamerAssessArgs{kZamer}, true, true},
      {TReportStarter::ZamerFormCmp, TRemontQualityArgs{kZamer, kZamer2, nullptr}, false, true},
      {TReportStarter::ShowDiagOtch, TDefectDiagArgs{nullptr, kZamer}, true, true},
      {TReportStarter::OutFDOtch, TFundDiagArgs{nullptr, kZamer}, true, true},
      {TReportStarter::OldPassport, TPassportArgs{kAgregat}, false, false},
      {TReportStarter::OldOcZam, TZamerAssessArgs{kZamer}, false, false},
      {TReportStarter::OldKachRem, TRemontQualityArgs{kZamer, kZamer2, nullptr}, false, false},
      {TReportStarter::OldVSRZam, TZamerDeadlinesArgs{one, false, 0}, false, false},
      {TReportStarter::OldVSRRem, TRemontDeadlinesArgs{one, false, 0}, false, false},
      {TReportStarter::OldViewCTA, TMachineStatesArgs{2, one, false, 0, 0, 0}, false, false},
  };
  for (const TCase& c : cases) {
    for (bool in_word : {true, false}) {
      const bool word = in_word && c.by_setting;
      // A built writer needs real objects: its own tests start it.
      if (Built(KindOf(c.args))) continue;
      host.shown.clear();
      host.max_busy = 0;
      EXPECT_TRUE(StartReport(c.starter, c.args, in_word));
      const auto n = static_cast<int>(c.starter);
      ASSERT_EQ(host.shown.size(), 1u) << n;
      // A writer not built yet takes its failure path, never a silent success.
      EXPECT_EQ(host.shown[0].HelpContext, word ? 73 : 78) << n << " in_word " << in_word;
      EXPECT_EQ(host.shown[0].Text, word ? Ansi("Word не запускается") : Ansi("Шаблон не создан")) << n;
      EXPECT_EQ(host.shown[0].Kind, mtError);
      EXPECT_EQ(host.shown[0].Buttons, mbOK | mbHelp);
      EXPECT_EQ(host.max_busy, c.busy ? 1 : 0) << n;
      EXPECT_EQ(host.busy, 0) << n;
    }
  }
}

TEST_F(ReportKinds, BooleanKindWithNothingToReportWarns) {
  const TReportArgs empty_lists[] = {
      TZamerDeadlinesArgs{{}, true, 0},
      TRemontDeadlinesArgs{{}, false, 0},
      TMachineStatesArgs{0, {}, false, 0, 0, 5},
      TMachineListArgs{{}, true, 0, 0},
  };
  const TReportStarter starters[] = {TReportStarter::ViewSrZam, TReportStarter::ViewSrRem,
                                     TReportStarter::GetStateOnDate, TReportStarter::GetMachinesList};
  for (int i = 0; i < 4; ++i)
    for (bool in_word : {true, false}) {
      host.shown.clear();
      EXPECT_TRUE(IsBooleanKind(KindOf(empty_lists[i])));
      EXPECT_TRUE(StartReport(starters[i], empty_lists[i], in_word));
      ASSERT_EQ(host.shown.size(), 1u);
      EXPECT_EQ(host.shown[0].Text, Ansi("Нет данных"));
      EXPECT_EQ(host.shown[0].Kind, mtWarning);
      EXPECT_EQ(host.shown[0].Buttons, mbOK | mbHelp);
      EXPECT_EQ(host.shown[0].HelpContext, 42);
    }
  EXPECT_FALSE(IsBooleanKind(TReportKind::Passport));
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
  EXPECT_EQ(host.max_busy, 0);
  EXPECT_EQ(KindOf(TMachineListArgs{}), TReportKind::MachineList);
  EXPECT_EQ(ChooseReportWriter(true), TReportWriter::Word);
  EXPECT_EQ(ChooseReportWriter(false), TReportWriter::Preview);
}

}  // namespace
}  // namespace tarnel
