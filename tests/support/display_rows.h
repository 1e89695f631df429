#pragma once
// The Qt platforms a run may be given where no window can show, each with no display
// named and with displays named that no server answers, for the tests that start the
// built program or libLink.so's C host: whatever the row, the run ends as one without
// a display.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace tarnel::test {

struct TNoDisplayRow {
  std::string What;
  // Words for env(1) in a shell command, after DISPLAY, WAYLAND_DISPLAY and
  // QT_QPA_PLATFORM are unset.
  std::string Env;
};

// linuxfb given a framebuffer that is not there starts with no screen on any machine.
inline constexpr const char* kLinuxFbWithoutScreen = "linuxfb:fb=/dev/tarnel-none";

// Words for env(1) of a run on linuxfb: Qt's linuxfb plugin leaves its input handlers
// behind, which the leak check is told of in a file in dir.
inline std::string LinuxFbLeaksEnv(const std::filesystem::path& dir) {
  const std::filesystem::path suppressions = dir / "qt_linuxfb.supp";
  std::ofstream(suppressions) << "leak:libqlinuxfb.so\nleak:libinput.so\nleak:libxkbcommon.so\n";
  return "LSAN_OPTIONS=suppressions=" + suppressions.string();
}

// A platform whose device this machine has (linuxfb its framebuffer, eglfs a DRM card)
// would draw there: its rows are left out.
inline std::vector<TNoDisplayRow> NoDisplayRows(const std::filesystem::path& dir) {
  struct TPlatform {
    std::string Name, Env;
  };
  std::vector<TPlatform> platforms = {
      {"xcb", ""}, {"wayland", ""}, {"wayland;xcb", ""}, {kLinuxFbWithoutScreen, LinuxFbLeaksEnv(dir)}};
  std::error_code ec;
  if (!std::filesystem::exists("/dev/fb0", ec) && !std::filesystem::exists("/dev/graphics/fb0", ec))
    platforms.push_back({"linuxfb", ""});
  bool drm = false;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    drm = drm || it->path().filename().string().starts_with("card");
  if (!drm) platforms.push_back({"eglfs", ""});
  std::vector<TNoDisplayRow> rows;
  for (const TPlatform& p : platforms) {
    const std::string env = "'QT_QPA_PLATFORM=" + p.Name + "' " + p.Env;
    rows.push_back({p.Name + ", no display", env});
    rows.push_back(
        {p.Name + ", displays named that nobody answers", env + " DISPLAY=:197 WAYLAND_DISPLAY=tarnel-none"});
  }
  return rows;
}

}  // namespace tarnel::test
