#include "machine_dialogs.h"

#include "program_hosts.h"

namespace tarnel {

TMachineDialogs* MachineDialogs() { return ProgramHosts().MachineDialogs; }

}  // namespace tarnel
