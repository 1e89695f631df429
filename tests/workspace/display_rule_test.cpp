// Whether a start may show windows: one rule over the environment, for the window
// program and the batch mode alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "workspace/program_start.h"

namespace tarnel::test {
namespace {

// Sets the three variables for a case and puts them back after it.
class TDisplayEnvironment {
 public:
  TDisplayEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
      if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
  }
  ~TDisplayEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
  }
  TDisplayEnvironment(const TDisplayEnvironment&) = delete;
  TDisplayEnvironment& operator=(const TDisplayEnvironment&) = delete;
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

 private:
  std::optional<std::string> saved_[std::size(kNames)];
};

TEST(DisplayRuleTest, APlatformThatDrawsNowhereOrCannotStartOrNoDisplayNamedMeansNoWindows) {
  using V = std::optional<std::string>;
  struct TCase {
    V Platform, Display, Wayland;
    bool Named;
  };
  const TCase cases[] = {
      {std::nullopt, ":0", std::nullopt, true},
      {std::nullopt, std::nullopt, "wayland-0", true},
      {std::nullopt, std::nullopt, std::nullopt, false},
      // Set but empty names nothing.
      {std::nullopt, "", "", false},
      {"", ":0", std::nullopt, true},
      {"offscreen", ":0", std::nullopt, false},
      {"minimal", ":0", std::nullopt, false},
      // With options, or first of a list: the platform Qt takes.
      {"offscreen:fontengine=freetype", ":0", std::nullopt, false},
      {"minimal;xcb", ":0", std::nullopt, false},
      {"xcb;offscreen", ":0", std::nullopt, true},
      {"wayland", std::nullopt, "wayland-0", true},
      {"offscreenish", std::nullopt, std::nullopt, true},
      // X and Wayland start only on their display: with none, Qt takes the next of the
      // list, or none at all.
      {"xcb", std::nullopt, std::nullopt, false},
      {"xcb", std::nullopt, "wayland-0", false},
      {"wayland", std::nullopt, std::nullopt, false},
      {"wayland", ":0", std::nullopt, false},
      {"wayland-egl", std::nullopt, std::nullopt, false},
      {"wayland;xcb", std::nullopt, std::nullopt, false},
      {"wayland;xcb", ":0", std::nullopt, true},
      {"wayland;xcb", std::nullopt, "wayland-0", true},
      {"xcb;offscreen", std::nullopt, std::nullopt, false},
      {"xcb;eglfs", std::nullopt, std::nullopt, true},
      {"xcb:nograb", ":0", std::nullopt, true},
  };
  const TDisplayEnvironment keep;
  for (const TCase& c : cases) {
    TDisplayEnvironment::Set("QT_QPA_PLATFORM", c.Platform);
    TDisplayEnvironment::Set("DISPLAY", c.Display);
    TDisplayEnvironment::Set("WAYLAND_DISPLAY", c.Wayland);
    EXPECT_EQ(DisplayNamed(), c.Named) << c.Platform.value_or("(unset)") << " / " << c.Display.value_or("(unset)")
                                       << " / " << c.Wayland.value_or("(unset)");
  }
  // The name Qt reports once started.
  EXPECT_TRUE(PlatformDrawsNowhere("offscreen"));
  EXPECT_TRUE(PlatformDrawsNowhere("minimal"));
  EXPECT_FALSE(PlatformDrawsNowhere("xcb"));
  EXPECT_FALSE(PlatformDrawsNowhere(""));
}

}  // namespace
}  // namespace tarnel::test
