/*
 * Dispatches report requests to the Word or the preview writer. Two tables of function pointers
 * hold each writer's entries, and Run picks the entry matching the argument's alternative.
 * StartReport looks up the starter's settings, checks the arguments, chooses the writer and runs
 * it under the hourglass. A Boolean result of false means the report found nothing and leads to a
 * warning.
 */
#include "reports/report_kinds.h"

#include <array>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "reports/texttable/preview_reports.h"
#include "reports/word/word_reports.h"

namespace tarnel {

namespace {

// The entries of one writer, kind by kind.
struct TWriterEntries {
  // Void entries always count as success, while the Boolean ones return false when they found
  // nothing.
  void (*Passport)(TAgregat*);
  void (*ZamerAssess)(TZamer*);
  void (*DefectDiag)(const TDiagResult*, TZamer*);
  void (*FundDiag)(const TFundDiagResult*, TZamer*);
  void (*RemontQuality)(TZamer*, TZamer*, TRemont*);
  bool (*ZamerDeadlines)(TAgregatList, bool, TDateValue);
  bool (*RemontDeadlines)(TAgregatList, bool, TDateValue);
  bool (*MachineStates)(int, TAgregatList, bool, TDateValue, TDateValue, TDateValue);
  void (*RepairServices)(const std::string&, TZavod*);
  bool (*MachineList)(TAgregatList, bool, TDateValue, TDateValue);
};

// The initializers follow the field order of TWriterEntries, one per report kind; kPreviewEntries
// below is laid out the same way.
constexpr TWriterEntries kWordEntries{
    WordPassportReport,       WordZamerAssessReport,    WordDefectDiagReport,      WordFundDiagReport,
    WordRemontQualityReport,  WordZamerDeadlinesReport, WordRemontDeadlinesReport, WordMachineStatesReport,
    WordRepairServicesReport, WordMachineListReport,
};
constexpr TWriterEntries kPreviewEntries{
    QRPassportReport,       QRZamerAssessReport,    QRDefectDiagReport,      QRFundDiagReport,
    QRRemontQualityReport,  QRZamerDeadlinesReport, QRRemontDeadlinesReport, QRMachineStatesReport,
    QRRepairServicesReport, QRMachineListReport,
};

// Merges the lambdas into one callable so std::visit can take one lambda per argument alternative.
template <class... F>
struct TOverload : F... {
  using F::operator()...;
};
template <class... F>
TOverload(F...) -> TOverload<F...>;

bool Run(const TWriterEntries& w, TReportArgs& args) {
  // The comma operator makes each void entry yield true. The lists are moved out, so the writer
  // owns them from here on.
  return std::visit(
      TOverload{
          [&](TPassportArgs& a) { return w.Passport(a.Agregat), true; },
          [&](TZamerAssessArgs& a) { return w.ZamerAssess(a.Zamer), true; },
          [&](TDefectDiagArgs& a) { return w.DefectDiag(a.Result, a.Zamer), true; },
          [&](TFundDiagArgs& a) { return w.FundDiag(a.Result, a.Zamer), true; },
          [&](TRemontQualityArgs& a) { return w.RemontQuality(a.Before, a.After, a.Remont), true; },
          [&](TZamerDeadlinesArgs& a) { return w.ZamerDeadlines(std::move(a.List), a.IsWorkshop, a.LimitDate); },
          [&](TRemontDeadlinesArgs& a) { return w.RemontDeadlines(std::move(a.List), a.IsWorkshop, a.LimitDate); },
          [&](TMachineStatesArgs& a) {
            return w.MachineStates(a.Mode, std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate, a.Date);
          },
          [&](TRepairServicesArgs& a) { return w.RepairServices(a.ServiceName, a.Zavod), true; },
          [&](TMachineListArgs& a) { return w.MachineList(std::move(a.List), a.IsWorkshop, a.FirstDate, a.LastDate); },
      },
      args);
}

// The hourglass for the length of a call, also when the writer throws.
class TBusy {
 public:
  // No hourglass is shown when it is off or UiHost gives none, and the destructor then does
  // nothing.
  explicit TBusy(bool on) : FHost(on ? UiHost() : nullptr) {
    if (FHost) FHost->BusyCursor(true);
  }
  ~TBusy() {
    if (FHost) FHost->BusyCursor(false);
  }
  // Not copyable, so the cursor is switched back exactly once.
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TUiHost* FHost;
};

using K = TReportKind;
// The rows are indexed by TReportStarter's value, so they must stay in the enum's order. Every Old
// entry and every repair-quality starter runs without the hourglass, and the Old entries always
// use the preview.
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
  return Run(writer == TReportWriter::Word ? kWordEntries : kPreviewEntries, args);
}

const TReportStarterInfo& ReportStarterInfo(TReportStarter starter) {
  // at throws std::out_of_range for a value beyond the table.
  return kStarters.at(static_cast<std::size_t>(starter));
}

bool StartReport(TReportStarter starter, TReportArgs args, bool reports_in_word) {
  const TReportStarterInfo& info = ReportStarterInfo(starter);
  if (KindOf(args) != info.Kind) return false;
  // A repair-quality report missing either measurement counts as handled but runs nothing.
  if (const auto* q = std::get_if<TRemontQualityArgs>(&args); q && (!q->Before || !q->After)) return true;
  const TReportWriter writer = info.ByReportsInWord ? ChooseReportWriter(reports_in_word) : TReportWriter::Preview;
  bool found;
  {
    // The inner block ends the hourglass before the warning dialog can open.
    TBusy busy(info.Busy);
    found = RunReportWriter(writer, std::move(args));
  }
  // found is false only when a Boolean kind found nothing.
  if (!found) LangMessageDlg(LangText(1, 31), mtWarning, mbOK | mbHelp, 42);
  return true;
}

}  // namespace tarnel
