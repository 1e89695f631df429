// The old-data window as the program runs it: another installation's plant loaded
// read-only beside the plant tree, its views, a diagnosis, a report, deletions and a
// cut whose machine the plant tree pastes into the base; the other installation's
// files stay as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "app/composition_root.h"
#include "diagnosis/windows/diag_result_windows.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/message_dialog.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_output.h"
#include "tests/workspace/tree_keys_support.h"
#include "workspace/program_state.h"
#include "workspace/window_services.h"
#include "workspace/windows/old_data_window.h"
#include "workspace/windows/tree_clicks.h"
#include "workspace/windows/tree_window.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Every file below the directory: its bytes and its modification time.
std::map<fs::path, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& dir) {
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> s;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) s[e.path()] = {ReadWholeFile(e.path()).value_or(""), e.last_write_time()};
  return s;
}

class OldDataWindowTest : public TProgramTest {
 protected:
  OldDataWindowTest() : TProgramTest("tarnel_old_data_") {}
  void SetUp() override {
    TProgramTest::SetUp();
    // The other installation: a copy of one sample plant outside the program directory.
    other_ = dir_.Path().parent_path() / (dir_.Path().filename().string() + "_other");
    fs::remove_all(other_);
    fs::create_directories(other_);
    for (const auto& e : fs::directory_iterator(TARNEL_SAMPLE_BASE))
      if (e.is_directory() && e.path().filename() == fs::u8path("ТЭЦ-2"))
        fs::copy(e.path(), other_ / e.path().filename(), fs::copy_options::recursive);
    plant_ = other_ / fs::u8path("ТЭЦ-2");
    ASSERT_TRUE(fs::exists(plant_));
    before_ = Snapshot(other_);
    Start(1200, 800);
    if (HasFatalFailure()) return;
    watch_ = new QTimer(main_.get());
    QObject::connect(watch_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      if (auto* m = dynamic_cast<TMessageForm*>(w)) {
        messages_.push_back(MessageText(*m));
        const int answer = answers_.empty() ? mrCancel : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        m->done(answer);
        return;
      }
      if (auto* c = dynamic_cast<TImpOFForm*>(w)) {
        if (chosen_) return c->reject();  // a refused choice keeps the chooser open
        chosen_ = true;
        started_in_ = c->PathEdit->text().toStdString();
        label_ = Utf8ToCp1251(c->Label1->text().toStdString());
        if (type_path_) {
          c->PathEdit->selectAll();
          QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(choice_.string()));
          QApplication::sendEvent(c->PathEdit, &typed);
        } else {
          c->SetDirectory(choice_);
        }
        chooser_ok_ = c->OKBtn->isEnabled();
        // Clicked after this slot returns: a message it shows must reach this timer.
        if (chooser_ok_)
          QMetaObject::invokeMethod(c->OKBtn, &QPushButton::click, Qt::QueuedConnection);
        else
          c->reject();
        return;
      }
      if (auto* d = qobject_cast<QDialog*>(w)) {
        shown_.push_back(dynamic_cast<TZamerForm*>(d)      ? "measurement"
                         : dynamic_cast<TShowDiagForm*>(d) ? "diagnosis"
                                                           : "other");
        d->reject();
      }
    });
    watch_->start(20);
  }
  void TearDown() override {
    TProgramTest::TearDown();
    std::error_code ec;
    fs::remove_all(other_, ec);
  }
  // The visible item of that caption in the tree window's popup, as it would pop up.
  QAction* PopupAction(const std::string& caption) {
    main_->Child()->UpdateTreeMenu(main_->Child()->SelectedNode());
    for (QAction* a : main_->Child()->Popup()->actions())
      if (a->isVisible() && Utf8ToCp1251(a->text().toStdString()) == caption) return a;
    return nullptr;
  }
  TOldDataChild* Open(const fs::path& dir) {
    choice_ = dir;
    chosen_ = false;
    WorkspaceWindows().OldDataImport();
    return TOldDataChild::Instance();
  }
  static TTreeNode* Find(TTreeNode* n, const std::function<bool(TNodeObject*)>& pred) {
    if (!n) return nullptr;
    if (n->Data() && pred(n->Data())) return n;
    if (auto* obj = dynamic_cast<TTreeObject*>(n->Data())) obj->BuildChildren();
    for (int i = 0; i < n->Count(); ++i)
      if (TTreeNode* f = Find(n->Child(i), pred)) return f;
    return nullptr;
  }
  template <class T>
  T* Select(
      TOldDataChild* w, const std::function<bool(T*)>& pred = [](T*) { return true; }) {
    TTreeNode* n = Find(w->Head()->Node(), [&](TNodeObject* d) {
      auto* t = dynamic_cast<T*>(d);
      return t && pred(t);
    });
    if (!n) return nullptr;
    n->Select();
    return dynamic_cast<T*>(n->Data());
  }

  fs::path other_, plant_, choice_;
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> before_;
  QTimer* watch_ = nullptr;
  std::vector<std::string> messages_, shown_;
  std::deque<int> answers_;
  bool chooser_ok_ = false, chosen_ = false, type_path_ = false;
  std::string started_in_, label_;
};

// A path typed key by key stays as typed, each "/" after a folder that exists too, and
// the folder list follows it.
TEST_F(OldDataWindowTest, APathTypedKeyByKeyStaysAsTyped) {
  fs::create_directories(other_ / "a" / "b");
  TImpOFForm chooser(main_.get());
  chooser.PathEdit->clear();
  const QString path = QString::fromStdString((other_ / "a" / "b").string());
  for (const QString& typed : {path + QLatin1Char('/'), path}) {
    chooser.PathEdit->clear();
    QTest::keyClicks(chooser.PathEdit, typed);
    EXPECT_EQ(chooser.PathEdit->text(), typed);
    EXPECT_EQ(chooser.Directory(), other_ / "a" / "b");
  }
}

TEST_F(OldDataWindowTest, ViewsDiagnosisReportDeletionsAndAPasteIntoTheBaseLeaveTheOtherFilesAlone) {
  // A directory of the base itself is refused; one that is no plant cannot be chosen.
  EXPECT_EQ(Open(dir_ / fs::u8path("ТЭЦ-2")), nullptr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind(LangText(1, 55), 0), 0u);
  EXPECT_EQ(Open(other_), nullptr);
  EXPECT_FALSE(chooser_ok_);

  // Before the window exists a workshop offers no paste.
  main_->Child()->ExpandAll();
  for (int i = 0; i < GlobalBase->ZavodCount(); ++i)
    if (GlobalBase->GetZavod(i)->ZehCount() > 0) {
      GlobalBase->GetZavod(i)->GetZeh(0)->GetNode()->Select();
      break;
    }
  EXPECT_EQ(PopupAction(LangText(27, 3)), nullptr);

  TOldDataChild* w = Open(plant_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Open(plant_), w);  // the same directory twice: listed twice, one window
  ASSERT_EQ(w->Head()->BaseCount(), 2);
  EXPECT_EQ(w->Head()->Node()->Text(), "Tarnel-Import");
  EXPECT_EQ(w->geometry().left(), main_->Child()->geometry().right() + 1 + 5);
  EXPECT_EQ(w->height(), main_->Child()->height());
  ASSERT_TRUE(WorkspaceWindows().CutList);
  EXPECT_EQ(WorkspaceWindows().CutList(), &w->CutList);

  // Views and a diagnosis, modal; a report in the preview.
  TZamer* z = Select<TZamer>(w);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(w->SelectedKind(), odZamer);
  EXPECT_TRUE(w->RunCommand(3, 29));
  EXPECT_TRUE(w->RunCommand(3, 33));
  EXPECT_EQ(shown_, (std::vector<std::string>{"measurement", "diagnosis"}));
  ASSERT_TRUE(w->RunCommand(3, 32));
  int previews = 0;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewWnd*>(t); p && p->isVisible()) ++previews;
  EXPECT_EQ(previews, 1);
  w->resize(500, 600);
  w->grab().save(QString::fromStdString(TestOutputFile("old_data_window.png")));

  // Deletions trim the loaded copy.
  auto* machine = dynamic_cast<TAgregat*>(z->GetMachine());
  ASSERT_NE(machine, nullptr);
  const int zamers = machine->ZamerCount();
  answers_ = {mrYes};
  EXPECT_TRUE(w->RunCommand(3, 31));
  EXPECT_EQ(machine->ZamerCount(), zamers - 1);
  answers_ = {mrYes};
  Select<TZavod>(w, [&](TZavod* p) { return p == w->Head()->Base(1); });
  EXPECT_TRUE(w->RunCommand(3, 5));
  EXPECT_EQ(w->Head()->BaseCount(), 1);

  // Cut a machine and paste it into a workshop of the base that lacks its index.
  TAgregat* cut = Select<TAgregat>(w);
  ASSERT_NE(cut, nullptr);
  const std::string index = cut->GetTechIndex();
  ASSERT_TRUE(w->RunCommand(27, 4));
  ASSERT_EQ(w->CutList.size(), 1u);
  TZeh* target = nullptr;
  for (int i = 0; i < GlobalBase->ZavodCount() && !target; ++i) {
    TZavod* p = GlobalBase->GetZavod(i);
    if (p->GetName() != Utf8ToCp1251("ТЭЦ-2") && !p->TechIndexUsed(index) && p->ZehCount() > 0) target = p->GetZeh(0);
  }
  ASSERT_NE(target, nullptr);
  const int machines = static_cast<int>(target->GetAgregatList().size());
  main_->Child()->ExpandAll();
  target->GetNode()->Select();
  // The workshop's popup offers the paste, as the user finds it there.
  QAction* paste = PopupAction(LangText(27, 3));
  ASSERT_NE(paste, nullptr);
  EXPECT_TRUE(paste->isEnabled());
  paste->trigger();
  EXPECT_TRUE(w->CutList.empty());
  EXPECT_EQ(static_cast<int>(target->GetAgregatList().size()), machines + 1);
  // The idle save writes the plant that received it.
  EXPECT_TRUE(target->GetZavod()->Modified());
  {
    QEventLoop loop;  // blocks: the program's idle point
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_FALSE(target->GetZavod()->Modified());
  bool idle_saved = false;
  for (const auto& e : fs::directory_iterator(target->GetZavod()->Dir()))
    idle_saved = idle_saved || ReadWholeFile(e.path()).value_or("").find(AnsiToOemStr(index)) != std::string::npos;
  EXPECT_TRUE(idle_saved);
  // With nothing left to paste the item stays, disabled.
  paste = PopupAction(LangText(27, 3));
  ASSERT_NE(paste, nullptr);
  EXPECT_FALSE(paste->isEnabled());
  ASSERT_TRUE(GlobalBase->SaveAll(false));
  bool saved = false;
  for (const auto& e : fs::directory_iterator(target->GetZavod()->Dir()))
    saved = saved || ReadWholeFile(e.path()).value_or("").find(AnsiToOemStr(index)) != std::string::npos;
  EXPECT_TRUE(saved);

  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TOldDataChild::Instance(), nullptr);
  EXPECT_FALSE(WorkspaceWindows().CutList());
  EXPECT_EQ(Snapshot(other_), before_);
}

// The old-data tree takes the main window's style, switched while it is open: in web
// style a single click on a branch's text opens it (the rest of its row does not) and
// one on a measurement views it; in either style Space, the arrow keys and a double
// click open and close a branch and a double click on a measurement views it.
TEST_F(OldDataWindowTest, TheTreeClicksFollowTheMainWindowsStyleSwitchedWhileItIsOpen) {
  ASSERT_FALSE(main_->WebAction()->isChecked());
  TOldDataChild* w = Open(plant_);
  ASSERT_NE(w, nullptr);
  w->resize(500, 600);
  QTreeWidget* tree = w->TV;
  auto* root = static_cast<QTreeWidgetItem*>(static_cast<TQtTreeNode*>(w->Head()->Node()));
  ASSERT_TRUE(root->isExpanded());
  QTreeWidgetItem* plant = root->child(0);
  ASSERT_NE(plant, nullptr);
  // The measurement's node, its branches opened as the user opens them.
  TTreeNode* node = Find(w->Head()->Node(), [](TNodeObject* d) { return dynamic_cast<TZamer*>(d) != nullptr; });
  ASSERT_NE(node, nullptr);
  auto* zamer = static_cast<QTreeWidgetItem*>(static_cast<TQtTreeNode*>(node));
  std::vector<QTreeWidgetItem*> path;
  for (QTreeWidgetItem* p = zamer->parent(); p; p = p->parent()) path.insert(path.begin(), p);
  auto open_path = [&] {
    for (QTreeWidgetItem* p : path)
      if (!p->isExpanded()) {
        LastToggleTick = 0;
        w->Clicks()->Toggle(p);
      }
    QCoreApplication::processEvents();
  };
  open_path();
  auto click = [&](QTreeWidgetItem* item, bool on_text, bool twice = false) {
    const QRect text = ItemTextRect(tree, item);
    const QPoint at = on_text ? text.center() : QPoint(tree->viewport()->width() - 4, text.center().y());
    EXPECT_EQ(text.contains(at), on_text);
    LastToggleTick = 0;
    if (twice)
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    else
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  };
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web);
    if (web) main_->WebAction()->trigger();
    EXPECT_EQ(w->View()->HotTrack(), web);
    shown_.clear();
    click(zamer, true);
    EXPECT_EQ(tree->currentItem(), zamer);
    EXPECT_EQ(shown_, web ? std::vector<std::string>{"measurement"} : std::vector<std::string>{});
    shown_.clear();
    click(zamer, true, true);
    EXPECT_EQ(shown_, std::vector<std::string>{"measurement"});

    ASSERT_TRUE(plant->isExpanded());
    click(plant, false);
    EXPECT_EQ(tree->currentItem(), plant);
    EXPECT_TRUE(plant->isExpanded());
    click(plant, true);
    EXPECT_EQ(plant->isExpanded(), !web);
    LastToggleTick = 0;
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(plant->isExpanded(), web);
    if (!plant->isExpanded()) {
      LastToggleTick = 0;
      QTest::keyClick(tree, Qt::Key_Space);
    }
    // The arrow keys and a double click open and close it as well.
    LastToggleTick = 0;
    QTest::keyClick(tree, Qt::Key_Space);
    ExpectBranchOpensAndClosesByKeysAndDoubleClicks(tree, plant);
    open_path();
  }
}

// The chooser asks for what it checks, a plant directory, starts in the home folder
// and takes a typed path.
TEST_F(OldDataWindowTest, TheChooserStartsAtHomeAndTakesATypedPlantDirectory) {
  type_path_ = true;
  EXPECT_EQ(Open(other_ / "missing"), nullptr);
  EXPECT_FALSE(chooser_ok_);
  EXPECT_EQ(started_in_, QDir::homePath().toStdString());
  EXPECT_EQ(label_, LangText(27, 8));
  EXPECT_EQ(Open(other_), nullptr);  // the folder above the plant directories
  EXPECT_FALSE(chooser_ok_);
  TOldDataChild* w = Open(plant_);
  EXPECT_TRUE(chooser_ok_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Head()->BaseCount(), 1);
}

}  // namespace
}  // namespace tarnel::test
