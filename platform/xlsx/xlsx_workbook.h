#pragma once
// A spreadsheet workbook (.xlsx) filled in place of spreadsheet automation: an
// empty workbook or one read from a template, sheets found or added by name,
// numbers, texts and dates put into cells, cells found by their text, the print
// area of a sheet, scatter charts over its columns, and the package written in
// full or not at all. Whatever else a template holds (styles, charts, drawings,
// other sheets) is kept as it is.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

// One curve of a scatter chart: the x values and the y values in two columns of
// one sheet, rows first to last.
struct TXlsxSeries {
  std::string Name;  // UTF-8
  int Sheet = 0;
  int FirstRow = 1, LastRow = 1;
  int XCol = 1, YCol = 2;
};

// A smoothed scatter chart without markers, placed on a sheet in points from the
// sheet's top left corner.
struct TXlsxChart {
  double Left = 0, Top = 0, Width = 400, Height = 250;
  std::string Title, XTitle, YTitle;  // UTF-8
  std::string TitleFont = "Calibri";
  double TitlePoints = 12;
  std::optional<double> XMin, XMax;
  std::vector<TXlsxSeries> Series;
  bool Legend = false;
  double LegendPoints = 6;
};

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
  // Adds the chart to the sheet's drawing (made when the sheet has none); the
  // template's own drawings stay.
  void AddScatterChart(int sheet, const TXlsxChart& chart);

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
