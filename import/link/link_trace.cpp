/*
 * Stamps trace lines with the local time and passes them to a process-wide log file and an
 * optional sink. Both are function-local statics, created on first use.
 */
#include "import/link/link_trace.h"

#include <ctime>

#include "platform/log/trace_log.h"

namespace tarnel {

namespace {
TTraceSink& Sink() {
  static TTraceSink sink;
  return sink;
}
TTraceLog& Log() {
  static TTraceLog log;
  return log;
}
}  // namespace

void SetTraceSink(TTraceSink sink) { Sink() = std::move(sink); }
bool PointTraceLog(const std::filesystem::path& folder) { return Log().PointAt(folder); }
void CloseTraceLog() { Log().Close(); }
std::filesystem::path TraceLogPath() { return Log().FilePath(); }
bool TraceLogExists() { return static_cast<bool>(Sink()) || Log().IsOpen(); }

void LinkTrace(const std::string& text) {
  // When neither is present, no time is formatted.
  if (!TraceLogExists()) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own tm rather than shared static storage.
  localtime_r(&now, &tm);
  char hms[16];
  std::strftime(hms, sizeof hms, "%H:%M:%S", &tm);
  const std::string line = std::string(hms) + " " + text;
  Log().Write(line);
  if (Sink()) Sink()(line);
}

}  // namespace tarnel
