/*
 * Holds the page geometry, the assembly of each line's text, and the ".qrp" save and load and text
 * export of TQRPrinter. TWriter appends little-endian fields to a string and TReader reads them
 * back. A failed read in TReader sets a sticky flag and returns zero, so the loader checks Ok()
 * only at its decision points. LoadFromString checks the magic, the version, the margins, every
 * count against the bytes left and the enum ranges. It also requires the data to end exactly after
 * the last frame.
 */
#include "reports/texttable/report_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/file_io.h"

namespace tarnel {

double PageFontSize(TPageFont font) {
  switch (font) {
    case TPageFont::ProductTitle:
      return 16.0;
    case TPageFont::Title:
      return 14.0;
    default:
      return 10.0;
  }
}

double PageLineHeight(TPageFont font) {
  switch (font) {
    case TPageFont::ProductTitle:
      return 20.0;
    case TPageFont::Title:
      return 18.0;
    case TPageFont::PageNumber:
      return 13.0;
    // A little under the monospaced face's full height, so that the vertical
    // box-drawing lines of consecutive lines join.
    default:
      return 11.3;
  }
}

// For the default A4 setup, 178 mm is 504.57 pt, which divided by 6 gives 84.09, so 84 columns.
// The 1e-6 keeps an exact fit from rounding down.
int TPageSetup::Columns() const { return static_cast<int>(std::floor(PrintableWidth() / kBodyCharWidth + 1e-6)); }

int TPageSetup::PaperColumns() const {
  // For the default setup, 188 mm is 532.9 pt, which divided by 6 gives 88 columns.
  return static_cast<int>(std::floor((PaperWidthMm - LeftMm) * kPointsPerMm / kBodyCharWidth + 1e-6));
}

std::string TReportPage::LineText(std::size_t i, int columns) const {
  std::string out;
  if (i >= Lines.size()) return out;
  for (const TPageRun& r : Lines[i].Runs) {
    const int len = static_cast<int>(r.Text.size());
    int col = r.Column;
    // Centred and right-aligned runs ignore Column, and a run wider than the page is clamped to
    // column 0. With 84 columns, a 10-character centred run starts at column 37.
    if (r.Align == TPageAlign::Center) col = std::max(0, (columns - len) / 2);
    if (r.Align == TPageAlign::Right) col = std::max(0, columns - len);
    // The line grows with blanks to hold the run.
    if (static_cast<int>(out.size()) < col + len) out.resize(col + len, ' ');
    // Blanks of a run never wipe what an earlier run put there.
    for (int k = 0; k < len; ++k)
      if (r.Text[k] != ' ' || out[col + k] == ' ') out[col + k] = r.Text[k];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

constexpr char kMagic[] = {'T', 'Q', 'R', 'P', 0x1A};
constexpr std::uint8_t kVersion = 1;

class TWriter {
 public:
  // The bytes are written low byte first, so the file is little-endian whatever the host's byte
  // order.
  void U8(std::uint8_t v) { S.push_back(static_cast<char>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F64(double v) {
    std::uint64_t u;
    // The double's bits are copied and written as two 32-bit halves, low half first.
    std::memcpy(&u, &v, 8);
    U32(static_cast<std::uint32_t>(u));
    U32(static_cast<std::uint32_t>(u >> 32));
  }
  void Str(std::string_view s) {
    U16(static_cast<unsigned>(s.size()));
    S.append(s);
  }
  // Millimetres are stored rounded to tenths: 22.0 mm becomes 220 and 297 mm becomes 2970.
  void Tenths(double mm) { U16(static_cast<unsigned>(std::lround(mm * 10))); }
  std::string S;
};

class TReader {
 public:
  explicit TReader(std::string_view d) : D(d) {}
  bool Ok() const { return !Bad; }
  bool AtEnd() const { return P == D.size(); }
  std::size_t Left() const { return D.size() - P; }
  std::uint8_t U8() {
    // Once Bad is set, every read returns 0 and consumes nothing.
    if (Bad || P >= D.size()) return Fail();
    return static_cast<std::uint8_t>(D[P++]);
  }
  unsigned U16() {
    const unsigned lo = U8();
    // The low byte is read in its own statement, so the two reads happen in file order.
    return lo | (unsigned{U8()} << 8);
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (std::uint32_t{U16()} << 16);
  }
  double F64() {
    const std::uint64_t lo = U32();
    const std::uint64_t u = lo | (std::uint64_t{U32()} << 32);
    double f;
    std::memcpy(&f, &u, 8);
    // A NaN or infinite position marks the data as bad.
    if (!std::isfinite(f)) return Fail();
    return f;
  }
  std::string Str() {
    const unsigned n = U16();
    // A length beyond the bytes left fails the reader and yields an empty string.
    if (Bad || n > Left()) {
      Fail();
      return {};
    }
    std::string s(D.substr(P, n));
    P += n;
    return s;
  }
  double Tenths() { return U16() / 10.0; }
  std::uint8_t Fail() {
    Bad = true;
    return 0;
  }

 private:
  std::string_view D;
  std::size_t P = 0;
  bool Bad = false;
};

}  // namespace

std::string TQRPrinter::SaveToString() const {
  TWriter w;
  // The field order must match the reading order in LoadFromString exactly.
  w.S.append(kMagic, sizeof kMagic);
  w.U8(kVersion);
  w.Str(Title);
  for (double mm : {Page.PaperWidthMm, Page.PaperHeightMm, Page.LeftMm, Page.TopMm, Page.RightMm, Page.BottomMm})
    w.Tenths(mm);
  w.U32(static_cast<std::uint32_t>(Pages.size()));
  for (const TReportPage& page : Pages) {
    w.U16(static_cast<unsigned>(page.Lines.size()));
    for (const TPageLine& line : page.Lines) {
      w.F64(line.Top);
      w.U16(static_cast<unsigned>(line.Runs.size()));
      for (const TPageRun& r : line.Runs) {
        w.U16(static_cast<unsigned>(r.Column));
        w.U8(static_cast<std::uint8_t>(r.Font));
        w.U8(static_cast<std::uint8_t>(r.Align));
        w.Str(r.Text);
      }
    }
    w.U16(static_cast<unsigned>(page.Frames.size()));
    for (const TPageFrame& f : page.Frames) {
      w.F64(f.Top);
      w.F64(f.Height);
      w.U16(static_cast<unsigned>(f.Column));
      w.U16(static_cast<unsigned>(f.Width));
    }
  }
  return std::move(w.S);
}

std::optional<TQRPrinter> TQRPrinter::LoadFromString(std::string_view data) {
  // The data must hold at least the magic and the version byte.
  if (data.size() < sizeof kMagic + 1 || data.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic) ||
      static_cast<std::uint8_t>(data[sizeof kMagic]) != kVersion)
    return std::nullopt;
  TReader r(data.substr(sizeof kMagic + 1));
  TQRPrinter p;
  p.Title = r.Str();
  p.Page.PaperWidthMm = r.Tenths();
  p.Page.PaperHeightMm = r.Tenths();
  p.Page.LeftMm = r.Tenths();
  p.Page.TopMm = r.Tenths();
  p.Page.RightMm = r.Tenths();
  p.Page.BottomMm = r.Tenths();
  // A paper without room inside its margins would break every scale computed from it.
  if (p.Page.PaperWidthMm < 10 || p.Page.PaperHeightMm < 10 || p.Page.LeftMm + p.Page.RightMm >= p.Page.PaperWidthMm ||
      p.Page.TopMm + p.Page.BottomMm >= p.Page.PaperHeightMm)
    return std::nullopt;
  const std::uint32_t pages = r.U32();
  // Each page takes at least four bytes; a count beyond that is a damaged file.
  if (!r.Ok() || pages > r.Left() / 4) return std::nullopt;
  p.Pages.resize(pages);
  for (TReportPage& page : p.Pages) {
    const unsigned lines = r.U16();
    // Each line takes at least 10 bytes (an f64 and a u16), each run 6 bytes (u16, u8, u8 and a
    // u16 length), and each frame 20 bytes. The counts are bounded by these sizes.
    if (!r.Ok() || lines > r.Left() / 10) return std::nullopt;
    page.Lines.resize(lines);
    for (TPageLine& line : page.Lines) {
      line.Top = r.F64();
      const unsigned runs = r.U16();
      if (!r.Ok() || runs > r.Left() / 6) return std::nullopt;
      line.Runs.resize(runs);
      for (TPageRun& run : line.Runs) {
        run.Column = static_cast<int>(r.U16());
        const std::uint8_t font = r.U8();
        const std::uint8_t align = r.U8();
        // A font must be below kPageFontCount and an alignment no greater than Right, so the casts
        // stay within the enums.
        if (font >= kPageFontCount || align > static_cast<std::uint8_t>(TPageAlign::Right)) return std::nullopt;
        run.Font = static_cast<TPageFont>(font);
        run.Align = static_cast<TPageAlign>(align);
        run.Text = r.Str();
      }
    }
    const unsigned frames = r.U16();
    if (!r.Ok() || frames > r.Left() / 20) return std::nullopt;
    page.Frames.resize(frames);
    for (TPageFrame& f : page.Frames) {
      f.Top = r.F64();
      f.Height = r.F64();
      f.Column = static_cast<int>(r.U16());
      f.Width = static_cast<int>(r.U16());
    }
  }
  // Trailing bytes after the last page reject the file as well.
  if (!r.Ok() || !r.AtEnd()) return std::nullopt;
  return p;
}

bool TQRPrinter::SaveToFile(const std::filesystem::path& path) const { return ReplaceFile(path, SaveToString()); }

std::optional<TQRPrinter> TQRPrinter::LoadFromFile(const std::filesystem::path& path) {
  const std::optional<std::string> data = ReadWholeFile(path);
  if (!data) return std::nullopt;
  return LoadFromString(*data);
}

std::string TQRPrinter::ExportText() const {
  std::string out;
  // The setup's own column count is used to centre and right-align runs.
  const int columns = Page.Columns();
  for (std::size_t p = 0; p < Pages.size(); ++p) {
    if (p > 0) out.push_back('\f');
    for (std::size_t i = 0; i < Pages[p].Lines.size(); ++i) {
      out += Pages[p].LineText(i, columns);
      out += "\r\n";
    }
  }
  return out;
}

bool TQRPrinter::ExportToTextFile(const std::filesystem::path& path) const { return ReplaceFile(path, ExportText()); }

}  // namespace tarnel
