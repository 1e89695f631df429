/*
 * Picks and describes the machine units of a deadline report. SelectDeadlines keeps each non-null
 * machine whose due date is on or before the limit, or every machine when the limit is 0, and
 * sorts them with SortedMachines. The due date is the forecast date for repairs and the next
 * measurement date otherwise. The title, caption and value helpers read the same flags, so
 * captions and values stay paired: the plant, the workshop when IsWorkshop is set, and the limit
 * when it is non-zero.
 */
#include "reports/content/deadlines.h"

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"
#include "reports/report_lists.h"

namespace tarnel {

namespace {

TDateValue DueOf(const TAgregat& a, bool repairs) { return repairs ? a.GetForecastDate() : a.GetNextZamerDateValue(); }

}  // namespace

TDeadlinesReport SelectDeadlines(TAgregatList list, bool repairs, bool is_workshop, TDateValue limit,
                                 TDateValue today) {
  TDeadlinesReport r;
  r.Repairs = repairs;
  r.IsWorkshop = is_workshop;
  r.Limit = limit;
  r.Today = today;
  std::vector<TAgregat*> chosen;
  for (TAgregat* a : list)
    if (a && (limit == 0 || DueOf(*a, repairs) <= limit)) chosen.push_back(a);
  r.Machines = SortedMachines(chosen);
  return r;
}

TDateValue ShownZamerDue(const TAgregat& a, TDateValue limit, TDateValue today) {
  const TDateValue due = a.GetNextZamerDateValue();
  if (due != 0) return due;
  // Without a due date the result is today, capped by a set limit: with a limit of 100, today 105
  // gives 100 and today 95 gives 95.
  return limit != 0 && today > limit ? limit : today;
}

std::string DeadlinesTitle(const TDeadlinesReport& r) { return r.Repairs ? LangText(8, 35) : LangText(17, 86); }
std::string DeadlinesReportTitle(const TDeadlinesReport& r) { return r.Repairs ? LangText(8, 13) : LangText(17, 68); }

std::vector<std::string> DeadlinesCaptions(const TDeadlinesReport& r, bool preview) {
  // Only the repair kind's preview uses captions of its own; every other case uses group 17.
  const bool own = preview && r.Repairs;
  std::vector<std::string> c{own ? LangText(8, 14) : LangText(17, 71)};
  if (r.IsWorkshop) c.push_back(own ? LangText(8, 15) : LangText(17, 72));
  if (r.Limit != 0) c.push_back(own ? LangText(8, 16) : LangText(17, 73));
  return c;
}

std::vector<std::string> DeadlinesValues(const TDeadlinesReport& r) {
  std::vector<std::string> v;
  // The plant and workshop names come from the first machine. An empty list gives empty values,
  // but still as many as there are captions.
  const TAgregat* first = r.Machines.empty() ? nullptr : r.Machines.front();
  v.push_back(first ? PlantNameOf(*first) : std::string());
  if (r.IsWorkshop) v.push_back(first ? WorkshopNameOf(*first) : std::string());
  if (r.Limit != 0) v.push_back(ShortDateText(r.Limit));
  return v;
}

}  // namespace tarnel
