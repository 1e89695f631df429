/*
 * Qt tests of TMessageForm and the Qt host. They cover each dialog kind's icon, caption, message
 * and buttons, and how keys, the close box, help and auto-close end or keep the modal loop. They
 * also cover the host's busy cursor and event pumping. The fixture makes one QApplication for the
 * process and resets language texts and measured button widths. It routes help opening and the
 * help clock to lambdas, so a help request records its URL and time moves only when a test moves
 * it. Modal tests queue their actions with OnModal before the call that runs the dialog.
 */
#include "plantdb/windows/message_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/qt_ui_host.h"
#include "platform/help.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

class MessageDialogQt : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only one QApplication may exist, so one is made only if no earlier test made it.
    if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnel"));
    ResetLangTexts();
    ResetMessageButtonWidths();
    help_file_ = help_dir_ / "help.html";
    std::ofstream(help_file_) << "<html></html>";
    AppHelpFile = help_file_.string();
    HelpOpener() = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    // The help clock reads now_, so the tests, not real time, drive the two-second suppression of
    // repeated help.
    SetHelpClock([this] { return now_; });
    ResetHelpRequests();
  }
  void TearDown() override {
    HelpOpener() = nullptr;
    SetHelpClock(nullptr);
    ResetHelpRequests();
    AppHelpFile.clear();
    // Each test's host is a local, so the pointer is cleared before the host goes out of scope.
    UiHost() = nullptr;
  }
  // Runs f on the modal dialog once it is shown.
  static void OnModal(std::function<void(TMessageForm*)> f) {
    // A zero-delay single shot runs from the event loop that the modal dialog starts, so f acts on
    // the shown dialog. f must end the dialog, or the call that runs it never returns.
    QTimer::singleShot(0, [f] {
      auto* form = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      f(form);
    });
  }
  static QPushButton* Button(QWidget* form, const char* name) {
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
  }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  tarnel::test::TTempDir help_dir_{"tarnel_help"};
  fs::path help_file_;
  std::vector<std::string> opened_;
  std::int64_t now_ = 100000;
};

TEST_F(MessageDialogQt, KindsShowTheirIconCaptionTextAndButtons) {
  const char* captions[] = {"Warning", "Error", "Information", "Confirm", "Tarnel"};
  // Kinds run from 0 to mtCustom and index captions. Only the custom kind has no icon, and it
  // takes the application display name as its title.
  for (std::uint8_t kind = 0; kind <= mtCustom; ++kind) {
    SCOPED_TRACE(int{kind});
    TMessageForm form("\xD6\xE5\xF5 is missing", kind, mbOK | mbHelp);
    EXPECT_EQ(form.windowTitle(), QString::fromLatin1(captions[kind]));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Image")) != nullptr, kind != mtCustom);
    auto* message = form.findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString::fromUtf8("Цех is missing"));
    EXPECT_TRUE(message->wordWrap());
    ASSERT_NE(Button(&form, "OK"), nullptr);
    EXPECT_EQ(Button(&form, "OK")->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(Button(&form, "OK")->isDefault());
    EXPECT_EQ(Button(&form, "Help")->text(), QStringLiteral("Help"));
    EXPECT_FALSE(Button(&form, "Help")->isDefault());
    EXPECT_EQ(Button(&form, "Cancel"), nullptr);
    // The form is sized to exactly the client size its layout computed.
    EXPECT_EQ(form.size(), QSize(form.Layout().ClientWidth, form.Layout().ClientHeight));
  }
}

TEST_F(MessageDialogQt, EscEnterAndTheCloseBoxGiveTheirResults) {
  struct TCase {
    std::uint16_t set;
    int key;
    std::int32_t result;
  };
  // Esc presses the cancel button and Enter the default one. A lone OK answers Esc as well.
  const TCase cases[] = {
      {mbYes | mbNo | mbHelp, Qt::Key_Escape, mrNo},
      {mbYes | mbNo | mbHelp, Qt::Key_Return, mrYes},
      {mbCancel | mbRetry | mbIgnore | mbHelp, Qt::Key_Escape, mrCancel},
      {mbCancel | mbRetry | mbIgnore | mbHelp, Qt::Key_Return, mrRetry},
      {mbOK, Qt::Key_Escape, mrOk},
      {mbCancel | mbIgnore, Qt::Key_Escape, mrCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.set);
    OnModal([&](TMessageForm* f) { QTest::keyClick(f, static_cast<Qt::Key>(c.key)); });
    EXPECT_EQ(ShowLangMessageDialog("Question?", mtConfirmation, c.set, 0, 0), c.result);
  }

  // Without OK, No or Cancel, Esc does nothing; the close box gives 2.
  bool open_after_esc = false;
  OnModal([&](TMessageForm* f) {
    QTest::keyClick(f, Qt::Key_Escape);
    open_after_esc = f->isVisible();
    f->close();
  });
  EXPECT_EQ(ShowLangMessageDialog("Retry?", mtError, mbRetry | mbIgnore | mbHelp, 36, 0), mrCancel);
  EXPECT_TRUE(open_after_esc);
}

TEST_F(MessageDialogQt, HelpShowsTheContextAndLeavesTheDialogOpen) {
  bool open_after_help = false;
  OnModal([&](TMessageForm* f) {
    Button(f, "Help")->click();
    open_after_help = f->isVisible();
    // Three seconds pass, so the next F1 is more than two seconds after the Help click and opens
    // help again.
    now_ += 3000;
    QTest::keyClick(f, Qt::Key_F1);  // F1 too, through the application's help hook
    Button(f, "No")->click();
  });
  // The application-wide key filter turns F1 into a help request for the focused widget's context.
  // It is installed before the dialog runs; the queued action fires only once the dialog is shown.
  CreateHelpKeyFilter(qApp);
  HelpOpener() = [this](const std::string& url) {
    opened_.push_back(url);
    return true;
  };
  EXPECT_EQ(ShowLangMessageDialog("Delete?", mtConfirmation, mbYes | mbNo | mbHelp, 43, 0), mrNo);
  EXPECT_TRUE(open_after_help);
  ASSERT_EQ(opened_.size(), 2u);
  // Both requests open context 43 of the help file, and neither ends the dialog; only the No click
  // does.
  EXPECT_EQ(opened_[0], HelpFileUrl(help_file_, 43));
  EXPECT_EQ(opened_[1], HelpFileUrl(help_file_, 43));
}

TEST_F(MessageDialogQt, F1OpensTheNearestHelpContextOnceWithinTwoSeconds) {
  CreateHelpKeyFilter(qApp);
  HelpOpener() = [this](const std::string& url) {
    opened_.push_back(url);
    return true;
  };
  QWidget window;
  // The context is found by walking from the widget through its parents to the nearest one that
  // has a context, so edit gets 18 from window.
  SetHelpContext(&window, 18);
  auto* inner = new QWidget(&window);
  auto* edit = new QPushButton(inner);
  window.show();
  EXPECT_EQ(HelpContextOf(edit), 18);
  QTest::keyClick(edit, Qt::Key_F1);
  now_ += 500;
  // This F1 comes only 500 ms after the first, so it opens nothing.
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], HelpFileUrl(help_file_, 18));
  // A context on the nearer parent now wins over the window's.
  SetHelpContext(inner, 3);
  now_ += 2000;
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], HelpFileUrl(help_file_, 3));
}

TEST_F(MessageDialogQt, AutoCloseCountsDownInTheCaptionAndReturns2) {
  TQtUiHost host;
  // A 5 ms interval keeps the countdown short. The caption counts 3 down to 0, and at 0 the dialog
  // closes with mrCancel.
  host.SetCountdownInterval(5);
  UiHost() = &host;
  QStringList titles;
  OnModal([&](TMessageForm* f) {
    titles << f->windowTitle();
    // The title is captured once when the dialog is shown, then again after each timer tick.
    QObject::connect(f->CountdownTimer(), &QTimer::timeout, f, [&titles, f] { titles << f->windowTitle(); });
  });
  EXPECT_EQ(LangMessageDlg("No report written", mtInformation, mbOK, 0, 3), mrCancel);
  EXPECT_EQ(titles, (QStringList{"Information (3)", "Information (2)", "Information (1)", "Information (0)"}));

  // A button pressed first gives its own result and stops the count.
  host.SetCountdownInterval(1000);
  OnModal([](TMessageForm* f) {
    EXPECT_TRUE(f->CountdownTimer()->isActive());
    Button(f, "OK")->click();
    // The click stops the countdown timer, and the dialog returns the button's mrOk.
    EXPECT_FALSE(f->CountdownTimer()->isActive());
  });
  EXPECT_EQ(LangMessageDlg("No report written", mtInformation, mbOK, 0, 6), mrOk);
}

TEST_F(MessageDialogQt, HostNestsTheHourglassAndRunsPendingEvents) {
  TQtUiHost host;
  // Calls nest: the wait cursor stays until there are as many false calls as true ones. Extra
  // false calls change nothing.
  host.BusyCursor(true);
  host.BusyCursor(true);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.BusyCursor(false);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  host.BusyCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  host.BusyCursor(false);  // one too many is harmless
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  // ProcessMessages runs events already queued, such as the zero-delay timer.
  host.ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST_F(MessageDialogQt, LongTextWrapsAtHalfTheScreen) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "word ";
  TMessageForm form(text, mtWarning, mbOK);
  TMessageForm short_form("Hi", mtCustom, mbOK | mbCancel);
  // Text wraps at half the primary screen's width, so the message stays within that width and 80
  // words take more than two lines.
  const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
  EXPECT_LE(form.Layout().Message.Width, half);
  EXPECT_GT(form.Layout().Message.Height, 2 * QFontMetrics(form.font()).height());
  // A short text: as wide as the button group and the margins.
  const auto& b = short_form.Layout().Buttons;
  // With a short text, the client width is the right edge of the last button plus the left margin
  // again.
  EXPECT_EQ(short_form.Layout().ClientWidth, b[1].Bounds.Left + b[1].Bounds.Width + b[0].Bounds.Left);
}

}  // namespace
}  // namespace tarnel
