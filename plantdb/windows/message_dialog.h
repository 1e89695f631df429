#pragma once
// The localized message dialog in Qt: the layout of plantdb/message_layout.h with the kind's
// icon, the word-wrapped text, the buttons of the set, Help that shows the help
// context and leaves the dialog open, Esc on the cancel button, and the auto-close
// countdown in the caption.
#include <QDialog>
#include <QFontMetrics>
#include <cstdint>
#include <string>

#include "plantdb/message_layout.h"

class QTimer;

namespace tarnel {

// TMessageMetrics over a Qt font and the primary screen.
class TQtMessageMetrics : public TMessageMetrics {
 public:
  explicit TQtMessageMetrics(const QFont& font);
  TSize TextExtent(const std::string& text) const override;
  TSize WrappedTextExtent(const std::string& text, int max_width) const override;
  int ScreenWidth() const override;

 private:
  QFontMetrics fm_;
};

class TMessageForm : public QDialog {
 public:
  TMessageForm(const std::string& text, std::uint8_t kind, std::uint16_t buttons, QWidget* parent = nullptr);

  // The topic that Help and F1 open.
  void SetHelp(const std::string& help_file, std::int32_t help_context);
  // Counts down from seconds, one step per interval, and closes with 2 at zero.
  void StartCountdown(int seconds, int interval_ms = 1000);
  const TMessageLayout& Layout() const { return layout_; }
  QTimer* CountdownTimer() const { return timer_; }

  void done(int result) override;
  void reject() override;  // the close box: 2

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void HelpButtonClick();
  void TimerTick();

  TMessageLayout layout_;
  QTimer* timer_;
  TMessageCountdown countdown_;
  std::string help_file_;
  std::int32_t help_context_ = 0;
};

// LangMessageDlg in Qt: shows the dialog modally, centred on the parent (or on the
// screen), with the language's help file; the modal result, 2 for the countdown.
std::int32_t ShowLangMessageDialog(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                   std::int32_t help_context, std::int32_t auto_close_seconds,
                                   QWidget* parent = nullptr, int countdown_interval_ms = 1000);

}  // namespace tarnel
