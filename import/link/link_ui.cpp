#include "link_ui.h"

#include "clock.h"

namespace tarnel {

namespace {
TLinkUi* g_ui = nullptr;
}

void TLinkUi::ProcessMessages() { tarnel::ProcessMessages(); }

TLinkUi* LinkUi() { return g_ui; }
void SetLinkUi(TLinkUi* ui) { g_ui = ui; }

std::int32_t LinkMessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) {
  return g_ui ? g_ui->MessageBox(text, type, buttons) : 2;
}

void LinkProcessMessages() {
  if (g_ui)
    g_ui->ProcessMessages();
  else
    ProcessMessages();
}

}  // namespace tarnel
