/*
 * Builds the Qt message dialog from the layout that CreateLangMessageDialog computes with Qt font
 * metrics, and places the icon, text and buttons at that layout's fixed coordinates. A text too
 * tall for the screen moves into a scroll area, and everything below it shifts up. The countdown,
 * the buttons and the Esc key close through done, which stops the timer first.
 * ShowLangMessageDialog centres the form, clamps it onto the screen and runs it modally.
 */
#include "plantdb/windows/message_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "platform/help.h"

namespace tarnel {
namespace {

// The same flags serve measuring in WrappedTextExtent and drawing in TMessageLabel, so the text
// wraps where its height was computed.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

// Draws its text with the flags the layout measured it with, so that it wraps where
// the measurement did.
class TMessageLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), kTextFlags, text());
  }
};

QStyle::StandardPixmap KindIcon(std::uint8_t kind) {
  switch (kind) {
    case mtWarning:
      return QStyle::SP_MessageBoxWarning;
    case mtError:
      return QStyle::SP_MessageBoxCritical;
    case mtInformation:
      return QStyle::SP_MessageBoxInformation;
    default:
      return QStyle::SP_MessageBoxQuestion;
  }
}

std::string AppTitle() { return QStringToAnsi(QGuiApplication::applicationDisplayName()); }

QFont MessageFont() { return QApplication::font("QMessageBox"); }

// The height a dialog's client area may take on the screen it shows on, its frame
// and caption taken off.
int ScreenRoom(const QWidget* w) {
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // Without any screen a height of 768 is assumed.
  const int available = screen ? screen->availableGeometry().height() : 768;
  const QStyle* style = w->style();
  return available - style->pixelMetric(QStyle::PM_TitleBarHeight) -
         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) - 16;
}

}  // namespace

TQtMessageMetrics::TQtMessageMetrics(const QFont& font) : fm_(font) {}

TMessageMetrics::TSize TQtMessageMetrics::TextExtent(const std::string& text) const {
  return {fm_.horizontalAdvance(AnsiToQString(text)), fm_.height()};
}

TMessageMetrics::TSize TQtMessageMetrics::WrappedTextExtent(const std::string& text, int max_width) const {
  // A zero-height rectangle lets boundingRect grow downwards, which gives the wrapped height for
  // max_width.
  const QRect r = fm_.boundingRect(QRect(0, 0, max_width, 0), kTextFlags, AnsiToQString(text));
  return {r.width(), r.height()};
}

int TQtMessageMetrics::ScreenWidth() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1024;
}

TMessageForm::TMessageForm(const std::string& text, std::uint8_t kind, std::uint16_t buttons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      timer_(new QTimer(this)) {
  setFont(MessageFont());
  // The layout is measured with the dialog's own font, set just above, so the computed sizes match
  // what is drawn.
  layout_ = CreateLangMessageDialog(text, kind, buttons, TQtMessageMetrics(font()), AppTitle());
  setWindowTitle(AnsiToQString(layout_.Caption));
  setFixedSize(layout_.ClientWidth, layout_.ClientHeight);
  timer_->setInterval(1000);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });

  if (layout_.HasIcon) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(style()->standardIcon(KindIcon(kind), nullptr, this).pixmap(layout_.Icon.Width));
    image->setGeometry(layout_.Icon.Left, layout_.Icon.Top, layout_.Icon.Width, layout_.Icon.Height);
  }
  auto* message = new TMessageLabel(this);
  message->setObjectName(QStringLiteral("Message"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setText(AnsiToQString(text));
  message->setGeometry(layout_.Message.Left, layout_.Message.Top, layout_.Message.Width, layout_.Message.Height);
  // A text taller than the screen scrolls in a box that leaves the buttons on the screen.
  const int cut =
      std::min(layout_.ClientHeight - ScreenRoom(this), layout_.Message.Height - 4 * QFontMetrics(font()).height());
  int shift_up = 0, widen = 0;
  // cut is how far the client area overflows the screen room, but never so much that fewer than
  // four text lines stay visible. Example: ClientHeight 900, room 700, and a 600-pixel message
  // with 16-pixel lines give min(200, 536) = 200. The box is then 400 high and the dialog 700.
  if (cut > 0) {
    auto* box = new QScrollArea(this);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setWidget(message);
    // The dialog grows by the scroll bar's width, so the text keeps its wrap width.
    widen = box->verticalScrollBar()->sizeHint().width();
    shift_up = cut;
    box->setGeometry(layout_.Message.Left, layout_.Message.Top, layout_.Message.Width + widen,
                     layout_.Message.Height - cut);
    setFixedSize(layout_.ClientWidth + widen, layout_.ClientHeight - cut);
  }

  QPushButton* focus = nullptr;
  for (const TMessageButton& b : layout_.Buttons) {
    auto* button = new QPushButton(AnsiToQString(b.Caption), this);
    button->setObjectName(QString::fromLatin1(b.Name.c_str()));
    // Buttons move up by the cut and right by half the added width, which keeps them centred.
    button->setGeometry(b.Bounds.Left + widen / 2, b.Bounds.Top - shift_up, b.Bounds.Width, b.Bounds.Height);
    button->setAutoDefault(true);
    button->setDefault(b.Default);
    // Focus goes to the default button, or else to the first button made.
    if (b.Default || !focus) focus = button;
    if (b.Bit == kHelpButtonBit) {
      // Help shows the topic and leaves the dialog open; every other button closes it with its
      // modal result.
      QObject::connect(button, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
    } else {
      const int result = b.ModalResult;
      QObject::connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
  }
  if (focus) focus->setFocus();
}

void TMessageForm::SetHelp(const std::string& help_file, std::int32_t help_context) {
  help_file_ = help_file;
  help_context_ = help_context;
  // Setting the property on the dialog itself lets F1 anywhere inside it find this context through
  // HelpContextOf.
  SetHelpContext(this, help_context);
}

void TMessageForm::StartCountdown(int seconds, int interval_ms) {
  setWindowTitle(AnsiToQString(countdown_.Start(layout_.Caption, seconds)));
  timer_->setInterval(interval_ms);
  timer_->start();
}

void TMessageForm::HelpButtonClick() { ShowProgramHelp(help_file_, help_context_); }

void TMessageForm::TimerTick() {
  setWindowTitle(AnsiToQString(countdown_.Tick()));
  // At zero the dialog closes with mrCancel, the 2 that callers read as a timeout.
  if (countdown_.Expired()) done(mrCancel);
}

void TMessageForm::done(int result) {
  // Every close goes through here, so the timer never ticks after the dialog is closed.
  timer_->stop();
  QDialog::done(result);
}

// The close box, and any other reject, close the dialog with mrCancel.
void TMessageForm::reject() { done(mrCancel); }

void TMessageForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Esc presses the cancel button; without one it does nothing.
    for (const TMessageButton& b : layout_.Buttons) {
      if (b.Cancel) {
        done(b.ModalResult);
        return;
      }
    }
    // The key is accepted here so that QDialog's own Esc handling does not reject the dialog.
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

std::int32_t ShowLangMessageDialog(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                   std::int32_t help_context, std::int32_t auto_close_seconds, QWidget* parent,
                                   int countdown_interval_ms) {
  // Without a parent the active window is used; with neither, the form is centred on the primary
  // screen.
  if (!parent) parent = QApplication::activeWindow();
  TMessageForm form(text, kind, buttons, parent);
  form.SetHelp(AppHelpFile, help_context);
  const QRect around =
      parent ? parent->window()->frameGeometry()
             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
  if (!around.isNull()) form.move(around.center() - form.rect().center());
  // Wholly on the screen, even over a window near its edge.
  if (const QScreen* screen = form.screen()) {
    const QRect room = screen->availableGeometry();
    // The max keeps the clamp range valid when the form is larger than the screen; the form then
    // sits at the top-left corner.
    form.move(std::clamp(form.x(), room.left(), std::max(room.left(), room.right() - form.width())),
              std::clamp(form.y(), room.top(), std::max(room.top(), room.bottom() - form.height())));
  }
  // With auto_close_seconds zero or less, the dialog stays open until a button, Esc or the close
  // box closes it.
  if (auto_close_seconds > 0) form.StartCountdown(auto_close_seconds, countdown_interval_ms);
  return form.exec();
}

}  // namespace tarnel
