/*
 * Tests the Qt batch user interface: the modal help window, and the progress splash followed by a
 * failure message. The help test queues a zero-delay timer before the blocking ShowHelp call, so
 * the lambda runs inside the modal loop. It reads the active modal form, records its texts and
 * font, and clicks OK to end the loop. After ShowHelp returns, deferred deletes are flushed to
 * show that the form deleted itself. The progress test calls BeginProgress, Progress and
 * EndProgress in that order, then checks that the failure is recorded by the host with an
 * auto-close value.
 */
#include "reports/batch/windows/batch_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "plantdb/windows/terminal_font.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {
namespace {

// Creates a QApplication only when none exists yet, since Qt allows one per process. The argc and
// argv members live in the fixture because QApplication keeps references to them for its whole
// lifetime.
class BatchWindowsTest : public ReportBaseTest {
 protected:
  void SetUp() override {
    if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
    ReportBaseTest::SetUp();
  }
  int argc_ = 1;
  char arg0_[8] = "tarnel";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
};

TEST_F(BatchWindowsTest, TheHelpWindowShowsTheHelpTextAndClosesWithOk) {
  TQtBatchUi ui;
  QPointer<TCHForm> seen;
  QString text, title, ok;
  bool fixed = false;
  // The single-shot timer fires only once ShowHelp's modal loop processes events; without it the
  // test would block inside ShowHelp with nobody to press OK.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<TCHForm*>(QApplication::activeModalWidget());
    ASSERT_TRUE(seen);
    text = seen->ST()->text();
    title = seen->windowTitle();
    ok = seen->OKBtn()->text();
    fixed = QFontInfo(seen->ST()->font()).fixedPitch();
    EXPECT_EQ(seen->ScrollBox()->widget(), seen->ST());
    // Whatever is read here is only checked after ShowHelp returns, because the lambda runs inside
    // the modal loop.
    EXPECT_EQ(seen->ScrollBox()->horizontalScrollBar()->maximum(), 0);  // the columns fit
    if (qEnvironmentVariableIsSet("TARNEL_SHOTS"))
      seen->grab().save(qEnvironmentVariable("TARNEL_SHOTS") + "/help.png");
    seen->OKBtn()->click();
  });
  ui.ShowHelp(LangText(33, 2), LangText(33, 3), BatchHelpText());
  // The form removes itself through a deferred delete, so pending DeferredDelete events must be
  // flushed before the QPointer can turn null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(seen.isNull());  // it frees itself
  EXPECT_EQ(title, AnsiToQString(LangText(33, 2)));
  EXPECT_EQ(ok, AnsiToQString(LangText(33, 3)));
  EXPECT_EQ(text, AnsiToQString(BatchHelpText()));
  EXPECT_TRUE(text.contains(QString::fromUtf8("-R:вид")));
  EXPECT_TRUE(fixed);
}

TEST_F(BatchWindowsTest, ProgressInASplashAndTheFailureAsAMessageThatClosesByItself) {
  TQtBatchUi ui;
  // The splash exists only between BeginProgress and EndProgress; Splash() returns null before and
  // after.
  ui.BeginProgress(LangText(33, 0));
  ASSERT_NE(ui.Splash(), nullptr);
  EXPECT_TRUE(ui.Splash()->isVisible());
  EXPECT_EQ(ui.Splash()->findChild<QLabel*>()->text(), AnsiToQString(LangText(33, 0)));
  ui.Progress(3, 4);
  EXPECT_EQ(ui.Splash()->findChild<QProgressBar*>()->value(), 3);
  EXPECT_EQ(ui.Splash()->findChild<QProgressBar*>()->maximum(), 4);
  ui.EndProgress();
  EXPECT_EQ(ui.Splash(), nullptr);

  // Earlier messages are cleared so that exactly one recorded message, the failure, is counted.
  host_.shown.clear();
  ui.ShowFailure(LangText(33, 1));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(33, 1));
  EXPECT_EQ(host_.shown[0].Kind, mtInformation);
  EXPECT_EQ(host_.shown[0].Buttons, mbOK);
  EXPECT_EQ(host_.shown[0].HelpContext, 0);
  EXPECT_EQ(host_.shown[0].AutoClose, 6);
}

}  // namespace
}  // namespace tarnel::test
