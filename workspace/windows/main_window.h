#pragma once
// The program's MDI frame: start-up (settings, language library, single-instance
// lock, splash, switches), menus with the option switches, the tray icon, the heights
// of the MDI children, the save of modified plants whenever the application is idle,
// the close with its confirmation and save loop, and the clean-up.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "workspace/lock_file.h"
#include "workspace/main_settings.h"
#include "workspace/windows/window_placement.h"
#include "workspace/windows/workspace_frame.h"

class QAction;
class QMdiArea;
class QMenu;
class QSplashScreen;
class QSystemTrayIcon;

namespace tarnel {

class TChild;
class TIdleHook;
class TTreeDialogs;

class TTarnelMainForm : public QMainWindow, public TWorkspaceFrame {
 public:
  // Runs the start-up of the frame; Started tells whether it completed.
  explicit TTarnelMainForm(QWidget* parent = nullptr);
  ~TTarnelMainForm() override;

  // The tree window with the plant base; false when the program must end.
  bool CreateTreeWindow(TTreeDialogs* dialogs = nullptr);
  void FreeSplash();
  void EnableWindow(bool enabled);
  void SetCaptions();
  // The idle save (also run by the hook while modal dialogs wait).
  void AppIdle();
  // The end on a signal, from whatever loop turn sees it: an open measurement view's
  // store as its close would store, the save of the idle save once the base is
  // loaded, and Tarnel.ini and the lock as the frame's end leaves them. Nothing is
  // closed or freed; the idle save runs no more.
  void EndOnSignal();
  // Replaces the save of every modified plant (tests).
  void SetSaveAll(std::function<bool()> save) { save_all_ = std::move(save); }
  void ApplyMdiHeights() override;
  void HelpItemForUserClick() override;
  // The frame's position and size when not maximized: what the placement keeps.
  QRect NormalFrameGeometry() const;
  // The frame height that the MDI children's present heights belong to.
  void SetChildrenFrameHeight(int height) override { children_frame_height_ = height; }
  QWidget* FrameWidget() override { return this; }

  TChild* Child() const override { return child_; }
  QMdiArea* MdiArea() const override { return mdi_; }
  QSplashScreen* Splash() const { return splash_; }
  QMenu* TrayMenu() const { return tray_menu_; }
  QMenu* FileMenu() const { return file_menu_; }
  QMenu* ParamsMenu() const { return params_menu_; }
  QAction* WebAction() const { return web_; }
  QAction* TrayAction() const { return tray_action_; }
  QAction* ConfirmOnExitAction() const { return confirm_; }
  QAction* WordRepAction() const { return word_rep_; }
  QAction* UsePrevDataAction() const { return use_prev_; }
  QAction* ShowHideAction() const { return show_hide_; }
  bool LockHeld() const { return lock_.Held(); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The MDI children follow the frame's height; the tree window is kept inside it.
  void ChildrenFollowFrameHeight(int height);
  void FormCreate();
  void FormDestroy();
  // Tarnel.ini's keys of the frame and the tree window, and the lock; once.
  void WriteEnd();
  void ReadSwitches(const TIniFile& ini);
  void ShowTray(bool on);
  TMainSettings SwitchStates() const;
  bool SaveAllPlants();

  QMdiArea* mdi_ = nullptr;
  TChild* child_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* params_menu_ = nullptr;
  QMenu* help_menu_ = nullptr;
  QAction* language_ = nullptr;
  QAction* import_ = nullptr;
  QAction* web_ = nullptr;
  QAction* save_on_idle_ = nullptr;
  QAction* tray_action_ = nullptr;
  QAction* confirm_ = nullptr;
  QAction* word_rep_ = nullptr;
  QAction* use_prev_ = nullptr;
  QAction* close_ = nullptr;
  QAction* help_ = nullptr;
  QAction* about_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* tray_menu_ = nullptr;
  QAction* show_hide_ = nullptr;
  QSplashScreen* splash_ = nullptr;
  TIdleHook* idle_ = nullptr;
  TLockFile lock_;
  // Tarnel.ini as the start read it, kept until the tree window is placed.
  std::unique_ptr<const TIniFile> start_ini_;
  bool language_loaded_ = false;
  bool menus_enabled_ = false;
  bool in_idle_ = false;
  bool shown_ = false;
  bool end_written_ = false;
  // The height the MDI children's heights were last set for, and the frame's last
  // normal geometry: a frame maximized before it was first shown has neither a
  // resize from its normal size nor a normal geometry of Qt's.
  int children_frame_height_ = 0;
  QRect normal_geometry_;
  TPlacementFit placement_;
  std::function<bool()> save_all_;
};

// Calls the function whenever the event loop of this thread (the main loop or the
// loop of a modal dialog) is about to wait for events; never inside itself.
class TIdleHook : public QObject {
 public:
  TIdleHook(std::function<void()> on_idle, QObject* parent);

 private:
  std::function<void()> on_idle_;
  bool running_ = false;
};

// What the composition root installed for one run; it stays installed until the
// object is destroyed.
class TProgramWiring {
 public:
  virtual ~TProgramWiring() = default;
  // The frame that messages are centred on; null when it goes.
  virtual void SetMainWindow(QWidget* main) = 0;
};
// Installs the program's hosts, windows and services once the application exists;
// headless: a run without a display.
using TInstallProgramFn = std::unique_ptr<TProgramWiring> (*)(bool headless);

// The program: start-up, the message loop or the batch mode, and the end. The exit
// code of the process.
int RunTarnel(int argc, char** argv, TInstallProgramFn install = nullptr);

}  // namespace tarnel
