#pragma once
// What the logic needs of the user interface: the localized message box, the
// hourglass, and letting the event loop run during long work. The program installs a
// Qt implementation; tests install one with scripted answers.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dialog_codes.h"

namespace tarnel {

class TUiHost {
 public:
  virtual ~TUiHost() = default;
  // Shows the localized message dialog modally; the modal result, 2 when it closed
  // by its countdown or without a button.
  virtual std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                  std::int32_t help_context, std::int32_t auto_close_seconds) = 0;
  // The hourglass; calls nest.
  virtual void BusyCursor(bool on) { (void)on; }
  // Lets the event loop run (a wait, a long load).
  virtual void ProcessMessages() {}
};

// The installed host; without one nothing is shown and a question takes its
// unattended answer.
inline TUiHost*& UiHost() {
  static TUiHost* host = nullptr;
  return host;
}

// The answer where nobody can be asked: the button that skips or stops (Ignore,
// Cancel, No, Abort, in that order), else 2 as a dialog closed without a button.
// Never Retry, Yes or OK of a question, so that no loop waits on an answer.
std::int32_t UnattendedAnswer(std::uint16_t buttons);

// The host of a run without a display: each message goes to standard error once,
// and each takes its unattended answer.
class TConsoleUiHost : public TUiHost {
 public:
  explicit TConsoleUiHost(std::FILE* err = stderr) : err_(err) {}
  std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help_context,
                          std::int32_t auto_close_seconds) override;

 private:
  std::FILE* err_;
};

// Texts are Windows-1251.
std::int32_t LangMessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                            std::int32_t help_context, std::int32_t auto_close_seconds = 0);

}  // namespace tarnel
