#include "report_kinds.h"

#include <array>

#include "lang_texts.h"
#include "texttable/preview_reports.h"
#include "ui_host.h"
#include "word/word_reports.h"

namespace tarnel {

bool IsBooleanKind(TReportKind kind) {
  return kind == TReportKind::ZamerDeadlines || kind == TReportKind::RemontDeadlines ||
         kind == TReportKind::MachineStates || kind == TReportKind::MachineList;
}

namespace {

template <class... F>
struct TOverload : F... {
  using F::operator()...;
};
template <class... F>
TOverload(F...) -> TOverload<F...>;

bool RunWord(TReportArgs& args) {
  return std::visit(
      TOverload{
          [](TPassportArgs& a) { return WordPassportReport(a.Agregat), true; },
          [](TZamerAssessArgs& a) { return WordZamerAssessReport(a.Zamer), true; },
          [](TDefectDiagArgs& a) { return WordDefectDiagReport(a.Result, a.Zamer), true; },
          [](TFundDiagArgs& a) { return WordFundDiagReport(a.Result, a.Zamer), true; },
          [](TRemontQualityArgs& a) { return WordRemontQualityReport(a.Before, a.After, a.Remont), true; },
          [](TZamerDeadlinesArgs& a) { return WordZamerDeadlinesReport(std::move(a.List), a.IsWorkshop, a.LimitDate); },
          [](TRemontDeadlinesArgs& a) {
            return WordRemontDeadlinesReport(std::move(a.List), a.IsWorkshop, a.LimitDate);
          },
          [](TMachineStatesArgs& a) {
            return WordMachineStatesReport(a.Mode, std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate, a.Date);
          },
          [](TRepairServicesArgs& a) { return WordRepairServicesReport(a.ServiceName, a.Zavod), true; },
          [](TMachineListArgs& a) {
            return WordMachineListReport(std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate);
          },
      },
      args);
}

bool RunPreview(TReportArgs& args) {
  return std::visit(
      TOverload{
          [](TPassportArgs& a) { return QRPassportReport(a.Agregat), true; },
          [](TZamerAssessArgs& a) { return QRZamerAssessReport(a.Zamer), true; },
          [](TDefectDiagArgs& a) { return QRDefectDiagReport(a.Result, a.Zamer), true; },
          [](TFundDiagArgs& a) { return QRFundDiagReport(a.Result, a.Zamer), true; },
          [](TRemontQualityArgs& a) { return QRRemontQualityReport(a.Before, a.After, a.Remont), true; },
          [](TZamerDeadlinesArgs& a) { return QRZamerDeadlinesReport(std::move(a.List), a.IsWorkshop, a.LimitDate); },
          [](TRemontDeadlinesArgs& a) { return QRRemontDeadlinesReport(std::move(a.List), a.IsWorkshop, a.LimitDate); },
          [](TMachineStatesArgs& a) {
            return QRMachineStatesReport(a.Mode, std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate, a.Date);
          },
          [](TRepairServicesArgs& a) { return QRRepairServicesReport(a.ServiceName, a.Zavod), true; },
          [](TMachineListArgs& a) {
            return QRMachineListReport(std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate);
          },
      },
      args);
}

// The hourglass for the length of a call, also when the writer throws.
class TBusy {
 public:
  explicit TBusy(bool on) : FHost(on ? UiHost() : nullptr) {
    if (FHost) FHost->BusyCursor(true);
  }
  ~TBusy() {
    if (FHost) FHost->BusyCursor(false);
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TUiHost* FHost;
};

using K = TReportKind;
constexpr std::array<TReportStarterInfo, 19> kStarters{{
    {K::Passport, true, true},           // ViewPasport
    {K::ZamerAssess, true, true},        // OcZamer
    {K::RemontQuality, true, false},     // VRemKach
    {K::ZamerDeadlines, true, true},     // ViewSrZam
    {K::RemontDeadlines, true, true},    // ViewSrRem
    {K::MachineStates, true, true},      // ViewATAgrs
    {K::MachineStates, true, true},      // GetStateOnDate
    {K::RepairServices, true, true},     // VRSOtch
    {K::MachineList, true, true},        // GetMachinesList
    {K::ZamerAssess, true, true},        // ZamerFormOc
    {K::RemontQuality, true, false},     // ZamerFormCmp
    {K::DefectDiag, true, true},         // ShowDiagOtch
    {K::FundDiag, true, true},           // OutFDOtch
    {K::Passport, false, false},         // OldPassport
    {K::ZamerAssess, false, false},      // OldOcZam
    {K::RemontQuality, false, false},    // OldKachRem
    {K::ZamerDeadlines, false, false},   // OldVSRZam
    {K::RemontDeadlines, false, false},  // OldVSRRem
    {K::MachineStates, false, false},    // OldViewCTA
}};

}  // namespace

bool RunReportWriter(TReportWriter writer, TReportArgs args) {
  return writer == TReportWriter::Word ? RunWord(args) : RunPreview(args);
}

const TReportStarterInfo& ReportStarterInfo(TReportStarter starter) {
  return kStarters.at(static_cast<std::size_t>(starter));
}

bool StartReport(TReportStarter starter, TReportArgs args, bool reports_in_word) {
  const TReportStarterInfo& info = ReportStarterInfo(starter);
  if (KindOf(args) != info.Kind) return false;
  if (const auto* q = std::get_if<TRemontQualityArgs>(&args); q && (!q->Before || !q->After)) return true;
  const TReportWriter writer = info.ByReportsInWord ? ChooseReportWriter(reports_in_word) : TReportWriter::Preview;
  bool found;
  {
    TBusy busy(info.Busy);
    found = RunReportWriter(writer, std::move(args));
  }
  if (!found) LangMessageDlg(LangText(1, 31), mtWarning, mbOK | mbHelp, 42);
  return true;
}

}  // namespace tarnel
