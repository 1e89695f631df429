// The instrument import as the program runs it: the machine node's import command
// opens the reading window, which reads the test instrument over a pseudo-terminal,
// TCP and a folder of saved replies; the import list shows the records, and a drop
// onto a machine unit makes a measurement that the idle save writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/composition_root.h"
#include "import/link/link_engine.h"
#include "import/link/link_texts.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "import/link/reading_model.h"
#include "import/link/windows/link_dialogs.h"
#include "import/link_importers.h"
#include "import/link_run.h"
#include "import/windows/import_list_window.h"
#include "import/windows/reading_window.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"
#include "tests/support/msm_fixtures.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_dir.h"
#include "tests/support/program_fixture.h"
#include "tests/support/shared_state.h"
#include "tests/support/test_output.h"
#include "tools/instrument/instrument.h"
#include "workspace/program_state.h"
#include "workspace/window_services.h"
#include "workspace/windows/new_zamer_dialogs.h"
#include "workspace/windows/tree_window.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace instrument;

// Fills the instrument with four entries. Kind 22 entries (40, 31, 32) carry a measurement file
// whose values are v, v+1 and v+2 at indices 0, 1 and 5; entry 2, of kind 9, carries no bytes. The
// three kind 22 entries give the three list lines, in the order 40, 31, 32.
void FillInstrument(TInstrument& inst) {
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  auto add = [&](std::uint16_t n, int y, int m, int d, std::uint16_t kind, const char* name, float v) {
    TMsmValues mv;
    mv.number = n;
    mv.year = y;
    mv.month = m;
    mv.day = d;
    mv.values = {{0, v}, {1, v + 1}, {5, v + 2}};
    const TBytes b = kind == 22 ? MerloSFile(mv) : TBytes{};
    inst.AddEntry(MakeEntry(n, 255, n, kind, name, y, m, d, 9, 30, 0), std::vector<std::uint8_t>(b.begin(), b.end()));
  };
  add(40, 2020, 12, 30, 22, "", 1.5f);
  add(2, 2021, 3, 4, 9, "Line A", 0);
  add(31, 2021, 3, 4, 22, "", 2.5f);
  add(32, 2021, 3, 5, 22, "", 3.25f);
}

// Fixture for the reading window. inst_ is the one instrument behind every server a test starts,
// so each link should yield the same records.
class ReadingWindowsTest : public TProgramTest {
 protected:
  ReadingWindowsTest() : TProgramTest("tarnel_reading_", true) {}
  void SetUp() override {
    TProgramTest::SetUp();
    FillInstrument(inst_);
    Start(1100, 800);
  }
  // The program is dropped before the servers it may still be connected to.
  void TearDown() override {
    main_.reset();
    services_.reset();
    pty_.reset();
    tcp_.reset();
    TProgramTest::TearDown();
  }
  // The first machine unit of the first plant, its node built.
  TAgregat* FirstMachine() {
    main_->Child()->ExpandAll();
    return GlobalBase->GetZavod(0)->GetZeh(0)->GetAgregat(0);
  }
  // LINK.INI is replaced whole each time. The tests pair Status with the keys of their link: 0
  // with ComPort, 3 with IP and EthernetPort, 4 with FlashDir.
  void WriteIni(const std::string& main_section) {
    ReplaceFile(dir_ / "LINK.INI", "[Parameters]\r\nRepeatCount=1\r\n[Main]\r\n" + main_section);
  }
  // Runs the import command; the reading window is driven when it shows: connect,
  // (a screenshot), read everything, save.
  std::vector<std::string> ImportThroughTheWindow(const std::string& shot = {}) {
    bool driven = false;
    // The single shot fires inside the modal loop that RunItem enters. driven records that the
    // reading window really was found and worked.
    QTimer::singleShot(50, [&] {
      auto* dlg = dynamic_cast<TImportMainDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      driven = true;
      dlg->BtnTest->click();
      if (!shot.empty()) dlg->grab().save(QString::fromStdString(TestOutputFile(shot)));
      dlg->TreeView->setCurrentItem(dlg->TreeView->topLevelItem(0));
      dlg->BtnLoad->click();
      // Saving is possible only after a read gave records. Otherwise the window is closed as
      // rejected, so RunItem still returns.
      if (dlg->BtnSave->isVisible() && dlg->BtnSave->isEnabled())
        dlg->BtnSave->click();
      else
        dlg->done(QDialog::Rejected);
    });
    FirstMachine()->GetNode()->Select();
    main_->Child()->RunItem(isAgregat, "n311");
    EXPECT_TRUE(driven);
    std::vector<std::string> lines;
    // LastList returns the newest list, which is one from an earlier call if this import opened
    // none.
    TZLForm* list = LastList();
    if (list)
      for (int i = 0; i < list->IZLB->count(); ++i) lines.push_back(list->IZLB->item(i)->text().toStdString());
    return lines;
  }
  // The program again, its interface English from the built language library.
  void Restart() {
    main_.reset();
    services_.reset();
    ResetProgramState();
    ResetSharedState();
    StartProgram(services_, main_, 1100, 800);
  }
  void RestartInEnglish() {
    // Tarnel.ini is rewritten whole, so only its Language setting remains.
    MakeProgramDir(dir_, {.Language = "English"});
    ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nLanguage=English.dll\r\n");
    Restart();
  }
  TZLForm* LastList() {
    TZLForm* found = nullptr;
    for (QMdiSubWindow* w : main_->MdiArea()->subWindowList(QMdiArea::CreationOrder))
      if (auto* l = dynamic_cast<TZLForm*>(w)) found = l;
    return found;
  }

  TInstrument inst_;
  std::unique_ptr<TPtyServer> pty_;
  std::unique_ptr<TTcpServer> tcp_;
  // Put back as LinkUi after a test swaps it out.
  TQtLinkUi link_ui_;
};

TEST_F(ReadingWindowsTest, PtyTcpAndSavedRepliesFillTheSameImportList) {
  std::string error;
  pty_ = std::make_unique<TPtyServer>(inst_);
  ASSERT_TRUE(pty_->Start(&error)) << error;
  // COM1 maps to the pseudo-terminal, and ComPort=1 selects it.
  WriteIni("Status=0\r\nComPort=1\r\nBaudRate=0\r\n[ComPorts]\r\nCOM1=" + pty_->DevicePath() + "\r\n");
  const std::vector<std::string> by_pty = ImportThroughTheWindow("reading_window.png");
  ASSERT_EQ(by_pty.size(), 3u);
  EXPECT_NE(by_pty[0].find("40"), std::string::npos);
  EXPECT_NE(by_pty[1].find("31"), std::string::npos);
  // The session released its link object when the window closed.
  EXPECT_EQ(LinkObj(), nullptr);  // the session let go of the link object

  tcp_ = std::make_unique<TTcpServer>(inst_);
  // Started on port 0; Port() gives the port written into the ini.
  ASSERT_TRUE(tcp_->Start(0, &error)) << error;
  WriteIni("Status=3\r\nIP=127.0.0.1\r\nEthernetPort=" + std::to_string(tcp_->Port()) + "\r\n");
  EXPECT_EQ(ImportThroughTheWindow(), by_pty);

  // A raw save over TCP, made by the session's logic, replayed from its folder.
  const fs::path dumps = dir_ / "dumps";
  fs::create_directories(dumps);
  // Stands in for both the host and the window. ShowModal presses the model's raw save at once and
  // returns mrCancel, and ChooseDirectory answers with dumps, so the session's own logic writes
  // the replies without any window shown.
  struct TSaver final : TReadingHost, TReadingWindow {
    TImportMainModel* m = nullptr;
    fs::path dir;
    std::int32_t SelectReadCount(const std::string&, std::int32_t&) override { return 0; }
    bool ChooseDirectory(std::string& d) override {
      d = dir.string();
      return true;
    }
    std::int32_t RunLinkSettings(const std::string&) override { return 0; }
    void CloseWindow(std::int32_t) override {}
    std::int32_t ShowModal() override {
      m->SaveToFileClick();
      return mrCancel;
    }
  };
  // The program's window factory is kept and restored after the save, so the later import uses the
  // real window again.
  const TReadingWindowFactory program_windows = ReadingWindows();
  ReadingWindows() = [&](TImportMainModel& m) -> std::unique_ptr<TReadingWindow> {
    auto s = std::make_unique<TSaver>();
    s->m = &m;
    s->dir = dumps;
    m.SetHost(s.get());
    return s;
  };
  LinkUi() = nullptr;  // the saver's report box answers itself
  TImportCollector unused;
  // The saver's ShowModal returns mrCancel, so nothing is imported into the unused collector; only
  // the folder is written.
  ImportFromLinkDevices("./", unused);
  ReadingWindows() = program_windows;
  LinkUi() = &link_ui_;
  // The save made exactly one entry in dumps, a dated folder that the replay reads from.
  ASSERT_EQ(std::distance(fs::directory_iterator(dumps), fs::directory_iterator()), 1);
  const fs::path dated = fs::directory_iterator(dumps)->path();
  WriteIni("Status=4\r\nFlashDir=" + dated.string() + "\r\n");
  EXPECT_EQ(ImportThroughTheWindow(), by_pty);
}

TEST_F(ReadingWindowsTest, ARecordDroppedOnAMachineBecomesItsMeasurementInThePlantFiles) {
  std::string error;
  tcp_ = std::make_unique<TTcpServer>(inst_);
  ASSERT_TRUE(tcp_->Start(0, &error)) << error;
  WriteIni("Status=3\r\nIP=127.0.0.1\r\nEthernetPort=" + std::to_string(tcp_->Port()) + "\r\n");
  ASSERT_EQ(ImportThroughTheWindow().size(), 3u);
  TZLForm* list = LastList();
  ASSERT_NE(list, nullptr);
  list->resize(550, 400);
  main_->grab().save(QString::fromStdString(TestOutputFile("import_list.png")));

  TAgregat* a = FirstMachine();
  // The measurement count before the drop; the drop must add exactly one.
  const int before = a->ZamerCount();
  // The percent question is the program's own dialog: answered 80 %.
  std::vector<std::string> intervals;
  // Answers the percent dialog with 80 and records its period text, which names the date of the
  // dropped record.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<TProcent*>(QApplication::activeModalWidget());
    if (!d) return;
    intervals.push_back(d->PeriodLabel()->text().toStdString());
    d->Edit()->setValue(80);
    d->accept();
  });
  answer.start(20);
  // Over the machine with the line of 4 March 2021 selected: accepted.
  list->IZLB->item(1)->setSelected(true);
  SetDragSourceForm(list);
  ASSERT_TRUE(main_->Child()->TreeViewDragOver(a->GetNode()));
  // The drop adds the measurement and clears the line's selection.
  main_->Child()->TreeViewEndDrag(a->GetNode());
  EXPECT_EQ(a->ZamerCount(), before + 1);
  EXPECT_FALSE(list->IZLB->item(1)->isSelected());
  ASSERT_EQ(intervals.size(), 1u);
  EXPECT_NE(intervals[0].find("04.03.2021"), std::string::npos) << intervals[0];
  auto* added = dynamic_cast<TZamer*>(a->FindZamerAtDate(ParseDateKey("20210304")));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetDate(), "20210304");
  // The answer given in the percent dialog ends up in the measurement's first section.
  EXPECT_EQ(added->Section1().OnPercent.Get(), 80);
  answer.stop();
  // The same record again: its date is taken, the drag is refused.
  list->IZLB->item(1)->setSelected(true);
  EXPECT_FALSE(main_->Child()->TreeViewDragOver(a->GetNode()));
  // A drag from elsewhere is no drop.
  SetDragSourceForm(nullptr);
  EXPECT_FALSE(main_->Child()->TreeViewDragOver(a->GetNode()));

  // Saving all writes the new date into some file under the plant's directory; every regular file
  // there is searched for it.
  ASSERT_TRUE(GlobalBase->SaveAll(false));
  bool found = false;
  for (const auto& e : fs::recursive_directory_iterator(a->GetZeh()->GetZavod()->Dir()))
    if (e.is_regular_file()) {
      const std::string bytes = ReadWholeFile(e.path()).value_or("");
      found = found || bytes.find("20210304") != std::string::npos;
    }
  EXPECT_TRUE(found);
  // The list window goes with its records; a drag source that went is none.
  SetDragSourceForm(list);
  delete list;
  EXPECT_EQ(DragSourceForm(), nullptr);
}

// The English interface, chosen for the next start: the link windows speak English
// from the language directory's link.lng, every link text of it English; a link.lng
// in the current directory still wins over it.
TEST_F(ReadingWindowsTest, TheEnglishInterfaceShowsTheLinkWindowsInEnglish) {
  RestartInEnglish();
  ASSERT_EQ(LanguageName, "English");

  // Every link text of the table must be present in the English link.lng, non-empty, pure ASCII
  // and equal to the text the program loaded.
  const TIniFile lng(dir_ / "English" / "link.lng");
  for (const TLinkTextDef& d : LinkTextTable()) {
    SCOPED_TRACE(d.key);
    const auto v = lng.Find(d.section, d.key);
    ASSERT_TRUE(v.has_value());
    EXPECT_FALSE(v->empty());
    EXPECT_EQ(*d.text, ShortStr(*v));
    for (unsigned char c : *v) EXPECT_LT(c, 0x80);  // no Russian left
  }

  std::string error;
  tcp_ = std::make_unique<TTcpServer>(inst_);
  ASSERT_TRUE(tcp_->Start(0, &error)) << error;
  WriteIni("Status=3\r\nIP=127.0.0.1\r\nEthernetPort=" + std::to_string(tcp_->Port()) + "\r\n");
  QString caption, connect, memo, status, menus, buttons;
  // The Connect caption is read before the click; the caption, memo, status and menus are read
  // after connecting.
  QTimer::singleShot(50, [&] {
    auto* dlg = dynamic_cast<TImportMainDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    connect = dlg->BtnTest->text();
    dlg->BtnTest->click();
    caption = dlg->windowTitle();
    memo = dlg->Memo->toPlainText();
    status = dlg->lblStatus->text();
    for (QMenu* m : dlg->findChildren<QMenu*>()) {
      menus += m->title() + QLatin1Char('|');
      for (QAction* a : m->actions()) menus += a->text() + QLatin1Char('|');
    }
    dlg->grab().save(QString::fromStdString(TestOutputFile("reading_window_english.png")));
    // The question on closing: its buttons speak English too.
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (QAbstractButton* b : box->buttons()) buttons += b->text() + QLatin1Char('|');
      box->button(QMessageBox::Yes)->click();
    });
    dlg->BtnExit->click();
  });
  FirstMachine()->GetNode()->Select();
  main_->Child()->RunItem(isAgregat, "n311");
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Instrument link"))) << caption.toStdString();
  EXPECT_EQ(connect, QStringLiteral("Connect"));
  EXPECT_TRUE(memo.contains(QStringLiteral("Instrument name"))) << memo.toStdString();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Time to read the list - 0:00:0"))) << status.toStdString();
  EXPECT_TRUE(menus.startsWith(QStringLiteral("File|"))) << menus.toStdString();
  // Every character shown in the window must be ASCII, so no Russian text remains.
  for (QChar c : caption + memo + status + menus) EXPECT_LT(c.unicode(), 0x80) << menus.toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("Yes|"))) << buttons.toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("No|"))) << buttons.toStdString();

  // The link.lng in the current directory replaces the language directory's file whole. Keys it
  // lacks, such as ErrorNoZamer, fall back to the built-in Russian text rather than English.
  ReplaceFile(dir_ / "link.lng", "[MainForm]\r\nMainCaption=Mine\r\n");
  Restart();
  EXPECT_EQ(linklang::MainCaption, "Mine");
  EXPECT_EQ(linklang::ErrorNoZamer, Utf8ToCp1251("Нет ни одного замера в приборе !"));
}

// The English reading window with two measurements its importer refuses, one of a
// date no calendar has and one of another family: the box at the end names each
// file once under its heading, and every text of it is English.
TEST_F(ReadingWindowsTest, TheEnglishReadingWindowNamesItsRefusalsInEnglish) {
  // The measurement is dated day 30 of month 2, a date that does not exist.
  TMsmValues impossible;
  impossible.number = 31;
  impossible.day = 30;
  impossible.month = 2;
  impossible.values = {{0, 1.5f}};
  const TBytes bad_date = MerloSFile(impossible);
  inst_.AddObject(255, 31, std::vector<std::uint8_t>(bad_date.begin(), bad_date.end()));
  // Measurement 32 gets 100 bytes of 1, which its importer refuses.
  inst_.AddObject(255, 32, std::vector<std::uint8_t>(100, 1));
  RestartInEnglish();
  ASSERT_EQ(LanguageName, "English");
  std::string error;
  tcp_ = std::make_unique<TTcpServer>(inst_);
  ASSERT_TRUE(tcp_->Start(0, &error)) << error;
  WriteIni("Status=3\r\nIP=127.0.0.1\r\nEthernetPort=" + std::to_string(tcp_->Port()) + "\r\n");
  std::vector<QString> boxes;
  QTimer answer;
  // Each box is recorded as title, text and buttons joined by '|'. The first box is captured as a
  // screenshot and closed with its first button.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    QString all = box->windowTitle() + QLatin1Char('|') + box->text();
    for (QAbstractButton* b : box->buttons()) all += QLatin1Char('|') + b->text();
    if (boxes.empty()) box->grab().save(QString::fromStdString(TestOutputFile("refusals_english.png")));
    boxes.push_back(all);
    box->buttons().front()->click();
  });
  answer.start(20);
  const std::vector<std::string> lines = ImportThroughTheWindow();
  answer.stop();
  // Only measurement 40 is imported; 31 and 32 are refused.
  EXPECT_EQ(lines.size(), 1u);  // measurement 40
  ASSERT_EQ(boxes.size(), 1u);
  const QString& box = boxes[0];
  // The heading is converted from Windows-1251 to compare with the box's Qt text.
  const QString heading = QString::fromStdString(Cp1251ToUtf8(LinkErrorText(leImporter)));
  // The heading follows the title at once and is followed by a blank line. It appears once, and
  // each refused file is named once under it.
  EXPECT_TRUE(box.contains(QLatin1Char('|') + heading + QStringLiteral("\n\n"))) << box.toStdString();
  EXPECT_EQ(box.count(heading), 1) << box.toStdString();
  EXPECT_EQ(box.count(QStringLiteral("#031_")), 1) << box.toStdString();
  EXPECT_EQ(box.count(QStringLiteral("#032_")), 1) << box.toStdString();
  EXPECT_TRUE(
      box.contains(QStringLiteral(".msm\nThe date of the measurement is impossible: day 30, month 2, year 2021")))
      << box.toStdString();
  // OK is the box's only button, since the text ends with it.
  EXPECT_TRUE(box.endsWith(QStringLiteral("|OK"))) << box.toStdString();
  for (QChar c : box) EXPECT_LT(c.unicode(), 0x80) << box.toStdString();
}

}  // namespace
}  // namespace tarnel::test
