#pragma once
// The passport of a machine unit: identity and operating data, its repairs, its
// measuring points element by element (kind, norm, state, percent) and the closing
// assessment: what both writers show.
#include <string>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

class TAgregat;

struct TPassportPoint {
  int Point = 0;
  int Element = 0;              // 1..6
  bool FirstOfElement = false;  // carries the element's cell
  std::string ElementName;      // code page 866: the element table's name of the entry's code
  std::string ElementText;      // code page 866: the entry's own text, trimmed
  char Kind = 0;                // 'S' or 'K'
  Extended Norm = 0;
  int State = 0;        // 2 and 3 the warning grades, anything else good
  std::string Percent;  // decimal text, right-aligned in three characters
};

struct TPassportReport {
  std::vector<std::string> Captions, Values;  // 11 each, Windows-1251
  struct TRepair {
    std::string Date;  // display form
    std::string Service;
  };
  std::vector<TRepair> Repairs;
  std::string LastZamerDate;  // display form
  std::vector<TPassportPoint> Points;
  std::string ConclusionDate;  // display form
  int OverallState = 0;
  int LowestPercent = 100;
};

// The word after a number of days: language text 5/15 (one), 5/16 (two to four) or
// 5/17 (many), by the Russian rule: 11 to 14 take the many form.
const std::string& DaysWord(int days);

TPassportReport PassportContent(const TAgregat& a);

// The word of a state (2 and 3 the warning grades, anything else good), a language text
// of group 5: 34..36 as the conclusion and the Word table give it, 30..32 (cell) padded
// to the text table's column.
int PassportStateText(int state, bool cell = false);

}  // namespace tarnel
