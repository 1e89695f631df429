#include "ui_host.h"

#include <cstdio>

#include "text/codepage.h"

namespace tarnel {
namespace {
TUiHost* g_host = nullptr;
}

TUiHost* UiHost() { return g_host; }
void SetUiHost(TUiHost* host) { g_host = host; }

std::int32_t TConsoleUiHost::MessageDlg(const std::string& text, std::uint8_t, std::uint16_t, std::int32_t,
                                        std::int32_t) {
  std::fprintf(stderr, "%s\n", Cp1251ToUtf8(text).c_str());
  return mrCancel;
}

std::int32_t LangMessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                            std::int32_t help_context, std::int32_t auto_close_seconds) {
  if (!g_host) return mrCancel;
  return g_host->MessageDlg(text, kind, buttons, help_context, auto_close_seconds);
}

}  // namespace tarnel
