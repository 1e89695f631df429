// The program tarnel.
#include "batch_hook.h"
#include "batch_windows.h"
#include "main_window.h"

int main(int argc, char** argv) {
  tarnel::SetBatchMode(&tarnel::RunBatchModeWithUi);
  return tarnel::RunTarnel(argc, argv);
}
