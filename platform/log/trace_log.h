#pragma once
// A trace log file: pointed at a folder, it writes "<program file name>.log"
// there, first a line with the date and time, then each line as it comes,
// flushed at once so that the file tells what happened before a hang or a crash.
// A folder where the file cannot be opened leaves the log absent, silently.
#include <filesystem>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace tarnel {

class TTraceLog {
 public:
  TTraceLog();
  ~TTraceLog();
  TTraceLog(const TTraceLog&) = delete;
  TTraceLog& operator=(const TTraceLog&) = delete;

  // Closes the current file and opens the one in `folder` (appending, so the
  // trace of an earlier run stays); true when it is open.
  bool PointAt(const std::filesystem::path& folder);
  void Close();
  bool IsOpen() const { return static_cast<bool>(logger_); }
  const std::filesystem::path& FilePath() const { return path_; }
  void Write(const std::string& line);

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::filesystem::path path_;
};

// The trace log's file name: the running program file's name with ".log".
std::string TraceLogFileName();

}  // namespace tarnel
