/*
 * Guides a new measurement from its date to its insertion. TZamerTypeModel validates the date and
 * builds the header. QueryNewZamer runs the type dialog, finds the date's slot in the machine and
 * picks the period start. It then runs the percent dialog, creates the measurement and adds it to
 * the machine, returning null at any cancel or failure.
 */
#include "workspace/new_zamer.h"

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"

namespace tarnel {

bool TZamerTypeModel::SetDateText(const std::string& display) {
  FValid = IsValidDisplayDate(display);
  // An invalid text leaves the previous date in place; only the first 8 characters of the stored
  // form are kept.
  if (FValid) FDate = DisplayToStoredDate(display).substr(0, 8);
  return FValid;
}

int TZamerTypeModel::Check() {
  // Stored dates compare as texts; only the first failing check is shown and returned.
  int error = 0;
  if (FDate < FMachine.GetRepairEndDateText())
    error = 1;
  else if (FDate > TodayStored())
    error = 2;
  else if (FMachine.FindDateIndex(true, ParseDateKey(FDate)) == -1)
    error = 3;
  if (error) LangMessageDlg(LangText(31, error), mtError, mbOK | mbHelp, 77);
  return error;
}

TNewZamerHeader TZamerTypeModel::Header(bool sec2, bool sec3) const {
  TNewZamerHeader h{};
  h.Date.Set(FDate);
  h.HasSec2 = sec2 ? 1 : 0;
  h.HasSec3 = sec3 ? 1 : 0;
  h.Key.Set(FMachine.GetKey());
  return h;
}

TProcentPeriod ProcentPeriod(const std::string& start, const std::string& end) {
  // Stored dates compare as texts; a blank start stays first.
  if (start > end) return {StoredDateToDisplay(end), StoredDateToDisplay(start)};
  return {StoredDateToDisplay(start), StoredDateToDisplay(end)};
}

std::string ProcentPeriodText(const std::string& start, const std::string& end) {
  return LangText(18, 3) + start + LangText(18, 4) + end + ".";
}

TZamer* QueryNewZamer(TAgregat& machine, TNewZamerDialogs& dialogs) {
  TNewZamerHeader header{};
  if (!dialogs.ZamerType(machine, header)) return nullptr;
  const std::string date = header.Date.Get();
  // With no measurements and a blank second repair end date, the user is asked for it before the
  // date's index is sought.
  if (machine.AllZamerCount() == 0 && machine.GetRepairEndDate2Text() == std::string(8, ' '))
    machine.AskRepairEndDate(date);
  const int i = machine.FindDateIndex(true, ParseDateKey(date));
  if (i == -1) return nullptr;
  // The period starts at the second repair end date for the first slot, at the repair end date
  // when there are no current measurements, and otherwise at the measurement before.
  const std::string start = i == 0                         ? machine.GetRepairEndDate2Text()
                            : machine.CurZamerCount() == 0 ? machine.GetRepairEndDateText()
                                                           : machine.FindZamerDateBefore(date);
  int percent = 100;
  const TProcentPeriod period = ProcentPeriod(start, date);
  if (!dialogs.Procent(period.Start, period.End, percent)) return nullptr;
  header.OnPercent = percent;
  std::unique_ptr<TMeasurement> m;
  // An exception from CreateNew is treated like a failed creation, with the same message.
  try {
    m = TZamer::CreateNew(machine.GetView(), header, machine.GetNode(), &machine);
  } catch (...) {
    m.reset();
  }
  // z is read before AddZamer receives m, so it does not rely on what AddZamer leaves in m.
  auto* z = static_cast<TZamer*>(m.get());
  if (!m || !machine.AddZamer(m)) {
    LangMessageDlg(LangText(1, 13), mtError, mbOK | mbHelp, 39);
    return nullptr;
  }
  return z;
}

}  // namespace tarnel
