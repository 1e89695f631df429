/*
 * Tests the platform-free message dialog logic. CreateLangMessageDialog turns a button bit set, a
 * kind and a text into a TMessageLayout. The layout holds captions, default and cancel flags,
 * modal results and pixel bounds, all measured through a TMessageMetrics. The fake metrics fix
 * characters at 7 by 13 and record the wrap width asked for. Button widths, once measured, are
 * kept across calls, so both SetUp and TearDown reset them. TMessageCountdown and MulDiv are
 * tested on their own.
 */
#include "plantdb/message_layout.h"

#include <gtest/gtest.h>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "tests/support/shared_state.h"

namespace tarnel {
namespace {

// Characters 7 wide, lines 13 high; wrapped text breaks at max_width.
class TFixedMetrics : public TMessageMetrics {
 public:
  TSize TextExtent(const std::string& t) const override { return {7 * static_cast<int>(t.size()), 13}; }
  // Each line holds max_width / 7 characters, at least one. For 300 characters at 512 that is 73
  // per line and 5 lines, so the result is 511 by 65.
  TSize WrappedTextExtent(const std::string& t, int max_width) const override {
    last_max_width = max_width;
    const int per_line = std::max(1, max_width / 7);
    const int n = static_cast<int>(t.size());
    const int lines = std::max(1, (n + per_line - 1) / per_line);
    return {std::min(n, per_line) * 7, lines * 13};
  }
  int ScreenWidth() const override { return 1024; }
  mutable int last_max_width = 0;
};

class MessageDlgLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLangTexts();
    ResetMessageButtonWidths();
  }
  void TearDown() override {
    ResetSharedState();
    ResetMessageButtonWidths();
  }
  TFixedMetrics m_;
};

TEST_F(MessageDlgLogic, DefaultAndEscButtonsOfTheSetsInUse) {
  struct TCase {
    std::uint16_t set;
    const char* names;
    const char* default_name;  // "" none
    const char* cancel_name;
  };
  // Bits follow the button order Yes 0, No 1, OK 2, Cancel 3 up to Help 10, so 0x403 is Yes, No
  // and Help. The cases show Cancel chosen over No and OK for Esc, and OK over Yes and Retry for
  // the default. With none of them present, that role is left empty.
  const TCase cases[] = {
      {0x004, "OK", "OK", "OK"},
      {0x404, "OK Help", "OK", "OK"},
      {0x403, "Yes No Help", "Yes", "No"},
      {0x40C, "OK Cancel Help", "OK", "Cancel"},
      {0x460, "Retry Ignore Help", "Retry", ""},
      {0x468, "Cancel Retry Ignore Help", "Retry", "Cancel"},
      {0x448, "Cancel Ignore Help", "", "Cancel"},
      {0x048, "Cancel Ignore", "", "Cancel"},
      {0x3FF, "Yes No OK Cancel Abort Retry Ignore All NoToAll YesToAll", "OK", "Cancel"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.names);
    const TMessageLayout l = CreateLangMessageDialog("Text", mtWarning, c.set, m_, "Tarnel");
    std::string names, def, cancel;
    for (const auto& b : l.Buttons) {
      names += (names.empty() ? "" : " ") + b.Name;
      if (b.Default) def += b.Name;
      if (b.Cancel) cancel += b.Name;
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(def, c.default_name);
    EXPECT_EQ(cancel, c.cancel_name);
  }
}

TEST_F(MessageDlgLogic, ButtonsCarryCaptionsOfGroup25AndTheirModalResults) {
  const TMessageLayout l = CreateLangMessageDialog("Text", mtConfirmation, 0x7FF, m_, "Tarnel");
  ASSERT_EQ(l.Buttons.size(), 11u);
  // Help's modal result is 0, so pressing Help does not end the dialog.
  const std::int32_t results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
  const char* captions[] = {"Yes",    "No",  "Ok",        "Cancel",     "Abort", "Retry",
                            "Ignore", "All", "No to all", "Yes to all", "Help"};
  for (int b = 0; b < 11; ++b) {
    EXPECT_EQ(l.Buttons[b].Bit, b);
    EXPECT_EQ(l.Buttons[b].ModalResult, results[b]);
    EXPECT_EQ(l.Buttons[b].Caption, captions[b]);
  }
  EXPECT_EQ(l.Caption, "Confirm");
  EXPECT_TRUE(l.HasIcon);
}

TEST_F(MessageDlgLogic, LaysOutInDialogUnitsOfTheFont) {
  // cw 7, ch 13: margins 14 and 13, spacings 18 and 16, buttons 88 x 23, 7 apart.
  const TMessageLayout e = CreateLangMessageDialog("Hi", mtError, mbOK, m_, "Tarnel");
  EXPECT_EQ(e.Caption, "Error");
  // The button decides the width: 88 plus two 14 margins is 116, wider than the 92 the text needs.
  EXPECT_EQ(e.ClientWidth, 116);
  // That is the 32-high icon, the 23-high button, the 16 gap above it and the two 13 margins.
  EXPECT_EQ(e.ClientHeight, 32 + 23 + 16 + 2 * 13);
  EXPECT_EQ(e.Icon.Left, 14);
  EXPECT_EQ(e.Icon.Top, 13);
  // The message starts after a 14 margin, the 32-wide icon and an 18 gap.
  EXPECT_EQ(e.Message.Left, 64);
  EXPECT_EQ(e.Message.Top, 13);
  EXPECT_EQ(e.Message.Width, 14);
  ASSERT_EQ(e.Buttons.size(), 1u);
  EXPECT_EQ(e.Buttons[0].Bounds.Left, 14);
  EXPECT_EQ(e.Buttons[0].Bounds.Top, 32 + 13 + 16);
  EXPECT_EQ(e.Buttons[0].Bounds.Width, 88);
  EXPECT_EQ(e.Buttons[0].Bounds.Height, 23);

  // The custom kind: no icon, the application's title; OK is default and answers Esc.
  const TMessageLayout c = CreateLangMessageDialog("Hi", mtCustom, mbOK, m_, "Tarnel");
  EXPECT_FALSE(c.HasIcon);
  EXPECT_EQ(c.Caption, "Tarnel");
  EXPECT_EQ(c.ClientHeight, 13 + 23 + 16 + 2 * 13);
  EXPECT_EQ(c.Message.Left, 14);
  EXPECT_TRUE(c.Buttons[0].Default && c.Buttons[0].Cancel);

  // Three buttons centred under a short text: the group is 3 * 88 + 2 * 7 wide.
  const TMessageLayout y = CreateLangMessageDialog("Hi", mtConfirmation, 0x403, m_, "Tarnel");
  // Three 88-wide buttons 7 apart make 278, plus two 14 margins.
  EXPECT_EQ(y.ClientWidth, 278 + 28);
  EXPECT_EQ(y.Buttons[0].Bounds.Left, 14);
  EXPECT_EQ(y.Buttons[1].Bounds.Left, 14 + 95);
  EXPECT_EQ(y.Buttons[2].Bounds.Left, 14 + 190);

  // A long text wraps at half the screen width.
  const TMessageLayout w = CreateLangMessageDialog(std::string(300, 'w'), mtWarning, mbOK, m_, "Tarnel");
  // The wrap width is half of the 1024-wide screen.
  EXPECT_EQ(m_.last_max_width, 512);
  EXPECT_EQ(w.Message.Width, 511);
  EXPECT_EQ(w.Message.Height, 13 * 5);
  // The width is the 511 text, the 32 icon, the 18 gap and two 14 margins.
  EXPECT_EQ(w.ClientWidth, 511 + 32 + 18 + 28);
}

TEST_F(MessageDlgLogic, ButtonWidthIsMeasuredOnceAndKeptForTheRun) {
  SetLangText(25, 7, "A much longer OK caption");  // 24 characters: 168 + 8
  EXPECT_EQ(CreateLangMessageDialog("x", mtError, mbOK, m_, "").Buttons[0].Bounds.Width, 176);
  SetLangText(25, 7, "OK");
  // The width stays 176 after the caption shrinks, because it was measured once and is kept for
  // the run.
  EXPECT_EQ(CreateLangMessageDialog("x", mtError, mbOK, m_, "").Buttons[0].Bounds.Width, 176);
  // Cancel has not been measured yet; the wider OK sets the width of both.
  const TMessageLayout l = CreateLangMessageDialog("x", mtError, mbOK | mbCancel, m_, "");
  EXPECT_EQ(l.Buttons[1].Bounds.Width, 176);
  EXPECT_EQ(l.Buttons[1].Caption, "Cancel");
}

TEST(MessageCountdown, CountsDownInTheCaptionToZero) {
  // Start puts the seconds in the caption, and each Tick lowers them by one. Expired becomes true
  // only once 0 is shown.
  TMessageCountdown c;
  EXPECT_EQ(c.Start("Information", 6), "Information (6)");
  std::string caption;
  for (int i = 0; i < 5; ++i) {
    caption = c.Tick();
    EXPECT_FALSE(c.Expired());
  }
  EXPECT_EQ(caption, "Information (1)");
  EXPECT_EQ(c.Tick(), "Information (0)");
  EXPECT_TRUE(c.Expired());
}

TEST(MessageDlgMulDiv, RoundsToNearestAwayFromZero) {
  // 16.25 rounds to 16 and 87.5 to 88, and halves go away from zero, so -2.5 gives -3.
  EXPECT_EQ(MulDiv(10, 13, 8), 16);
  EXPECT_EQ(MulDiv(50, 7, 4), 88);
  EXPECT_EQ(MulDiv(14, 13, 8), 23);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
}

}  // namespace
}  // namespace tarnel
