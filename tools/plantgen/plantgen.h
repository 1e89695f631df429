#pragma once
// Builder of plant directories for tests, samples and benchmarks: a readable
// description of plants, workshops, machine units, measurements and repairs becomes
// the plant files of any file version, with the derived passport data computed by
// the plant database itself, so the files are what the program would have saved.
//
// The description (UTF-8, one item per line, blanks around fields ignored, '#'
// starting a comment, leading blanks only for looks):
//   today 20250601                       the date taken as today while building
//   plant <name>                         a plant directory
//   version A202                         file version of the plant (default A222)
//   shop <name>                          a workshop of the plant
//   machine <key> | type 001 | group 100 | name <n> | index <i> | power 250
//           | speed 2980 2980 | classes 5555 | kinds KKSS | shaft X | fund N
//           | elements E <name>; P <name> | period 180 | start 20230101 | orphan
//                                        a machine unit of the workshop; "orphan"
//                                        writes its measurements and repairs but not
//                                        the machine record itself
//   zamer <date> | on 100 | comment <text>  a measurement of the machine
//     v <V P O> / <V P O> / ...          main-section values per point (mm/s)
//     f ... / e ...                      foundation / excess section values
//     params <numbers>                   process block: 10 process values, 14 bearing
//                                        temperatures, density, flow unit
//   remont <date> | service <s> | text <line> / <line>   a repair
// Names and texts are written in code page 866 (1251 in memory), as the program does.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plantdb/tpf_records.h"

namespace tarnel::plantgen {

class TPlantGenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TZamerSpec {
  std::string Date;
  int OnPercent = 100;
  std::string Comment;  // 1251
  std::vector<std::array<double, 3>> Values, Foundation, Excess;
  bool HasFoundation = false, HasExcess = false, HasParams = false;
  std::vector<double> Params;
};

struct TRemontSpec {
  std::string Date;
  std::string Service;             // 1251
  std::vector<std::string> Lines;  // 1251
};

struct TMachineSpec {
  std::string Key, Type, Group, Name, Index;  // texts 1251
  std::int32_t Power = 0, EngineSpeed = 0, MechSpeed = 0, Period = 0;
  std::string Classes, Kinds;  // per point: norm-class digit; K rolling, S sliding
  char Shaft = ' ', Fund = 'N';
  std::vector<std::pair<char, std::string>> Elements;
  std::string Start;
  bool Orphan = false;
  std::vector<TZamerSpec> Zamers;
  std::vector<TRemontSpec> Remonts;
};

struct TShopSpec {
  std::string Name;  // 1251
  std::vector<TMachineSpec> Machines;
};

struct TPlantSpec {
  std::string Name;  // 1251
  std::string Version = kCurrentSignature;
  std::vector<TShopSpec> Shops;
};

struct TBaseSpec {
  std::string Today = "20250601";
  std::vector<TPlantSpec> Plants;
};

// The description read; TPlantGenError naming the line on a mistake.
TBaseSpec ParseDescription(std::string_view text);

// The files of one plant in the current version, by file name ("p01.tpf", ...,
// "empshops.dat" only when some workshop has no machine). Needs GlobalBase with
// the reference tables of the machine types; binds today's date to the base's.
std::map<std::string, std::string> PlantFilesA222(const TPlantSpec& plant, const std::string& today);
// The same files cut back to an older version ("A101", "A201", "A202").
std::map<std::string, std::string> ConvertFiles(const std::map<std::string, std::string>& a222,
                                                std::string_view version);
// The files of the plant's own version written into out_dir / plant name (UTF-8).
void WritePlant(const TPlantSpec& plant, const std::string& today, const std::filesystem::path& out_dir);
// Every plant of the base written with the reference tables of tables_dir (a language
// directory with nss.tpf, naim_m.tpf and gr_ob.tpf).
void WriteBase(const TBaseSpec& base, const std::filesystem::path& tables_dir, const std::filesystem::path& out_dir);

// A large base for benchmarks: plants of workshops of machines of types 001..010,
// each machine with its measurements (about every tenth with a foundation section)
// and a repair now and then; deterministic for a seed.
TBaseSpec SyntheticBase(int plants, int shops_per_plant, int machines_per_shop, int zamers_per_machine,
                        std::uint32_t seed = 1);

}  // namespace tarnel::plantgen
