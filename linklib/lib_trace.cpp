/*
 * Holds one replaceable trace sink and prefixes each line with the local time; with no sink
 * attached, LinkTrace does nothing.
 */
#include "lib_trace.h"

#include <ctime>

namespace tarnel::linklib {

namespace {
TTraceSink& Sink() {
  // The sink is function-local, so it is built on first use.
  static TTraceSink sink;
  return sink;
}
}  // namespace

void SetTraceSink(TTraceSink sink) { Sink() = std::move(sink); }
bool TraceLogExists() { return static_cast<bool>(Sink()); }

void LinkTrace(const std::string& text) {
  if (!Sink()) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char hms[16];
  std::strftime(hms, sizeof hms, "%H:%M:%S", &tm);
  Sink()(std::string(hms) + " " + text);
}

}  // namespace tarnel::linklib
