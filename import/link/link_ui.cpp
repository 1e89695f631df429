/*
 * Default forwarding of the link's user interface: the base event-loop hook, and free functions
 * that fall back when no interface is installed.
 */
#include "import/link/link_ui.h"

#include "platform/clock.h"

namespace tarnel {

void TLinkUi::ProcessMessages() { tarnel::ProcessMessages(); }

std::int32_t LinkMessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) {
  TLinkUi* ui = LinkUi();
  return ui ? ui->MessageBox(text, type, buttons) : 2;
}

void LinkProcessMessages() {
  if (TLinkUi* ui = LinkUi())
    ui->ProcessMessages();
  else
    ProcessMessages();
}

}  // namespace tarnel
