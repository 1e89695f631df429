#pragma once
// The readable source of a language's reference tables and its compilation into
// nss.tpf, naim_m.tpf and gr_ob.tpf.
//
// Three UTF-8 files in the source directory, one record per line, fields separated
// by '|', blanks around fields ignored, '#' starting a comment line:
//   groups.txt    code | name | nominal period (days) | c | b | a
//   elements.txt  code | name
//   types.txt     key | code | group | scheme 0 | scheme 1 [| scheme 2 .. 7]
// Names are written to the tables in code page 866. Schemes 2 to 7 are the lines of
// the type's picture, each in double quotes so that its blanks stay; the picture is
// centred in lines of 50 characters.
#include <filesystem>
#include <string>
#include <vector>

#include "plantdb/ref_tables.h"

namespace tarnel::reftables {

struct TSourceTables {
  std::vector<TGroupRec> Groups;
  std::vector<TNaimRec> Elements;
  std::vector<TNssRec> Types;
};

// Reads the source directory; every problem found goes to errors as
// "file:line: what", and records with problems are left out.
TSourceTables ReadSource(const std::filesystem::path& dir, std::vector<std::string>& errors);

// The rules a type must keep so that the program can read it (counts, digits, the
// sections of both scheme strings) and so that the diagnosis can work on it: shafts
// 1 to 3, supports 1 to 6, one shaft and one support digit per point.
std::vector<std::string> CheckType(const TNssRec& type, const TSourceTables& tables);

// Writes the three tables into the directory; false with a message on failure.
bool WriteTables(const TSourceTables& tables, const std::filesystem::path& out_dir, std::string& error);

}  // namespace tarnel::reftables
