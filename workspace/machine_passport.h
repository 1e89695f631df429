#pragma once
// What the passport and add-machine dialogs compute, without widgets: the default norm
// class of a point, the table rows grouped by element, the passport as the dialog's
// controls show it and back, the rules that enable OK, the passport values kept in
// section TemporarySection for the next new machine, and the passport a chosen type
// starts with.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plantdb/agregat.h"

namespace tarnel {

class TIniFile;
class TNssArray;
class TZavod;
struct TRefTables;
struct TGroupRec;

inline constexpr const char* kTemporarySection = "TemporarySection";

// The norm combos hold ten entries: entry k stands for the class digit (k + 1) mod 10.
constexpr int kNormEntries = 10;
int NormEntryOfClass(int digit);
int ClassOfNormEntry(int entry);
// The norm entry of point n from the type's 11 norm parameters (TNssArray::GetSectionN),
// the power and the foundation entry f (0 weakened, 1 normal, 2 reinforced); outside
// 0..9 when the parameters give a class that has no entry.
int DefaultNormIndex(std::string_view params, std::int32_t power, int point, int foundation);

// The table rows: for element 1..6 in turn, its points in point order.
struct TPassportRows {
  std::vector<int> Points;                   // point number of each row
  std::array<int, kMaxElements> FirstRow{};  // first row of element m (0-based), -1 without points
};
TPassportRows PassportRows(std::string_view point_map, int point_count);

// The dialog's controls as values; -1 is a combo without a selection.
struct TPassportControls {
  std::string Name, TechIndex;  // as typed, Windows code page
  std::int32_t PassportInt = 0, Power = 0, EngineSpeed = 0, MechSpeed = 0;
  int Foundation = -1;
  bool ShaftShown = false;
  int ShaftEntry = -1;
  struct Row {
    int Point = 0;
    int KindEntry = -1;  // 0 rolling, 1 sliding
    int NormEntry = -1;
  };
  std::vector<Row> Rows;  // the shown rows, in table order
  std::array<int, kMaxElements> ElementFirstRow{};
  struct Element {
    bool Shown = false;
    std::string Code;  // the selected element's code; empty without a selection
    std::string Mark;
  };
  std::array<Element, kMaxElements> Elements{};
  std::string NormParams;  // the type's norm parameters, for the default norms
};

// The controls on showing. In add mode the norms are the default ones of the power
// shown; an element code that the element table does not know selects nothing.
TPassportControls PassportToControls(const TPassportData& data, const TRefTables& tables, bool add_mode);
// Every shown row's norm := its default for the controls' power and foundation.
void ApplyDefaultNorms(TPassportControls& c);
// OK: name and technical index filled, power and both speeds not 0, and a selection in
// every shown combo that OK stores (a norm or element left empty would store a class or
// a code nobody chose).
bool PassportOkEnabled(const TPassportControls& c);
// The OK step: the controls into the data (the caller checked PassportOkEnabled).
void ControlsToPassport(const TPassportControls& c, TPassportData& data);
// The technical index is used by a machine of the plant and the user should be warned:
// in add mode, or when it differs from the one shown at the start.
bool TechIndexWarning(const TZavod* zavod, const std::string& tech_trimmed, const std::string& shown, bool add_mode);

// The OK step of the passport dialog: false while OK is not enabled, or when the user
// cancels at the warning; else the data take the controls and the values are kept in
// TemporarySection for the next new machine (a file that cannot be written is told,
// the passport stands).
bool AcceptPassport(const TPassportControls& c, TPassportData& data, const TZavod* zavod, const std::string& shown_tech,
                    bool add_mode, TIniFile& ini);

// The keys of TemporarySection from the passport; false when the file could not be
// written.
bool WriteTemporarySection(TIniFile& ini, const TPassportData& data);
// The values kept last time into the passport of a new machine of the type, and the
// default norms of its points from them.
void ReadTemporarySection(const TIniFile& ini, const TNssArray& type, TPassportData& data);

// The passport a new machine of the type starts with (the add-machine dialog's OK);
// prev: the settings file when the previous values are to be used.
TPassportData NewMachinePassport(const TNssArray& type, const TGroupRec& group, const TRefTables& tables,
                                 const std::string& key, const std::string& zeh_name, const TIniFile* prev);

// The add-machine dialog's preview of a type.
struct TTypePreview {
  std::vector<std::string> Scheme;  // scheme strings 2..7, code page 866
  std::string Period;
  struct Element {
    std::string Name;    // Windows code page
    std::string Points;  // "10,12" (selection) or "10, 12" (hover)
  };
  std::vector<Element> Elements;
};
TTypePreview TypePreview(const TNssArray& type, const TGroupRec& group, const TRefTables& tables, bool hover);

}  // namespace tarnel
