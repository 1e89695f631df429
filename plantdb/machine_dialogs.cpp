/*
 * Gives the machine dialogs held by the program hosts.
 */
#include "plantdb/machine_dialogs.h"

#include "platform/program_hosts.h"

namespace tarnel {

TMachineDialogs* MachineDialogs() { return ProgramHosts().MachineDialogs; }

}  // namespace tarnel
