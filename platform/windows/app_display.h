#pragma once
// Whether the Qt application that runs can show a window, the end of the display rule
// of platform/display.h: a platform may start with no screen (linuxfb without its
// framebuffer), and a display named that cannot be reached leaves Qt on offscreen.
namespace tarnel {

// A GUI application runs and has a screen to place a window on.
bool AppHasScreen();
// A GUI application runs on a platform that draws somewhere, with a screen.
bool AppShowsWindows();
// A GUI application runs that can show no window.
bool AppWithoutDisplay();

}  // namespace tarnel
