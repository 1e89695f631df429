#pragma once
// The prepared pages of a text-table report: the report printer object that the
// preview shows, prints and saves. Plain data, so the batch mode and the tests use
// it without a window system. Every text is code page 866, box-drawing bytes as
// they are; lengths are points (1/72 inch) from the paper's top left corner.
//
// The ".qrp" report file (little-endian):
//   "TQRP" 0x1A, version byte 1
//   title (u16 length, Windows-1251 bytes)
//   paper width, paper height, left, top, right, bottom margin: u16 tenths of a mm
//   u32 page count, then per page:
//     u16 line count, per line: f64 top, u16 run count,
//       per run: u16 column, u8 font, u8 alignment, u16 length, bytes (code page 866)
//     u16 frame count, per frame: f64 top, f64 height, u16 column, u16 width
// Every count and length is checked against the rest of the file when loaded.
//
// The ".txt" export: the lines of every page in order, each a line of the column
// grid of the body font (runs at their columns, centred and right-aligned runs
// within the page's columns, trailing blanks dropped), ended by CR LF; pages after
// the first begin with a form feed. Code page 866 bytes as they stand.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// The fonts of the templates. Body is the monospaced table font.
enum class TPageFont : std::uint8_t { Body = 0, BodyBold, ProductTitle, Title, PageNumber };
constexpr int kPageFontCount = 5;
enum class TPageAlign : std::uint8_t { Left = 0, Center, Right };

// Point size and line pitch of each font; the body font's character cell.
double PageFontSize(TPageFont font);
double PageLineHeight(TPageFont font);
constexpr double kBodyCharWidth = 6.0;  // 10 pt monospaced, 0.6 em
constexpr double kPointsPerMm = 72.0 / 25.4;

struct TPageSetup {
  double PaperWidthMm = 210.0;  // A4 portrait
  double PaperHeightMm = 297.0;
  double LeftMm = 22.0;
  double TopMm = 10.0;
  double RightMm = 10.0;
  double BottomMm = 10.0;

  double PaperWidth() const { return PaperWidthMm * kPointsPerMm; }
  double PaperHeight() const { return PaperHeightMm * kPointsPerMm; }
  double Left() const { return LeftMm * kPointsPerMm; }
  double Top() const { return TopMm * kPointsPerMm; }
  double PrintableWidth() const { return (PaperWidthMm - LeftMm - RightMm) * kPointsPerMm; }
  double PrintableBottom() const { return (PaperHeightMm - BottomMm) * kPointsPerMm; }
  // Body-font columns across the printable width.
  int Columns() const;
  // Body-font columns from the left margin to the paper's right edge.
  int PaperColumns() const;
  bool operator==(const TPageSetup&) const = default;
};

struct TPageRun {
  int Column = 0;  // body-font columns from the left margin (left alignment)
  TPageFont Font = TPageFont::Body;
  TPageAlign Align = TPageAlign::Left;
  std::string Text;
  bool operator==(const TPageRun&) const = default;
};

struct TPageLine {
  double Top = 0;
  std::vector<TPageRun> Runs;
  bool operator==(const TPageLine&) const = default;
};

// The frame of a framed memo.
struct TPageFrame {
  double Top = 0;
  double Height = 0;
  int Column = 0;
  int Width = 0;  // body-font columns
  bool operator==(const TPageFrame&) const = default;
};

struct TReportPage {
  std::vector<TPageLine> Lines;
  std::vector<TPageFrame> Frames;
  // Line i laid on the column grid, as the text export writes it.
  std::string LineText(std::size_t i, int columns) const;
  bool operator==(const TReportPage&) const = default;
};

// The report printer object: the prepared pages and the print settings.
class TQRPrinter {
 public:
  std::string Title;  // Windows-1251; the preview window's caption
  TPageSetup Page;
  std::vector<TReportPage> Pages;

  // Print settings, changed by the printer set-up.
  int Copies = 1;
  int FirstPage = 1;  // page range, 1-based; LastPage 0 = the last page
  int LastPage = 0;
  std::string PrinterName;  // empty = the system's default printer
  bool Landscape = false;

  int PageCount() const { return static_cast<int>(Pages.size()); }

  // The ".qrp" file; false when it cannot be written (an older file stays as it was).
  bool SaveToFile(const std::filesystem::path& path) const;
  static std::optional<TQRPrinter> LoadFromFile(const std::filesystem::path& path);
  std::string SaveToString() const;
  static std::optional<TQRPrinter> LoadFromString(std::string_view data);

  // The ".txt" export.
  std::string ExportText() const;
  bool ExportToTextFile(const std::filesystem::path& path) const;
};

}  // namespace tarnel
