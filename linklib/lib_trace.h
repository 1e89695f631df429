#pragma once
// The library's trace of its transfers. Lines are "{hh:mm:ss} text"; they go to
// the trace log only while one is attached (tests attach one to read them).
#include <functional>
#include <string>

namespace tarnel::linklib {

using TTraceSink = std::function<void(const std::string& line)>;

void SetTraceSink(TTraceSink sink);
bool TraceLogExists();
void LinkTrace(const std::string& text);

}  // namespace tarnel::linklib
