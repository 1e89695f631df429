// Start-up, settings, the single-instance lock, the idle save and the close.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>
#include <QWindow>
#include <limits>
#include <string>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/qt_ui_host.h"
#include "platform/files/file_io.h"
#include "platform/help.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_dir.h"
#include "tests/workspace/workspace_support.h"
#include "workspace/batch_hook.h"
#include "workspace/lock_file.h"
#include "workspace/main_settings.h"
#include "workspace/windows/qt_translations.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/window_placement.h"

namespace tarnel::test {
namespace {

TEST(MainSettings, BooleanTextsReadAsTheFormStorageReadsThem) {
  const tarnel::test::TTempDir dir("tarnel_ini");
  TIniFile ini(dir / "Tarnel.ini");
  struct TCase {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {{"TRUE", false, true},  {"yes", false, true},  {"Y", false, true},
               {"FALSE", true, false}, {"No", true, false},   {"n", true, false},
               {"1", false, false},    {"maybe", true, true}, {"", true, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ini.WriteString("Main", "Key", c.text));
    EXPECT_EQ(ReadIniBoolText(ini, "Main", "Key", c.def), c.expected) << c.text;
  }
}

TEST(LockFile, ASecondHolderIsRefusedAndALeftoverFileIsTakenOver) {
  const tarnel::test::TTempDir dir("tarnel_lock");
  const fs::path path = dir / kLockFileName;
  ASSERT_TRUE(ReplaceFile(path, ""));  // left by a crashed run
  {
    TLockFile first, second;
    ASSERT_TRUE(first.Acquire(path));
    EXPECT_FALSE(second.Acquire(path));
    second.Release();  // holds nothing: the first copy's file stays
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(first.Held());
  }
  EXPECT_FALSE(fs::exists(path));
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  TLockFile locked_out;
  if (::geteuid() != 0) {
    EXPECT_FALSE(locked_out.Acquire(path));  // a read-only directory
  }
  fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(WorkspaceTest, StartWithoutIniTakesTheDefaultsAndWritesTheSixSwitchesAtTheEnd) {
  ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.dat", ""));  // left by a crashed run
  Start();
  EXPECT_TRUE(fs::exists(dir_ / "Tarnel.dat"));
  EXPECT_TRUE(main_->LockHeld());
  EXPECT_FALSE(main_->WebAction()->isChecked());
  EXPECT_FALSE(main_->TrayAction()->isChecked());
  EXPECT_TRUE(main_->ConfirmOnExitAction()->isChecked());
  EXPECT_TRUE(main_->WordRepAction()->isChecked());
  EXPECT_TRUE(main_->UsePrevDataAction()->isChecked());
  EXPECT_TRUE(ConfirmOnExit && ReportsInWord && ConfirmOnDelete);
  EXPECT_FALSE(main_->FileMenu()->menuAction()->isVisible());
  EXPECT_EQ(main_->windowTitle(), QStringLiteral("Tarnel"));
  EXPECT_EQ(main_->Splash(), nullptr);
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->Text(), "Tarnel");
  main_.reset();
  EXPECT_FALSE(fs::exists(dir_ / "Tarnel.dat"));
  const std::string ini = ReadWholeFile(dir_ / "Tarnel.ini").value_or("");
  const std::string switches =
      "OnAdditionUsePrevData=TRUE\r\nInWebStyle=FALSE\r\nSaveOnIdle=FALSE\r\nShowTrayIcon=FALSE\r\n"
      "ConfirmOnExit=TRUE\r\nReportsInWord=TRUE\r\n";
  EXPECT_NE(ini.find(switches), std::string::npos) << ini;
  EXPECT_TRUE(host_.shown.empty());
}

// Qt's standard dialogs speak the language of the started program.
TEST_F(WorkspaceTest, QtsOwnTextsFollowTheLanguageOfTheStart) {
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  Start();
  EXPECT_EQ(cancel(), QString::fromUtf8("Отмена"));
  struct Case {
    const char* Language;
    bool Found;
    const char* Cancel;
  } cases[] = {
      {"English", true, "Cancel"},
      {"Russian", true, "Отмена"},
      {"Elvish", false, "Cancel"},  // no catalogue: Qt's own English, not the last one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallQtTranslations(c.Language), c.Found) << c.Language;
    EXPECT_EQ(cancel(), QString::fromUtf8(c.Cancel)) << c.Language;
  }
}

TEST_F(WorkspaceTest, SwitchesAreReadFromTheirTexts) {
  ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini",
                          "[Main]\r\nInWebStyle=Y\r\nConfirmOnExit=NO\r\nReportsInWord=n\r\n"
                          "OnAdditionUsePrevData=FALSE\r\n"));
  Start();
  EXPECT_TRUE(main_->WebAction()->isChecked());
  EXPECT_TRUE(InWebStyle);
  EXPECT_TRUE(Child()->View()->HotTrack());
  EXPECT_FALSE(ConfirmOnExit);
  EXPECT_FALSE(ReportsInWord);
  EXPECT_FALSE(main_->UsePrevDataAction()->isChecked());
}

TEST_F(WorkspaceTest, ASecondCopyIsRefusedAndLeavesTheFirstCopysLockAndSettings) {
  Start();
  const std::string ini_before = ReadWholeFile(dir_ / "Tarnel.ini").value_or("");
  Started = false;  // as in the second copy's own process
  {
    TTarnelMainForm second;
    EXPECT_FALSE(Started);
    EXPECT_FALSE(second.LockHeld());
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, LangText(1, 54));
    EXPECT_EQ(host_.shown[0].HelpContext, 32);
    EXPECT_EQ(host_.shown[0].Kind, mtError);
  }
  EXPECT_TRUE(fs::exists(dir_ / "Tarnel.dat"));
  EXPECT_TRUE(main_->LockHeld());
  EXPECT_EQ(ReadWholeFile(dir_ / "Tarnel.ini").value_or(""), ini_before);
  TLockFile probe;
  EXPECT_FALSE(probe.Acquire(dir_ / "Tarnel.dat"));
  Started = true;
}

// The box around the pixels of a picture that differ from the colour, within the band.
QRect InkIn(const QImage& picture, QRect band, QRgb background) {
  const QImage x = picture.convertToFormat(QImage::Format_RGB32);
  QRect ink;
  for (int row = band.top(); row <= band.bottom(); ++row)
    for (int col = band.left(); col <= band.right(); ++col)
      if (x.pixel(col, row) != background) ink |= QRect(col, row, 1, 1);
  return ink;
}

// The splash on the screen: 360 by 120 pixels in the middle of the screen, its dark blue
// background with the name in large letters above and the start text in small ones
// below, each centred, nothing drawn elsewhere; on a device of twice the pixels the same
// picture at twice the size.
TEST_F(WorkspaceTest, TheSplashShowsItsNameAndTextOnItsBackground) {
  main_ = std::make_unique<TTarnelMainForm>();
  ASSERT_TRUE(Started);
  QSplashScreen* splash = main_->Splash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(RunIdleUntil([splash] { return splash->windowHandle() && splash->windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  const QRect placed(splash->screen()->geometry().center() - QRect(0, 0, 360, 120).center(), QSize(360, 120));
  EXPECT_EQ(splash->frameGeometry(), placed);
  const QImage shown = splash->screen()->grabWindow(splash->winId()).toImage();
  ASSERT_EQ(shown.size(), QSize(360, 120));
  const QRgb background = qRgb(60, 60, 110);
  const QRect name_band(0, 10, 360, 60), text_band(0, 70, 360, 40);
  const QRect name = InkIn(shown, name_band, background), text = InkIn(shown, text_band, background);
  ASSERT_FALSE(name.isEmpty());
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(name_band.contains(name) && text_band.contains(text));
  EXPECT_NEAR(name.center().x(), 180, 3);
  EXPECT_NEAR(text.center().x(), 180, 3);
  EXPECT_GT(name.height(), text.height());
  EXPECT_EQ(InkIn(shown, QRect(0, 0, 360, 120), background), name | text);
  // The letters are white.
  const QImage rgb = shown.convertToFormat(QImage::Format_RGB32);
  for (const QRect& ink : {name, text}) {
    int white = 0;
    for (int row = ink.top(); row <= ink.bottom(); ++row)
      for (int col = ink.left(); col <= ink.right(); ++col) white += rgb.pixel(col, row) == qRgb(255, 255, 255);
    EXPECT_GT(white, 10);
  }

  // Twice the pixels: the same two lines in the same places, twice the size.
  QPixmap scaled(720, 240);
  scaled.setDevicePixelRatio(2);
  splash->render(&scaled);
  const QImage doubled = scaled.toImage();
  for (const auto& [band, ink] : {std::pair{name_band, name}, std::pair{text_band, text}}) {
    const QRect big = InkIn(doubled, QRect(band.topLeft() * 2, band.size() * 2), background);
    const QRect want(ink.topLeft() * 2, ink.size() * 2);
    EXPECT_LE((big.topLeft() - want.topLeft()).manhattanLength(), 4) << big.x() << "," << big.y();
    EXPECT_LE((big.bottomRight() - want.bottomRight()).manhattanLength(), 4) << big.right() << "," << big.bottom();
  }
}

TEST_F(WorkspaceTest, AStartWithoutItsLanguageLibraryEndsWithoutWritingSettings) {
  // A FIFO in the library's place is refused at once: the loader would wait on it for ever.
  ASSERT_EQ(::mkfifo((dir_ / "Fifo.so").c_str(), 0600), 0);
  for (const char* library : {"Missing.dll", "Fifo.dll"}) {
    SCOPED_TRACE(library);
    host_.shown.clear();
    const std::string ini = std::string("[Main]\r\nLanguage=") + library + "\r\n";
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", ini));
    {
      TTarnelMainForm main;
      EXPECT_FALSE(Started);
      ASSERT_EQ(host_.shown.size(), 1u);
      EXPECT_EQ(host_.shown[0].Text, kLanguageLoadError);
    }
    EXPECT_FALSE(fs::exists(dir_ / "Tarnel.dat"));
    EXPECT_EQ(ReadWholeFile(dir_ / "Tarnel.ini").value_or(""), ini);
  }
}

// A settings file of a sparse gigabyte is no settings file: the start goes on with the
// defaults at once, says so, and leaves the file as it was.
TEST_F(WorkspaceTest, ASettingsFileTooLargeIsSetAsideAndTheStartGoesOn) {
  const fs::path ini = dir_ / "Tarnel.ini";
  ASSERT_TRUE(ReplaceFile(ini, "[Main]\r\nLanguage=English.dll\r\n"));
  ASSERT_EQ(::truncate(ini.c_str(), off_t{1} << 30), 0);
  {
    TTarnelMainForm main;
    EXPECT_TRUE(Started);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text.rfind(LangText(23, 41), 0), 0u) << host_.shown[0].Text;
    EXPECT_NE(host_.shown[0].Text.find("Tarnel.ini\" (" + LangText(23, 28) + ")"), std::string::npos);
    EXPECT_EQ(LanguageName, "Russian");  // the default, not the file's
  }
  EXPECT_EQ(fs::file_size(ini), std::uintmax_t{1} << 30);
  fs::remove(ini);
}

TEST_F(WorkspaceTest, BadReferenceTablesEndTheStartWithTheirMessage) {
  ASSERT_TRUE(ReplaceFile(dir_ / "Russian" / "nss.tpf", "A101 broken"));
  main_ = std::make_unique<TTarnelMainForm>();
  ASSERT_TRUE(Started);
  EXPECT_FALSE(main_->CreateTreeWindow(&dialogs_));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 7));
  EXPECT_EQ(host_.shown[0].HelpContext, 34);
  EXPECT_FALSE(ConfirmOnExit);
}

TEST_F(WorkspaceTest, IdleSaveWritesModifiedPlantsAndTellsAFailureOncePerFailingStretch) {
  Start();
  StubSaves();
  MakeMachine("Works", {}, {});
  RunIdle();
  EXPECT_TRUE(saved_.empty());  // nothing modified
  TZeh* zeh = GlobalBase->GetZavod(0)->FindZeh("Shop");
  Select(zeh);
  dialogs_.names = {"Shop 2"};
  Child()->RenamZehClick(nullptr);
  RunIdle();
  EXPECT_EQ(saved_, std::vector<std::string>{"Works"});
  EXPECT_FALSE(GlobalBase->GetZavod(0)->Modified());

  // Two failing idle moments: one message.
  fail_saves_ = 2;
  GlobalBase->GetZavod(0)->SetModified();
  RunIdle();
  RunIdle();
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 50));
  EXPECT_EQ(host_.shown[0].HelpContext, 37);
  RunIdle();  // now it succeeds
  EXPECT_EQ(saved_.size(), 2u);
  // A later failure after that success is told again.
  fail_saves_ = 1;
  GlobalBase->GetZavod(0)->SetModified();
  RunIdle();
  EXPECT_EQ(host_.shown.size(), 2u);
}

TEST_F(WorkspaceTest, IdleSaveRunsWhileAModalDialogWaits) {
  Start();
  StubSaves();
  MakeMachine("Works", {}, {});
  QDialog dialog(main_.get());
  std::vector<std::string> saved_while_open;
  QTimer::singleShot(0, &dialog, [] { GlobalBase->GetZavod(0)->SetModified(); });
  QTimer poll;
  PollUntil(
      poll, [&] { return !saved_.empty(); },
      [&] {
        saved_while_open = saved_;
        dialog.reject();
      });
  dialog.exec();
  EXPECT_EQ(saved_while_open, std::vector<std::string>{"Works"});
  // Idle moments do not spin: a quiet loop saves a handful of times at most.
  const int before = save_calls_;
  RunIdle(100);
  EXPECT_LE(save_calls_ - before, 5);
}

TEST_F(WorkspaceTest, TheIdleSaveMessageRunsItsOwnLoopFromTheIdleHook) {
  Start();
  StubSaves();
  TQtUiHost qt_host(main_.get());
  UiHost() = &qt_host;
  MakeMachine("Works", {}, {});
  fail_saves_ = 1000;
  GlobalBase->GetZavod(0)->SetModified();
  // Every message is closed, so a second one is counted rather than left waiting.
  int closed = 0, calls_at_close = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
    if (auto* message = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++closed;
      calls_at_close = save_calls_;
      message->reject();
    }
  });
  closer.start(20);
  // Tried again at later idle moments, silently.
  EXPECT_TRUE(RunIdleUntil([&] { return closed > 0 && save_calls_ >= calls_at_close + 3; }));
  closer.stop();
  EXPECT_EQ(closed, 1);
  UiHost() = &host_;
}

TEST_F(WorkspaceTest, IdleSaveThroughThePlantStoreWritesTheFilesOrTellsItCannot) {
  Start();
  Root()->Select();
  dialogs_.names = {"Works"};
  Child()->AddZavod(nullptr);
  TZavod* z = GlobalBase->GetZavod(0);
  Select(z);
  dialogs_.names = {"Empty shop"};
  Child()->AddZeh(nullptr);
  ASSERT_TRUE(z->Modified());
  RunIdle();
  RunIdle();
  if (host_.shown.empty()) {
    // A plant store that writes: the workshop without machines is in its plant files.
    EXPECT_FALSE(z->Modified());
    bool found = false;
    for (const auto& f : fs::directory_iterator(dir_ / "Works"))
      if (ReadWholeFile(f.path()).value_or("").find("Empty shop") != std::string::npos) found = true;
    EXPECT_TRUE(found);
  } else {
    // The stand-in store cannot write a modified plant: one message, the plant stays marked.
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].HelpContext, 37);
    EXPECT_TRUE(z->Modified());
  }
}

TEST_F(WorkspaceTest, CloseAsksFirstAndOffersCancelRetryIgnoreWhenTheSaveFails) {
  Start();
  StubSaves();
  MakeMachine("Works", {}, {});
  GlobalBase->GetZavod(0)->SetModified();

  host_.answers = {mrNo};
  EXPECT_FALSE(main_->close());
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 38));
  EXPECT_EQ(host_.shown.back().HelpContext, 64);
  EXPECT_EQ(save_calls_, 0);

  // Save fails, Cancel: still running with everything in memory.
  fail_saves_ = 100;
  host_.shown.clear();
  host_.answers = {mrYes, mrCancel};
  EXPECT_FALSE(main_->close());
  ASSERT_EQ(host_.shown.size(), 2u);
  EXPECT_EQ(host_.shown[1].Text, LangText(1, 51));
  EXPECT_EQ(host_.shown[1].Buttons, mbCancel | mbRetry | mbIgnore | mbHelp);
  EXPECT_EQ(host_.shown[1].HelpContext, 38);
  EXPECT_FALSE(Closing);
  ASSERT_NE(GlobalBase, nullptr);
  EXPECT_TRUE(GlobalBase->GetZavod(0)->Modified());

  // Retry once more failing, then Retry succeeding: saved and closed.
  fail_saves_ = 2;
  save_calls_ = 0;
  host_.answers = {mrYes, mrRetry, mrRetry};
  EXPECT_TRUE(main_->close());
  EXPECT_EQ(save_calls_, 3);
  EXPECT_EQ(saved_, std::vector<std::string>{"Works"});
  EXPECT_TRUE(Closing);
  EXPECT_EQ(GlobalBase, nullptr);
  EXPECT_EQ(MeasurementsGroup, nullptr);
}

TEST_F(WorkspaceTest, IgnoreClosesWithTheChangesLostAndNoConfirmationWhenSwitchedOff) {
  Start();
  StubSaves();
  MakeMachine("Works", {}, {});
  main_->ConfirmOnExitAction()->trigger();
  EXPECT_FALSE(ConfirmOnExit);
  fail_saves_ = 1;
  host_.answers = {mrIgnore};
  EXPECT_TRUE(main_->close());
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 51));
  EXPECT_TRUE(saved_.empty());
  main_.reset();
  EXPECT_NE(ReadWholeFile(dir_ / "Tarnel.ini").value_or("").find("ConfirmOnExit=FALSE"), std::string::npos);
}

TEST_F(WorkspaceTest, ClosingWithNothingModifiedAndNoConfirmationShowsNoDialog) {
  ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nConfirmOnExit=FALSE\r\n"));
  Start();
  EXPECT_TRUE(main_->close());
  EXPECT_TRUE(host_.shown.empty());
}

// Help on a desktop that cannot show it says so and where the help file is; shown
// help says nothing.
TEST_F(WorkspaceTest, HelpThatCannotBeShownIsToldWithTheHelpFilesPath) {
  Start();
  for (const bool browser : {false, true}) {
    SCOPED_TRACE(browser);
    std::vector<std::string> opened;
    HelpOpener() = [&](const std::string& url) {
      opened.push_back(url);
      return browser;
    };
    host_.shown.clear();
    main_->HelpItemForUserClick();
    ASSERT_EQ(opened.size(), 1u);
    if (browser) {
      EXPECT_TRUE(host_.shown.empty());
    } else {
      ASSERT_EQ(host_.shown.size(), 1u);
      EXPECT_EQ(host_.shown[0].Text, LangText(1, 37) + Utf8ToCp1251(AppHelpFile));
    }
  }
}

// The tree window shows its own icon, and the application's icon is left as it was.
TEST_F(WorkspaceTest, TheTreeWindowHasItsOwnIconAndLeavesTheApplicationsAsItWas) {
  const QIcon set = MenuImage(10);
  for (const QIcon& app_icon : {QIcon(), set}) {
    SCOPED_TRACE(app_icon.isNull());
    QApplication::setWindowIcon(app_icon);
    Start();
    EXPECT_EQ(Child()->windowIcon().pixmap(16).toImage(), RootNodeImage().pixmap(16).toImage());
    EXPECT_EQ(QApplication::windowIcon().isNull(), app_icon.isNull());
    EXPECT_EQ(QApplication::windowIcon().pixmap(16).toImage(), app_icon.pixmap(16).toImage());
    main_.reset();
    ResetProgramState();
  }
  QApplication::setWindowIcon(QIcon());
}

// The tree window's placement through restarts, with the frame maximized or not:
// each start shows it as the last one left it.
TEST_F(WorkspaceTest, RestartsRestoreTheTreeWindowAsItWasLeft) {
  struct TCase {
    bool maximized;
    QRect tree;
  } cases[] = {{true, QRect(0, 0, 360, 300)}, {true, QRect(10, 20, 420, 500)}, {false, QRect(5, 5, 400, 350)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximized);
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini",
                            "[Main]\r\nConfirmOnExit=FALSE\r\nLeft=0\r\nTop=0\r\nWidth=700\r\nHeight=500\r\n"
                            "WindowState=" +
                                std::string(c.maximized ? "2" : "0") + "\r\n"));
    Start();
    RunIdle();
    ASSERT_EQ(main_->isMaximized(), c.maximized);
    Child()->setGeometry(c.tree);
    RunIdle();
    const QRect left = Child()->geometry();
    const QSize frame = main_->size();
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      main_.reset();
      ResetProgramState();
      Start();
      RunIdle();
      EXPECT_EQ(main_->isMaximized(), c.maximized);
      EXPECT_EQ(main_->size(), frame);
      EXPECT_EQ(Child()->geometry(), left);
    }
    main_.reset();
    ResetProgramState();
  }
}

// A tree window stored taller than the frame it comes back in (a maximized exit, a
// smaller screen) is cut to the frame, whatever frame height was stored with it.
TEST_F(WorkspaceTest, ATreeWindowStoredTallerThanTheFrameIsCutToIt) {
  struct TCase {
    bool maximized;
    int stored_frame;
  } cases[] = {{false, 0}, {false, 500}, {false, 1411}, {true, 0}, {true, 796}, {true, 1411}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximized) + " " + std::to_string(c.stored_frame));
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini",
                            "[Main]\r\nConfirmOnExit=FALSE\r\nLeft=0\r\nTop=0\r\nWidth=700\r\nHeight=500\r\n"
                            "WindowState=" +
                                std::string(c.maximized ? "2" : "0") +
                                "\r\n[Child]\r\nLeft=10\r\nTop=20\r\nWidth=1200\r\nHeight=1411\r\n"
                                "WindowState=0\r\nFrameHeight=" +
                                std::to_string(c.stored_frame) + "\r\n"));
    Start();
    RunIdle();
    ASSERT_EQ(main_->isMaximized(), c.maximized);
    const QSize room = main_->MdiArea()->viewport()->size();
    const QRect tree = Child()->geometry();
    // Larger than the frame every way: moved to its corner, then cut.
    EXPECT_EQ(tree.topLeft(), QPoint(0, 0));
    EXPECT_EQ(tree.bottom(), room.height() - 1);
    // A maximized frame may first show in its normal width.
    if (c.maximized)
      EXPECT_LE(tree.right(), room.width() - 1);
    else
      EXPECT_EQ(tree.right(), room.width() - 1);
    main_.reset();
    ResetProgramState();
  }
}

// A window comes into its room moved in first; only a side longer than the room's is
// cut, never below the window's minimum.
TEST(WindowPlacement, AWindowIsMovedIntoItsRoomAndCutOnlyWhereItCannotFit) {
  const QRect room(0, 0, 1024, 740);
  const QRect right_screen(1920, 30, 1280, 994);
  struct TCase {
    const char* what;
    QRect room;
    QSize minimum;
    QRect stored, shown;
  } cases[] = {
      {"inside", room, {80, 80}, {100, 50, 400, 300}, {100, 50, 400, 300}},
      {"near the right edge", room, {80, 80}, {900, 50, 360, 300}, {664, 50, 360, 300}},
      {"past the corner", room, {80, 80}, {1500, 900, 1000, 700}, {24, 40, 1000, 700}},
      {"before the start", room, {80, 80}, {-200, -50, 400, 300}, {0, 0, 400, 300}},
      {"larger every way", room, {80, 80}, {10, 20, 1920, 1040}, {0, 0, 1024, 740}},
      {"wider only", room, {80, 80}, {300, 100, 1920, 500}, {0, 100, 1024, 500}},
      {"below its minimum", room, {80, 80}, {50, 50, 40, 40}, {50, 50, 80, 80}},
      {"minimum larger than the room", {0, 0, 800, 500}, {900, 600}, {100, 100, 950, 650}, {0, 0, 900, 600}},
      {"on a second screen", right_screen, {80, 80}, {3100, 900, 400, 300}, {2800, 724, 400, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitIntoRoom(c.stored, c.room, c.minimum), c.shown);
  }
}

// What only the fitting changed is stored back as the user left it; what the user
// changed afterwards is stored as it stands.
TEST(WindowPlacement, TheUsersOwnPlacementIsStoredNotTheFittedOne) {
  const QRect room(0, 0, 1024, 740);
  struct TCase {
    const char* what;
    QRect stored;
    QRect now;  // empty: left as fitted
    QRect to_store;
  } cases[] = {
      {"moved in, left alone", {900, 50, 360, 300}, {}, {900, 50, 360, 300}},
      {"moved in, then moved", {900, 50, 360, 300}, {600, 60, 360, 300}, {600, 60, 360, 300}},
      {"moved in, then sized", {900, 50, 360, 300}, {664, 50, 300, 300}, {664, 50, 300, 300}},
      {"cut, left alone", {10, 20, 1920, 1040}, {}, {10, 20, 1920, 1040}},
      {"cut, then narrowed", {10, 20, 1920, 1040}, {0, 0, 800, 740}, {0, 20, 800, 1040}},
      {"cut, then moved", {10, 20, 1920, 1040}, {100, 0, 1024, 740}, {100, 20, 1920, 1040}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPlacementFit fit;
    const QRect shown = fit.Fit(c.stored, room, {80, 80});
    EXPECT_TRUE(room.contains(shown));
    EXPECT_EQ(fit.ToStore(c.now.isNull() ? shown : c.now), c.to_store);
  }
  // A room that grows again gives back what the user left.
  TPlacementFit fit;
  const QRect shown = fit.Fit({900, 50, 360, 300}, room, {80, 80});
  EXPECT_EQ(fit.Fit(shown, {0, 0, 1920, 1040}, {80, 80}), QRect(900, 50, 360, 300));
}

// The main and tree windows stored on a larger screen come back on this one, moved in
// whole where they fit, and an exit stores them as they were stored (the tree's height
// for the frame height stored with it, which it follows).
TEST_F(WorkspaceTest, TheMainAndTreeWindowsStoredOnALargerScreenComeBackOnItAndAreStoredAsTheyWere) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize fits = screen.size() - QSize(150, 150);
  struct TCase {
    const char* what;
    QRect main;
    bool maximized;
    QRect tree;
  } cases[] = {
      {"past the corner", {QPoint(screen.right() + 600, screen.bottom() + 300), fits}, false, {1500, 20, 360, 250}},
      {"larger than the screen", {0, 0, 1920 + screen.width(), 1080 + screen.height()}, false, {10, 1200, 300, 4000}},
      {"maximized", {1500, 900, 1920 + screen.width(), 1080 + screen.height()}, true, {1500, 20, 360, 1500}},
  };
  auto rect_text = [](const QRect& r) {
    return "Left=" + std::to_string(r.left()) + "\r\nTop=" + std::to_string(r.top()) +
           "\r\nWidth=" + std::to_string(r.width()) + "\r\nHeight=" + std::to_string(r.height()) + "\r\n";
  };
  auto stored = [this](const char* section) {
    const TIniFile ini(dir_ / "Tarnel.ini");
    const TWindowPlacement p = ReadPlacement(ini, section);
    return QRect(p.Left, p.Top, p.Width, p.Height);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini",
                            "[Main]\r\nConfirmOnExit=FALSE\r\n" + rect_text(c.main) +
                                "WindowState=" + (c.maximized ? "2" : "0") + "\r\n[Child]\r\n" + rect_text(c.tree) +
                                "WindowState=0\r\nFrameHeight=" + std::to_string(c.main.height()) + "\r\n"));
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      Start();
      RunIdle();
      EXPECT_TRUE(screen.contains(main_->frameGeometry()));
      const QRect normal = main_->NormalFrameGeometry();
      EXPECT_TRUE(screen.contains(normal));
      if (c.main.width() <= screen.width()) {
        EXPECT_EQ(normal.size(), c.main.size());
      }
      const QRect room(QPoint(0, 0), main_->MdiArea()->viewport()->size());
      const QRect tree = Child()->geometry();
      EXPECT_TRUE(room.contains(tree)) << tree.x() << " " << tree.width() << " in " << room.width();
      if (!c.maximized && normal.size() == c.main.size()) {
        EXPECT_EQ(tree.size(), c.tree.size());
      }
      main_.reset();
      ResetProgramState();
      EXPECT_EQ(stored(kMainSection), c.main);
      const QRect child = stored(kChildSection);
      EXPECT_EQ(child.topLeft(), c.tree.topLeft());
      EXPECT_EQ(child.width(), c.tree.width());
      const int frame = TIniFile(dir_ / "Tarnel.ini").ReadInteger(kChildSection, "FrameHeight", 0);
      EXPECT_EQ(child.height() - frame, c.tree.height() - c.main.height());
    }
  }
}

// The frame's and the tree window's placements, and the frame height the tree window
// was stored in, at the ends of int: made on no screen, they read as not stored.
TEST_F(WorkspaceTest, TheMainAndTreePlacementsBeyondAnyScreenReadAsNotStored) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nConfirmOnExit=FALSE\r\n"));
  Start();
  RunIdle();
  const QSize frame = main_->size(), tree = Child()->size();
  main_.reset();
  ResetProgramState();
  const std::string ends[] = {std::to_string(std::numeric_limits<int>::min()),
                              std::to_string(std::numeric_limits<int>::max())};
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE(ends[e]);
    // Sizes at the top end (a size below 1 was never read as one).
    const std::string top = ends[1];
    const std::string rect =
        "Left=" + ends[e] + "\r\nTop=" + ends[1 - e] + "\r\nWidth=" + top + "\r\nHeight=" + top + "\r\n";
    const std::string text =
        "[Main]\r\nConfirmOnExit=FALSE\r\n" + rect + "[Child]\r\nFrameHeight=" + top + "\r\n" + rect;
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", text));
    Start();
    RunIdle();
    EXPECT_TRUE(screen.contains(main_->frameGeometry()));
    EXPECT_EQ(main_->size(), frame);
    EXPECT_EQ(Child()->size(), tree);
    main_.reset();
    ResetProgramState();
  }
}

TEST_F(WorkspaceTest, GrowingTheFrameGrowsTheTreeWindowAndAMinimizedOneOnItsRestore) {
  Start();
  main_->resize(800, 600);
  RunIdle();
  Child()->setGeometry(0, 0, 300, 300);
  RunIdle();
  main_->resize(800, 700);
  RunIdle();
  EXPECT_EQ(Child()->height(), 400);
  Child()->showMinimized();
  RunIdle();
  main_->resize(800, 750);
  RunIdle();
  EXPECT_EQ(MDIHeightDeltas[0], 50);
  Child()->showNormal();
  RunIdle();
  EXPECT_EQ(Child()->height(), 450);
  EXPECT_EQ(MDIHeightDeltas[0], 0);
  // Never below the minimum height.
  main_->resize(800, 200);
  RunIdle();
  EXPECT_EQ(Child()->height(), 80);
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

TEST(ProgramEntry, ParametersWithoutTheBatchModeEndAtOnceWithAMessageOnStderr) {
  ASSERT_EQ(BatchMode(), nullptr);
  char prog[] = "tarnel", param[] = "-R:1";
  char* argv[] = {prog, param, nullptr};
  const std::string program_dir = ProgramDir;
  ::testing::internal::CaptureStderr();
  const int code = RunTarnel(2, argv);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ProgramDir = program_dir;
  EXPECT_NE(code, 0);
  EXPECT_NE(err.find("batch mode"), std::string::npos);
  EXPECT_FALSE(Started);
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

TEST_F(WorkspaceTest, TrayMenuShowHideItemFollowsTheWindowState) {
  Start();
  QMetaObject::invokeMethod(main_->TrayMenu(), "aboutToShow");
  EXPECT_EQ(main_->ShowHideAction()->text(), AnsiToQString(LangText(3, 49)));
  main_->showMinimized();
  QMetaObject::invokeMethod(main_->TrayMenu(), "aboutToShow");
  EXPECT_EQ(main_->ShowHideAction()->text(), AnsiToQString(LangText(3, 50)));
  main_->ShowHideAction()->trigger();
  EXPECT_FALSE(main_->isMinimized());
  // A right click on the frame's empty client area shows the tray menu.
  QWidget* client = main_->MdiArea()->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(500, 300), client->mapToGlobal(QPoint(500, 300)));
  QCoreApplication::sendEvent(client, &click);
  EXPECT_TRUE(main_->TrayMenu()->isVisible());
  main_->TrayMenu()->hide();
  // Menus are off while the window is disabled.
  main_->EnableWindow(false);
  EXPECT_FALSE(main_->ParamsMenu()->menuAction()->isEnabled());
}

}  // namespace
}  // namespace tarnel::test
