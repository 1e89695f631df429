/*
 * Gives reports the machine of a measurement, refusing one without a machine unit or type, and the
 * four header values every machine report opens with.
 */
#include "reports/content/report_header.h"

#include "plantdb/agregat.h"
#include "plantdb/zamer.h"
#include "reports/report_lists.h"

namespace tarnel {

const TAgregat& ReportMachineOf(const TZamer& zamer) {
  const auto* machine = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  // A machine that is no TAgregat fails the same way as one without a type.
  if (!machine || !machine->GetNss()) throw TReportDataError("the measurement has no machine type");
  return *machine;
}

std::vector<std::string> MachineHeaderValues(const TAgregat& machine) {
  return {PlantNameOf(machine), WorkshopNameOf(machine), machine.GetAgrName(), machine.GetTechIndex()};
}

}  // namespace tarnel
