#pragma once
// The layout logic of the localized message dialog, apart from any widget set: sizes
// in pixels from the dialog font's metrics, the caption of the kind, the buttons with
// their names, captions (group 25), modal results and default/cancel marks, and the
// caption countdown of the auto-close. The Qt dialog (windows/message_dialog.h) puts
// widgets where this says.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

constexpr int kMessageButtonKinds = 11;  // bits 0..10 of the button set
constexpr int kHelpButtonBit = 10;

// Text measurement in the dialog's font; texts are Windows-1251.
class TMessageMetrics {
 public:
  virtual ~TMessageMetrics() = default;
  struct TSize {
    int Width = 0;
    int Height = 0;
  };
  // The text drawn on one line.
  virtual TSize TextExtent(const std::string& text) const = 0;
  // The text word-wrapped at max_width with tabs expanded: right and bottom edges of
  // the rectangle from (0, 0) that it takes.
  virtual TSize WrappedTextExtent(const std::string& text, int max_width) const = 0;
  virtual int ScreenWidth() const = 0;
};

struct TMsgRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

struct TMessageButton {
  int Bit = 0;
  std::string Name;              // "Yes", "No", "OK", ... "Help"
  std::string Caption;           // text 25/(5 + bit)
  std::int32_t ModalResult = 0;  // 0 for Help, which does not close
  bool Default = false;
  bool Cancel = false;  // answers Esc
  TMsgRect Bounds;
};

struct TMessageLayout {
  std::string Caption;
  std::uint8_t Kind = 0;
  bool HasIcon = false;
  TMsgRect Icon;
  TMsgRect Message;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::vector<TMessageButton> Buttons;  // in bit order, left to right
};

// Windows' MulDiv: n * num / den rounded to the nearest integer.
int MulDiv(int n, int num, int den);
// Average character width (the 52 letters A..Z, a..z) and character height.
TMessageMetrics::TSize GetAveCharSize(const TMessageMetrics& m);

// Caption of a dialog kind: text 25/kind, the application's title for the custom kind.
std::string MessageKindCaption(std::uint8_t kind, const std::string& app_title);
// Lays the dialog out. Button widths are measured once per run (the first dialog that
// holds a button) and kept.
TMessageLayout CreateLangMessageDialog(const std::string& text, std::uint8_t kind, std::uint16_t buttons,
                                       const TMessageMetrics& m, const std::string& app_title);
// Forgets the measured button widths (tests).
void ResetMessageButtonWidths();

// The auto-close countdown shown in the caption: "<caption> (<seconds>)".
class TMessageCountdown {
 public:
  // Starts the count; the caption to show.
  std::string Start(const std::string& caption, int seconds);
  // One second passed; the caption to show. Expired() tells when to close.
  std::string Tick();
  bool Expired() const { return remaining_ <= 0; }

 private:
  std::string Show();
  std::string saved_caption_;
  int remaining_ = 0;
};

}  // namespace tarnel
