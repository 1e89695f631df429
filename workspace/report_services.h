#pragma once
// What the workspace asks of the report writers. Each report exists twice with the
// same arguments: the Word writer and the preview writer; the callers take the one
// that ReportsInWord names. The Reports subsystem installs its writers and its batch
// mode at start-up; an item whose writer is not installed is offered disabled.
// Lists of machine units are handed over by value: the writer owns them.
#include <string>
#include <vector>

#include "date_key.h"

namespace tarnel {

class TAgregat;
class TZamer;
class TRemont;
class TZavod;
struct TDiagResult;
struct TFundDiagResult;

class TReportWriter {
 public:
  virtual ~TReportWriter() = default;
  // The callers ignore these results: the writers report their own failures.
  virtual bool PassportReport(TAgregat& machine) = 0;
  virtual bool ZamerAssessReport(TZamer& zamer) = 0;
  virtual bool RemontQualityReport(TZamer& before, TZamer& after, TRemont* repair) = 0;
  virtual bool RepairServicesReport(const std::string& service, TZavod& zavod) = 0;
  // False when no machine unit passes (nothing produced); dates 0 mean no limit.
  virtual bool ZamerDeadlinesReport(std::vector<TAgregat*> machines, bool is_workshop, TDateValue limit) = 0;
  virtual bool RemontDeadlinesReport(std::vector<TAgregat*> machines, bool is_workshop, TDateValue limit) = 0;
  // Mode 0: the state on state_date; modes 1..3 over from..to.
  virtual bool MachineStatesReport(int mode, std::vector<TAgregat*> machines, bool is_workshop, TDateValue from,
                                   TDateValue to, TDateValue state_date) = 0;
  virtual bool MachineListReport(std::vector<TAgregat*> machines, bool is_workshop, TDateValue from, TDateValue to) = 0;
  // The diagnosis windows' reports; neither frees nor changes its arguments.
  virtual void DefectDiagReport(const TDiagResult& result, TZamer& zamer) = 0;
  virtual void FundDiagReport(const TFundDiagResult& result, TZamer& zamer) = 0;
};

// The installed writers; null where a writer is not there.
void SetReportWriters(TReportWriter* word, TReportWriter* preview);
TReportWriter* WordReportWriter();
TReportWriter* PreviewReportWriter();
// The writer that ReportsInWord chooses, or null.
TReportWriter* ChosenReportWriter();

// The command-line batch mode: reads the command line itself and writes the batch
// text reports over the loaded plant tree.
using TBatchModeFn = void (*)();
void SetBatchMode(TBatchModeFn run);
TBatchModeFn BatchMode();

}  // namespace tarnel
