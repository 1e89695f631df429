/*
 * Builds the reading dialog over a session's TImportMainModel. The constructor adds the File menu,
 * takes the view's widgets into the TReadingWidgets base, wires the actions to the model and
 * registers as the model's host, which the destructor undoes. The model then calls back through
 * Changed, the dialog helpers and CloseWindow. Closing by Escape goes through reject, which defers
 * to the model. ReadingWindowFactory makes one dialog per session.
 */
#include "import/windows/reading_window.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>

#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "import/link/windows/link_dialogs.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"

namespace tarnel {

// --- window -------------------------------------------------------------------

TImportMainDlg::TImportMainDlg(TImportMainModel& model, QWidget* parent)
    : QDialog(parent), model_(model), menu_bar_(new QMenuBar(this)), view_(this, menu_bar_, model_) {
  setObjectName(QStringLiteral("ImportMainDlg"));
  SetHelpContext(this, 1);
  file_menu_ = menu_bar_->addMenu(QString());
  QMenu* file = file_menu_;
  mniSaveToFile = file->addAction(QString());
  MenuSetup = file->addAction(QString());
  mniMenuVornTester = file->addAction(LinkCaption(linklang::ItemVornTester));
  mniMenuVornTester->setVisible(false);
  file->addSeparator();
  mniMenuExit = file->addAction(QString());

  // Assigns the view's TReadingWidgets part to this window's base, so code holding that base
  // reaches the view's widgets.
  TReadingWidgets::operator=(view_);

  connect(mniMenuExit, &QAction::triggered, this, [this] { close(); });
  connect(MenuSetup, &QAction::triggered, this, [this] { model_.InterfaceSetupClick(); });
  connect(mniSaveToFile, &QAction::triggered, this, [this] { model_.SaveToFileClick(); });
  // The model calls this window back from here on; the destructor clears the host so no call
  // reaches a destroyed window.
  model_.SetHost(this);
  SetTexts();
  Changed();
}

TImportMainDlg::~TImportMainDlg() { model_.SetHost(nullptr); }

void TImportMainDlg::SetTexts() {
  const TMainFormTexts& t = model_.Texts;
  file_menu_->setTitle(LinkCaption(t.MenuFile));
  mniMenuExit->setText(LinkCaption(t.ItemExit));
  MenuSetup->setText(LinkCaption(t.ItemInterfaceSetup));
  mniSaveToFile->setText(LinkCaption(t.SaveToFile));
  view_.SetTexts(t);
}

void TImportMainDlg::Changed() {
  // A nested Changed during the refresh returns at once instead of rebuilding the view inside
  // itself.
  if (refreshing_) return;
  refreshing_ = true;
  SetTexts();
  mniSaveToFile->setEnabled(model_.S.SaveToFileEnabled);
  view_.Show(model_.S, model_.Tree);
  refreshing_ = false;
}

// Accepted maps to mrOk; every other result, Rejected included, maps to mrCancel.
std::int32_t TImportMainDlg::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

std::int32_t TImportMainDlg::SelectReadCount(const std::string& ini_path, std::int32_t& count) {
  return tarnel::SelectReadCount(ini_path, count, this);
}

bool TImportMainDlg::ChooseDirectory(std::string& dir) {
  const QString d = QFileDialog::getExistingDirectory(this, LinkQ(model_.Texts.SaveToFile), QStringLiteral("."));
  if (d.isEmpty()) return false;
  dir = d.toStdString();
  return true;
}

std::int32_t TImportMainDlg::RunLinkSettings(const std::string& ini_path) {
  char buf[256] = {};
  // At most 255 characters are copied, so the zeroed buffer keeps its NUL; a longer path is cut
  // off.
  ini_path.copy(buf, sizeof buf - 1);
  return tarnel::RunLinkSettings(buf, -1, -1);
}

void TImportMainDlg::CloseWindow(std::int32_t modal_result) {
  if (modal_result == mrOk)
    accept();
  else
    reject();
}

void TImportMainDlg::reject() {
  if (!model_.S.ExitEnabled) return;  // Escape during a transfer
  if (model_.CloseQuery(mrCancel)) QDialog::reject();
}

TReadingWindowFactory ReadingWindowFactory(QWidget* parent) {
  // QPointer turns null if the parent is destroyed, so a later session falls back to the active
  // window.
  QPointer<QWidget> owner(parent);
  return [owner](TImportMainModel& m) -> std::unique_ptr<TReadingWindow> {
    return std::make_unique<TImportMainDlg>(m, owner ? owner.data() : QApplication::activeWindow());
  };
}

}  // namespace tarnel
