#pragma once
// A spreadsheet workbook (.xlsx) filled in place of spreadsheet automation: an
// empty workbook or one read from a template, sheets found or added by name,
// numbers, texts and dates put into cells, cells found by their text, the print
// area of a sheet, and the package written in full or not at all. Whatever else a
// template holds (styles, charts, drawings, other sheets) is kept as it is.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

class TXlsxWorkbook {
 public:
  TXlsxWorkbook();
  ~TXlsxWorkbook();
  TXlsxWorkbook(const TXlsxWorkbook&) = delete;
  TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

  // Replaces the workbook by the one of the file; false, with the reason, when the
  // file is no workbook this class can fill (the workbook stays empty then).
  bool Load(const std::filesystem::path& path, std::string* error = nullptr);

  // Names in UTF-8. The index of the sheet of the name, or -1.
  int FindSheet(const std::string& name) const;
  // The sheet of the name, added after the others when missing.
  int Sheet(const std::string& name);
  std::vector<std::string> SheetNames() const;

  // Rows and columns count from 1.
  void SetNumber(int sheet, int row, int col, double value);
  void SetText(int sheet, int row, int col, const std::string& utf8);
  // A date and time as a day number from 30 December 1899, shown as a date.
  void SetDate(int sheet, int row, int col, double day_number);
  // The cells whose text (shared or in the cell) is `utf8`, in sheet order.
  std::vector<std::pair<int, int>> FindText(int sheet, const std::string& utf8) const;
  // "$A$1:$T$101" and the like.
  void SetPrintArea(int sheet, const std::string& range);

  // The package's bytes; std::runtime_error when it cannot be built.
  std::string Bytes() const;
  // Written in full or not at all; false on failure.
  bool Save(const std::filesystem::path& path) const;

  // "A1" of a row and column.
  static std::string CellName(int row, int col);
  // The day number of a calendar date and time.
  static double DayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d_;
};

}  // namespace tarnel
