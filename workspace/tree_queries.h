#pragma once
// The small questions of the tree commands: the name query, the date-range, the
// date-limit and the state-date queries, and the repair-services dialog. The program
// answers them with the tree window's dialogs (workspace/windows/tree_dialogs.h),
// tests with scripted answers.
#include <string>

#include "plantdb/date_key.h"

namespace tarnel {

class TZavod;

// Name query modes.
enum : int { nqNewZavod = 0, nqNewZeh = 1, nqRenameZavod = 2, nqRenameZeh = 3 };

class TTreeDialogs {
 public:
  virtual ~TTreeDialogs() = default;
  // TTQDialog; true with OK and the text as entered (Windows code page).
  virtual bool QueryName(int mode, const std::string& initial, std::string& name) = 0;
  // TDDForm; dates 0 for empty edits.
  virtual bool QueryDateRange(TDateValue& from, TDateValue& to) = 0;
  // TDQForm with the caption; 0 for an empty edit.
  virtual bool QueryDateLimit(bool measurements, const std::string& caption, TDateValue& limit) = 0;
  // TSRDQForm.
  virtual bool QueryStateDate(TDateValue& date) = 0;
  // TVRSForm for the plant, which starts the report itself.
  virtual void ShowRepairServices(TZavod& zavod) = 0;
};

}  // namespace tarnel
