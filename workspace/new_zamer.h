#pragma once
// The road of a new measurement: the add-measurement dialog's date rules, the
// percent dialog's period, the creation and the insertion into the machine. The
// dialogs are reached through TNewZamerDialogs, windows in the program and scripted
// answers in the tests.
#include <string>

#include "plantdb/zamer.h"

namespace tarnel {

class TAgregat;

class TNewZamerDialogs {
 public:
  virtual ~TNewZamerDialogs() = default;
  // The add-measurement dialog (TZamerType): true with OK and the filled header.
  virtual bool ZamerType(TAgregat& machine, TNewZamerHeader& header) = 0;
  // The percent dialog (TProcent) over the period, display texts: true with OK and
  // the switched-on percent 0..100.
  virtual bool Procent(const std::string& start, const std::string& end, int& percent) = 0;
};

// The new measurement, created empty and added to the machine, or none.
TZamer* QueryNewZamer(TAgregat& machine, TNewZamerDialogs& dialogs);

// TZamerType without its window.
class TZamerTypeModel {
 public:
  explicit TZamerTypeModel(TAgregat& machine) : FMachine(machine) {}
  // The date field changed; true (OK enabled) when it holds a valid date, which
  // then becomes the header's date.
  bool SetDateText(const std::string& display);
  bool OkEnabled() const { return FValid; }
  // The checks of OK in their order: 0 when they pass, else the index of the
  // group 31 text that was shown.
  int Check();
  // The header after OK.
  TNewZamerHeader Header(bool sec2, bool sec3) const;
  const std::string& Date() const { return FDate; }

 private:
  TAgregat& FMachine;
  std::string FDate = std::string(8, ' ');
  bool FValid = false;
};

// The percent dialog's period from two stored dates, as display texts, the earlier
// first: a measurement older than the event the period starts from (a record dropped
// before the unit's window start) still reads as a period forward in time.
struct TProcentPeriod {
  std::string Start, End;
};
TProcentPeriod ProcentPeriod(const std::string& start, const std::string& end);

// The third line of the percent dialog.
std::string ProcentPeriodText(const std::string& start, const std::string& end);

}  // namespace tarnel
