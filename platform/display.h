#pragma once
// Whether a start can show windows, from its environment before Qt starts: the one
// rule of the program, its batch mode and libLink.so's windows. Once Qt has started,
// platform/windows/app_display.h says whether what started shows any.
#include <string>
#include <string_view>

namespace tarnel {

// What of the environment and the machine decides which Qt platform starts.
struct TDisplayEnvironment {
  // QT_QPA_PLATFORM: platforms by ";", each with or without ":options"; empty: none chosen.
  std::string Platform;
  std::string XDisplay;        // DISPLAY
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  bool DrmDevice = false;      // a DRM card under /dev/dri
  bool Framebuffer = false;    // /dev/fb0 (or /dev/graphics/fb0)
  bool LinuxFbOnDrm = false;   // QT_QPA_FB_DRM: linuxfb draws through the DRM card
};
// The process's own.
TDisplayEnvironment CurrentDisplayEnvironment();

// Whether a platform (its name as Qt reports it once started, or the first of a list
// as QT_QPA_PLATFORM gives it, with or without options) draws nowhere, so that nobody
// can answer a window.
bool PlatformDrawsNowhere(std::string_view platform);
// The platforms, as a QT_QPA_PLATFORM list, of a start that must never end for want of
// a display: those named that can start with a screen, in their order, or X then
// Wayland where none is named; then offscreen, which always starts. X and Wayland start
// only on their display named (one named that no server answers Qt passes over); eglfs
// only on a DRM device: without one it ends the process before Qt tries the next;
// linuxfb starts without its framebuffer, but with no screen.
std::string PlatformsToStart(const TDisplayEnvironment& env);
// Whether the platform such a start takes first draws somewhere. It may still start
// with no screen, or Qt may pass over a display that cannot be reached: AppShowsWindows
// answers once it has started.
bool DisplayNamed(const TDisplayEnvironment& env);
bool DisplayNamed();

}  // namespace tarnel
