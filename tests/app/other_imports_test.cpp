// The other import sources as the program runs them: the machine node's commands
// open the collector dialog (over a pseudo-terminal), the co-maker's library and the
// other product's database; each import ends in the import list.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/composition_root.h"
#include "import/collector.h"
#include "import/windows/belvar_dialog.h"
#include "import/windows/collector_dialog.h"
#include "import/windows/import_list_window.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/message_dialog.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_output.h"
#include "tools/instrument/collector_sim.h"
#include "workspace/program_state.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/tree_window.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace instrument;

// Fixture for imports whose commands block in a modal dialog: a 20 ms timer answers whatever modal
// window is up, so the test can drive it. Afterwards the test reads the import list that was
// opened, the message texts in messages_ and the titles of unexpected dialogs in others_.
class OtherImportsTest : public TProgramTest {
 protected:
  OtherImportsTest() : TProgramTest("tarnel_other_imports_", true) {}
  void SetUp() override {
    TProgramTest::SetUp();
    // The fatal-failure check stops SetUp before the watcher is made if the start failed, since
    // the watcher's parent is main_.
    Start(1100, 800);
    if (HasFatalFailure()) return;
    // Scripted windows run their script once; message boxes are noted with their
    // text and closed; anything else is noted and closed.
    watch_ = new QTimer(main_.get());
    QObject::connect(watch_, &QTimer::timeout, [this] {
      // Each tick handles at most one window, the one on top; with no modal window up there is
      // nothing to do.
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      // Message boxes are handled before the script. A box that the scripted dialog opens is
      // recorded and closed, and the script does not run again against it.
      if (auto* m = dynamic_cast<TMessageForm*>(w)) {
        messages_.push_back(MessageText(*m));
        m->reject();
        return;
      }
      // ran_ is set before the script runs, so the script runs at most once per Import. This holds
      // even when the script leaves its dialog open or a nested modal window appears.
      if (script_ && !ran_) {
        ran_ = true;
        script_(w);
        return;
      }
      // Only while ran_ is false: once the script has run, later dialogs that are not message
      // boxes are left for the code that opened them.
      if (auto* d = qobject_cast<QDialog*>(w); d && !ran_) {
        others_.push_back(d->windowTitle().toStdString());
        d->reject();
      }
    });
    watch_->start(20);
  }
  // The port lister and the script variable are cleared so the next test does not inherit this
  // test's simulated port or simulator script.
  void TearDown() override {
    main_.reset();
    services_.reset();
    SetCollectorPortLister(nullptr);
    ::unsetenv("TARNEL_DRASSO_SCRIPT");
    TProgramTest::TearDown();
  }
  // Runs the machine command with the script for its window; the lines of the
  // import list it opened, none when it opened none.
  std::vector<std::string> Import(const std::string& item, std::function<void(QWidget*)> script = {}) {
    script_ = std::move(script);
    ran_ = false;
    // The count taken before the command tells whether this command opened a new list. Lines are
    // read from the newest list only when the count grew, so an earlier list is never read by
    // mistake.
    const int lists = static_cast<int>(Lists().size());
    // The tree is expanded first so the first machine's node exists before it is selected.
    main_->Child()->ExpandAll();
    GlobalBase->GetZavod(0)->GetZeh(0)->GetAgregat(0)->GetNode()->Select();
    // The modal dialog of the command runs inside this call, driven by the timer; the list, if
    // any, exists once the call returns.
    main_->Child()->RunItem(isAgregat, item);
    std::vector<std::string> lines;
    const std::vector<TZLForm*> now = Lists();
    if (static_cast<int>(now.size()) > lists)
      for (int i = 0; i < now.back()->IZLB->count(); ++i)
        lines.push_back(Utf8ToCp1251(now.back()->IZLB->item(i)->text().toStdString()));
    return lines;
  }
  // Creation order puts the newest list last, which Import and the tests take with back().
  std::vector<TZLForm*> Lists() {
    std::vector<TZLForm*> out;
    for (QMdiSubWindow* w : main_->MdiArea()->subWindowList(QMdiArea::CreationOrder))
      if (auto* l = dynamic_cast<TZLForm*>(w)) out.push_back(l);
    return out;
  }
  void Shot(QWidget* w, const char* name) { w->grab().save(QString::fromStdString(TestOutputFile(name))); }

  QTimer* watch_ = nullptr;
  std::function<void(QWidget*)> script_;
  bool ran_ = false;
  std::vector<std::string> messages_, others_;
};

// Readings are inserted out of order: train 12 first, train 5 second, train 12 again. The view
// orders them by train and date, so train 5 comes first. One value carries a decimal comma and a
// unit ("3,4 мм/с").
void WriteBelvar(const fs::path& path) {
  sqlite3* db = nullptr;
  // An ASSERT here only leaves this helper; the calling test goes on and fails at its own checks.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TABLE raw (O_TRAIN_ID INTEGER, O_TRAIN_NAME TEXT, O_DATA_DATE TEXT, O_POINT_NAME TEXT, O_DATA_D_TITLE "
      "TEXT);"
      "INSERT INTO raw VALUES (12, 'Состав 12', '2024-05-02 08:00:00', '1В', '3,4 мм/с');"
      "INSERT INTO raw VALUES (5, 'Состав 5', '2024-05-01 08:00:00', '2П', '2.5');"
      "INSERT INTO raw VALUES (12, 'Состав 12', '2024-05-03 08:00:00', '1В', '9');"
      // a view may bring the rows into the order to import
      "CREATE VIEW belvar_readings AS SELECT * FROM raw ORDER BY O_TRAIN_ID, O_DATA_DATE;";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(OtherImportsTest, TheDatabaseImportReadsASqliteFileAndRefusesSdf) {
  const fs::path db = dir_ / "belvar.sqlite";
  WriteBelvar(db);
  // Builds a script for the database dialog: enter the given file, take a screenshot, press the
  // download button.
  auto choose = [this](const std::string& file) {
    return [this, file](QWidget* w) {
      auto* d = dynamic_cast<TImportTarnelFormBelvar*>(w);
      if (!d) return others_.push_back("not the database dialog");
      d->FilenameEditDB->setText(QString::fromStdString(file));
      Shot(d, "belvar_dialog.png");
      d->BitBtnDownload->click();
    };
  };
  // The dialog proposes no file it cannot read, the old default ".\belvar.sdf" among
  // them, and says which file it reads; nothing can be loaded before a file is chosen.
  for (const char* stored : {"", ".\\belvar.sdf", "D:\\Data\\BELVAR.SDF"}) {
    SCOPED_TRACE(stored);
    if (*stored) {
      ASSERT_TRUE(TIniFile(dir_ / "Tarnel.ini").WriteString("Parameters", "BelvarFileName", stored));
    }
    // The defaults differ from the expected values, so a script that never ran fails each
    // expectation.
    std::string proposed = "not shown";
    bool can_load = true;
    std::string reads;
    EXPECT_TRUE(Import("NImportBelvar", [&](QWidget* w) {
                  auto* d = dynamic_cast<TImportTarnelFormBelvar*>(w);
                  if (!d) return others_.push_back("not the database dialog");
                  proposed = d->FilenameEditDB->text().toStdString();
                  can_load = d->BitBtnDownload->isEnabled();
                  reads = Utf8ToCp1251(d->ReadsLabel->text().toStdString());
                  d->reject();
                }).empty());
    EXPECT_EQ(proposed, "");
    EXPECT_FALSE(can_load);
    EXPECT_EQ(reads, LangText(1, 40));
  }
  // The import of the file gives one list line per train. Train 5 comes first because of the
  // view's order.
  const std::vector<std::string> lines = Import("NImportBelvar", choose(db.string()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(Utf8ToCp1251("(Состав 5)")), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(Utf8ToCp1251("(Состав 12)")), std::string::npos);
  const TZLForm* list = Lists().back();
  // Record(1) is train 12, holding its first reading in the view's order. "3,4 мм/с" is read as 34
  // tenths and its date 2024-05-02 as day 2.
  EXPECT_EQ(list->Record(1).Values[0], 34);
  // The list shows the program's icon, not the toolkit's.
  EXPECT_EQ(list->windowIcon().pixmap(16).toImage(), RootNodeImage().pixmap(16).toImage());
  EXPECT_EQ(list->Record(1).Day, 2);
  // A successful import stores the chosen file both in Tarnel.ini and in the program's
  // BelvarFileName.
  EXPECT_EQ(TIniFile(dir_ / "Tarnel.ini").ReadString("Parameters", "BelvarFileName", ""), db.string());
  EXPECT_EQ(BelvarFileName(), db.string());
  EXPECT_TRUE(messages_.empty());

  // A .sdf name gives no list and one message box. Only the first 20 characters of the language
  // text are matched within the box's text.
  EXPECT_TRUE(Import("NImportBelvar", choose((dir_ / "belvar.sdf").string())).empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(LangText(22, 20).substr(0, 20)), std::string::npos) << messages_[0];
  // A missing file gives one more box, which names that file.
  EXPECT_TRUE(Import("NImportBelvar", choose((dir_ / "missing.sqlite").string())).empty());
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("missing.sqlite"), std::string::npos);

  // A reading that stops early keeps what it read and says why in the interface's
  // language.
  const fs::path stops = dir_ / "stops.sqlite";
  // Here the table itself carries the name the import reads, with no view. The second row has
  // month 13.
  sqlite3* sdb = nullptr;
  ASSERT_EQ(sqlite3_open(stops.c_str(), &sdb), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(sdb,
                         "CREATE TABLE belvar_readings (O_TRAIN_ID INTEGER, O_TRAIN_NAME TEXT, O_DATA_DATE TEXT,"
                         " O_POINT_NAME TEXT, O_DATA_D_TITLE TEXT);"
                         "INSERT INTO belvar_readings VALUES (1, 'A', '2024-05-01', '1V', '2');"
                         "INSERT INTO belvar_readings VALUES (2, 'B', '2024-13-01', '1V', '2');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(sdb);
  // The first row is kept as one list line, although the second row stops the reading.
  EXPECT_EQ(Import("NImportBelvar", choose(stops.string())).size(), 1u);
  ASSERT_EQ(messages_.size(), 3u);
  // The box joins the language's heading and the reason, on two lines.
  EXPECT_EQ(messages_[2],
            LangText(1, 73) + "\n" + Utf8ToCp1251("Значение O_DATA_DATE \"2024-13-01\" не является датой."));
  // No unexpected dialog came up in any of the imports above.
  EXPECT_TRUE(others_.empty());
}

TEST_F(OtherImportsTest, TheCoMakersLibraryIsBoundWhenItsImportIsChosen) {
  // Before the library is in the program directory, the command only shows the LangText(1, 33) box
  // and opens no list.
  EXPECT_TRUE(Import("n312").empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(LangText(1, 33)), std::string::npos) << messages_[0];
  // The simulator library is copied under the name the command binds. The import that follows then
  // finds it in the program directory.
  fs::copy_file(TARNEL_DRASSO_SIM, dir_ / "DrassoQuenbyLink.so");
  auto line = [](const std::string& head, const std::string& values) {
    std::string l = head + " " + values;
    // Pads a line to 42 values. "1.5 -1 0.02" has 2 spaces, so n starts at 3 and 39 " -1" are
    // added.
    for (int n = static_cast<int>(std::count(values.begin(), values.end(), ' ')) + 1; n < 42; ++n) l += " -1";
    return l + "\n";
  };
  // Two script lines share the head "17 45351" and one has "18 45352"; the import shows two list
  // lines for them.
  std::ofstream(dir_ / "script.txt") << line("17 45351", "1.5 -1 0.02") << line("17 45351", "3")
                                     << line("18 45352", "-1 -1 -1 7");
  ::setenv("TARNEL_DRASSO_SCRIPT", (dir_ / "script.txt").c_str(), 1);
  const std::vector<std::string> lines = Import("n312");
  ASSERT_EQ(lines.size(), 2u);
  // 1.5 is stored as 15 tenths, and the 7 in the fourth position of the 18 line as 70.
  EXPECT_EQ(Lists().back()->Record(0).Values[0], 15);
  EXPECT_EQ(Lists().back()->Record(1).Values[3], 70);
  // Still the one box from the first run: the bound import shows none.
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(OtherImportsTest, TheCollectorDialogReadsOverAPseudoTerminal) {
  // Four blocks, 500 to 503, with tenths[0] of 15 to 18. Block 1 is empty and the reading ends at
  // block 3, so only 500 and 502 reach the list; Record(1) is block 2, with 17.
  TCollectorSim sim;
  sim.hello = kCollectorHello;
  sim.ack = kCollectorAck;
  for (int b = 0; b < 4; ++b) {
    TCollectorEntry e;
    e.number = 500 + b;
    e.day = 10 + b;
    e.month = 3;
    e.year = 2024;
    e.tenths[0] = static_cast<std::int16_t>(15 + b);
    sim.blocks[b] = e;
  }
  sim.empty = {1};
  sim.end_at = 3;
  TPtyServer pty(sim.SerialServer());
  std::string error;
  ASSERT_TRUE(pty.Start(&error)) << error;
  const std::string dev = pty.DevicePath();
  // The lister returns only the pseudo-terminal. The port box then holds it at index 0, followed
  // by the USB entry.
  SetCollectorPortLister([dev] { return std::vector<std::string>{dev}; });
  bool import_enabled = false;
  const std::vector<std::string> lines = Import("n35", [&](QWidget* w) {
    auto* f = dynamic_cast<TIForm*>(w);
    if (!f) return others_.push_back("not the collector dialog");
    EXPECT_EQ(f->ComboBoxPort->count(), 2);
    EXPECT_EQ(f->ComboBoxPort->currentIndex(), 1);  // the saved default: the second port, here USB
    EXPECT_TRUE(f->CheckBox1->isEnabled());
    f->ComboBoxPort->setCurrentIndex(0);
    EXPECT_FALSE(f->CheckBox1->isEnabled());  // kurtosis values come over USB only
    // The block range 0 to 20 is stored as EndBlock. The chosen port index 0 is stored as ComPort.
    f->EdTo->setValue(20);
    f->EdFrom->setValue(0);
    // Import stays disabled until Load has read the blocks.
    EXPECT_FALSE(f->ImpBtn->isEnabled());
    f->LoadBtn->click();
    import_enabled = f->ImpBtn->isEnabled();
    Shot(f, "collector_dialog.png");
    f->ImpBtn->click();
  });
  EXPECT_TRUE(import_enabled);
  ASSERT_EQ(lines.size(), 2u) << messages_.size();
  EXPECT_NE(lines[0].find("500"), std::string::npos);
  EXPECT_NE(lines[1].find("502"), std::string::npos);
  EXPECT_EQ(Lists().back()->Record(1).Values[0], 17);
  const TIniFile ini(dir_ / "Tarnel.ini");
  EXPECT_EQ(ini.ReadInteger("Import", "EndBlock", -1), 20);
  EXPECT_EQ(ini.ReadInteger("Import", "ComPort", -1), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(others_.empty());
}

}  // namespace
}  // namespace tarnel::test
