#pragma once
// The help of the windows: help URLs go to the desktop (QDesktopServices, which hands
// file:// URLs to xdg-open), and F1 asks the help layer for the help context of the
// focused widget or of the nearest parent that has one, in the language's help file.
#include <QWidget>
#include <cstdint>

class QApplication;

namespace tarnel {

// A window's or control's help context; 0 none.
void SetHelpContext(QWidget* w, std::int32_t context);
// The context of w or of its nearest parent that has one; 0 none.
std::int32_t HelpContextOf(const QWidget* w);

// Installs the desktop as the help layer's viewer and the F1 filter on the application;
// the filter (deleting it removes it), null without an application.
QObject* InstallQtHelp(QApplication* app);

}  // namespace tarnel
