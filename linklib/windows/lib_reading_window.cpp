/*
 * Puts the library's reading dialog on screen and keeps at most one instance of it in a file-level
 * pointer. The constructor builds the menus and hands the view's widgets to the TReadingWidgets
 * base. It then registers the dialog as the model's host. From then on the model drives the window
 * through the host methods, and Changed redraws the texts and the tree from the model's state.
 * OpenReadingWindow makes the window and the link object and CloseReadingWindow frees them.
 * RunReadingWindow wraps both around a modal run inside WithWidgets, with a temporary message-box
 * UI installed only for that run.
 */
#include "linklib/windows/lib_reading_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <memory>

#include "import/link/link_families.h"
#include "import/link/link_params.h"
#include "import/link/link_texts.h"
#include "import/link/link_trace.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "import/link/windows/link_dialogs.h"
#include "linklib/lib_link.h"
#include "linklib/windows/setup_dialog.h"
#include "linklib/windows/tester_report_window.h"
#include "platform/dialog_codes.h"
#include "platform/files/inifile.h"
#include "platform/help.h"
#include "platform/text/codepage.h"
#include "platform/windows/app_display.h"

namespace tarnel::linklib {

T_ImportDlg::T_ImportDlg(QWidget* parent)
    : QDialog(parent), menu_bar_(new QMenuBar(this)), view_(this, menu_bar_, model_) {
  setObjectName(QStringLiteral("_ImportDlg"));
  MenuFile = menu_bar_->addMenu(QString());
  ItemVornTesterReport = MenuFile->addAction(LinkCaption(linklang::ItemVornTesterReport));
  ItemVornTesterReport->setObjectName(QStringLiteral("ItemVornTesterReport"));
  ItemN1 = MenuFile->addSeparator();
  ItemExit = MenuFile->addAction(QString());
  ItemExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  // Nothing in the library shows the tester report.
  ItemVornTesterReport->setVisible(false);
  // The separator is hidden with the report item, so Exit stands alone in the File menu.
  ItemN1->setVisible(false);
  MenuSetup = menu_bar_->addMenu(QString());
  ItemInterfaceSetup = MenuSetup->addAction(QString());
  ItemInterfaceSetup->setObjectName(QStringLiteral("ItemInterfaceSetup"));
  MenuHelp = menu_bar_->addMenu(QString());
  ItemContenst = MenuHelp->addAction(QString());
  ItemHelpWork = MenuHelp->addAction(QString());
  // The whole Help menu is hidden, although its two items stay connected below.
  MenuHelp->menuAction()->setVisible(false);

  // Assigns the TReadingWidgets part of view_ to this object's base, so code working through the
  // base reaches the widgets the view built; view_ is fully constructed by now.
  TReadingWidgets::operator=(view_);

  connect(ItemExit, &QAction::triggered, this, [this] { close(); });
  connect(ItemInterfaceSetup, &QAction::triggered, this, [this] { ItemInterfaceSetupClick(); });
  connect(ItemVornTesterReport, &QAction::triggered, this, [this] { ItemVornTesterReportClick(); });
  connect(ItemContenst, &QAction::triggered, this, [this] { ItemContenstClick(); });
  connect(ItemHelpWork, &QAction::triggered, this, [this] { ItemHelpWorkClick(); });
  // The host is registered before FormCreate runs, and Changed afterwards draws the texts and the
  // tree once, whatever the model reported in between.
  model_.SetHost(this);
  model_.FormCreate();
  Changed();
}

// model_ is a member and outlives this body, so the host pointer is cleared before the window's
// parts go away.
T_ImportDlg::~T_ImportDlg() { model_.SetHost(nullptr); }

// Every caption is taken from the model's current Texts, so a changed language shows at the next
// Changed.
void T_ImportDlg::SetTexts() {
  const TMainFormTexts& t = model_.Texts;
  MenuFile->setTitle(LinkCaption(t.MenuFile));
  ItemExit->setText(LinkCaption(t.ItemExit));
  MenuSetup->setTitle(LinkCaption(t.MenuSetup));
  ItemInterfaceSetup->setText(LinkCaption(t.ItemInterfaceSetup));
  MenuHelp->setTitle(LinkCaption(t.MenuHelp));
  ItemContenst->setText(LinkCaption(t.ItemContenst));
  ItemHelpWork->setText(LinkCaption(t.ItemHelpWork));
  view_.SetTexts(t);
}

void T_ImportDlg::Changed() {
  // A Changed that arrives while texts or the tree are being drawn returns at once; the outer call
  // finishes the drawing.
  if (refreshing_) return;
  refreshing_ = true;
  SetTexts();
  view_.Show(model_.S, model_.Tree);
  refreshing_ = false;
}

// The name is cut only after the model's download, and a negative max_length leaves it whole. For
// example, max_length 8 turns "reading01.dat" into "reading0". The model's result code is returned
// unchanged.
std::int32_t T_ImportDlg::DownloadCurrentNode(TLinkNode* node, std::string& file_name, std::int32_t max_length,
                                              bool skip_read) {
  const std::int32_t r = model_.DownloadCurrentNode(node, file_name, skip_read);
  if (max_length >= 0 && file_name.size() > static_cast<std::size_t>(max_length))
    file_name.resize(static_cast<std::size_t>(max_length));
  return r;
}

// Any outcome other than Accepted, including Escape and the close box, becomes mrCancel.
std::int32_t T_ImportDlg::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

void T_ImportDlg::ItemVornTesterReportClick() {
  // The report opens only when the device type names a known family marked as a tester; any other
  // type gets the no-data error box.
  if (const TLinkFamily* f = FindLinkFamily(model_.DeviceType()); f && f->tester) {
    // The report's files are its own: no importer sees them.
    OpenTesterReport(
        model_.Tree,
        [this](TLinkNode& node, std::string& file) { return model_.DownloadNode(&node, file, false, false); }, this);
    return;
  }
  LinkMessageBox(linklang::NoReportData, lmtError, mbOK);
}

namespace {

// The help file name comes from key HelpFile in section Main of the parameters' ini file,
// defaulting to LINK.HLP beside the program; context 0 is contents and 1 is the work topic.
void LibHelp(std::int32_t context) {
  const TIniFile ini(LinkParams.IniPath);
  ShowHelpContext(ProgramDirSlash() + ini.ReadString("Main", "HelpFile", "LINK.HLP"), context);
}

}  // namespace

void T_ImportDlg::ItemContenstClick() { LibHelp(0); }
void T_ImportDlg::ItemHelpWorkClick() { LibHelp(1); }

std::int32_t T_ImportDlg::SelectReadCount(const std::string& ini_path, std::int32_t& count) {
  // Without windows the count comes from DefaultReadCount, and nobody is asked.
  if (!AppShowsWindows()) return DefaultReadCount(ini_path, count);
  return tarnel::SelectReadCount(ini_path, count, this);
}

// -1 for both coordinates makes RunLinkSetup leave the dialog where Qt places it.
std::int32_t T_ImportDlg::RunLinkSettings(const std::string& ini_path) { return RunLinkSetup(ini_path, -1, -1); }

// Anything other than mrOk closes as rejected. This calls QDialog::reject directly, skipping this
// class's reject with its ExitEnabled and CloseQuery checks.
void T_ImportDlg::CloseWindow(std::int32_t modal_result) {
  if (modal_result == mrOk)
    accept();
  else
    QDialog::reject();
}

// Escape and closing the window both arrive here.
void T_ImportDlg::reject() {
  if (!model_.S.ExitEnabled) return;  // Escape or the close box during a transfer
  // The model may refuse, and the dialog then stays open.
  if (model_.CloseQuery(mrCancel)) QDialog::reject();
}

// --- open and close ------------------------------------------------------------

namespace {
// Its presence is the "open" state that OpenReadingWindow and RunReadingWindow test.
std::unique_ptr<T_ImportDlg> g_window;
}

T_ImportDlg* ReadingWindow() { return g_window.get(); }

std::int32_t OpenReadingWindow(const std::string& settings_path, const std::string& work_dir,
                               const TLinkTypeEntry* pairs, std::int32_t count) {
  if (g_window) return 2;
  // The settings file is checked before anything is made, so -66 leaves nothing to close.
  if (!LinkFileExists(settings_path)) return -66;
  // Any exception while loading parameters or building the window drops a partly made window and
  // answers leCreateClass.
  try {
    LoadLinkParams(LinkParams.IniPath);
    g_window = std::make_unique<T_ImportDlg>(QApplication::activeWindow());
    if (!work_dir.empty()) LinkParams.WorkDir = work_dir;
  } catch (...) {
    g_window.reset();
    return leCreateClass;
  }
  // A non-positive answer leaves the window in g_window; the caller frees it with
  // CloseReadingWindow(0).
  const std::int32_t r = CreateLinkObj(settings_path, work_dir, pairs, count);
  if (r > 0) g_window->Model().SetCaption();
  return r;
}

void CloseReadingWindow(std::int32_t answer) {
  try {
    // Only answers 1 and 2 carry a link object to release. Each step swallows its exceptions, so
    // the window is freed even when destroying the link fails.
    if (answer == 1 || answer == 2) DestroyLinkObj();
  } catch (...) {
  }
  try {
    g_window.reset();
  } catch (...) {
  }
}

std::int32_t RunReadingWindow(const std::string& settings_path, const std::string& work_dir,
                              const TLinkTypeEntry* pairs, std::int32_t count) {
  // One window at a time: a second run would show the same window again.
  if (g_window) return 2;
  // Stays mrCancel when WithWidgets cannot run the body.
  std::int32_t result = mrCancel;
  WithWidgets([&] {
    // The link's questions: message boxes with a display, defined answers without. The
    // library is its own program: its entry wires its host for the run.
    TQtLinkUi qt_ui;
    TLinkUi* const before = LinkUi();
    // The Qt UI is installed only when no UI is set and windows can show; the previous one is put
    // back after the run.
    if (!before && AppShowsWindows()) LinkUi() = &qt_ui;
    const std::int32_t answer = OpenReadingWindow(settings_path, work_dir, pairs, count);
    // On a failed open the link object is left alone and the opener's code is returned.
    if (answer <= 0) {
      CloseReadingWindow(0);
      result = answer;
    } else {
      try {
        result = g_window->ShowModal();
      } catch (...) {
        // A failing modal run answers 0, but the window is still closed with the open's answer.
        result = 0;
      }
      CloseReadingWindow(answer);
    }
    LinkUi() = before;
  });
  return result;
}

}  // namespace tarnel::linklib
