// Whether a start may show windows, and on which platforms a start that must not end
// for want of a display asks Qt to start: one rule over the environment, for the
// window program, the batch mode and libLink.so's windows alike.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnel::test {
namespace {

TEST(DisplayRuleTest, OnlyPlatformsThatCanStartAreTriedAndOffscreenIsBehindThem) {
  struct TCase {
    const char *Platform, *X, *Wayland;
    bool Drm;
    const char* Platforms;
    bool Named;
    bool Framebuffer = false, FbOnDrm = false;
  };
  const TCase cases[] = {
      // None chosen: X, then Wayland, on their display named.
      {"", ":0", "", false, "xcb;offscreen", true},
      {"", "", "wayland-0", false, "wayland;offscreen", true},
      {"", ":0", "wayland-0", false, "xcb;wayland;offscreen", true},
      {"", "", "", false, "offscreen", false},
      // Those that draw nowhere, also with options or first of a list, are the last tried.
      {"offscreen", ":0", "", false, "offscreen", false},
      {"minimal", ":0", "", false, "minimal", false},
      {"offscreen:fontengine=freetype", ":0", "", false, "offscreen:fontengine=freetype", false},
      {"minimal;xcb", ":0", "", false, "minimal", false},
      {"xcb;offscreen", ":0", "", false, "xcb;offscreen", true},
      {"xcb;offscreen", "", "", false, "offscreen", false},
      {"xcb:nograb", ":0", "", false, "xcb:nograb;offscreen", true},
      {"offscreenish", "", "", false, "offscreenish;offscreen", true},
      // X and Wayland start only on their own display.
      {"xcb", "", "", false, "offscreen", false},
      {"xcb", "", "wayland-0", false, "offscreen", false},
      {"wayland", "", "", false, "offscreen", false},
      {"wayland", ":0", "", false, "offscreen", false},
      {"wayland-egl", "", "wayland-0", false, "wayland-egl;offscreen", true},
      {"wayland;xcb", "", "", false, "offscreen", false},
      {"wayland;xcb", ":0", "", false, "xcb;offscreen", true},
      {"wayland;xcb", "", "wayland-0", false, "wayland;offscreen", true},
      // eglfs ends the process where it has no DRM device: it is never tried there.
      {"eglfs", "", "", false, "offscreen", false},
      {"eglfs", ":0", "wayland-0", false, "offscreen", false},
      {"eglfs;xcb", ":0", "", false, "xcb;offscreen", true},
      {"eglfs", "", "", true, "eglfs;offscreen", true},
      {"xcb;eglfs", "", "", true, "eglfs;offscreen", true},
      // linuxfb starts without its framebuffer, with no screen; one named is taken at its
      // word (the started application answers whether it has a screen).
      {"linuxfb", ":0", "wayland-0", false, "offscreen", false},
      {"linuxfb;xcb", ":0", "", true, "xcb;offscreen", true},
      {"linuxfb", "", "", false, "linuxfb;offscreen", true, true},
      {"linuxfb:fb=/dev/fb1", "", "", false, "linuxfb:fb=/dev/fb1;offscreen", true},
      {"linuxfb", "", "", true, "linuxfb;offscreen", true, false, true},
      {"linuxfb", "", "", false, "offscreen", false, true, true},
      // Empty entries name nothing.
      {";;xcb;", ":0", "", false, "xcb;offscreen", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Platform) + " / " + c.X + " / " + c.Wayland + (c.Drm ? " / DRM" : "") +
                 (c.Framebuffer ? " / fb" : "") + (c.FbOnDrm ? " / on DRM" : ""));
    const TDisplayEnvironment env{c.Platform, c.X, c.Wayland, c.Drm, c.Framebuffer, c.FbOnDrm};
    EXPECT_EQ(PlatformsToStart(env), c.Platforms);
    EXPECT_EQ(DisplayNamed(env), c.Named);
  }
  // The name Qt reports once started.
  EXPECT_TRUE(PlatformDrawsNowhere("offscreen"));
  EXPECT_TRUE(PlatformDrawsNowhere("minimal"));
  EXPECT_FALSE(PlatformDrawsNowhere("xcb"));
  EXPECT_FALSE(PlatformDrawsNowhere(""));
}

// Sets a variable for the length of a scope and puts it back after it.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    Set(value);
  }
  ~TScopedVariable() { Set(saved_ ? saved_->c_str() : nullptr); }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

 private:
  void Set(const char* value) const {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DisplayRuleTest, TheEnvironmentIsTheProcesssOwn) {
  const TScopedVariable platform("QT_QPA_PLATFORM", "wayland;xcb"), x("DISPLAY", nullptr),
      wayland("WAYLAND_DISPLAY", "wayland-7");
  const TDisplayEnvironment env = CurrentDisplayEnvironment();
  EXPECT_EQ(env.Platform, "wayland;xcb");
  EXPECT_EQ(env.XDisplay, "");
  EXPECT_EQ(env.WaylandDisplay, "wayland-7");
  EXPECT_TRUE(DisplayNamed());
}

}  // namespace
}  // namespace tarnel::test
