#pragma once
// The machine list of a plant or a workshop: each machine unit whose last
// measurement lies in a date range (0 = no bound), and every one without
// measurements, grouped by workshop and sorted; per machine its measurement count,
// last measurement date, state, lowest point percent and passport figures: what
// both writers show.
#include <array>
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "reports/report_kinds.h"

namespace tarnel {

struct TMachineListRow {
  TAgregat* Machine = nullptr;
  std::string Name, TechIndex;  // Windows-1251
  int Zamers = 0;
  std::string LastDate;  // short display form; empty without measurements
  std::string State;     // language text 32/22..32/24
  int MinPercent = 100;
  int Points = 0;
  int Power = 0, EngineSpeed = 0, MechSpeed = 0;
};

struct TMachineListReport {
  bool IsWorkshop = false;
  std::vector<TMachineListRow> Rows;  // sorted; empty: nothing to report
};

// Takes over the list.
TMachineListReport SelectMachineList(TAgregatList list, bool is_workshop, TDateValue first, TDateValue last);
TMachineListRow MachineListRow(TAgregat& a);

// The workshop title of a plant report: language text 32/1 with the workshop name.
std::string MachineListWorkshopTitle(const TAgregat& a);

}  // namespace tarnel
