#pragma once
// The command-line batch mode of the reports: it reads the command line itself and
// writes the batch text reports over the loaded plant tree. Installed by the reports
// once they have it; without it the program with parameters says so and ends.
namespace tarnel {

using TBatchModeFn = void (*)();
void SetBatchMode(TBatchModeFn run);
TBatchModeFn BatchMode();

}  // namespace tarnel
