/*
 * Opens the measurement and repair dialogs over the window that OpenedOver picks. That is the
 * modal window open now, so a dialog started from the modal measurement view stands over it, else
 * the stored parent, else the active window. Each query dialog returns false unless it was
 * accepted, and it copies its answer out only on acceptance. The measurement view gets hooks built
 * anew at each showing. Its Add action leads back into NewMeasurement.
 */
#include "workspace/windows/zamer_windows.h"

#include <QApplication>

#include "workspace/windows/new_zamer_dialogs.h"
#include "workspace/windows/remont_dialogs.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel {

QWidget* OpenedOver(QWidget* frame) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return frame ? frame : QApplication::activeWindow();
}

// After the add-measurement dialogs have closed no window may be active: the view then
// came up without a parent and fell behind the frame.
QWidget* TZamerWindows::Parent() const { return OpenedOver(parent_); }

bool TZamerWindows::ZamerType(TAgregat& machine, TNewZamerHeader& header) {
  TZamerType d(machine, Parent());
  return d.Execute(header);
}

bool TZamerWindows::Procent(const std::string& start, const std::string& end, int& percent) {
  TProcent d(start, end, Parent());
  if (d.exec() != QDialog::Accepted) return false;
  percent = d.Percent();
  return true;
}

// The hooks are copied from the workspace windows installed at this call, so a window installed
// later reaches only views opened after it.
TZamerViewModel::THooks TZamerWindows::ViewHooks() {
  TZamerViewModel::THooks h;
  h.QueryNewZamer = [this](TAgregat& a) { return NewMeasurement(a); };
  const TWorkspaceWindows& w = WorkspaceWindows();
  h.DefectDiagnosis = w.DefectDiagnosis;
  h.FoundationWindow = w.FoundationWindow;
  h.ParamGraphs = w.ParamGraphs;
  h.TrendView = w.TrendView;
  return h;
}

// The form lives only for this call: Prepare loads the measurement into its model before exec runs
// the modal loop.
void TZamerWindows::ShowMeasurement(TZamer& zamer, bool editable, bool add_mode) {
  TZamerForm form(ViewHooks(), Parent());
  form.Prepare(zamer, editable, add_mode);
  form.exec();
}

bool TZamerWindows::AskDate(std::string& display_date) {
  TSARForm d(display_date, Parent());
  if (d.exec() != QDialog::Accepted) return false;
  display_date = d.DateText();
  return true;
}

bool TZamerWindows::NewRemontDialog(TAgregat& machine, TNewRemontAnswer& answer) {
  TNewRemontForm d(machine, Parent());
  if (d.exec() != QDialog::Accepted) return false;
  answer.Lines = d.Lines();
  answer.Service = d.Service();
  answer.DateText = d.DateText();
  return true;
}

void TZamerWindows::ShowRepair(TRemont& remont, bool edit) {
  TViERForm d(remont, edit, Parent());
  d.exec();
}

}  // namespace tarnel
