#pragma once
// The machine states report of a plant or a workshop in four modes: 0 the state on a
// date, 1 every machine whose last measurement lies in a range (and every one without
// measurements), 2 and 3 the machines in state 2 or 3 within the range. Per machine
// the measurement it rests on, the listed points with their level in percent of the
// norm, and the graded defects of that measurement: what both writers show.
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "reports/report_kinds.h"

namespace tarnel {

struct TStatesRow {
  TAgregat* Machine = nullptr;
  std::string Workshop, Name, TechIndex;  // Windows-1251
  const TZamer* Zamer = nullptr;          // the chosen measurement, none without
  struct TPoint {
    int Point, Percent;
  };
  std::vector<TPoint> Points;
  struct TDefect {
    int Point, Defect, Grade;
  };
  std::vector<TDefect> Defects;  // point by point, defects 1..13
};

struct TMachineStatesReport {
  int Mode = 0;
  bool IsWorkshop = false;
  TDateValue Date = 0;
  std::vector<TStatesRow> Rows;  // sorted; empty: nothing to report
};

// Takes over the list.
TMachineStatesReport SelectMachineStates(int mode, TAgregatList list, bool is_workshop, TDateValue first_date,
                                         TDateValue last_date, TDateValue date);
// The points, percents and defects of one machine in the mode.
TStatesRow MachineStatesRow(int mode, TAgregat& a, TDateValue date);

// The graded defects 1..13 of points 1..points of a diagnosis, point by point.
std::vector<TStatesRow::TDefect> StatesDefects(const TDiagResult& diag, int points);

// Mode 0: 32/37 and the date; modes 1..3: 23/1..23/3 and today (Windows-1251).
std::string MachineStatesTitle(const TMachineStatesReport& r);
// Grade text g of defect d (language group 10).
const std::string& StatesGradeText(int defect, int grade);

}  // namespace tarnel
