#pragma once
// The measurement and repair deadline reports: the machine units of a plant or a
// workshop whose next measurement (or repair) is due by a date limit, 0 for no
// limit, sorted by workshop, name and technical index: what both writers show.
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "reports/report_kinds.h"

namespace tarnel {

struct TDeadlinesReport {
  bool Repairs = false;  // repair deadlines, else measurement deadlines
  bool IsWorkshop = false;
  TDateValue Limit = 0;
  TDateValue Today = 0;
  std::vector<TAgregat*> Machines;  // sorted; empty: nothing to report
};

// Takes over the list; a machine qualifies when its due date is not later than the
// limit, or the limit is 0 (a due date of 0 always qualifies).
TDeadlinesReport SelectDeadlines(TAgregatList list, bool repairs, bool is_workshop, TDateValue limit, TDateValue today);

// The due date of the next measurement as shown: the machine's own; without one,
// today, or the limit when today lies past it.
TDateValue ShownZamerDue(const TAgregat& a, TDateValue limit, TDateValue today);

std::string DeadlinesTitle(const TDeadlinesReport& r);        // page title
std::string DeadlinesReportTitle(const TDeadlinesReport& r);  // the preview's caption
// Captions and values of the header (Windows-1251); the preview of the repair kind
// has captions of its own.
std::vector<std::string> DeadlinesCaptions(const TDeadlinesReport& r, bool preview);
std::vector<std::string> DeadlinesValues(const TDeadlinesReport& r);

}  // namespace tarnel
