#pragma once
// Stands in for HTML Help: each language has one HTML help file with an anchor
// "context-N" per help context; a request opens file://<file>#context-N in the
// desktop's browser. The opening itself is a seam: the program installs one that
// goes through the desktop (QDesktopServices), tests install one that records the
// request. Like the HTML help hook, requests for a context that come within 2000 ms
// of the last one handled are dropped (F1 held down, a double click on Help).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tarnel {

// Opens a URL (help files, the about box's links); true when the desktop took it.
using TUrlOpener = std::function<bool(const std::string& url)>;
// Where help files go; none: help cannot be shown.
inline TUrlOpener& HelpOpener() {
  static TUrlOpener open;
  return open;
}
// Where the about box's links go; none: the desktop.
inline TUrlOpener& LinkOpener() {
  static TUrlOpener open;
  return open;
}

// The anchor of a help context in the help files.
std::string HelpContextAnchor(std::int32_t context);
// file:// URL of the absolute, percent-encoded path; with "#context-N" when context > 0.
std::string HelpFileUrl(const std::filesystem::path& help_file, std::int32_t context);

// The viewer is HelpOpener(); without one requests fail.
// Milliseconds of a steady clock; null: std::chrono::steady_clock.
using THelpClock = std::function<std::int64_t()>;
void SetHelpClock(THelpClock clock);
// Forgets the last request (tests).
void ResetHelpRequests();

// The help file can be shown: its name is not empty and the file exists.
bool HelpIsReady(const std::filesystem::path& help_file);
// A help-context request (F1, a Help button). True when the request was handled:
// shown, or dropped as a repeat within 2000 ms; false when no help could be shown.
bool ShowHelpContext(const std::filesystem::path& help_file, std::int32_t context);
// The contents: the help file from its top.
bool ShowHelpContents(const std::filesystem::path& help_file);

}  // namespace tarnel
