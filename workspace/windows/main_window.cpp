#include "workspace/windows/main_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/display.h"
#include "platform/help.h"
#include "platform/text/codepage.h"
#include "platform/windows/app_display.h"
#include "workspace/batch_hook.h"
#include "workspace/plant_saves.h"
#include "workspace/program_start.h"
#include "workspace/program_state.h"
#include "workspace/tree_nodes.h"
#include "workspace/window_services.h"
#include "workspace/windows/lazy_style.h"
#include "workspace/windows/old_data_window.h"
#include "workspace/windows/qt_translations.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/tree_window.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel {
namespace {

QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

std::filesystem::path IniPath() { return std::filesystem::path(ProgramDir) / kIniFileName; }

QAction* Switch(QMenu* menu, std::function<void(bool)> on_toggle) {
  QAction* a = menu->addAction(QString());
  a->setCheckable(true);
  QObject::connect(a, &QAction::triggered, menu, [on_toggle](bool checked) {
    if (on_toggle) on_toggle(checked);
  });
  return a;
}

// The splash's picture, 360 by 120, on a painter as it starts on an image: text
// direction from the text itself, the application's font.
void DrawSplash(QPainter& p, const QString& text) {
  p.fillRect(QRect(0, 0, 360, 120), QColor(60, 60, 110));
  p.setPen(Qt::white);
  QFont f;
  f.setPointSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 10, 360, 60), Qt::AlignCenter, QStringLiteral("Tarnel"));
  f.setPointSize(10);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(0, 70, 360, 40), Qt::AlignCenter, text);
}

// The splash draws its picture straight into its window instead of a pixmap of its
// own: the pixmap would be one more 170 KB image filled, copied and freed during the
// start. It is placed as QSplashScreen places a pixmap of its size.
class TSplash final : public QSplashScreen {
 public:
  explicit TSplash(QString text) : text_(std::move(text)) {
    const QRect r(0, 0, 360, 120);
    resize(r.size());
    move(screen()->geometry().center() - r.center());
  }

 protected:
  void drawContents(QPainter* p) override {
    if (p->paintEngine()->paintDevice()->devicePixelRatio() != 1) {
      // A scaled screen shows the picture of 360 by 120 pixels scaled up, as ever.
      QPixmap pm(360, 120);
      {
        QPainter on_pixmap(&pm);
        DrawSplash(on_pixmap, text_);
      }
      p->drawPixmap(QPoint(), pm);
      return;
    }
    p->setLayoutDirection(Qt::LayoutDirectionAuto);
    DrawSplash(*p, text_);
  }

 private:
  QString text_;
};

}  // namespace

TIdleHook::TIdleHook(std::function<void()> on_idle, QObject* parent) : QObject(parent), on_idle_(std::move(on_idle)) {
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (running_) return;
      running_ = true;
      on_idle_();
      running_ = false;
    });
}

TTarnelMainForm::TTarnelMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("TTarnelMainForm"));
  resize(544, 375);
  mdi_ = new QMdiArea(this);
  mdi_->viewport()->installEventFilter(this);
  setCentralWidget(mdi_);
  menuBar()->setContextMenuPolicy(Qt::PreventContextMenu);

  file_menu_ = menuBar()->addMenu(QString());
  language_ = file_menu_->addAction(QString(), this, [] {
    if (WorkspaceWindows().LanguageDialog) WorkspaceWindows().LanguageDialog();
  });
  import_ = file_menu_->addAction(QString(), this, [] {
    if (WorkspaceWindows().OldDataImport) WorkspaceWindows().OldDataImport();
  });
  language_->setEnabled(bool(WorkspaceWindows().LanguageDialog));
  import_->setEnabled(bool(WorkspaceWindows().OldDataImport));

  params_menu_ = menuBar()->addMenu(QString());
  web_ = Switch(params_menu_, [this](bool on) {
    InWebStyle = on;
    if (child_) child_->View()->SetHotTrack(on);
    if (TOldDataChild* old = TOldDataChild::Instance()) old->View()->SetHotTrack(on);
  });
  save_on_idle_ = Switch(params_menu_, nullptr);
  save_on_idle_->setVisible(false);
  tray_action_ = Switch(params_menu_, [this](bool on) { ShowTray(on); });
  confirm_ = Switch(params_menu_, [](bool on) { ConfirmOnExit = on; });
  word_rep_ = Switch(params_menu_, [](bool on) { ReportsInWord = on; });
  use_prev_ = Switch(params_menu_, nullptr);
  params_menu_->addSeparator();
  close_ = params_menu_->addAction(MenuImage(4), QString(), this, [this] { close(); });

  help_menu_ = menuBar()->addMenu(QString());
  help_ = help_menu_->addAction(MenuImage(7), QString(), this, [this] { HelpItemForUserClick(); });
  help_menu_->addSeparator();
  about_ = help_menu_->addAction(MenuImage(8), QString(), this, [] {
    if (WorkspaceWindows().ShowAboutBox) WorkspaceWindows().ShowAboutBox();
  });
  about_->setEnabled(bool(WorkspaceWindows().ShowAboutBox));

  tray_menu_ = new QMenu(this);
  tray_menu_->addAction(help_);
  show_hide_ = tray_menu_->addAction(QString(), this, [this] {
    if (show_hide_->text() != Txt(3, 49))
      showNormal();
    else
      showMinimized();
  });
  tray_menu_->addSeparator();
  tray_menu_->addAction(close_);
  connect(tray_menu_, &QMenu::aboutToShow, this,
          [this] { show_hide_->setText(isMinimized() ? Txt(3, 50) : Txt(3, 49)); });
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(NodeImages()[14], this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r != QSystemTrayIcon::DoubleClick) return;
      showNormal();
      raise();
      activateWindow();
    });
  }

  save_all_ = [] { return GlobalBase->SaveAll(false); };
  FormCreate();
}

TTarnelMainForm::~TTarnelMainForm() {
  start_ini_.reset();
  FreeSplash();
  delete idle_;
  idle_ = nullptr;
  FormDestroy();
  if (child_) child_->FreeBase(true);
}

void TTarnelMainForm::FormCreate() {
  EnableWindow(false);
  start_ini_ = std::make_unique<const TIniFile>(IniPath(), TIniRead::Once);
  const TIniFile& ini = *start_ini_;
  const TWindowPlacement p = ReadPlacement(ini, kMainSection);
  if (p.Valid()) PlaceFromStore(*this, placement_, p, true);
  normal_geometry_ = geometry();
  children_frame_height_ = height();
  if (p.Maximized) setWindowState(Qt::WindowMaximized);

  if (!LoadProgramLanguage(ini)) return;  // the module showed its message
  language_loaded_ = true;
  InstallQtTranslations(LanguageName);
  if (!LockProgramDir(ini, lock_)) return;
  // A platform that started with no screen has nowhere to place it.
  if (AppHasScreen()) {
    splash_ = new TSplash(Txt(31, 6));
    splash_->show();
  }

  ReadSwitches(ini);
  file_menu_->menuAction()->setVisible(false);
  SetCaptions();
  MDIHeightDeltas.assign(1, 0);
  Started = true;
  // The splash paints once the start holds what its end writes: a signal seen here
  // ends it as a started program.
  QCoreApplication::processEvents();
}

void TTarnelMainForm::ReadSwitches(const TIniFile& ini) {
  const TMainSettings s = ReadMainSettings(ini);
  web_->setChecked(s.InWebStyle);
  InWebStyle = s.InWebStyle;
  tray_action_->setChecked(s.ShowTrayIcon);
  ShowTray(s.ShowTrayIcon);
  ConfirmOnDelete = true;
  confirm_->setChecked(s.ConfirmOnExit);
  ConfirmOnExit = s.ConfirmOnExit;
  word_rep_->setChecked(s.ReportsInWord);
  use_prev_->setChecked(s.OnAdditionUsePrevData);
  ReportsInWord = word_rep_->isChecked();
}

TMainSettings TTarnelMainForm::SwitchStates() const {
  TMainSettings s;
  s.InWebStyle = web_->isChecked();
  s.ShowTrayIcon = tray_action_->isChecked();
  s.ConfirmOnExit = confirm_->isChecked();
  s.ReportsInWord = word_rep_->isChecked();
  s.OnAdditionUsePrevData = use_prev_->isChecked();
  return s;
}

void TTarnelMainForm::FormDestroy() {
  TBusyCursor busy;
  if (language_loaded_) {
    ReleaseLanguageModule();
    language_loaded_ = false;
  }
  WriteEnd();
}

void TTarnelMainForm::WriteEnd() {
  if (end_written_) return;
  end_written_ = true;
  // A start that took the lock ends its settings as a started run, even when a signal
  // is seen while the splash paints, before the start is through.
  const bool past_lock = lock_.Held();
  lock_.Release();
  // A batch run shows no window: Tarnel.ini ends as the batch run without a display
  // leaves it, with no placement of a window never shown.
  if ((Started || past_lock) && !shown_) {
    StoreSettingsOfARunWithoutWindows();
    return;
  }
  // Every key in one replacement of the file, and none when nothing changed.
  TIniFile ini(IniPath());
  ini.HoldWrites();
  if (child_) child_->SavePlacement(ini);
  if (Started) {
    const QRect g = placement_.ToStore(NormalFrameGeometry());
    WritePlacement(ini, kMainSection, {g.left(), g.top(), g.width(), g.height(), isMaximized()});
    WriteMainSwitches(ini, SwitchStates());
  }
  ini.Flush();
}

bool TTarnelMainForm::CreateTreeWindow(TTreeDialogs* dialogs) {
  {
    // A new sub-window draws the icon it would inherit at once, from the application
    // when nothing else gives one; the style's standard icon is read from a file, and
    // the first image read loads every image-format plugin, only for the icon to be
    // replaced by the tree window's own. The application's icon stays as it was.
    const QIcon app_icon = QApplication::windowIcon();
    if (app_icon.isNull()) QApplication::setWindowIcon(RootNodeImage());
    child_ = new TChild(this, mdi_, dialogs);
    if (app_icon.isNull()) QApplication::setWindowIcon(app_icon);
  }
  mdi_->addSubWindow(child_);
  // The tree window stays for the whole run: no close box.
  child_->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  if (!start_ini_) start_ini_ = std::make_unique<const TIniFile>(IniPath(), TIniRead::Once);
  const std::unique_ptr<const TIniFile> ini = std::move(start_ini_);
  if (!child_->LoadBase(*ini)) return false;
  child_->show();
  // Without a saved placement the tree takes the left part of the frame.
  if (!ReadPlacement(*ini, kChildSection).Valid()) child_->setGeometry(0, 0, 360, std::max(300, mdi_->height()));
  idle_ = new TIdleHook([this] { AppIdle(); }, this);
  return true;
}

void TTarnelMainForm::FreeSplash() {
  delete splash_;
  splash_ = nullptr;
}

void TTarnelMainForm::SetCaptions() {
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnel"));
  setWindowTitle(QStringLiteral("Tarnel"));
  file_menu_->setTitle(Txt(27, 0));
  language_->setText(Txt(3, 42));
  import_->setText(Txt(27, 1));
  params_menu_->setTitle(Txt(3, 39));
  web_->setText(Txt(3, 40));
  save_on_idle_->setText(Txt(3, 41));
  tray_action_->setText(Txt(3, 43));
  confirm_->setText(Txt(3, 45));
  word_rep_->setText(Txt(3, 51));
  use_prev_->setText(Txt(3, 53));
  close_->setText(Txt(3, 3));
  help_menu_->setTitle(Txt(3, 46));
  help_->setText(Txt(3, 47));
  about_->setText(Txt(3, 48));
  if (tray_) tray_->setToolTip(QStringLiteral("Tarnel"));
  SetHelpContext(this, 1);
  SetHelpContext(menuBar(), 2);
  for (QMenu* m : {file_menu_, params_menu_, help_menu_, tray_menu_}) SetHelpContext(m, 2);
}

void TTarnelMainForm::EnableWindow(bool enabled) {
  menus_enabled_ = enabled;
  for (QMenu* m : {file_menu_, params_menu_, help_menu_}) m->menuAction()->setEnabled(enabled);
  if (tray_) {
    tray_->setContextMenu(enabled ? tray_menu_ : nullptr);
    if (!enabled) tray_->hide();
  }
}

void TTarnelMainForm::ShowTray(bool on) {
  if (tray_) tray_->setVisible(on);
}

void TTarnelMainForm::HelpItemForUserClick() { ShowProgramHelp(AppHelpFile, 0); }

bool TTarnelMainForm::SaveAllPlants() { return save_all_ ? save_all_() : true; }

void TTarnelMainForm::AppIdle() {
  if (in_idle_ || Closing || !GlobalBase) return;
  in_idle_ = true;
  TellIdleSave(SaveAllPlants());
  in_idle_ = false;
}

void TTarnelMainForm::closeEvent(QCloseEvent* e) {
  if (Closing) {
    e->accept();
    return;
  }
  if (isMinimized()) showNormal();
  if (!ConfirmExit()) {
    e->ignore();
    return;
  }
  in_idle_ = true;  // no idle save between the tries
  const bool saved = SaveBeforeClose([this] { return SaveAllPlants(); });
  in_idle_ = false;
  if (!saved) {
    e->ignore();
    return;
  }
  Closing = true;
  {
    TBusyCursor busy;
    EnableWindow(false);
    // The windows of their own (report previews) go with the program, before the
    // base that they show.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != this && w->isWindow() && w->isVisible() && !w->isModal()) w->close();
    if (child_) child_->FreeBase(true);
  }
  if (tray_) tray_->hide();
  e->accept();
}

void TTarnelMainForm::EndOnSignal() {
  // The idle save's save, with no message: nobody is there to read it. Before the
  // base is loaded nothing is modified, and after the close it is saved and gone. A
  // save never lets events run: none is under this turn, only its messages are.
  const bool loaded = idle_ && GlobalBase && !Closing;
  Closing = true;
  in_idle_ = true;
  if (loaded) {
    // Of the windows open only the measurement view stores what it holds when it
    // closes (the others keep it only on their OK): it stores now as its close would.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* view = dynamic_cast<TZamerForm*>(w)) view->Model().StoreAtEnd();
    SaveAllPlants();
  }
  WriteEnd();
}

QRect TTarnelMainForm::NormalFrameGeometry() const {
  if (!isMaximized() && !isMinimized() && !isFullScreen()) return geometry();
  const QRect qt = normalGeometry();
  return qt.isValid() && !qt.isEmpty() ? qt : normal_geometry_;
}

void TTarnelMainForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!isMaximized() && !isMinimized() && !isFullScreen()) normal_geometry_ = geometry();
}

void TTarnelMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  shown_ = true;
  // The frame may show in another height than the stored children were sized for, and
  // no resize follows when it keeps it; a maximized frame still to take its size gets
  // it by a resize.
  if (!Closing && !(isMaximized() && height() != children_frame_height_)) ChildrenFollowFrameHeight(height());
}

void TTarnelMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (!isMaximized() && !isMinimized() && !isFullScreen()) normal_geometry_ = geometry();
  // The size a frame had before it was first shown is not the one it shows with.
  if (Closing || !isVisible()) return;
  // Measured from the height the children were sized for, not from the event's old
  // size, which the first showing of a maximized frame does not give.
  ChildrenFollowFrameHeight(e->size().height());
}

void TTarnelMainForm::ChildrenFollowFrameHeight(int height) {
  const int delta = height - children_frame_height_;
  children_frame_height_ = height;
  if (delta != 0) {
    for (auto& d : MDIHeightDeltas) d += delta;
    ApplyMdiHeights();
  }
  // A placement restored from a larger frame is cut to this one.
  if (child_) child_->FitIntoFrame();
}

void TTarnelMainForm::ApplyMdiHeights() {
  if (Closing) return;
  const QList<QMdiSubWindow*> children = mdi_->subWindowList(QMdiArea::CreationOrder);
  for (int i = 0; i < children.size() && i < static_cast<int>(MDIHeightDeltas.size()); ++i) {
    QMdiSubWindow* c = children[i];
    auto& delta = MDIHeightDeltas[static_cast<std::size_t>(i)];
    if (delta == 0 || c->isMinimized() || c->isMaximized()) continue;
    const int h = std::max(delta + c->height(), c->minimumHeight());
    delta = 0;
    if (c == child_)
      child_->FollowFrameHeight(h);
    else
      c->resize(c->width(), h);
  }
}

bool TTarnelMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mdi_->viewport() && e->type() == QEvent::ContextMenu) {
    if (tray_menu_ && (!tray_ || tray_->contextMenu()))
      tray_menu_->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

// --- the program ------------------------------------------------------------------

namespace {

int NoBatchMode() {
  std::fprintf(stderr,
               "tarnel: the batch mode (reports from the command line) is not available in this build; "
               "start the program without parameters.\n");
  return 2;
}

}  // namespace

namespace {

// The screenshot tool's window: the item of the first measurement of that type and
// date, or of its workshop for a workshop's item ("n2...") and of its machine for a
// machine's ("n3..."); a fourth word "trend" then presses the measurement view's
// trend button.
void RunShotItem(TTarnelMainForm& main, const QString& request) {
  const QStringList parts = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts.size() > 4 || !main.Child() || !GlobalBase) return;
  if (parts.size() == 4 && parts[3] == QLatin1String("trend"))
    QTimer::singleShot(1500, &main, [] {
      if (auto* f = dynamic_cast<TZamerForm*>(QApplication::activeModalWidget())) f->Button(vbTrend)->click();
    });
  const bool workshop = parts[2].startsWith(QLatin1String("n2"));
  const TMeasurementPlace p = FindMeasurement(*GlobalBase, parts[0].toStdString(), parts[1].toStdString());
  if (!p.Zamer) return;
  // The branches down to it open as the user opens them.
  for (TTreeObject* o :
       {static_cast<TTreeObject*>(p.Zavod), static_cast<TTreeObject*>(p.Zeh), static_cast<TTreeObject*>(p.Agregat)})
    if (o->GetNode() && !o->GetNode()->Expanded()) main.Child()->ToggleTreeNode(o->GetNode(), true);
  if (workshop) {
    p.Zeh->GetNode()->Select();
    main.Child()->RunItem(isZeh, parts[2].toStdString());
    return;
  }
  if (parts[2].startsWith(QLatin1String("n3"))) {
    p.Agregat->GetNode()->Select();
    main.Child()->RunItem(isAgregat, parts[2].toStdString());
    return;
  }
  if (!p.Zamer->GetNode()) return;
  p.Zamer->GetNode()->Select();
  main.Child()->RunItem(isZamer, parts[2].toStdString());
}

}  // namespace

int RunTarnel(int argc, char** argv, TInstallProgramFn install) {
  InitProgramDir();
  const bool batch = argc > 1;
  if (batch && !install && !BatchMode()) return NoBatchMode();
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  // The batch mode runs without a display when there is none, or when the one named
  // cannot be reached or has no screen, whatever platform the environment names.
  if (batch) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(PlatformsToStart(CurrentDisplayEnvironment())));
  QApplication app(argc, argv);
  UseLazyStyleIcons();
  const bool headless = batch && !AppShowsWindows();
  std::unique_ptr<TProgramWiring> wiring = install ? install(headless) : nullptr;
  if (batch && !BatchMode()) return NoBatchMode();
  int code = 0;
  {
    TTarnelMainForm main;
    if (wiring) wiring->SetMainWindow(&main);
    bool run = Started && main.CreateTreeWindow();
    main.FreeSplash();
    if (run) {
      if (!batch) {
        main.EnableWindow(true);
        main.show();
        // The screenshot tool's window hook: "type date item" runs the measurement's item.
        if (qEnvironmentVariableIsSet("TARNEL_SHOT_ITEM"))
          QTimer::singleShot(400, &main, [&main] { RunShotItem(main, qEnvironmentVariable("TARNEL_SHOT_ITEM")); });
        code = app.exec();
      } else {
        code = BatchMode()(params, headless);
      }
    } else {
      code = 1;
    }
    if (wiring) wiring->SetMainWindow(nullptr);
  }
  return code;
}

}  // namespace tarnel
