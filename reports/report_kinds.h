#pragma once
// The ten report kinds, their arguments, the two writers of each kind, and the
// windows' actions that start them. The Word writer is chosen when the setting
// "ReportsInWord" is on, the preview writer otherwise, with the same arguments.
// A kind that is handed a list of machine units owns it from the call on.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "plantdb/date_key.h"

namespace tarnel {

class TAgregat;
class TZamer;
class TRemont;
class TZavod;
struct TDiagResult;
struct TFundDiagResult;

// A new list of machine units built for one call: all units of a plant, or those
// of one workshop (is-workshop).
using TAgregatList = std::vector<TAgregat*>;

enum class TReportKind : std::uint8_t {
  Passport,
  ZamerAssess,
  DefectDiag,
  FundDiag,
  RemontQuality,
  ZamerDeadlines,
  RemontDeadlines,
  MachineStates,
  RepairServices,
  MachineList,
};

struct TPassportArgs {
  TAgregat* Agregat = nullptr;
};
struct TZamerAssessArgs {
  TZamer* Zamer = nullptr;
};
struct TDefectDiagArgs {
  const TDiagResult* Result = nullptr;  // kept by the diagnosis window
  TZamer* Zamer = nullptr;
};
struct TFundDiagArgs {
  const TFundDiagResult* Result = nullptr;  // kept by the diagnosis window
  TZamer* Zamer = nullptr;
};
struct TRemontQualityArgs {
  TZamer* Before = nullptr;
  TZamer* After = nullptr;
  TRemont* Remont = nullptr;  // may be nil
};
struct TZamerDeadlinesArgs {
  TAgregatList List;
  bool IsWorkshop = false;
  TDateValue LimitDate = 0;  // 0 = no limit
};
struct TRemontDeadlinesArgs {
  TAgregatList List;
  bool IsWorkshop = false;
  TDateValue LimitDate = 0;
};
struct TMachineStatesArgs {
  int Mode = 0;  // 0..3
  TAgregatList List;
  bool IsWorkshop = false;
  TDateValue FirstDate = 0;
  TDateValue LastDate = 0;
  TDateValue Date = 0;
};
struct TRepairServicesArgs {
  std::string ServiceName;  // counted string, Windows-1251
  TZavod* Zavod = nullptr;
};
struct TMachineListArgs {
  TAgregatList List;
  bool IsWorkshop = false;
  TDateValue FirstDate = 0;
  TDateValue LastDate = 0;
};

// The alternatives in the order of TReportKind.
using TReportArgs =
    std::variant<TPassportArgs, TZamerAssessArgs, TDefectDiagArgs, TFundDiagArgs, TRemontQualityArgs,
                 TZamerDeadlinesArgs, TRemontDeadlinesArgs, TMachineStatesArgs, TRepairServicesArgs, TMachineListArgs>;

inline TReportKind KindOf(const TReportArgs& args) { return static_cast<TReportKind>(args.index()); }

enum class TReportWriter : std::uint8_t { Word, Preview };
inline TReportWriter ChooseReportWriter(bool reports_in_word) {
  return reports_in_word ? TReportWriter::Word : TReportWriter::Preview;
}

// Runs the kind's entry of the writer; False only when a Boolean kind found nothing.
bool RunReportWriter(TReportWriter writer, TReportArgs args);

// The actions that start reports.
enum class TReportStarter : std::uint8_t {
  ViewPasport,      // tree window, machine unit
  OcZamer,          // tree window, measurement
  VRemKach,         // tree window, repair
  ViewSrZam,        // tree window, plant or workshop: measurement deadlines
  ViewSrRem,        // repair deadlines
  ViewATAgrs,       // machine states over a date range (Tag 1..3)
  GetStateOnDate,   // machine states on a date
  VRSOtch,          // repair-services window
  GetMachinesList,  // machine list
  ZamerFormOc,      // measurement view: assessment
  ZamerFormCmp,     // measurement view: repair quality of two checked measurements
  ShowDiagOtch,     // defect-diagnosis window
  OutFDOtch,        // foundation-diagnosis window
  OldPassport,      // old-data window's own items: always the preview
  OldOcZam,
  OldKachRem,
  OldVSRZam,
  OldVSRRem,
  OldViewCTA,
};

struct TReportStarterInfo {
  TReportKind Kind;
  bool ByReportsInWord;  // false: always the preview writer
  bool Busy;             // the hourglass for the length of the call
};
const TReportStarterInfo& ReportStarterInfo(TReportStarter starter);

// One user action: the starter's writer and hourglass; a repair-quality report
// without both measurements does nothing; a Boolean kind that found nothing shows
// language text 1/31 as a warning (help context 42). False when the arguments
// are not those of the starter's kind (nothing runs).
bool StartReport(TReportStarter starter, TReportArgs args, bool reports_in_word);

}  // namespace tarnel
