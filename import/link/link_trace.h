#pragma once
// The trace of the link's transfers. Lines are "{hh:mm:ss} text"; they go to the
// trace log file while one is open (the link library opens one) and to a sink while
// one is attached (tests attach one to read them). Without either nothing is traced.
#include <filesystem>
#include <functional>
#include <string>

namespace tarnel {

using TTraceSink = std::function<void(const std::string& line)>;

void SetTraceSink(TTraceSink sink);
// Points the trace log file at `folder` (the reading window points it at the
// host program's folder); it stays there until pointed again or closed.
bool PointTraceLog(const std::filesystem::path& folder);
void CloseTraceLog();
std::filesystem::path TraceLogPath();
bool TraceLogExists();
void LinkTrace(const std::string& text);

}  // namespace tarnel
