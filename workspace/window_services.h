#pragma once
// Windows of other parts of the program that the tree window and the main window
// open (ProgramHosts().Windows); a command whose window is not installed is offered
// disabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "platform/program_hosts.h"

namespace tarnel {

class TAgregat;
class TZeh;
class TZamer;
class TRemont;
struct TFundDiagResult;

struct TNewRemontAnswer {
  std::vector<std::string> Lines;
  std::string Service;   // as typed; the caller trims and pads it
  std::string DateText;  // display form
};

TWorkspaceWindows& WorkspaceWindows();

// Moves the cut machine units, in order, into the workshop; a unit that cannot be
// placed stays in the list, and one message tells that some stayed.
void PasteCutMachines(std::vector<std::unique_ptr<TAgregat>>& cut, TZeh* zeh);

}  // namespace tarnel
