#pragma once
// The dialogs that the machine objects open: the machine windows implement them,
// tests script them.
#include <memory>
#include <string>

namespace tarnel {

class TZeh;
class TZavod;
class TAgregat;
class TZamer;
class TNssArray;
struct TPassportData;

class TMachineDialogs {
 public:
  virtual ~TMachineDialogs() = default;
  // The add-machine dialog for the workshop (its type tree filled by
  // TGlobalBase::FillTypeTree); true with OK, the chosen type's passport in data and
  // the new key from TZavod::NewAgregatKey in data.Key.
  virtual bool AddMachine(TZeh& zeh, TPassportData& data) = 0;
  // The passport dialog, for a new machine or an edit; true with OK, the edited
  // passport in data.
  virtual bool EditPassport(TPassportData& data, TZavod* zavod, const TNssArray* type, bool new_machine) = 0;
  // The date query of the start of operation; true with OK and the entered date
  // (display form) in date.
  virtual bool AskDate(std::string& display_date) = 0;
  // The add-measurement road for the machine; the measurement it created and added,
  // or none.
  virtual TZamer* NewMeasurement(TAgregat& machine) = 0;
  // The measurement view on the measurement, modally.
  virtual void ShowMeasurement(TZamer& zamer, bool editable, bool add_mode) = 0;
  // Whether the add-machine and passport dialogs are there (their commands are
  // offered disabled otherwise).
  virtual bool HasPassportDialogs() const { return true; }
};

// The installed dialogs; without them every road ends as if cancelled.
inline TMachineDialogs*& MachineDialogs() {
  static TMachineDialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace tarnel
