#include "machine_dialogs.h"

namespace tarnel {
namespace {
TMachineDialogs* g_dialogs = nullptr;
}

TMachineDialogs* MachineDialogs() { return g_dialogs; }
void SetMachineDialogs(TMachineDialogs* dialogs) { g_dialogs = dialogs; }

}  // namespace tarnel
