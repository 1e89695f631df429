/*
 * Lays out the localized message dialog in pixels. Dialog-unit constants are scaled by the font's
 * average character size. Button widths are measured once per kind and cached until
 * ResetMessageButtonWidths. The text wraps at half the screen width, with the icon to its left.
 * The buttons are centred in one row below. TMessageCountdown builds the auto-close caption.
 */
#include "plantdb/message_layout.h"

#include <algorithm>
#include <cstdlib>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"

namespace tarnel {
namespace {

struct TButtonKind {
  const char* Name;
  std::int32_t ModalResult;
};
// Indexed by button bit; the order must match bits 0..10 and the captions 25/(5 + bit).
constexpr std::array<TButtonKind, kMessageButtonKinds> kButtonKinds = {{
    {"Yes", mrYes},
    {"No", mrNo},
    {"OK", mrOk},
    {"Cancel", mrCancel},
    {"Abort", mrAbort},
    {"Retry", mrRetry},
    {"Ignore", mrIgnore},
    {"All", mrAll},
    {"NoToAll", mrNoToAll},
    {"YesToAll", mrYesToAll},
    {"Help", mrNone},
}};

// Dialog units, as the platform's message dialog has them.
constexpr int kHorzMargin = 8, kVertMargin = 8, kHorzSpacing = 10, kVertSpacing = 10;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonSpacing = 4;
constexpr int kIconSize = 32;

// Zero means the kind's caption has not been measured yet.
std::array<int, kMessageButtonKinds> g_button_widths{};

}  // namespace

// The product is taken in 64 bits so it cannot overflow, and halves round away from zero; a zero
// divisor gives -1. Example: MulDiv(10, 7, 4) = (70 + 2) / 4 = 18.
int MulDiv(int n, int num, int den) {
  if (den == 0) return -1;
  const long long p = static_cast<long long>(n) * num;
  const long long half = std::llabs(den) / 2;
  const bool negative = (p < 0) != (den < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(den);
  return static_cast<int>(negative ? -q : q);
}

TMessageMetrics::TSize GetAveCharSize(const TMessageMetrics& m) {
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  TMessageMetrics::TSize s = m.TextExtent(letters);
  // The height stays the measured line height.
  s.Width /= 52;
  return s;
}

std::string MessageKindCaption(std::uint8_t kind, const std::string& app_title) {
  return kind < mtCustom ? LangText(25, kind) : app_title;
}

void ResetMessageButtonWidths() { g_button_widths.fill(0); }

TMessageLayout CreateLangMessageDialog(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                       const TMessageMetrics& m, const std::string& app_title) {
  const TMessageMetrics::TSize du = GetAveCharSize(m);
  // Horizontal units are quarters of the average width, vertical ones eighths of the height.
  // Example: 7 by 16 gives a margin of 14 and a button height of 28.
  const int horz_margin = MulDiv(kHorzMargin, du.Width, 4);
  const int vert_margin = MulDiv(kVertMargin, du.Height, 8);
  const int horz_spacing = MulDiv(kHorzSpacing, du.Width, 4);
  const int vert_spacing = MulDiv(kVertSpacing, du.Height, 8);
  int button_width = MulDiv(kButtonWidth, du.Width, 4);
  const int button_height = MulDiv(kButtonHeight, du.Height, 8);
  const int button_spacing = MulDiv(kButtonSpacing, du.Width, 4);

  int count = 0;
  for (int b = 0; b < kMessageButtonKinds; ++b) {
    if (!(buttons & (1u << b))) continue;
    ++count;
    // Caption width plus 8. The widest caption among the chosen buttons widens every button.
    if (g_button_widths[b] == 0) g_button_widths[b] = m.TextExtent(LangText(25, 5 + b)).Width + 8;
    button_width = std::max(button_width, g_button_widths[b]);
  }

  TMessageLayout l;
  l.Kind = kind;
  l.HasIcon = kind < mtCustom;
  const TMessageMetrics::TSize text_rect = m.WrappedTextExtent(text, m.ScreenWidth() / 2);
  int icon_text_width = text_rect.Width;
  int icon_text_height = text_rect.Height;
  if (l.HasIcon) {
    // The icon stays 32 pixels, unscaled.
    icon_text_width += kIconSize + horz_spacing;
    icon_text_height = std::max(icon_text_height, kIconSize);
  }
  // Example: 3 buttons 75 wide with spacing 7 give 239.
  const int group_width = count > 0 ? count * button_width + (count - 1) * button_spacing : 0;
  l.ClientWidth = std::max(icon_text_width, group_width) + 2 * horz_margin;
  l.ClientHeight = icon_text_height + button_height + vert_spacing + 2 * vert_margin;
  l.Caption = MessageKindCaption(kind, app_title);
  if (l.HasIcon) l.Icon = {horz_margin, vert_margin, kIconSize, kIconSize};
  // The text starts after the icon and spacing, or at the margin without an icon.
  l.Message = {icon_text_width - text_rect.Width + horz_margin, vert_margin, text_rect.Width, text_rect.Height};

  // Default is OK, else Yes, else bit 5. Cancel is Cancel, else No, else OK, so a lone OK button
  // is both.
  const int default_bit = buttons & mbOK ? 2 : buttons & mbYes ? 0 : 5;
  const int cancel_bit = buttons & mbCancel ? 3 : buttons & mbNo ? 1 : 2;
  // Centres the button row; the integer halving may leave one pixel more on the right.
  int x = (l.ClientWidth - group_width) / 2;
  const int y = icon_text_height + vert_margin + vert_spacing;
  for (int b = 0; b < kMessageButtonKinds; ++b) {
    if (!(buttons & (1u << b))) continue;
    TMessageButton btn;
    btn.Bit = b;
    btn.Name = kButtonKinds[b].Name;
    btn.Caption = LangText(25, 5 + b);
    btn.ModalResult = kButtonKinds[b].ModalResult;
    btn.Default = b == default_bit;
    btn.Cancel = b == cancel_bit;
    btn.Bounds = {x, y, button_width, button_height};
    l.Buttons.push_back(btn);
    x += button_width + button_spacing;
  }
  return l;
}

std::string TMessageCountdown::Start(const std::string& caption, int seconds) {
  saved_caption_ = caption;
  remaining_ = seconds;
  return Show();
}

std::string TMessageCountdown::Tick() {
  // The count can go below zero; Expired treats zero and below as done.
  --remaining_;
  return Show();
}

std::string TMessageCountdown::Show() { return saved_caption_ + " (" + std::to_string(remaining_) + ")"; }

}  // namespace tarnel
