#pragma once
// The OEM "Terminal" font of the text views of code-page-866 texts: a monospaced
// face that has the box-drawing characters, 18 pixels high, 10 wide. The widgets get
// Unicode text through OemToQString, which keeps the box drawing that code page 866
// gives those bytes.
#include <QFont>
#include <QString>
#include <string_view>

namespace tarnel {

QFont CreateTerminalFont();
QString OemToQString(std::string_view oem);
// Windows-code-page text at the widget boundary.
QString AnsiToQString(std::string_view ansi);
std::string QStringToAnsi(const QString& s);

}  // namespace tarnel
