#pragma once
// The command-line batch mode of the reports: started instead of the main window when
// the program has parameters, over the loaded plant tree; its result is the exit
// status. Installed by the program (ProgramHosts().BatchMode); without it the
// program with parameters says so and ends.
#include "platform/program_hosts.h"

namespace tarnel {

TBatchModeFn BatchMode();

}  // namespace tarnel
