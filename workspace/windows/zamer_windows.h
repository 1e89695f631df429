#pragma once
// The measurement and repair windows as the machine unit and the tree window open
// them: the measurement view, the add-measurement road with its two dialogs, the
// start-date query, the new repair and the repair dialog.
#include <functional>
#include <memory>
#include <string>

#include "plantdb/machine_dialogs.h"
#include "workspace/new_zamer.h"
#include "workspace/window_services.h"
#include "workspace/zamer_view_model.h"

class QWidget;

namespace tarnel {

class TAgregat;
class TRemont;
class TZamer;

// The window a window opens over: the modal window open now (a window opened from the
// measurement view stands over the view), else `frame`, else the active window.
QWidget* OpenedOver(QWidget* frame);

class TZamerWindows : public TNewZamerDialogs {
 public:
  // parent: the window the dialogs are centred on when no modal window is open (the
  // active window when none).
  explicit TZamerWindows(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  bool ZamerType(TAgregat& machine, TNewZamerHeader& header) override;
  bool Procent(const std::string& start, const std::string& end, int& percent) override;

  // The add-measurement road: the created measurement, or none.
  TZamer* NewMeasurement(TAgregat& machine) { return QueryNewZamer(machine, *this); }
  // The measurement view, modally.
  void ShowMeasurement(TZamer& zamer, bool editable, bool add_mode);
  // The start-date query with a proposed date; true with OK and the entered date.
  bool AskDate(std::string& display_date);
  bool NewRemontDialog(TAgregat& machine, TNewRemontAnswer& answer);
  void ShowRepair(TRemont& remont, bool edit);

  // The windows the view opens, as installed now.
  TZamerViewModel::THooks ViewHooks();

 private:
  QWidget* Parent() const;
  QWidget* parent_;
};

}  // namespace tarnel

namespace tarnel {

class TZeh;
class TZavod;
class TNssArray;
struct TPassportData;

// The machine unit's dialogs in the program: the measurement windows above, and the
// add-machine and passport dialogs where they are installed.
class TQtMachineDialogs : public TMachineDialogs {
 public:
  std::function<bool(TZeh&, TPassportData&)> AddMachineDialog;
  std::function<bool(TPassportData&, TZavod*, const TNssArray*, bool)> PassportDialog;

  bool AddMachine(TZeh& zeh, TPassportData& data) override { return AddMachineDialog && AddMachineDialog(zeh, data); }
  bool EditPassport(TPassportData& data, TZavod* zavod, const TNssArray* type, bool new_machine) override {
    return PassportDialog && PassportDialog(data, zavod, type, new_machine);
  }
  bool HasPassportDialogs() const override { return AddMachineDialog && PassportDialog; }
  bool AskDate(std::string& display_date) override { return windows_.AskDate(display_date); }
  TZamer* NewMeasurement(TAgregat& machine) override { return windows_.NewMeasurement(machine); }
  void ShowMeasurement(TZamer& zamer, bool editable, bool add_mode) override {
    windows_.ShowMeasurement(zamer, editable, add_mode);
  }
  TZamerWindows& Windows() { return windows_; }

 private:
  TZamerWindows windows_;
};

}  // namespace tarnel
