#pragma once
// The command-line batch mode of the reports: started instead of the main window when
// the program has parameters, over the loaded plant tree; its result is the exit
// status. Installed by the program (BatchMode()); without it the
// program with parameters says so and ends.
#include <string>
#include <vector>

namespace tarnel {

// The batch mode of the reports over the loaded plant tree; its result is the exit
// status. headless: no display, the batch mode then speaks on the console.
using TBatchModeFn = int (*)(const std::vector<std::string>& params, bool headless);

inline TBatchModeFn& BatchMode() {
  static TBatchModeFn run = nullptr;
  return run;
}

}  // namespace tarnel
