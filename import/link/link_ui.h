#pragma once
// What the link code needs of the user interface: its plain message box and
// letting the event loop run during a wait. The windows implement it; tests script
// it. Dialog types, button bits and modal results have the values of ui_host.h.
#include <cstdint>
#include <string>

namespace tarnel {

// Message box types.
enum : std::uint8_t { lmtWarning = 0, lmtError = 1, lmtInformation = 2, lmtConfirmation = 3 };

class TLinkUi {
 public:
  virtual ~TLinkUi() = default;
  // Shows the text (Windows-1251) modally with that type and button set (bits as
  // mbYes.. of ui_host.h); the modal result (mrOk..).
  virtual std::int32_t MessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) = 0;
  // Lets the event loop run once.
  virtual void ProcessMessages();
};

// The installed interface; none by default.
inline TLinkUi*& LinkUi() {
  static TLinkUi* ui = nullptr;
  return ui;
}

// The installed interface's message box; without one nothing is shown and the
// answer is 2 (cancel).
std::int32_t LinkMessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons);
// Lets the event loop run through the installed interface, else through the
// platform's hook.
void LinkProcessMessages();

}  // namespace tarnel
