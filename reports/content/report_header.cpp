#include "reports/content/report_header.h"

#include "plantdb/agregat.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"

namespace tarnel {

const TAgregat& ReportMachineOf(const TZamer& zamer) {
  const auto* machine = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  if (!machine || !machine->GetNss()) throw TReportDataError("the measurement has no machine type");
  return *machine;
}

std::vector<std::string> MachineHeaderValues(const TAgregat& machine) {
  const TZavod* zavod = machine.GetZavod();
  const TZeh* zeh = machine.GetZeh();
  return {zavod ? zavod->GetName() : std::string(), zeh ? zeh->GetName() : std::string(), machine.GetAgrName(),
          machine.GetTechIndex()};
}

}  // namespace tarnel
