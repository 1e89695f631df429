/*
 * The Qt host: messages go to the message dialog, the busy cursor stacks override cursors, and
 * events are pumped on request.
 */
#include "plantdb/windows/qt_ui_host.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "plantdb/windows/message_dialog.h"

namespace tarnel {

std::int32_t TQtUiHost::MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                   std::int32_t help_context, std::int32_t auto_close_seconds) {
  // main_window_ is a QPointer, so a destroyed main window yields null and the dialog falls back
  // to the active window.
  return ShowLangMessageDialog(text, kind, buttons, help_context, auto_close_seconds, main_window_.data(),
                               countdown_interval_ms_);
}

void TQtUiHost::BusyCursor(bool on) {
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_depth_;
  } else if (busy_depth_ > 0) {
    // This is reached only while overrides are outstanding, so an unmatched off is ignored.
    QGuiApplication::restoreOverrideCursor();
    --busy_depth_;
  }
}

void TQtUiHost::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace tarnel
