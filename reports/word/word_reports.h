#pragma once
// The Word writers of the report kinds (session and primitives in word_session.h).
#include <string>

#include "reports/report_kinds.h"

namespace tarnel {

void WordPassportReport(TAgregat* agregat);
void WordZamerAssessReport(TZamer* zamer);
void WordDefectDiagReport(const TDiagResult* result, TZamer* zamer);
void WordFundDiagReport(const TFundDiagResult* result, TZamer* zamer);
void WordRemontQualityReport(TZamer* before, TZamer* after, TRemont* remont);
bool WordZamerDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date);
bool WordRemontDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date);
bool WordMachineStatesReport(int mode, TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date,
                             TDateValue date);
void WordRepairServicesReport(const std::string& service_name, TZavod* zavod);
bool WordMachineListReport(TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date);

// The documents of the kinds without the session around them: the header,
// the body and CloseWordReport, on a report opened by OpenWordReport. The entries
// above run them through RunWordReport; the tests read the document they build.
class TWordApp;
void BuildWordZamerAssess(TWordApp& w, const TZamer& zamer);
void BuildWordDefectDiag(TWordApp& w, const TDiagResult& result, const TZamer& zamer);
void BuildWordFundDiag(TWordApp& w, const TFundDiagResult& result, const TZamer& zamer);
void BuildWordRemontQuality(TWordApp& w, const TZamer& before, const TZamer& after, const TRemont* remont);
struct TDeadlinesReport;
void BuildWordDeadlines(TWordApp& w, const TDeadlinesReport& report);
struct TMachineListReport;
void BuildWordMachineList(TWordApp& w, const TMachineListReport& report);
void BuildWordRepairServices(TWordApp& w, const std::string& service, const TZavod& zavod);
void BuildWordPassport(TWordApp& w, const TAgregat& agregat);
struct TMachineStatesReport;
void BuildWordMachineStates(TWordApp& w, const TMachineStatesReport& report);

}  // namespace tarnel
