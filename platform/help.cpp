#include "platform/help.h"

#include <chrono>
#include <optional>

namespace tarnel {
namespace {

constexpr std::int64_t kRepeatMs = 2000;

THelpClock g_clock;
// Time of the last context request let through; empty until the first one or after
// ResetHelpRequests.
std::optional<std::int64_t> g_last_request;

std::int64_t NowMs() {
  if (g_clock) return g_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The slash stays so the path keeps its separators; every other byte, non-ASCII ones included,
// becomes %XX.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

bool Open(const std::filesystem::path& help_file, std::int32_t context) {
  const TUrlOpener& open = HelpOpener();
  if (!open || !HelpIsReady(help_file)) return false;
  return open(HelpFileUrl(help_file, context));
}

}  // namespace

std::string HelpContextAnchor(std::int32_t context) { return "context-" + std::to_string(context); }

std::string HelpFileUrl(const std::filesystem::path& help_file, std::int32_t context) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(help_file, ec);
  // A path that cannot be made absolute is used as given.
  if (ec) abs = help_file;
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : abs.lexically_normal().string()) {
    if (IsUnreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // A space, byte 0x20, becomes %20.
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  // Context 0 or below opens the file from its top, as ShowHelpContents does.
  if (context > 0) url += "#" + HelpContextAnchor(context);
  return url;
}

void SetHelpClock(THelpClock clock) { g_clock = std::move(clock); }
void ResetHelpRequests() { g_last_request.reset(); }

bool HelpIsReady(const std::filesystem::path& help_file) {
  std::error_code ec;
  return !help_file.empty() && std::filesystem::is_regular_file(help_file, ec);
}

bool ShowHelpContext(const std::filesystem::path& help_file, std::int32_t context) {
  const std::int64_t now = NowMs();
  // The window counts from the last request let through: requests at 0, 1500 and 2100 ms open at
  // 0, drop at 1500, and open again at 2100.
  if (g_last_request && now - *g_last_request < kRepeatMs) return true;
  // Recorded before opening, so a failed open also starts the window.
  g_last_request = now;
  return Open(help_file, context);
}

bool ShowHelpContents(const std::filesystem::path& help_file) { return Open(help_file, 0); }

}  // namespace tarnel
