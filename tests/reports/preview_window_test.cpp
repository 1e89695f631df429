/*
 * Drives the report preview window end to end. A sample report is built through the preview form,
 * prepared into a printer object and handed to TPreviewWnd, and its Preview widget receives
 * simulated key events. Movement keys only mark a key as held, and each Timer1Timer call performs
 * one step of the held action, so tests press, tick and release in that order. The fixture holds
 * the window in a QPointer so that a window which deletes itself leaves it null. Language texts
 * and shared state are reset around every test.
 */
#include "reports/texttable/windows/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/composition_root.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "reports/texttable/windows/print_engine.h"
#include "tests/reports/report_support.h"
#include "tests/support/shared_state.h"
#include "tests/support/test_output.h"

namespace tarnel {
namespace {

using test::Ansi;
using test::Oem;

// Every widget here needs the one QApplication that the report support returns.
QApplication& App() { return test::ReportTestApp(); }

// A report of `rows` table rows through the frame, as a preview writer makes it.
std::unique_ptr<TQRPrinter> SampleReport(int rows) {
  TZQRForm form;
  form.QRLabel4->Caption = AnsiToOemStr(Ansi("Сроки замеров по цеху"));
  form.QRMemo1->Lines = {AnsiToOemStr(Ansi("Завод:")), AnsiToOemStr(Ansi("Цех:")), AnsiToOemStr(Ansi("Дата:"))};
  form.QRMemo2->Lines = {AnsiToOemStr(Ansi("Северный машиностроительный")), AnsiToOemStr(Ansi("Насосная №2")),
                         AnsiToOemStr(Ansi("15.12.2026"))};
  // Table lines go into memo 3 only after BeginReportMemo opens it.
  form.BeginReportMemo(form.QRMemo3);
  for (const std::string& s : test::SampleTableLines(rows)) form.AddReportMemoLine(s);
  // The report title becomes the preview window's caption.
  form.QuickRep1.ReportTitle = Ansi("Сроки замеров");
  // Only the prepared printer is returned, and the form is destroyed on return.
  return form.QuickRep1.Prepare();
}

class PreviewWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ResetLangTexts();
    // These are the group 6 texts the window reads. Text 9 is the page label that the text export
    // writes as "Стр. 3", text 4 is the next-page hint, and texts 11 and 12 name the save filters.
    SetLangText(6, 9, Ansi("Стр. "));
    SetLangText(6, 4, Ansi("Следующая страница"));
    SetLangText(6, 11, Ansi("Файл отчёта"));
    SetLangText(6, 12, Ansi("Текстовый файл"));
  }
  void TearDown() override {
    // Deleting through the QPointer does nothing when the window has already deleted itself.
    delete wnd;
    ResetSharedState();
  }
  void Open(std::unique_ptr<TQRPrinter> p) {
    wnd = new TPreviewWnd(std::move(p), nullptr);
    wnd->resize(700, 500);
    wnd->show();
    // Pending events are processed so that layout and scroll ranges are settled before a test
    // reads them.
    QApplication::processEvents();
  }
  // Sends a bare press or release to Preview. The held action runs only on timer ticks.
  void Hold(int key, bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(wnd->Preview, &e);
  }
  // Sends one press with modifiers, for keys that act at once, such as keypad zoom and the close
  // keys.
  void Key(int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(wnd->Preview, &e);
  }
  QScrollBar* V() const { return wnd->Preview->verticalScrollBar(); }
  QScrollBar* H() const { return wnd->Preview->horizontalScrollBar(); }
  QPointer<TPreviewWnd> wnd;
};

TEST_F(PreviewWnd, CaptionHintsAndButtonsOfAOnePageReport) {
  Open(SampleReport(5));
  EXPECT_EQ(wnd->windowTitle(), QString::fromUtf8("Сроки замеров"));
  EXPECT_EQ(wnd->sbNextPage->toolTip(), QString::fromUtf8("Следующая страница"));
  // On a single page all four page buttons are off, saving stays on and zoom starts at 100.
  EXPECT_EQ(wnd->Report()->PageCount(), 1);
  for (QToolButton* b : {wnd->sbFirstPage, wnd->sbPrevPage, wnd->sbNextPage, wnd->sbLastPage})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(wnd->sbSave->isEnabled());
  EXPECT_TRUE(wnd->sbZoomTo100->isChecked());
  EXPECT_EQ(wnd->Preview->Zoom(), 100);
  // At the bottom of the only page, holding Page Down or Down has no next page to turn to.
  V()->setValue(V()->maximum());
  Hold(Qt::Key_PageDown, true);
  wnd->Timer1Timer();
  Hold(Qt::Key_PageDown, false);
  Hold(Qt::Key_Down, true);
  wnd->Timer1Timer();
  Hold(Qt::Key_Down, false);
  EXPECT_EQ(wnd->Preview->PageNumber(), 1);
}

TEST_F(PreviewWnd, PageButtonsFollowThePage) {
  Open(SampleReport(150));
  const int count = wnd->Report()->PageCount();
  ASSERT_EQ(count, 3);  // 154 lines: 45, 55 and 54
  wnd->sbNextPage->click();
  EXPECT_EQ(wnd->Preview->PageNumber(), 2);
  EXPECT_TRUE(wnd->sbFirstPage->isEnabled());
  EXPECT_TRUE(wnd->sbLastPage->isEnabled());
  // On the last page both forward buttons go off, and on the first page the back buttons do.
  wnd->sbLastPage->click();
  EXPECT_EQ(wnd->Preview->PageNumber(), 3);
  EXPECT_FALSE(wnd->sbNextPage->isEnabled());
  EXPECT_FALSE(wnd->sbLastPage->isEnabled());
  wnd->sbPrevPage->click();
  EXPECT_EQ(wnd->Preview->PageNumber(), 2);
  wnd->sbFirstPage->click();
  EXPECT_EQ(wnd->Preview->PageNumber(), 1);
  EXPECT_FALSE(wnd->sbPrevPage->isEnabled());
}

TEST_F(PreviewWnd, HeldDownScrollsToTheBottomThenTurnsThePage) {
  Open(SampleReport(150));
  ASSERT_GT(V()->maximum(), 0);
  Hold(Qt::Key_Down, true);
  int ticks = 0;
  // The tick bound stops a scroll that never reaches the end from hanging the test.
  while (V()->value() < V()->maximum() && ticks < 1000) {
    wnd->Timer1Timer();
    ++ticks;
  }
  // Each tick moves one single step and the last is clamped. For example, a maximum of 250 with
  // steps of 20 takes (250 + 19) / 20 = 13 ticks.
  EXPECT_EQ(ticks, (V()->maximum() + V()->singleStep() - 1) / V()->singleStep());
  EXPECT_EQ(wnd->Preview->PageNumber(), 1);
  // One more tick at the bottom turns to page 2 and starts it at the top.
  wnd->Timer1Timer();
  EXPECT_EQ(wnd->Preview->PageNumber(), 2);
  EXPECT_EQ(V()->value(), 0);
  Hold(Qt::Key_Down, false);

  // Up at the top turns back and shows the bottom of the previous page.
  Hold(Qt::Key_Up, true);
  // The first tick turns back, and the next scrolls up one step.
  wnd->Timer1Timer();
  EXPECT_EQ(wnd->Preview->PageNumber(), 1);
  EXPECT_EQ(V()->value(), V()->maximum());
  wnd->Timer1Timer();
  EXPECT_EQ(V()->value(), V()->maximum() - V()->singleStep());
  Hold(Qt::Key_Up, false);
  wnd->Timer1Timer();
  EXPECT_EQ(V()->value(), V()->maximum() - V()->singleStep());  // released: nothing
}

TEST_F(PreviewWnd, HeldKeysFollowTheirOrderAndRightStopsAtTheEdge) {
  Open(SampleReport(150));
  // A narrow window gives the page a horizontal scroll range.
  wnd->resize(300, 400);
  QApplication::processEvents();
  ASSERT_GT(H()->maximum(), 0);
  // Page Down wins over Down; Page Up over Page Down.
  Hold(Qt::Key_Down, true);
  Hold(Qt::Key_PageDown, true);
  wnd->Timer1Timer();
  EXPECT_EQ(wnd->Preview->PageNumber(), 2);
  // Page Down turned the page and started at the top even though Down was still held.
  EXPECT_EQ(V()->value(), 0);
  Hold(Qt::Key_PageUp, true);
  wnd->Timer1Timer();
  EXPECT_EQ(wnd->Preview->PageNumber(), 1);
  for (int k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp}) Hold(k, false);

  Hold(Qt::Key_Right, true);
  // Right stays at the maximum however many ticks follow.
  for (int i = 0; i < 1000; ++i) wnd->Timer1Timer();
  EXPECT_EQ(H()->value(), H()->maximum());
  Hold(Qt::Key_Right, false);
  Hold(Qt::Key_Left, true);
  wnd->Timer1Timer();
  EXPECT_EQ(H()->value(), H()->maximum() - H()->singleStep());
  Hold(Qt::Key_Left, false);
}

TEST_F(PreviewWnd, ZoomButtonsAndKeypadSteps) {
  Open(SampleReport(5));
  // Fit to page switches the 100 button off and keeps the whole page height inside the viewport.
  wnd->sbZoomToFit->click();
  EXPECT_TRUE(wnd->sbZoomToFit->isChecked());
  EXPECT_FALSE(wnd->sbZoomTo100->isChecked());
  const int fit = wnd->Preview->Zoom();
  EXPECT_LE(wnd->Preview->PagePixels().height(), wnd->Preview->viewport()->height());
  wnd->resize(900, 800);
  QApplication::processEvents();
  EXPECT_GT(wnd->Preview->Zoom(), fit);  // fitting follows the window
  wnd->sbZoomToWidth->click();
  EXPECT_LE(wnd->Preview->PagePixels().width(), wnd->Preview->viewport()->width());
  // Fit to width fills the viewport to within 40 pixels.
  EXPECT_GT(wnd->Preview->PagePixels().width(), wnd->Preview->viewport()->width() - 40);

  // Keypad minus steps the zoom down by 10 and stops at 7: 37, 27, 17, 7, 7.
  wnd->Preview->SetZoom(37);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    seen.push_back(wnd->Preview->Zoom());
  }
  EXPECT_EQ(seen, (std::vector<int>{27, 17, 7, 7}));
  wnd->sbZoomTo100->click();
  // Keypad plus steps up by 10 from 100.
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(wnd->Preview->Zoom(), 110);
  Key(Qt::Key_Minus, Qt::NoModifier);  // the main keyboard's minus is no zoom key
  EXPECT_EQ(wnd->Preview->Zoom(), 110);
}

TEST_F(PreviewWnd, CtrlF4AndEscapeCloseAndFreeTheWindow) {
  for (const auto& [key, mods] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                  std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
    SCOPED_TRACE(key);
    Open(SampleReport(5));
    Key(Qt::Key_F4, Qt::NoModifier);  // F4 alone does not
    EXPECT_FALSE(wnd.isNull());
    Key(key, mods);
    // Flushing deferred deletes removes a window that scheduled its own deletion on close, so the
    // QPointer turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wnd.isNull());
  }
}

// The save dialog starts in the user's documents folder, not the program directory.
TEST_F(PreviewWnd, TheSaveDialogStartsInTheUsersDocuments) {
  // A temporary home holds an XDG user-dirs file naming its Documents folder. Pointing
  // XDG_CONFIG_HOME at it makes the documents location resolve there.
  QTemporaryDir home;
  const QString docs = home.filePath(QStringLiteral("Documents"));
  ASSERT_TRUE(QDir().mkpath(docs));
  ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
  QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"" + docs.toUtf8() + "\"\n");
  dirs.close();
  // The old value is kept so that it can be restored afterwards, or the variable unset if it was
  // not set before.
  const QByteArray was = qgetenv("XDG_CONFIG_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
  Open(SampleReport(5));
  QString shown;
  // This runs inside the dialog's own modal loop: it records the start folder and rejects, so
  // sbSaveClick returns.
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      shown = d->directory().absolutePath();
      d->reject();
    }
  });
  wnd->sbSaveClick();
  // The environment is restored before the check, so a failure cannot carry it into later tests.
  if (had)
    qputenv("XDG_CONFIG_HOME", was);
  else
    qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(shown, QDir(docs).absolutePath());
}

TEST_F(PreviewWnd, SavesTextAndReportFilesAndOpensTheReportAgain) {
  Open(SampleReport(150));
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("report"));
  // Format 2 writes text and adds .txt, and format 1 writes the report file with .qrp.
  EXPECT_EQ(wnd->SaveReportAs(base, 2), base + ".txt");
  EXPECT_EQ(wnd->SaveReportAs(base, 1), base + ".qrp");
  EXPECT_EQ(wnd->SaveReportAs(base + ".lst", 2), base + ".lst");  // an extension is kept as typed
  // A folder that does not exist makes the save fail with an empty path.
  EXPECT_TRUE(wnd->SaveReportAs(dir.filePath("missing/r"), 1).isEmpty());
  EXPECT_EQ(TPreviewWnd::SaveDialogFilter(), QString::fromUtf8("Файл отчёта (*.qrp);;Текстовый файл (*.txt)"));
  // The languages' own texts name the pattern already: it is not doubled.
  SetLangText(6, 11, Ansi("Отчеты (*.qrp)"));
  SetLangText(6, 12, Ansi("Текстовые файлы (*.txt)"));
  EXPECT_EQ(TPreviewWnd::SaveDialogFilter(), QString::fromUtf8("Отчеты (*.qrp);;Текстовые файлы (*.txt)"));

  QFile txt(base + ".txt");
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  const QByteArray bytes = txt.readAll();
  // Three pages give two form feeds. Rows end in CR LF, and the page label is written in OEM code.
  EXPECT_EQ(bytes.count('\f'), 2);
  const std::string row = test::SampleTableLines(1)[3];
  EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(row + "\r\n")));
  EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(Oem("Стр. 3"))));

  // The .qrp file reopens as a new window with the same pages, caption and text, while a text file
  // is refused with null.
  QPointer<TPreviewWnd> again = OpenReportFile(base + ".qrp");
  ASSERT_FALSE(again.isNull());
  EXPECT_EQ(again->Report()->Pages, wnd->Report()->Pages);
  EXPECT_EQ(again->windowTitle(), wnd->windowTitle());
  EXPECT_EQ(again->Report()->ExportText(), bytes.toStdString());
  delete again;
  EXPECT_EQ(OpenReportFile(base + ".txt"), nullptr);
}

// Counts page objects in the PDF, with the lookahead excluding the /Pages tree node, and returns
// -1 if the file cannot be opened. Latin-1 maps each byte to one character, so binary streams
// cannot break the search.
int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QString pdf = QString::fromLatin1(f.readAll());
  return static_cast<int>(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

TEST_F(PreviewWnd, PrintsThePageRangeToPdf) {
  Open(SampleReport(150));
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("all.pdf"));
  ASSERT_TRUE(wnd->Print(printer));
  EXPECT_EQ(PdfPages(dir.filePath("all.pdf")), 3);

  // The selection range of the set-up: the page being shown only; two copies.
  wnd->sbNextPage->click();
  // Printing only the shown page in two copies yields two PDF pages, so each copy is printed as a
  // repeated page.
  wnd->Report()->FirstPage = wnd->Report()->LastPage = wnd->Preview->PageNumber();
  wnd->Report()->Copies = 2;
  QPrinter one(QPrinter::HighResolution);
  one.setOutputFormat(QPrinter::PdfFormat);
  one.setOutputFileName(dir.filePath("one.pdf"));
  ASSERT_TRUE(wnd->Print(one));
  EXPECT_EQ(PdfPages(dir.filePath("one.pdf")), 2);
}

// The print button's way: a printer of the print module, named as the report's
// set-up names it, with the report's pages and copies.
TEST_F(PreviewWnd, ThePrintModulesPrinterPrintsThePreview) {
  Open(SampleReport(150));
  TPrintEngine* engine = ProgramPrintEngine();
  ASSERT_NE(engine, nullptr);
  QTemporaryDir dir;
  struct TCase {
    const char* file;
    int first, last, copies, pages;
  } cases[] = {{"all.pdf", 1, 0, 1, 3}, {"two.pdf", 2, 3, 1, 2}, {"copies.pdf", 3, 3, 3, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    wnd->Report()->FirstPage = c.first;
    wnd->Report()->LastPage = c.last;
    wnd->Report()->Copies = c.copies;
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    std::string used = "unset";
    // PrintOn hands its printer to this callback, which points it at a PDF file and prints the
    // preview.
    const auto to_pdf = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      return wnd->Print(printer);
    };
    ASSERT_TRUE(engine->PrintOn(wnd->Report()->PrinterName, to_pdf, used));
    EXPECT_EQ(PdfPages(path), c.pages);
    // PrintOn must replace the marker with the printer it used.
    EXPECT_NE(used, "unset");
  }
}

TEST_F(PreviewWnd, SampleLongReportToPdf) {
  // Kept in the test output folder to be looked at (pdftoppm -png -r 60).
  Open(SampleReport(120));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString path = QString::fromStdString(test::TestOutputFile("sample_report.pdf"));
  printer.setOutputFileName(path);
  ASSERT_TRUE(wnd->Print(printer));
  EXPECT_EQ(PdfPages(path), wnd->Report()->PageCount());
  EXPECT_GT(QFile(path).size(), 1000);
  wnd->resize(800, 1000);
  wnd->sbZoomToWidth->click();
  QApplication::processEvents();
  // A snapshot of the preview at fit-to-width is saved beside the PDF.
  EXPECT_TRUE(wnd->grab().save(QString::fromStdString(test::TestOutputFile("sample_preview.png"))));
}

TEST_F(PreviewWnd, TheProgramsHostShowsTheReportInANewWindow) {
  {
    // The services live only inside this block. Afterwards the host is gone, but the window it
    // showed stays open.
    auto services = InstallProgramServices(false);
    auto form = std::make_unique<TZQRForm>();
    PrepareAndShowReport(std::move(form), Ansi("Состояние"));
  }
  EXPECT_EQ(ReportPreviewHost(), nullptr);
  TPreviewWnd* shown = nullptr;
  // The window is found among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewWnd*>(w)) shown = p;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("Состояние"));
  EXPECT_TRUE(shown->isVisible());
  shown->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // After close and the deferred delete, no preview window is left.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TPreviewWnd*>(w), nullptr);
}

}  // namespace
}  // namespace tarnel
