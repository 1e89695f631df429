/*
 * One process-wide TProgramHosts, built empty on the first call and shared from then on.
 */
#include "platform/program_hosts.h"

namespace tarnel {

TProgramHosts& ProgramHosts() {
  static TProgramHosts hosts;
  return hosts;
}

}  // namespace tarnel
