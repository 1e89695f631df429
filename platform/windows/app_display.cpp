/*
 * Each answer builds on the previous one: a GUI application, then a primary screen, then a
 * platform that draws somewhere.
 */
#include "platform/windows/app_display.h"

#include <QGuiApplication>

#include "platform/display.h"

namespace tarnel {

namespace {

// False both for a console-only QCoreApplication and when no application exists yet.
bool GuiAppRuns() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

bool AppHasScreen() { return GuiAppRuns() && QGuiApplication::primaryScreen(); }

bool AppShowsWindows() {
  return AppHasScreen() && !PlatformDrawsNowhere(QGuiApplication::platformName().toStdString());
}

bool AppWithoutDisplay() { return GuiAppRuns() && !AppShowsWindows(); }

}  // namespace tarnel
