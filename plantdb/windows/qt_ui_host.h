#pragma once
// The program's TUiHost: messages in the Qt message dialog, the hourglass as nested
// override cursors, and the event loop run on request.
#include <QPointer>
#include <QWidget>

#include "plantdb/ui_host.h"

namespace tarnel {

class TQtUiHost : public TUiHost {
 public:
  // Messages are centred on main_window once it is set.
  explicit TQtUiHost(QWidget* main_window = nullptr) : main_window_(main_window) {}
  void SetMainWindow(QWidget* w) { main_window_ = w; }
  // One countdown step of an auto-closing message (1000 ms; tests shorten it).
  void SetCountdownInterval(int ms) { countdown_interval_ms_ = ms; }

  std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help_context,
                          std::int32_t auto_close_seconds) override;
  void BusyCursor(bool on) override;
  void ProcessMessages() override;

 private:
  QPointer<QWidget> main_window_;
  int countdown_interval_ms_ = 1000;
  int busy_depth_ = 0;
};

}  // namespace tarnel
