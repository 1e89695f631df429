/*
 * Helpers shared by the list reports: the names of a machine's plant and workshop, empty when the
 * machine has none, and a sort text for each machine. They also give a stable sort of keyed
 * machines by AnsiCompareText, a write into a fixed-width line, and a format with one text
 * argument. SortedMachines builds every key once, sorts the pairs with SortListedMachines and
 * returns the pointers in that order.
 */
#include "reports/report_lists.h"

#include <algorithm>

#include "plantdb/agregat.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/compare.h"

namespace tarnel {

std::string PlantNameOf(const TAgregat& a) {
  const TZavod* z = a.GetZavod();
  return z ? z->GetName() : std::string();
}

std::string WorkshopNameOf(const TAgregat& a) {
  const TZeh* z = a.GetZeh();
  return z ? z->GetName() : std::string();
}

// A machine without a workshop gives an empty first part, so its key starts with the blank.
std::string MachineSortKey(const TAgregat& a) {
  return WorkshopNameOf(a) + " " + a.GetAgrName() + " " + a.GetTechIndex();
}

void SortListedMachines(std::vector<TListedMachine>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const TListedMachine& x, const TListedMachine& y) { return AnsiCompareText(x.Key, y.Key) < 0; });
}

std::vector<TAgregat*> SortedMachines(const std::vector<TAgregat*>& list) {
  std::vector<TListedMachine> keyed;
  keyed.reserve(list.size());
  // Entries must not be null; each key is built once here rather than on every comparison.
  for (TAgregat* a : list) keyed.push_back({MachineSortKey(*a), a});
  SortListedMachines(keyed);
  std::vector<TAgregat*> out;
  out.reserve(keyed.size());
  for (const TListedMachine& m : keyed) out.push_back(m.Machine);
  return out;
}

void PutAtColumn(std::string& line, std::size_t col, std::string_view text) {
  // Example: line "abcdef", col 5, text "XYZ" gives "abcdXY". With col 0 the first index wraps
  // past the line's size, so nothing is written.
  for (std::size_t i = 0; i < text.size() && col - 1 + i < line.size(); ++i) line[col - 1 + i] = text[i];
}

std::string FormatOneText(std::string_view format, std::string_view text) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Only the first %s is replaced, so the format "%s of %s %%" with text "A" gives "A of %s
      // %". A lone '%' at the end is copied through below.
      if (format[i + 1] == 's' && !used) {
        out += text;
        used = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace tarnel
