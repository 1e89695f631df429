#include "reports/content/report_header.h"

#include "plantdb/agregat.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"

namespace tarnel {

std::vector<std::string> MachineHeaderValues(const TAgregat& machine) {
  const TZavod* zavod = machine.GetZavod();
  const TZeh* zeh = machine.GetZeh();
  return {zavod ? zavod->GetName() : std::string(), zeh ? zeh->GetName() : std::string(), machine.GetAgrName(),
          machine.GetTechIndex()};
}

}  // namespace tarnel
