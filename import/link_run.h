#pragma once
// The reading session as a whole: open the one reading window over the link object,
// show it modally, close it; and the data kinds a device type may deliver, written
// into the link settings file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "import/link/link_params.h"

namespace tarnel {

class TImportMainModel;
class TImportCollector;

// The window of a session, made by ReadingWindows() around the session's logic.
class TReadingWindow {
 public:
  virtual ~TReadingWindow() = default;
  // Shows it modally; the modal result.
  virtual std::int32_t ShowModal() = 0;
};

// The reading session's window, made around the session's logic.
using TReadingWindowFactory = std::function<std::unique_ptr<TReadingWindow>(TImportMainModel& model)>;
// The installed factory; none: no session can be opened.
inline TReadingWindowFactory& ReadingWindows() {
  static TReadingWindowFactory make;
  return make;
}

// 2 when a window exists, -66 without the settings file, -200 when the window could
// not be made; otherwise the link object's opener (1 created, 2 it existed).
std::int32_t CreateImportMainDlg(const char* settings_path, const char* work_dir, const TLinkTypeEntry* pairs,
                                 std::int32_t count);
// Frees what the matching open made and drops its reference to the link object.
void FreeImportMainDlg(std::int32_t answer);
// The session's logic while a window exists.
TImportMainModel* ImportMainModel();

// The import road from the instruments: the settings file is dir + "LINK.INI"
// (created with the defaults when missing), the work folder dir + "temp", the data
// kinds of every family with an importer written into it. 1 when the reading session
// ended with OK and at least one record was appended; otherwise 2 or the session's
// own result.
std::int32_t ImportFromLinkDevices(const std::string& dir, TImportCollector& collector);
// The work folder of the reading under the program directory dir.
std::string LinkWorkDir(const std::string& dir);
// Removes from dir's work folder what downloads left that never ended (the run was
// ended by a signal or killed midway). Only for the run that holds dir's lock: no
// download of another is then under way there.
void RemoveUnfinishedDownloads(const std::string& dir);

// The settings path is a writable buffer of at least 256 characters; an empty one
// becomes the program's folder and "LINK.INI".
std::int32_t RunReadingSession(char* settings_path, void* unused, const char* work_dir, const TLinkTypeEntry* pairs,
                               std::int32_t count);
// 1 written, -66 no settings file, -67 it could not be written.
std::int32_t WriteDeviceTypes(char* settings_path, std::int32_t device_type, const std::int32_t* kinds,
                              std::int32_t count);

}  // namespace tarnel
