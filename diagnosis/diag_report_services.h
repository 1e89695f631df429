#pragma once
// What the diagnosis windows' report buttons start (the writer chosen by the report
// settings there); without them the buttons are disabled. The results stay the windows'.
#include <functional>

namespace tarnel {

class TZamer;
struct TDiagResult;
struct TFundDiagResult;

struct TDiagReportServices {
  std::function<void(const TDiagResult&, TZamer&)> DefectDiag;
  std::function<void(const TFundDiagResult&, TZamer&)> FundDiag;
};

// The installed services; none by default.
inline TDiagReportServices& DiagReportServices() {
  static TDiagReportServices services;
  return services;
}

}  // namespace tarnel
