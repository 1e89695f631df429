#pragma once
// Hands written documents and folders to the desktop: QDesktopServices passes
// file:// URLs to xdg-open, and xdg-mime tells whether a program takes a type. A
// missing opener never counts as a program: without xdg-open on the PATH nothing
// can be handed over, and the caller tells the user where the file is. Without a
// display nothing is launched.
#include <filesystem>
#include <string>

namespace tarnel {

// The desktop's opener (xdg-open) is on the PATH.
bool DesktopHasOpener();
// There is an opener, and xdg-mime names a default program for files of the MIME
// type (where xdg-mime is missing, the opening itself decides; one that gives no
// answer within 5 s names none).
bool DesktopHasDefaultProgram(const char* mime_type);
// Opens the file in the desktop's program for its MIME type; false when there is
// none or it did not start. Without a display nothing is launched and a file that a
// program would take counts as opened.
bool DesktopOpenDocument(const std::filesystem::path& file, const char* mime_type);
// Shows the folder in the desktop's file manager; false when xdg-mime names none for
// "inode/directory" or it did not start, and always without a display.
bool DesktopOpenFolder(const std::filesystem::path& folder);
// Opens a URL (help pages) in the program for the MIME type, as DesktopOpenDocument.
bool DesktopOpenUrl(const std::string& url, const char* mime_type);
// The user's documents folder, the home folder where the desktop names none.
std::filesystem::path DesktopDocumentsFolder();

}  // namespace tarnel
