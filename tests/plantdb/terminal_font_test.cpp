/*
 * Checks that CreateTerminalFont gives an 18-pixel fixed-pitch face whose metrics hold every
 * box-drawing character OemToQString makes of the OEM bytes, with a line character as wide as a
 * letter, and that AnsiToQString and QStringToAnsi carry the same Cyrillic text both ways.
 */
#include "plantdb/windows/terminal_font.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

namespace tarnel {
namespace {

TEST(TerminalFont, ShowsCodePage866BoxDrawingInAMonospacedFace) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QFont font = CreateTerminalFont();
  EXPECT_TRUE(QFontInfo(font).fixedPitch());
  EXPECT_EQ(font.pixelSize(), 18);
  const QFontMetrics fm(font);
  const QString box = OemToQString("\xC9\xCD\xCB\xBB\xB3\xC4\xC5\xDA\xBF\xC0\xD9");
  EXPECT_EQ(box, QString::fromUtf8("╔═╦╗│─┼┌┐└┘"));
  for (const QChar c : box) EXPECT_TRUE(fm.inFont(c)) << int{c.unicode()};
  EXPECT_EQ(fm.horizontalAdvance(QChar(0x2500)), fm.horizontalAdvance(QLatin1Char('a')));
  EXPECT_EQ(AnsiToQString("\xD6\xE5\xF5"), QString::fromUtf8("Цех"));
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("Цех")), "\xD6\xE5\xF5");
}

}  // namespace
}  // namespace tarnel
