#pragma once
// What the list reports of a plant or a workshop share: machine units with their sort
// texts (workshop, machine name, technical index), sorted by the Windows comparison
// without regard to case and keeping equal texts in list order; the names of a
// unit's plant and workshop; a language text used as a format with one text.
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class TAgregat;

struct TListedMachine {
  std::string Key;  // Windows-1251
  TAgregat* Machine = nullptr;
};

// Workshop name, blank, machine name, blank, technical index.
std::string MachineSortKey(const TAgregat& a);
void SortListedMachines(std::vector<TListedMachine>& list);
// The machines of a list in sort order.
std::vector<TAgregat*> SortedMachines(const std::vector<TAgregat*>& list);

std::string PlantNameOf(const TAgregat& a);
std::string WorkshopNameOf(const TAgregat& a);

// Overwrites the line from 1-based column col on; what passes its end is lost, so
// the line keeps the length of its template.
void PutAtColumn(std::string& line, std::size_t col, std::string_view text);

// The format with its first "%s" replaced by the text; "%%" stands for "%". Other
// placeholders stay as they are, so a text with a wrong placeholder cannot reach
// beyond its argument.
std::string FormatOneText(std::string_view format, std::string_view text);

}  // namespace tarnel
