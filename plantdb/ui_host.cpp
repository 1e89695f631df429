/*
 * Routes each message dialog to the installed host, or answers it unattended when no host is
 * installed. The console host prints the text and takes that same unattended answer.
 */
#include "plantdb/ui_host.h"

#include <cstdio>

#include "platform/text/codepage.h"

namespace tarnel {

std::int32_t UnattendedAnswer(std::uint16_t buttons) {
  // The buttons are checked in this order, so Ignore wins over Cancel when a set offers both. A
  // set of only OK, Yes or Retry falls through to mrCancel.
  if (buttons & mbIgnore) return mrIgnore;
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  return mrCancel;
}

std::int32_t TConsoleUiHost::MessageDlg(const std::string& text, std::uint8_t, std::uint16_t buttons, std::int32_t,
                                        std::int32_t) {
  std::fprintf(err_, "%s\n", Cp1251ToUtf8(text).c_str());
  std::fflush(err_);
  return UnattendedAnswer(buttons);
}

std::int32_t LangMessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                            std::int32_t help_context, std::int32_t auto_close_seconds) {
  TUiHost* host = UiHost();
  if (!host) return UnattendedAnswer(buttons);
  return host->MessageDlg(text, kind, buttons, help_context, auto_close_seconds);
}

}  // namespace tarnel
