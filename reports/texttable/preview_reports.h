#pragma once
// The preview writers of the report kinds: each fills its text-table template and
// shows it in the report preview.
#include <string>

#include "reports/report_kinds.h"

namespace tarnel {

void QRPassportReport(TAgregat* agregat);
void QRZamerAssessReport(TZamer* zamer);
void QRDefectDiagReport(const TDiagResult* result, TZamer* zamer);
void QRFundDiagReport(const TFundDiagResult* result, TZamer* zamer);
void QRRemontQualityReport(TZamer* before, TZamer* after, TRemont* remont);
bool QRZamerDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date);
bool QRRemontDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date);
bool QRMachineStatesReport(int mode, TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date,
                           TDateValue date);
void QRRepairServicesReport(const std::string& service_name, TZavod* zavod);
bool QRMachineListReport(TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date);

}  // namespace tarnel
