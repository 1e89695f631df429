/*
 * Builds the fixed-pitch font of the text views and converts code-page text to and from QString by
 * way of UTF-8.
 */
#include "plantdb/windows/terminal_font.h"

#include "platform/text/codepage.h"

namespace tarnel {

QFont CreateTerminalFont() {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  // PreferMatch and fixed pitch steer font substitution to a monospaced face when the named one is
  // absent.
  f.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
  f.setFixedPitch(true);
  f.setPixelSize(18);
  f.setKerning(false);
  return f;
}

QString OemToQString(std::string_view oem) { return QString::fromStdString(Cp866ToUtf8(oem)); }

QString AnsiToQString(std::string_view ansi) { return QString::fromStdString(Cp1251ToUtf8(ansi)); }

std::string QStringToAnsi(const QString& s) { return Utf8ToCp1251(s.toStdString()); }

}  // namespace tarnel
