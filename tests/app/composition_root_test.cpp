// The program as main wires it: the composition root, the frame and the tree window
// over the sample base, driven through the tree's commands.
#include "app/composition_root.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <optional>

#include "diagnosis/windows/diag_result_windows.h"
#include "diagnosis/windows/fund_graph.h"
#include "diagnosis/windows/state_lamps.h"
#include "import/link/link_ui.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/message_dialog.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/support/desktop_path.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_fixture.h"
#include "workspace/program_state.h"
#include "workspace/tree_nodes.h"
#include "workspace/window_services.h"
#include "workspace/windows/tree_dialogs.h"
#include "workspace/windows/tree_window.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

std::vector<TPreviewWnd*> Previews() {
  std::vector<TPreviewWnd*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewWnd*>(w); p && p->isVisible()) found.push_back(p);
  return found;
}

// A program directory holding the built language and a copy of the sample base.
class ProgramWiringTest : public TProgramTest {
 protected:
  ProgramWiringTest() : TProgramTest("tarnel_root_") {}
  // Any modal dialog that comes up is a question nobody scripted: closed, and noted.
  void WatchForDialogs() {
    // The timer is parented to the main window, so it lives as long as that window does. It fires
    // every 50 ms, and a modal dialog runs its own event loop that keeps firing it. So a dialog a
    // command opens is seen and closed instead of blocking the test, and its title goes into
    // unexpected_.
    auto* t = new QTimer(main_.get());
    QObject::connect(t, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        unexpected_.push_back(w->windowTitle().toStdString());
        // Only a QDialog can be rejected here; any other modal widget is noted but stays open.
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      }
    });
    t->start(50);
  }
  // Walks plants, then workshops, then machines, building each level's children before counting
  // them. It returns the first current measurement of the first machine that has one, or nullptr
  // when no machine in the base has any.
  TZamer* FirstSampleMeasurement() {
    for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
      TZavod* z = GlobalBase->GetZavod(i);
      z->BuildChildren();
      for (int j = 0; j < z->ZehCount(); ++j) {
        TZeh* zeh = z->GetZeh(j);
        zeh->BuildChildren();
        for (int k = 0; k < zeh->AgregatCount(); ++k) {
          TAgregat* a = zeh->GetAgregat(k);
          a->BuildChildren();
          if (a->CurZamerCount() > 0) return a->GetZamer(0);
        }
      }
    }
    return nullptr;
  }

  std::vector<std::string> unexpected_;
};

// A drop's percent question has its answer without a display (skip the record) and
// shows nothing; with one it is the percent dialog.
TEST_F(ProgramWiringTest, ThePercentQuestionOfADropAnswersCancelWithoutADisplay) {
  // The services installed here answer the percent question themselves. It returns false and
  // leaves percent at 55. After reset the hook is empty again, so it exists only while the
  // services do.
  services_ = InstallProgramServices(true);
  int percent = 55;
  ASSERT_TRUE(WorkspaceWindows().PercentDialog);
  EXPECT_FALSE(WorkspaceWindows().PercentDialog("01.03.2021", "04.03.2021", percent));
  EXPECT_EQ(percent, 55);
  services_.reset();
  EXPECT_FALSE(WorkspaceWindows().PercentDialog);
}

TEST_F(ProgramWiringTest, TheAssessmentCommandOnASampleMeasurementOpensTheReportPreview) {
  // Start comes first: WatchForDialogs parents its timer to main_, which Start creates.
  Start();
  WatchForDialogs();
  // "Reports in Word" off, as the user switches it.
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  ASSERT_FALSE(ReportsInWord);
  // The tree is expanded before the search; the measurement must then have a node to select, which
  // the next assertion checks.
  main_->Child()->ExpandAll();
  TZamer* z = FirstSampleMeasurement();
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->GetNode(), nullptr);
  z->GetNode()->Select();
  // No preview before the command, so the one counted afterwards is the command's.
  ASSERT_TRUE(Previews().empty());
  main_->Child()->RunItem(isZamer, "n45");
  // Lets the preview become visible; Previews counts only visible windows.
  QApplication::processEvents();
  const auto shown = Previews();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(shown[0]->Report()->PageCount(), 0);
  EXPECT_FALSE(shown[0]->windowTitle().isEmpty());
  EXPECT_TRUE(unexpected_.empty());
}

// Whether the popup offers the item of the text enabled.
bool PopupItemEnabled(TChild* child, int group, int index) {
  // Compares each visible action's text, converted to ANSI, with the language text and returns the
  // first match's enabled state. A missing item and a disabled one both give false.
  for (QAction* a : child->Popup()->actions())
    if (a->isVisible() && QStringToAnsi(a->text()) == LangText(group, index)) return a->isEnabled();
  return false;
}

// The sample measurement of the machine of the type with the date.
TZamer* SampleMeasurement(const std::string& type, const std::string& date) {
  // Zamer is null when no machine of that type has a measurement of that date; callers assert on
  // it.
  return FindMeasurement(*GlobalBase, type, date).Zamer;
}

// Runs the script on the first modal window of the class that comes up while the
// command runs, then closes it; any other modal window is noted and closed, also
// one that the script opens (a timer does not fire again inside its own slot, so
// a second one watches).
template <class TForm>
class TModalScript {
 public:
  // script_timer_ runs the script only on a modal TForm, and only once because of ran_. It then
  // ends the form's exec with done(1). While the script runs inside that slot, script_timer_
  // cannot fire again. So any dialog the script itself opens is caught by other_timer_ instead.
  TModalScript(QObject* owner, std::function<void(TForm&)> script) : script_(std::move(script)) {
    script_timer_ = new QTimer(owner);
    QObject::connect(script_timer_, &QTimer::timeout, [this] {
      auto* f = dynamic_cast<TForm*>(QApplication::activeModalWidget());
      if (!f || ran_) return;
      ran_ = true;
      script_(*f);
      f->done(1);
    });
    other_timer_ = new QTimer(owner);
    QObject::connect(other_timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      // The scripted form is skipped so the watcher never rejects it before or after its script.
      // Non-QDialog modal widgets are left alone.
      if (!w || dynamic_cast<TForm*>(w)) return;
      if (auto* d = qobject_cast<QDialog*>(w)) {
        others.push_back(d->windowTitle().toStdString());
        d->reject();
      }
    });
    script_timer_->start(20);
    other_timer_->start(20);
  }
  // Both timers die with the script rather than with their owner. Otherwise, when several scripts
  // follow each other on one main window, an earlier script's other_timer_ would reject the next
  // script's form. For example, a leftover TModalScript<TShowDiagForm> watcher would reject a
  // TOutFDForm. Its lambdas would also point to a destroyed object.
  ~TModalScript() {
    delete script_timer_;
    delete other_timer_;
  }
  bool Ran() const { return ran_; }
  std::vector<std::string> others;

 private:
  std::function<void(TForm&)> script_;
  QTimer* script_timer_;
  QTimer* other_timer_;
  bool ran_ = false;
};

TEST_F(ProgramWiringTest, TheDefectDiagnosisCommandOpensItsWindowAndReportsToThePreview) {
  Start();
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  main_->Child()->ExpandAll();
  TZamer* z = SampleMeasurement("002", "20241010");
  ASSERT_NE(z, nullptr);
  z->GetNode()->Select();
  // The defect-diagnosis item must be offered and enabled in the popup before it is run.
  ASSERT_TRUE(PopupItemEnabled(main_->Child(), 3, 33));
  bool checked = false;
  TModalScript<TShowDiagForm> script(main_.get(), [&](TShowDiagForm& f) {
    int visible = 0;
    // Of the kMaxPoints indicators, exactly four are visible for this sample measurement.
    for (int i = 0; i < kMaxPoints; ++i) visible += f.Indicator(i)->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 4);
    EXPECT_GT(f.Grid()->rowCount(), 0);
    const QString measured = f.Measured(0)->text();
    // Clicking the first lamp of indicator 3 selects point 3, which must change the measured value
    // shown.
    QTest::mouseClick(f.Indicator(3)->Lamp(0), Qt::LeftButton);
    EXPECT_EQ(f.Selected(), 3);
    EXPECT_NE(f.Measured(0)->text(), measured);
    QTest::mouseClick(f.ReportButton(), Qt::LeftButton);
    checked = true;
  });
  main_->Child()->RunItem(isZamer, "n46");
  QApplication::processEvents();
  EXPECT_TRUE(script.Ran());
  EXPECT_TRUE(checked);
  // The preview opened from the form outlives the form.
  EXPECT_EQ(Previews().size(), 1u);
  EXPECT_TRUE(script.others.empty());
}

TEST_F(ProgramWiringTest, TheFoundationCommandOpensItsWindowOnASampleMeasurement) {
  Start();
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  main_->Child()->ExpandAll();
  TZamer* z = SampleMeasurement("002", "20241010");
  ASSERT_NE(z, nullptr);
  z->GetNode()->Select();
  ASSERT_TRUE(PopupItemEnabled(main_->Child(), 3, 34));
  bool reported = false;
  TModalScript<TOutFDForm> script(main_.get(), [&](TOutFDForm& f) {
    TFundDiagGr* g = f.Graph();
    // An ASSERT inside the script only leaves the lambda; reported then stays false and the test
    // fails on it.
    ASSERT_EQ(g->Count(), 4);
    EXPECT_EQ(g->CurrentIndex(), 1);
    // In this sample the graph starts at index 1. Clicking lamp 2's upper part makes the current
    // index 3 and lowers that lamp's bevel.
    QTest::mouseClick(g->Lamp(2)->Upper(), Qt::LeftButton);
    EXPECT_EQ(g->CurrentIndex(), 3);
    EXPECT_EQ(g->Lamp(2)->BevelOuter(), TBevel::Lowered);
    QTest::mouseClick(f.ReportButton(), Qt::LeftButton);
    // Checked inside the script, because the preview must already exist while the form is still
    // open.
    reported = Previews().size() == 1u;
  });
  main_->Child()->RunItem(isZamer, "n47");
  QApplication::processEvents();
  EXPECT_TRUE(script.Ran());
  EXPECT_TRUE(reported);
  EXPECT_TRUE(script.others.empty());
}

// The preview of a report started from a modal window: in front with the focus and
// taking keys while the window runs, and still in front when it closes.
TEST_F(ProgramWiringTest, APreviewFromAModalWindowComesToTheFrontAndKeepsIt) {
  Start();
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  InWebStyle = false;
  main_->Child()->ExpandAll();
  TZamer* z = SampleMeasurement("002", "20241010");
  ASSERT_NE(z, nullptr);
  TZavod* with_services = nullptr;
  // The first plant with repair services; its node is used for the repair-services command.
  for (int i = 0; i < GlobalBase->ZavodCount() && !with_services; ++i)
    if (!GlobalBase->GetZavod(i)->GetRepairServices().empty()) with_services = GlobalBase->GetZavod(i);
  ASSERT_NE(with_services, nullptr);

  // While the window runs: one preview, active, and a key pressed on it zooms it.
  auto check_in_front = [&](const char* button) {
    SCOPED_TRACE(button);
    const auto shown = Previews();
    ASSERT_EQ(shown.size(), 1u);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), shown[0]);
    const int zoom = shown[0]->Preview->Zoom();
    QTest::keyClick(shown[0]->windowHandle(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(shown[0]->Preview->Zoom(), zoom + 10);
  };
  // After the form closes, the preview must still be active and have no transient parent, so it is
  // not tied to the closed form. It is deleted so that the next block finds exactly one preview.
  auto after_close = [&](const char* button) {
    SCOPED_TRACE(button);
    QApplication::processEvents();
    const auto shown = Previews();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QApplication::activeWindow(), shown[0]);
    EXPECT_EQ(shown[0]->windowHandle()->transientParent(), nullptr);
    delete shown[0];
  };

  {
    // Each block selects its own node before its command, whatever the block before left selected.
    z->GetNode()->Select();
    TModalScript<TShowDiagForm> script(main_.get(), [&](TShowDiagForm& f) {
      QTest::mouseClick(f.ReportButton(), Qt::LeftButton);
      check_in_front("defect diagnosis");
    });
    main_->Child()->RunItem(isZamer, "n46");
    // RunItem returns only after the modal form has closed, so Ran can be checked at once.
    EXPECT_TRUE(script.Ran());
    after_close("defect diagnosis");
    EXPECT_TRUE(script.others.empty());
  }
  {
    z->GetNode()->Select();
    TModalScript<TOutFDForm> script(main_.get(), [&](TOutFDForm& f) {
      QTest::mouseClick(f.ReportButton(), Qt::LeftButton);
      check_in_front("foundation diagnosis");
    });
    main_->Child()->RunItem(isZamer, "n47");
    EXPECT_TRUE(script.Ran());
    after_close("foundation diagnosis");
    EXPECT_TRUE(script.others.empty());
  }
  {
    with_services->GetNode()->Select();
    TModalScript<TVRSForm> script(main_.get(), [&](TVRSForm& f) {
      ASSERT_GT(f.List()->count(), 0);
      // Clicks the centre of the first list item in the viewport to select it before asking for
      // the report.
      QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, {}, f.List()->visualItemRect(f.List()->item(0)).center());
      QTest::mouseClick(f.ReportButton(), Qt::LeftButton);
      check_in_front("repair services");
    });
    main_->Child()->RunItem(isZavod, "n15");
    EXPECT_TRUE(script.Ran());
    after_close("repair services");
    EXPECT_TRUE(script.others.empty());
  }
  {
    z->GetNode()->Select();
    TModalScript<TZamerForm> script(main_.get(), [&](TZamerForm& f) {
      // Comparing needs at least two checked measurements; the compare button must be enabled
      // before it is clicked.
      ASSERT_GE(f.List()->count(), 2);
      f.List()->item(0)->setCheckState(Qt::Checked);
      f.List()->item(1)->setCheckState(Qt::Checked);
      ASSERT_TRUE(f.Button(vbCmp)->isEnabled());
      QTest::mouseClick(f.Button(vbCmp), Qt::LeftButton);
      check_in_front("compare");
    });
    main_->Child()->RunItem(isZamer, "n41");
    EXPECT_TRUE(script.Ran());
    after_close("compare");
    EXPECT_TRUE(script.others.empty());
  }
}

// The pages in a PDF file, the size of its first page in points and whether its
// document title is the report's.
struct TPdfRead {
  int Pages = 0;
  QString MediaBox;
  bool Titled = false;
};
// Returns zero pages, no box and no title when the file cannot be opened or lacks the "%PDF-"
// header.
TPdfRead ReadPdf(const QString& path, const QString& title) {
  TPdfRead r;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return r;
  const QByteArray bytes = f.readAll();
  if (!bytes.startsWith("%PDF-")) return r;
  // Latin-1 maps each byte to one character, so the regular expressions see the raw bytes.
  const QString pdf = QString::fromLatin1(bytes);
  // The lookahead skips "/Type /Pages", the page tree node. For example, a two-page file with one
  // "/Type /Pages" and two "/Type /Page" counts 2.
  r.Pages = static_cast<int>(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
  const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]")).match(pdf);
  if (box.hasMatch()) r.MediaBox = box.captured(1).simplified();
  // The document title: UTF-16 with its byte order mark, parentheses and backslashes escaped.
  QByteArray text("/Title (\xfe\xff");
  for (QChar c : title)
    for (const char b : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
      if (b == '(' || b == ')' || b == '\\') text += '\\';
      text += b;
    }
  r.Titled = bytes.contains(text + ')');
  return r;
}

TEST_F(ProgramWiringTest, APreviewSavesItsPagesAsPdfWithoutAPrinter) {
  Start();
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  main_->Child()->ExpandAll();
  TZamer* z = FirstSampleMeasurement();
  ASSERT_NE(z, nullptr);
  z->GetNode()->Select();
  main_->Child()->RunItem(isZamer, "n45");
  QApplication::processEvents();
  const auto shown = Previews();
  ASSERT_EQ(shown.size(), 1u);
  TPreviewWnd* w = shown[0];
  EXPECT_EQ(TPreviewWnd::PdfFilter(), QStringLiteral("PDF (*.pdf)"));
  const QString base = QString::fromStdString((dir_ / "report").string());
  // A name without an extension gets ".pdf" appended, and the path written is returned.
  ASSERT_EQ(w->SaveReportAs(base, 3), base + ".pdf");
  // Every page once, whatever page range the printer set-up holds.
  w->Report()->FirstPage = w->Report()->LastPage = 1;
  w->Report()->Copies = 3;
  // An upper-case ".PDF" extension is kept as given and not appended again.
  const QString named = base + "_all.PDF";
  ASSERT_EQ(w->SaveReportAs(named, 3), named);
  for (const QString& path : {base + ".pdf", named}) {
    const TPdfRead pdf = ReadPdf(path, w->windowTitle());
    EXPECT_EQ(pdf.Pages, w->Report()->PageCount()) << path.toStdString();
    // A4 in points.
    EXPECT_TRUE(pdf.MediaBox.startsWith(QStringLiteral("0 0 595"))) << pdf.MediaBox.toStdString();
    EXPECT_TRUE(pdf.Titled);
  }
  // A directory that does not exist gives an empty result instead of a path.
  EXPECT_TRUE(w->SaveReportAs(QString::fromStdString((dir_ / "missing" / "r").string()), 3).isEmpty());
}

// On a desktop without xdg-utils and without a word processor (no opener on the
// PATH) a Word report stays written in the documents folder, and its message names
// the document's full path.
TEST_F(ProgramWiringTest, AWordReportWithoutAnOpenerNamesTheDocumentsFullPath) {
  const fs::path config = dir_ / ".config";
  fs::create_directories(config);
  // user-dirs.dirs sends the documents folder to dir_/Documents for this run.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << (dir_ / "Documents").string() << "\"\n";
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> old_config = was ? std::optional<std::string>(was) : std::nullopt;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Restores XDG_CONFIG_HOME, or unsets it, when the test leaves, also when an ASSERT returns
  // early. old_config is declared first, so the reference is still valid in the destructor.
  struct TRestore {
    const std::optional<std::string>& old;
    ~TRestore() { old ? setenv("XDG_CONFIG_HOME", old->c_str(), 1) : unsetenv("XDG_CONFIG_HOME"); }
  } restore{old_config};
  TDesktopPath path(dir_, false);

  Start();
  // Word reports are switched on this time, the opposite of the other tests.
  if (!main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  ASSERT_TRUE(ReportsInWord);
  main_->Child()->ExpandAll();
  TZamer* z = FirstSampleMeasurement();
  ASSERT_NE(z, nullptr);
  z->GetNode()->Select();
  std::string text;
  TModalScript<TMessageForm> script(main_.get(), [&](TMessageForm& m) { text = MessageText(m); });
  main_->Child()->RunItem(isZamer, "n45");
  QApplication::processEvents();
  EXPECT_TRUE(script.Ran());
  EXPECT_TRUE(script.others.empty());
  std::vector<fs::path> documents;
  std::error_code ec;
  // The error code makes a missing Documents folder yield no files; the assertion after it then
  // fails instead of throwing.
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "Documents", ec))
    if (e.path().extension() == ".docx") documents.push_back(e.path());
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].parent_path(), dir_ / "Documents" / "Tarnel reports");
  EXPECT_NE(text.find(LangText(23, 34)), std::string::npos) << Cp1251ToUtf8(text);
  // The path is compared in CP1251, the encoding of the message text.
  EXPECT_NE(text.find(Utf8ToCp1251(documents[0].string())), std::string::npos) << Cp1251ToUtf8(text);
  EXPECT_EQ(text.find(LangText(1, 62)), std::string::npos);
}

// A message of many lines keeps its box and its button on the screen: the text scrolls.
TEST_F(ProgramWiringTest, AMessageOfManyLinesStaysOnTheScreen) {
  Start();
  std::string text;
  // 400 lines, far more than a screen holds.
  for (int i = 1; i <= 400; ++i) text += "Measurement " + std::to_string(i) + ": the file was refused\n";
  bool checked = false;
  // Fires inside LangMessageDlg's modal loop.
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->geometry())) << form->geometry().height();
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    auto* box = form->findChild<QScrollArea*>(QStringLiteral("MessageBox"));
    // Without the box, the form is closed before the ASSERT leaves the lambda, so LangMessageDlg
    // returns and the test does not hang.
    if (!box) form->done(mrOk);
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
    // The last line can be scrolled to.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    // With the scroll bar at its maximum, the content still reaches the viewport's bottom, so the
    // last line is visible.
    EXPECT_GE(box->widget()->height() - box->verticalScrollBar()->value(), box->viewport()->height());
    checked = true;
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  // mrOk comes from the OK click in the timer.
  EXPECT_EQ(LangMessageDlg(text, mtError, mbOK, 0), mrOk);
  EXPECT_TRUE(checked);
  // A short message has no scrolling box.
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    // A one-line message must have no scroll area at all.
    EXPECT_EQ(form->findChild<QScrollArea*>(), nullptr);
    form->done(mrOk);
  });
  EXPECT_EQ(LangMessageDlg("One line", mtInformation, mbOK, 0), mrOk);

  // The link windows' box of the same text.
  checked = false;
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->geometry())) << box->geometry().height();
    auto* field = box->findChild<QPlainTextEdit*>(QStringLiteral("MessageText"));
    if (!field) box->reject();  // not the scrolling box: closed, so that the test ends
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->toPlainText().contains(QStringLiteral("Measurement 400:")));
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
    QPushButton* ok = nullptr;
    // The last visible button is taken as the box's OK button.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->isVisible()) ok = b;
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    checked = true;
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(LinkMessageBox(text, lmtError, mbOK), mrOk);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace tarnel::test
