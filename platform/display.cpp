/*
 * Decides from environment variables and device files which Qt platforms a start can use, and
 * whether the first of them draws on a screen. CurrentDisplayEnvironment gathers the facts.
 * PlatformsToStart filters the requested or default list through CanStart and ends it with
 * offscreen. DisplayNamed checks the head of that list with PlatformDrawsNowhere.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarnel {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, the same as one set empty.
  return value ? value : "";
}

bool HasDrmCard() {
  std::error_code ec;
  // A missing /dev/dri stops the loop with an error, giving false.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("card")) return true;
  return false;
}

// One a framebuffer is named for is taken at its word: the started application
// answers whether it has a screen.
bool CanStart(std::string_view entry, const TDisplayEnvironment& env) {
  const std::string_view name = entry.substr(0, entry.find(':'));
  // An empty entry, as between the two separators of ";;", is dropped.
  if (name.empty()) return false;
  if (name == "xcb") return !env.XDisplay.empty();
  if (name.starts_with("wayland")) return !env.WaylandDisplay.empty();
  if (name == "eglfs") return env.DrmDevice;
  if (name == "linuxfb")
    return env.LinuxFbOnDrm ? env.DrmDevice : env.Framebuffer || entry.find("fb=") != std::string_view::npos;
  // Any other name, offscreen and minimal included, is kept.
  return true;
}

}  // namespace

TDisplayEnvironment CurrentDisplayEnvironment() {
  std::error_code ec;
  // With the error_code overload, a failed check counts as absent.
  const bool framebuffer = std::filesystem::exists("/dev/fb0", ec) || std::filesystem::exists("/dev/graphics/fb0", ec);
  return {Variable("QT_QPA_PLATFORM"),
          Variable("DISPLAY"),
          Variable("WAYLAND_DISPLAY"),
          HasDrmCard(),
          framebuffer,
          std::strtol(Variable("QT_QPA_FB_DRM").c_str(), nullptr, 0) != 0};
}

bool PlatformDrawsNowhere(std::string_view platform) {
  const std::string_view name = platform.substr(0, platform.find_first_of(";:"));
  return name == "offscreen" || name == "minimal";
}

std::string PlatformsToStart(const TDisplayEnvironment& env) {
  std::string_view list = env.Platform.empty() ? std::string_view("xcb;wayland") : std::string_view(env.Platform);
  std::string chosen;
  while (!list.empty()) {
    // The last entry has no ';', so the list's end bounds it.
    const std::size_t end = std::min(list.find(';'), list.size());
    const std::string_view entry = list.substr(0, end);
    // For "eglfs;xcb" with no DRM card and DISPLAY set, the result is "xcb;offscreen".
    list.remove_prefix(std::min(end + 1, list.size()));
    if (!CanStart(entry, env)) continue;
    chosen.append(entry).append(";");
    // One that draws nowhere always starts: nothing behind it is tried.
    if (PlatformDrawsNowhere(entry)) {
      // The trailing ';' goes: "minimal:x;xcb" yields "minimal:x".
      chosen.pop_back();
      return chosen;
    }
  }
  // When nothing qualifies, the whole list is just "offscreen".
  return chosen + "offscreen";
}

bool DisplayNamed(const TDisplayEnvironment& env) { return !PlatformDrawsNowhere(PlatformsToStart(env)); }

bool DisplayNamed() { return DisplayNamed(CurrentDisplayEnvironment()); }

}  // namespace tarnel
