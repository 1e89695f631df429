/*
 * Opens the print module on the first call only, and keeps its engine and the reason for any
 * failure in function statics for every later caller.
 */
#include <string>

#include "platform/dynlib.h"
#include "reports/texttable/windows/print_engine.h"

namespace tarnel {

TPrintEngine* ProgramPrintEngine(std::string* why) {
  static std::string reason;
  static TPrintEngine* const engine = [] {
    const auto fn =
        reinterpret_cast<TPrintEngineFn>(ProgramModuleExport(kPrintModuleFileName, kPrintEngineExport, reason));
    if (!fn) reason = "printing needs " + reason;
    return fn ? fn() : nullptr;
  }();
  if (!engine && why) *why = reason;
  return engine;
}

}  // namespace tarnel
