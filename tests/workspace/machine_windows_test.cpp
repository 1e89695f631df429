// The machine dialogs, the clearing of the bases, the language choice and the about
// dialogs, driven as a user would through the program's own wiring: the tree window's
// commands open the real dialogs, which the test fills and confirms.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <fstream>
#include <functional>

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "plantdb/machine_dialogs.h"
#include "platform/files/inifile.h"
#include "platform/help.h"
#include "tests/workspace/tree_keys_support.h"
#include "tests/workspace/workspace_support.h"
#include "workspace/window_services.h"
#include "workspace/windows/base_windows.h"
#include "workspace/windows/machine_windows.h"
#include "workspace/windows/main_window.h"
#include "workspace/windows/tree_clicks.h"

namespace tarnel::test {
namespace {

// Runs the action on the next modal dialog of type D once it shows.
template <class D>
void WhenShown(std::function<void(D*)> action) {
  // The timer polls every 10 ms because the caller is about to block inside the dialog's own exec
  // loop, and these ticks run inside that loop.
  auto* timer = new QTimer(qApp);  // freed with the application when the dialog never shows
  timer->setInterval(10);
  // A tick returns at once until the active modal widget is a visible D. The timer is stopped
  // before the action runs, so an action that clicks a button opening a further modal dialog, with
  // its own nested loop, cannot get this same action run a second time.
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(d);
  });
  timer->start();
}

// Matches the whole text at any depth and returns the first hit, or null so callers can ASSERT_NE
// before using it.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// A 14-point type beside the small tables' two: points 1-4 motor, 5-10 pump, 11-14
// motor again.
TNssRec FourteenPoints() {
  TNssRec r = MakeType("014", "800", "14n44505103456f00000000000000r10331004100410", "3 11112222223333 v dEPE");
  const char* picture[] = {"",
                           "  1 2  3 4     5 6  7 8  9 10    11 12 13 14",
                           " +-+-++-+-+   +-+-++-+-++-+-+   +-+--+--+--+",
                           "=[ Motor  ]===[     Pump     ]===[  Motor  ]=",
                           " +--------+   +--------------+   +---------+",
                           ""};
  // The six picture lines fill scheme rows 2 to 7, with a blank line first and last.
  for (int i = 0; i < 6; ++i) r.SetScheme(2 + i, picture[i]);
  return r;
}

class MachineWindowsTest : public WorkspaceTest {
 protected:
  // The type table is written into the Russian folder before Start, so the program reads these
  // three types when it starts: the two small ones and the fourteen-point one.
  void SetUp() override {
    WorkspaceTest::SetUp();
    WriteFile(
        dir_ / "Russian" / kNssFileName,
        RefTableBytes(std::vector<TNssRec>{
            MakeType("002", "100", "02n44402023456f00r11", "1 11 dE z11. a11."),
            MakeType("001", "100", "04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."), FourteenPoints()}));
    Start();
  }
  void TearDown() override {
    // The opener is reset because a test may install a lambda that captures its own locals by
    // reference, and that lambda must not outlive the test.
    LinkOpener() = nullptr;
    WorkspaceTest::TearDown();
  }
  // A linear search over the global base's plants by exact name; returns null when no plant has
  // that name.
  TZavod* Plant(const std::string& name) {
    for (int i = 0; i < GlobalBase->ZavodCount(); ++i)
      if (GlobalBase->GetZavod(i)->GetName() == name) return GlobalBase->GetZavod(i);
    return nullptr;
  }
  // The plant is added through the child window's own command, which takes its name from the
  // stubbed dialog answers. Its children are then built so a workshop named "Shop" can be created
  // and returned with its own children built.
  TZeh* Workshop(const std::string& plant) {
    Root()->Select();
    dialogs_.names = {plant};
    Child()->AddZavod(nullptr);
    TZavod* z = Plant(plant);
    z->BuildChildren();
    EXPECT_TRUE(z->NewZeh("Shop"));
    TZeh* zeh = z->FindZeh("Shop");
    zeh->BuildChildren();
    return zeh;
  }
  // The speeds are fixed at 1500 and 1480; the first test reads 1480 back from the settings file.
  void FillPassport(TAPForm* f, const QString& name, const QString& tech, int power) {
    f->NameEdit()->setText(name);
    f->TechIndexEdit()->setText(tech);
    f->PowerEdit()->setValue(power);
    f->EngineSpeedEdit()->setValue(1500);
    f->MechSpeedEdit()->setValue(1480);
  }
};

TEST_F(MachineWindowsTest, NewMachineThroughBothDialogsReachesTheTreeAndThePlantFiles) {
  TZeh* zeh = Workshop("Works");
  Select(zeh);
  bool chose = false, passport_ok_at_start = true;
  // This must be registered before RunItem, because RunItem does not return until the chooser's
  // exec loop ends.
  WhenShown<TSelShForm>([&](TSelShForm* f) {
    // A group keeps OK off; its type turns it on and fills the preview.
    QTreeWidgetItem* group = f->Tree()->topLevelItem(0);
    f->Tree()->setCurrentItem(group);
    EXPECT_FALSE(f->OkButton()->isEnabled());
    QTreeWidgetItem* type = FindItem(f->Tree(), QStringLiteral("Pumps 1"));
    ASSERT_NE(type, nullptr);
    f->Tree()->setCurrentItem(type);
    EXPECT_TRUE(f->OkButton()->isEnabled());
    EXPECT_EQ(f->Grid()->rowCount(), 2);
    EXPECT_EQ(f->Grid()->item(1, 1)->text(), QStringLiteral("3,4"));
    chose = true;
    // The passport handler is registered before the chooser's OK is clicked, since that click
    // leads on to the passport dialog, whose exec blocks until this inner action confirms it.
    WhenShown<TAPForm>([&](TAPForm* p) {
      passport_ok_at_start = p->OkButton()->isEnabled();
      EXPECT_TRUE(p->ShaftCombo()->isVisible());
      FillPassport(p, QStringLiteral("Feed pump"), QStringLiteral("FP-1"), 100);
      p->FoundationCombo()->setCurrentIndex(0);  // weakened: one class up
      ASSERT_TRUE(p->OkButton()->isEnabled());
      p->OkButton()->click();
    });
    f->OkButton()->click();
  });
  // Both dialog actions run inside this call, so the flags and the machine are checked only after
  // it returns.
  Child()->RunItem(isZeh, "n23");
  ASSERT_TRUE(chose);
  EXPECT_FALSE(passport_ok_at_start);  // nothing kept yet: no name, power and speeds 0
  ASSERT_EQ(zeh->AgregatCount(), 1);
  TAgregat* a = zeh->GetAgregat(0);
  EXPECT_EQ(a->GetAgrName(), "Feed pump");
  EXPECT_NE(a->GetNode(), nullptr);
  // Params 44502043456, power 100 (K = 5), weakened: class 6 at every point.
  EXPECT_EQ(a->GetNormClass(0).substr(0, 4), "6666");
  EXPECT_EQ(a->GetShaftFund(), "XO");

  // After idle work has run, the plant reads as unmodified, and a fresh TZavod loaded from disk
  // holds the machine, so it was written out.
  RunIdle();
  EXPECT_FALSE(Plant("Works")->Modified());
  TZavod reread("Works", nullptr);
  ASSERT_TRUE(reread.Load());
  ASSERT_EQ(reread.GetAllAgregats().size(), 1u);
  EXPECT_EQ(reread.GetAllAgregats()[0]->GetTechIndex(), "FP-1");
  EXPECT_EQ(reread.GetAllAgregats()[0]->GetNormClass(0).substr(0, 4), "6666");
  // The dialog's last entries are kept in the settings file's temporary section; each key is read
  // under the exact name the code uses.
  const TIniFile ini(dir_ / "Tarnel.ini");
  EXPECT_EQ(ini.ReadString(kTemporarySection, "NewMachineName", ""), "Feed pump");
  EXPECT_EQ(ini.ReadInteger(kTemporarySection, "MewMachineRevolutionsOfMechanism", 0), 1480);
}

// A type's name wider than the tree ends in "…" at the tree's edge, and the name under
// the mouse shows whole as a tooltip.
TEST_F(MachineWindowsTest, TheAddMachineChooserElidesLongTypeNames) {
  Select(Workshop("Works"));
  bool looked = false;
  WhenShown<TSelShForm>([&](TSelShForm* f) {
    looked = true;
    QTreeWidget* tree = f->Tree();
    tree->expandAll();
    // The tree is narrowed to 90 pixels so "Turbines 1" cannot fit, and events are processed so
    // the new width is laid out before the row rectangle is measured.
    tree->resize(90, tree->height());
    QCoreApplication::processEvents();
    QTreeWidgetItem* type = FindItem(tree, QStringLiteral("Turbines 1"));
    ASSERT_NE(type, nullptr);
    const QRect r = tree->visualItemRect(type);
    EXPECT_EQ(tree->textElideMode(), Qt::ElideRight);
    EXPECT_LE(r.right(), tree->viewport()->width());
    // A row narrower than its text plus its icon proves the text was cut.
    EXPECT_LT(r.width(), tree->fontMetrics().horizontalAdvance(type->text(0)) + tree->iconSize().width());
    // Drawn, the row shows the ellipsis.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.textElideMode = Qt::ElideRight;
    const QString shown =
        option.fontMetrics.elidedText(type->text(0), Qt::ElideRight, r.width() - tree->iconSize().width());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The tooltip event is sent at the row's centre in viewport coordinates, with the matching
    // global position.
    QHelpEvent tip(QEvent::ToolTip, r.center(), tree->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(tree->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), type->text(0));
    // Rejecting ends the chooser's exec, so RunItem returns.
    f->reject();
  });
  Child()->RunItem(isZeh, "n23");
  EXPECT_TRUE(looked);
}

TEST_F(MachineWindowsTest, PassportEditIsStoredAndAnotherMachinesIndexWarns) {
  TAgregat* a = MakeMachine("Works", {}, {});
  machine_dialogs_.add_data = Passport("Second", "S-2");
  // The stub machine dialogs are swapped in only to create a second machine with index "S-2". The
  // installed ones are then restored, so the edit below opens the real passport form.
  TMachineDialogs* installed = MachineDialogs();
  MachineDialogs() = &machine_dialogs_;
  a->GetZeh()->NewAgregat();
  MachineDialogs() = installed;
  Select(a);
  // The answers are taken in order: Cancel for the first index warning, Ignore for the second.
  host_.answers = {mrCancel, mrIgnore};
  int shown = 0;
  std::function<void(TAPForm*)> edit = [&](TAPForm* p) {
    ++shown;
    EXPECT_FALSE(p->OkButton()->isEnabled());  // the machine was made with power 0
    EXPECT_EQ(p->TechIndexEdit()->text(), QStringLiteral("P-1"));
    FillPassport(p, QStringLiteral("Pump"), QStringLiteral("P-1"), 50);
    p->TechIndexEdit()->setText(QStringLiteral("S-2"));  // the other machine's
    p->NormCombo(3)->setCurrentIndex(8);                 // row 4: point 4, class 9
    p->OkButton()->click();                              // warned, Cancel: stays open
    EXPECT_TRUE(p->isVisible());
    p->OkButton()->click();  // Ignore
  };
  WhenShown<TAPForm>(edit);
  Child()->RunItem(isAgregat, "n31");
  // One showing only: after Cancel, the same dialog stayed open and took the second click.
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(host_.shown.size(), 2u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 76));
  EXPECT_EQ(a->GetTechIndex(), "S-2");
  // Combo index 8 is class 9 (class = index + 1), stored under point 4.
  EXPECT_EQ(a->GetNormClass(4), "9");
  EXPECT_TRUE(a->GetZavod()->Modified());
}

TEST_F(MachineWindowsTest, PassportOfAFourteenPointTypeGroupsItsRows) {
  // The form is built directly from the fourteen-point type and the first group, without going
  // through the chooser.
  TAPForm form(main_.get());
  TPassportData d = NewMachinePassport(*GlobalBase->FindNss("014"), GlobalBase->Tables().Groups[0]->Rec,
                                       GlobalBase->Tables(), "001", "Shop", nullptr);
  d.Power = 600;
  form.SetData(d, nullptr, true);
  form.show();
  // All kMaxPoints norm rows show for a fourteen-point type.
  for (int r = 0; r < kMaxPoints; ++r) EXPECT_TRUE(form.NormCombo(r)->isVisible()) << r;
  // The type has three groups, so element combos 0 to 2 show and combo 3 does not.
  EXPECT_TRUE(form.ElementCombo(2)->isVisible());
  EXPECT_FALSE(form.ElementCombo(3)->isVisible());
  // Power 600 (K = 6) shown at once: class 6 for groups 1 and 2, 7 for group 3 (A3 = 5).
  EXPECT_EQ(form.NormCombo(0)->currentIndex(), 5);
  EXPECT_EQ(form.NormCombo(13)->currentIndex(), 6);
  // The screenshot is taken only when the environment variable names a folder.
  if (const char* out = std::getenv("TARNEL_DIALOG_SHOTS")) {
    FillPassport(&form, QStringLiteral("Boiler feed set"), QStringLiteral("BF-14"), 600);
    form.resize(560, 760);
    form.grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/passport14.png"));
  }
}

// The type tree's clicks in both styles: a single click acts only in web style, where
// it opens a group from its text and previews and takes a type; the hover preview
// does not fire past the type's text.
TEST_F(MachineWindowsTest, TypeTreeClicksInBothStyles) {
  // The same checks run in classic style and then in web style; the web action is triggered only
  // when its state differs from the wanted one.
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web);
    if (main_->WebAction()->isChecked() != web) main_->WebAction()->trigger();
    TSelShForm form(main_.get());
    GlobalBase->FillTypeTree(form.TypeView());
    EXPECT_EQ(form.TypeView()->HotTrack(), web);
    form.resize(760, 500);
    form.show();
    QTreeWidget* tree = form.Tree();
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    // LastToggleTick is zeroed before each click and key press, so every step starts from the same
    // value.
    LastToggleTick = 0;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemTextRect(tree, group).center());
    EXPECT_EQ(group->isExpanded(), web);
    // Space opens and closes a group in either style.
    LastToggleTick = 0;
    tree->setCurrentItem(group);
    QTest::keyClick(tree, Qt::Key_Space);
    // In web style the click opened the group and Space closes it; in classic style the group was
    // shut and Space opens it.
    EXPECT_EQ(group->isExpanded(), !web);
    // The group is reopened if it is shut, so that the type row below it is on screen.
    if (!group->isExpanded()) {
      LastToggleTick = 0;
      QTest::keyClick(tree, Qt::Key_Space);
    }
    ASSERT_TRUE(group->isExpanded());
    QTreeWidgetItem* type = FindItem(tree, QStringLiteral("Pumps 1"));
    ASSERT_NE(type, nullptr);
    const QRect text = tree->visualItemRect(type);
    if (web) {
      // Past the end of the row's text nothing is previewed.
      // The pointer moves as the window system moves it: no button held.
      auto hover = [&](const QPoint& at) { QTest::mouseMove(form.windowHandle(), tree->viewport()->mapTo(&form, at)); };
      form.Memo()->clear();
      hover(QPoint(tree->viewport()->width() - 2, text.center().y()));
      EXPECT_TRUE(form.Memo()->toPlainText().isEmpty());
      // Nor on its row left of the text and its indent.
      const QPoint beside(1, text.center().y());
      // The point is on the type's row but outside its text rectangle, so this step tests the text
      // and not the row.
      ASSERT_EQ(tree->itemAt(beside), type);
      ASSERT_FALSE(ItemTextRect(tree, type).contains(beside));
      hover(beside);
      EXPECT_TRUE(form.Memo()->toPlainText().isEmpty());
      // Over its text it is.
      hover(ItemTextRect(tree, type).center());
      EXPECT_FALSE(form.Memo()->toPlainText().isEmpty());
    }
    LastToggleTick = 0;
    // A single click on the type selects it in both styles but accepts the dialog only in web
    // style.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text.center());
    EXPECT_EQ(tree->currentItem(), type);
    EXPECT_EQ(form.result() == QDialog::Accepted, web);
    if (!web) {
      LastToggleTick = 0;
      // In classic style a double click is needed to accept.
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, text.center());
      EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The arrow keys and a double click open and close a group and leave the dialog open.
    form.setResult(0);
    form.show();
    LastToggleTick = 0;
    tree->setCurrentItem(group);
    QTest::keyClick(tree, Qt::Key_Space);
    ExpectBranchOpensAndClosesByKeysAndDoubleClicks(tree, group);
    EXPECT_EQ(form.result(), 0);
  }
}

TEST_F(MachineWindowsTest, AddMachinePreviewShows) {
  // Runs only when screenshots are asked for.
  if (!std::getenv("TARNEL_DIALOG_SHOTS")) GTEST_SKIP() << "screenshots only";
  TSelShForm form(main_.get());
  GlobalBase->FillTypeTree(form.TypeView());
  form.Tree()->expandAll();
  form.Tree()->setCurrentItem(FindItem(form.Tree(), QStringLiteral("Turbines 1")));
  form.show();
  form.grab().save(QString::fromLocal8Bit(std::getenv("TARNEL_DIALOG_SHOTS")) + QStringLiteral("/addmachine.png"));
  TAbout about(FirmInfoText, main_.get());
  about.show();
  about.grab().save(QString::fromLocal8Bit(std::getenv("TARNEL_DIALOG_SHOTS")) + QStringLiteral("/about.png"));
}

TEST_F(MachineWindowsTest, ClearingRemovesTheOlderMeasurementsAndRepairsOfEveryPlant) {
  // Dates are written as yyyymmdd; the first list holds measurements and the second holds repairs.
  TAgregat* a = MakeMachine("Works", {"20200101", "20200201", "20200301"}, {"20200115"});
  TAgregat* b = MakeMachine("Second", {"20200105", "20200401"}, {"20200110", "20200501"});
  Select(GlobalBase);
  host_.answers = {mrYes};
  WhenShown<TClearingForm>([](TClearingForm* f) {
    EXPECT_FALSE(f->OkButton()->isEnabled());
    f->ZamersByDateBox()->setChecked(true);
    f->RemontsBox()->setChecked(true);
    f->ZamerDateEdit()->setText(QStringLiteral("31.13.2020"));  // no date: OK stays off
    EXPECT_FALSE(f->OkButton()->isEnabled());
    f->ZamerDateEdit()->setText(QStringLiteral("01.03.2020"));
    f->RemontDateEdit()->setText(QStringLiteral("01.03.2020"));
    EXPECT_TRUE(f->OkButton()->isEnabled());
    // Choosing "chosen plants" turns OK off here; "all plants" turns it back on.
    f->ChosenPlantsButton()->setChecked(true);
    EXPECT_FALSE(f->OkButton()->isEnabled());
    f->AllPlantsButton()->setChecked(true);
    f->OkButton()->click();
  });
  // The host answers Yes to the single confirmation that is expected.
  Child()->RunItem(isRoot, "n07");
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 64));
  auto dates = [](TAgregat* m) {
    std::vector<std::string> d;
    for (int i = 0; i < m->ItemCount(); ++i) d.push_back(m->GetItem(i)->GetDate());
    return d;
  };
  // With both cut-off dates at 01.03.2020 (20200301): in a, the measurements 20200101 and 20200201
  // and the repair 20200115 go, and 20200301 stays. In b, 20200105 and 20200110 go.
  EXPECT_EQ(dates(a), (std::vector<std::string>{"20200301"}));
  EXPECT_EQ(dates(b), (std::vector<std::string>{"20200401", "20200501"}));
  EXPECT_TRUE(Plant("Works")->Modified());
  EXPECT_TRUE(Plant("Second")->Modified());
}

TEST_F(MachineWindowsTest, LanguageDialogListsBothLibrariesAndWritesTheChosenFile) {
  // The English library and its folder are linked into the test directory, so the dialog has two
  // entries to list.
  const fs::path program(TARNEL_PROGRAM_DIR);
  fs::create_symlink(program / "English.so", dir_ / "English.so");
  fs::create_symlink(program / "English", dir_ / "English");
  const std::string running = LanguageName;
  WhenShown<TLangForm>([](TLangForm* f) {
    ASSERT_EQ(f->List()->count(), 2);
    EXPECT_FALSE(f->OkButton()->isEnabled());
    f->List()->setCurrentRow(0);  // English.so sorts first
    EXPECT_TRUE(f->OkButton()->isEnabled());
    f->OkButton()->click();
  });
  WorkspaceWindows().LanguageDialog();
  // Only the settings file changes; the running language name stays as it was.
  EXPECT_EQ(TIniFile(dir_ / "Tarnel.ini").ReadString("Main", "Language", ""), "English.so");
  EXPECT_EQ(LanguageName, running);

  // A settings file that cannot be written: told, and the dialog stays.
  TLangForm form(dir_, dir_ / "no such dir" / "Tarnel.ini", main_.get());
  form.show();
  form.List()->setCurrentRow(1);
  form.OkButton()->click();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 69));
}

TEST_F(MachineWindowsTest, AboutLinksAndTheAuthorsBehindCtrlAltF12) {
  std::vector<QString> opened;
  // The opener records each address instead of opening it, and reports success.
  LinkOpener() = [&](const std::string& u) {
    opened.push_back(QString::fromStdString(u));
    return true;
  };
  bool authors = false;
  WhenShown<TAbout>([&](TAbout* about) {
    // Every link is clicked in order; the checks below index into that order.
    for (TLinkLabel* l : about->Links()) QTest::mouseClick(l, Qt::LeftButton);
    // F12 alone and Ctrl+F12 open nothing; only Ctrl+Alt+F12 opens the authors dialog, whose
    // handler is registered just before that key.
    QTest::keyClick(about->CloseButton(), Qt::Key_F12);
    QTest::keyClick(about->CloseButton(), Qt::Key_F12, Qt::ControlModifier);
    WhenShown<TAb1>([&](TAb1* a) {
      authors = true;
      a->accept();
    });
    QTest::keyClick(about->CloseButton(), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    // The about dialog is still open after the authors dialog has closed.
    EXPECT_TRUE(about->isVisible());
    about->CloseButton()->click();
  });
  Select(GlobalBase);
  Child()->RunItem(isRoot, "n04");
  EXPECT_TRUE(authors);
  // The third address is a mailto built from a language text. The first and fourth addresses are
  // the same, and the fifth differs from them.
  ASSERT_EQ(opened.size(), 8u);
  EXPECT_EQ(opened[2], QStringLiteral("mailto:") + AnsiToQString(LangText(21, 11)) + QStringLiteral("?subject=Tarnel"));
  EXPECT_TRUE(opened[3].startsWith(QStringLiteral("http://")));
  EXPECT_EQ(opened[0], opened[3]);
  EXPECT_NE(opened[0], opened[4]);
}

}  // namespace
}  // namespace tarnel::test
