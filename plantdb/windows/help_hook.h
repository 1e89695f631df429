#pragma once
// The help of the windows: help URLs go to the desktop (platform/windows/
// desktop_opener.h), and F1 asks the help layer for the help context of the focused
// widget or of the nearest parent that has one, in the language's help file.
#include <QWidget>
#include <cstdint>
#include <filesystem>

#include "platform/help.h"

class QApplication;

namespace tarnel {

// A window's or control's help context; 0 none.
void SetHelpContext(QWidget* w, std::int32_t context);
// The context of w or of its nearest parent that has one; 0 none.
std::int32_t HelpContextOf(const QWidget* w);

// The help of the context (0: the contents) from the language's help file; when
// nothing can show it, a message says so and where the help file is.
void ShowProgramHelp(const std::filesystem::path& help_file, std::int32_t context);

// The desktop as the help viewer (for HelpOpener()).
TUrlOpener DesktopHelpOpener();
// Puts the F1 filter on the application; the filter (deleting it removes it), null
// without an application.
QObject* CreateHelpKeyFilter(QApplication* app);

}  // namespace tarnel
