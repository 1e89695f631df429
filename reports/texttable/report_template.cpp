/*
 * Builds report templates as bands of rows and lays them out into the pages of a TQRPrinter. A row
 * holds labels, a page-number item, or memos side by side, and TQRBand's Add methods append rows
 * and own the items. TQuickRep::Prepare runs TLayout, which prints the page header, each band
 * followed by its chain of child bands, and the page footer. It breaks to a new page when a line
 * would pass the footer. PlaceMemos decides each memo's column and printed lines, and
 * TQRTemplate's forms build the standard layouts. BeginReportMemo and AddReportMemoLine spill long
 * memo text into child bands that force a new page.
 */
#include "reports/texttable/report_template.h"

#include <algorithm>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"

namespace tarnel {

TQRLabel* TQRBand::AddLabel(TPageFont font, TPageAlign align) {
  FLabels.push_back(std::make_unique<TQRLabel>());
  TQRLabel* l = FLabels.back().get();
  l->Font = font;
  l->Alignment = align;
  // Each label is a row of its own.
  FRows.push_back({{l}, {}, nullptr});
  return l;
}

TQRSysData* TQRBand::AddSysData() {
  FSysData.push_back(std::make_unique<TQRSysData>());
  FRows.push_back({{}, {}, FSysData.back().get()});
  return FSysData.back().get();
}

TQRMemo* TQRBand::AddMemo(bool beside_last) {
  FMemos.push_back(std::make_unique<TQRMemo>());
  TQRMemo* m = FMemos.back().get();
  // With beside_last the memo joins the previous row only when that row already holds memos;
  // otherwise it starts a new row.
  if (beside_last && !FRows.empty() && !FRows.back().Memos.empty())
    FRows.back().Memos.push_back(m);
  else
    FRows.push_back({{}, {m}, nullptr});
  return m;
}

TQRBand* TQRBand::AddChildBand() {
  auto child = std::make_unique<TQRBand>(TQRBandType::Child);
  // The new child goes straight after this band, ahead of any existing chain. Calling this twice
  // on band A gives A, then the second child, then the first.
  child->FChild = std::move(FChild);
  FChild = std::move(child);
  return FChild.get();
}

TQRBand* TQuickRep::AddBand(TQRBandType type) {
  Bands.push_back(std::make_unique<TQRBand>(type));
  return Bands.back().get();
}

namespace {

// One line broken at blanks into pieces of at most width characters (at width where
// a piece has no blank).
void WrapLine(std::string_view rest, int width, std::vector<std::string>& out) {
  while (static_cast<int>(rest.size()) > width) {
    // Searching width+1 characters lets a blank exactly at width count. For "abc def" at width 5,
    // the cut falls at 3, giving "abc" and then "def". With no usable blank, the cut is at width.
    std::size_t cut = rest.substr(0, width + 1).find_last_of(' ');
    if (cut == std::string_view::npos || cut == 0) cut = width;
    out.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  // An empty input adds no piece; the callers add an empty one themselves where a line must stay.
  if (!rest.empty()) out.emplace_back(rest);
}

int Longest(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const std::string& l : lines) n = std::max(n, l.size());
  return static_cast<int>(n);
}

// A memo as it prints: its column and its lines.
struct TPlacedMemo {
  const TQRMemo* Memo;
  int Left;
  std::vector<std::string> Lines;
  int Width(int columns) const {
    // A set width is capped to the columns left of the margin; an unset width runs to the right
    // margin. Either way it is at least 1.
    return Memo->Width > 0 ? std::min(Memo->Width, std::max(1, columns - Left)) : std::max(1, columns - Left);
  }
};

// Each line of the memo as it prints: one piece, or several where it wraps.
using TLinePieces = std::vector<std::vector<std::string>>;

int Longest(const TLinePieces& lines) {
  int n = 0;
  for (const auto& pieces : lines) n = std::max(n, Longest(pieces));
  return n;
}

// The memos of a row as they print: each wrapped at blanks within its width when it
// wraps, cut to the lines of its height when it does not stretch. A memo keeps within
// the right margin, a memo of box tables within the paper (paper_columns from the left
// margin): a memo whose lines would pass its bound moves left as far as the memo
// before it leaves room, and what still does not fit breaks at blanks. The memos whose
// lines face each other start their line i on the same printed line.
std::vector<TPlacedMemo> PlaceMemos(const std::vector<TQRMemo*>& memos, int columns, int paper_columns) {
  std::vector<TPlacedMemo> out;
  std::vector<TLinePieces> lines;
  int free_from = 0;  // the first column right of the memo before
  for (const TQRMemo* m : memos) {
    TPlacedMemo p{m, m->Left, {}};
    const int own_width = p.Width(columns);
    TLinePieces pieces;
    for (const std::string& line : m->Lines) {
      pieces.emplace_back();
      if (m->WordWrap)
        WrapLine(line, own_width, pieces.back());
      else
        pieces.back().push_back(line);
      // An empty source line still takes one printed line.
      if (pieces.back().empty()) pieces.back().emplace_back();
    }
    // Only memos that go past the right margin and do not wrap are bounded by the paper's edge.
    const int bound = m->PastRightMargin && !m->WordWrap ? paper_columns : columns;
    const int longest = Longest(pieces);
    // The memo moves left to fit, but not past free_from unless it already started further left.
    // With bound 84, Left 60, free_from 40 and longest 30, Left becomes 54. With longest 50, Left
    // stops at 40 and the lines are then broken.
    if (p.Left + longest > bound) p.Left = std::max(std::min(p.Left, bound - longest), std::min(free_from, p.Left));
    if (p.Left + longest > bound) {
      for (auto& line : pieces) {
        std::vector<std::string> broken;
        for (const std::string& piece : line) {
          // WrapLine adds nothing for an empty piece, so the empty line is kept here.
          if (piece.empty()) broken.emplace_back();
          WrapLine(piece, std::max(1, bound - p.Left), broken);
        }
        line = std::move(broken);
      }
    }
    // A memo that does not stretch keeps Height of its lines; each prints whole.
    if (!m->AutoStretch) pieces.resize(static_cast<std::size_t>(std::max(0, m->Height)), {std::string()});
    // The next memo may not shift left of this memo's widest line plus one column.
    free_from = p.Left + Longest(pieces) + 1;
    out.push_back(std::move(p));
    lines.push_back(std::move(pieces));
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!out[i].Memo->FacesRow) continue;
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      std::size_t tallest = 0;
      for (std::size_t j = 0; j < out.size(); ++j)
        if (out[j].Memo->FacesRow && k < lines[j].size()) tallest = std::max(tallest, lines[j][k].size());
      lines[i][k].resize(tallest);
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto& line : lines[i])
      for (std::string& piece : line) out[i].Lines.push_back(std::move(piece));
  }
  return out;
}

int MemoColumn(const TPlacedMemo& p, const std::string& text, int columns) {
  const int width = p.Width(columns);
  const int len = static_cast<int>(text.size());
  switch (p.Memo->Alignment) {
    case TPageAlign::Center:
      return p.Left + std::max(0, (width - len) / 2);
    case TPageAlign::Right:
      return p.Left + std::max(0, width - len);
    default:
      return p.Left;
  }
}

class TLayout {
 public:
  // The footer's top is fixed once: the larger of its rows' height and the band's Height, measured
  // up from the printable bottom.
  TLayout(const TQuickRep& rep, TQRPrinter& out)
      : R(rep), P(out), Columns(rep.Page.Columns()), PaperColumns(rep.Page.PaperColumns()) {
    double footer = 0;
    for (const TQRBand::TRow& row : R.PageFooter.Rows()) footer += RowHeight(row);
    FooterTop = R.Page.PrintableBottom() - std::max(footer, R.PageFooter.Height);
  }

  void Run() {
    NewPage();
    for (const auto& band : R.Bands)
      for (const TQRBand* b = band.get(); b; b = b->ChildBand()) PrintBand(*b);
    // Only the last page is finished here; every earlier page is finished by BreakPage.
    FinishPage();
  }

 private:
  double RowHeight(const TQRBand::TRow& row) const {
    if (row.SysData) return PageLineHeight(TPageFont::PageNumber);
    double h = 0;
    for (const TQRLabel* l : row.Labels)
      if (!l->Caption.empty()) h = std::max(h, PageLineHeight(l->Font));
    std::size_t lines = 0;
    for (const TPlacedMemo& p : PlaceMemos(row.Memos, Columns, PaperColumns)) lines = std::max(lines, p.Lines.size());
    // A row is as tall as its tallest label's line pitch or its memo lines times the body pitch,
    // whichever is more. This is used for the footer.
    return std::max(h, static_cast<double>(lines) * PageLineHeight(TPageFont::Body));
  }

  void NewPage() {
    P.Pages.emplace_back();
    Y = R.Page.Top();
    // Header rows never break the page.
    for (const TQRBand::TRow& row : R.PageHeader.Rows()) PrintRow(row, false);
    // Half a line of air under the header, as the templates' header bands have.
    if (!R.PageHeader.Rows().empty()) Y += PageLineHeight(TPageFont::Body) / 2;
    // The header band's Height is a minimum for the header.
    Y = std::max(Y, R.Page.Top() + R.PageHeader.Height);
    BodyTop = Y;
  }

  void FinishPage() {
    Y = FooterTop;
    for (const TQRBand::TRow& row : R.PageFooter.Rows()) PrintRow(row, false);
  }

  void BreakPage() {
    FinishPage();
    NewPage();
  }

  bool Fits(double h) const { return Y + h <= FooterTop + 1e-6; }
  // A new page when h does not fit, unless the page has nothing of the body yet.
  void Room(double h, bool breaks) {
    // At the body top even content that is too tall prints, so an oversized item cannot break
    // pages without end.
    if (breaks && !Fits(h) && Y > BodyTop + 1e-6) BreakPage();
  }

  void PrintBand(const TQRBand& b) {
    if (!b.Enabled) return;
    // ForceNewPage breaks only when the body of the current page already has something on it.
    if (b.ForceNewPage && Y > BodyTop + 1e-6) BreakPage();
    const double start = Y;
    const std::size_t start_page = P.Pages.size();
    for (const TQRBand::TRow& row : b.Rows()) PrintRow(row, true);
    // Band Height pads the band only when the band stayed on one page, and never past the footer.
    if (P.Pages.size() == start_page && Y < start + b.Height) Y = std::min(start + b.Height, FooterTop);
  }

  void PrintRow(const TQRBand::TRow& row, bool breaks) {
    if (row.SysData) {
      TPageRun run{0, TPageFont::PageNumber, row.SysData->Alignment,
                   row.SysData->Text + std::to_string(P.Pages.size())};
      Emit({run}, PageLineHeight(TPageFont::PageNumber));
      return;
    }
    if (!row.Labels.empty()) {
      std::vector<TPageRun> runs;
      double h = 0;
      for (const TQRLabel* l : row.Labels) {
        // Empty captions are skipped, and a row with no captions takes no height at all.
        if (l->Caption.empty()) continue;
        runs.push_back({l->Left, l->Font, l->Alignment, l->Caption});
        h = std::max(h, PageLineHeight(l->Font));
      }
      if (!runs.empty()) {
        Room(h, breaks);
        Emit(std::move(runs), h);
      }
    }
    if (row.Memos.empty()) return;
    const std::vector<TPlacedMemo> placed = PlaceMemos(row.Memos, Columns, PaperColumns);
    std::size_t count = 0;
    for (const TPlacedMemo& p : placed) count = std::max(count, p.Lines.size());
    const double h = PageLineHeight(TPageFont::Body);
    // Frames of the framed memos: the first line on this page, per memo.
    std::vector<double> frame_top(row.Memos.size(), -1);
    // A framed memo's frame ends with its last line or with the page, and widens
    // to its longest line.
    auto close_frame = [&](std::size_t i) {
      const TPlacedMemo& p = placed[i];
      if (!p.Memo->Frame || frame_top[i] < 0) return;
      const int width = std::max(p.Width(Columns), Longest(p.Lines));
      // The frame spans from its first line to the current Y. It is as wide as the memo, or as its
      // longest line if that is wider.
      P.Pages.back().Frames.push_back({frame_top[i], Y - frame_top[i], p.Left, width});
      frame_top[i] = -1;
    };
    for (std::size_t k = 0; k < count; ++k) {
      // A page break between memo lines closes each open frame on the old page; the next line
      // reopens it on the new page.
      if (breaks && !Fits(h) && Y > BodyTop + 1e-6) {
        for (std::size_t i = 0; i < row.Memos.size(); ++i) close_frame(i);
        BreakPage();
      }
      std::vector<TPageRun> runs;
      for (std::size_t i = 0; i < placed.size(); ++i) {
        const TPlacedMemo& p = placed[i];
        if (p.Memo->Frame && frame_top[i] < 0 && k < p.Lines.size()) frame_top[i] = Y;
        if (k >= p.Lines.size() || p.Lines[k].empty()) continue;
        runs.push_back({MemoColumn(p, p.Lines[k], Columns), p.Memo->Bold ? TPageFont::BodyBold : TPageFont::Body,
                        TPageAlign::Left, p.Lines[k]});
      }
      // An empty memo line is a line of the page all the same: the text export keeps it.
      Emit(std::move(runs), h, true);
      for (std::size_t i = 0; i < placed.size(); ++i)
        if (k + 1 == placed[i].Lines.size()) close_frame(i);
    }
  }

  void Emit(std::vector<TPageRun> runs, double h, bool keep_blank = false) {
    if (!runs.empty() || keep_blank) P.Pages.back().Lines.push_back({Y, std::move(runs)});
    Y += h;
  }

  const TQuickRep& R;
  TQRPrinter& P;
  const int Columns;
  const int PaperColumns;
  double FooterTop = 0;
  double BodyTop = 0;
  double Y = 0;
};

}  // namespace

std::unique_ptr<TQRPrinter> TQuickRep::Prepare() const {
  auto p = std::make_unique<TQRPrinter>();
  p->Title = ReportTitle;
  p->Page = Page;
  // The layout writes straight into p.
  TLayout(*this, *p).Run();
  return p;
}

TQRTemplate::TQRTemplate() {
  // Every template ends each page with the page-number item in the footer.
  QRSysData1 = QuickRep1.PageFooter.AddSysData();
  QRSysData1->Text = AnsiToOemStr(LangText(6, 9));
}

void TQRTemplate::BuildStandardHeader(TQRLabel*& title, TQRMemo*& captions, TQRMemo*& values, int value_lines) {
  TQRBand& h = QuickRep1.PageHeader;
  ProductTitle = h.AddLabel(TPageFont::ProductTitle);
  ProductTitle->Caption = "Tarnel";
  title = h.AddLabel(TPageFont::Title, TPageAlign::Center);
  AddMemoPair(h, captions, values);
  if (value_lines > 0) {
    for (TQRMemo* m : {captions, values}) {
      m->AutoStretch = false;
      // A positive value_lines fixes both memos at that many lines, with no stretching.
      m->Height = value_lines;
    }
  }
}

void TQRTemplate::AddMemoPair(TQRBand& band, TQRMemo*& left, TQRMemo*& right) {
  // With 84 columns, half is 42: the left memo is 41 columns wide, column 41 is left blank, and
  // the right memo starts at column 42.
  const int half = QuickRep1.Page.Columns() / 2;
  left = band.AddMemo();
  left->Width = half - 1;
  right = band.AddMemo(true);
  right->Left = half;
  right->Bold = true;
  left->FacesRow = true;
  right->FacesRow = true;
}

TQRBand* TQRTemplate::FindBand(const TQRMemo* memo) const {
  auto holds = [memo](const TQRBand* b) {
    for (const TQRBand::TRow& row : b->Rows())
      if (std::find(row.Memos.begin(), row.Memos.end(), memo) != row.Memos.end()) return true;
    return false;
  };
  // Only Bands and their child chains are searched, so a memo of the page header or footer is
  // never found here.
  for (const auto& band : QuickRep1.Bands)
    for (TQRBand* b = band.get(); b; b = b->ChildBand())
      if (holds(b)) return b;
  return nullptr;
}

void TQRTemplate::BeginReportMemo(TQRMemo* memo) {
  FCurrentMemo = memo;
  FContinuations = 0;
}

void TQRTemplate::AddReportMemoLine(std::string_view s) {
  if (!FCurrentMemo) return;
  const std::size_t n = FCurrentMemo->Lines.size();
  // The first memo takes 45 lines and each continuation takes 55 before the next page memo starts.
  if ((FContinuations == 0 && n >= 45) || n >= 55) {
    FCurrentMemo = NewReportMemoPage(FCurrentMemo);
    ++FContinuations;
  }
  // A line is a counted string.
  FCurrentMemo->Lines.emplace_back(s.substr(0, 255));
}

TQRMemo* TQRTemplate::NewReportMemoPage(TQRMemo* memo) {
  TQRBand* band = FindBand(memo);
  // A memo found in no band gets a new detail band to hang its continuations on.
  if (!band) band = QuickRep1.AddBand(TQRBandType::Detail);
  // Each continuation is found in this child next time, so continuations chain in order, each
  // forced onto a new page.
  TQRBand* child = band->AddChildBand();
  child->ForceNewPage = true;
  TQRMemo* m = child->AddMemo();
  // Only Bold and PastRightMargin carry over; the new memo keeps the default Left, Width and
  // wrapping.
  m->Bold = memo->Bold;
  m->PastRightMargin = memo->PastRightMargin;
  FCurrentMemo = m;
  return m;
}

void TQRTemplate::FillReportMemoPages(TQRMemo* memo, const std::vector<std::vector<std::string>>& pages) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Page breaks follow the given pages rather than the line counts of AddReportMemoLine.
    if (p > 0) memo = NewReportMemoPage(memo);
    memo->Lines = pages[p];
  }
}

TReportForm::TReportForm() {
  TQRBand& h = QuickRep1.PageHeader;
  // QRLabel4 and ProductTitle name the same label.
  QRLabel4 = ProductTitle = h.AddLabel(TPageFont::ProductTitle);
  ProductTitle->Caption = "Tarnel";
  AddMemoPair(h, QRMemo1, QRMemo2);
  SummaryBand1 = QuickRep1.AddBand(TQRBandType::Summary);
  QRLabel3 = SummaryBand1->AddLabel(TPageFont::Title, TPageAlign::Center);
  AddMemoPair(*SummaryBand1, QRMemo6, QRMemo7);
  ChildBand2 = SummaryBand1->AddChildBand();
  QRMemo4 = ChildBand2->AddMemo();
  QRMemo4->PastRightMargin = true;
  // Until a writer calls BeginReportMemo, report lines go to QRMemo4.
  BeginReportMemo(QRMemo4);
  ChildBand3 = ChildBand2->AddChildBand();
  QRLabel1 = ChildBand3->AddLabel(TPageFont::Title, TPageAlign::Center);
  AddMemoPair(*ChildBand3, QRMemo3, QRMemo5);
}

namespace {
// The narrow framed memo's design-time text.
void DesignDigits(TQRMemo* m) {
  // A framed memo 10 columns wide at column 1, holding the digits 1 to 7.
  m->Frame = true;
  m->Width = 10;
  m->Left = 1;
  m->Lines = {"1", "2", "3", "4", "5", "6", "7"};
}
}  // namespace

TDiagQR::TDiagQR() {
  BuildStandardHeader(QRLabel1, QRMemo1, QRMemo2);
  // QRLabel3 names the product title label.
  QRLabel3 = ProductTitle;
  DetailBand1 = QuickRep1.AddBand(TQRBandType::Detail);
  QRMemo4 = DetailBand1->AddMemo();
  DesignDigits(QRMemo4);
  SummaryBand1 = QuickRep1.AddBand(TQRBandType::Summary);
  QRMemo3 = SummaryBand1->AddMemo();
  QRMemo3->PastRightMargin = true;
  BeginReportMemo(QRMemo3);
}

TZQRForm::TZQRForm() {
  BuildStandardHeader(QRLabel4, QRMemo1, QRMemo2);
  QRLabel3 = ProductTitle;
  QRMemo1->WordWrap = true;
  QRMemo2->WordWrap = true;
  DetailBand1 = QuickRep1.AddBand(TQRBandType::Detail);
  QRMemo3 = DetailBand1->AddMemo();
  QRMemo3->PastRightMargin = true;
  BeginReportMemo(QRMemo3);
}

TDiagQR2::TDiagQR2() {
  BuildStandardHeader(QRLabel4, QRMemo1, QRMemo2);
  QRLabel3 = ProductTitle;
  DetailBand1 = QuickRep1.AddBand(TQRBandType::Detail);
  QRMemo8 = DetailBand1->AddMemo();
  DesignDigits(QRMemo8);
  QRMemo4 = DetailBand1->AddMemo();
  QRMemo4->PastRightMargin = true;
  BeginReportMemo(QRMemo4);
  SummaryBand1 = QuickRep1.AddBand(TQRBandType::Summary);
  // The summary starts on a new page unless the body is still empty.
  SummaryBand1->ForceNewPage = true;
  QRLabel1 = SummaryBand1->AddLabel(TPageFont::Title, TPageAlign::Center);
  AddMemoPair(*SummaryBand1, QRMemo3, QRMemo5);
}

TQRLForm::TQRLForm() {
  // Set before the header is built, so AddMemoPair splits the 85 columns of this margin.
  QuickRep1.Page.LeftMm = 20.0;
  BuildStandardHeader(QRLabel4, QRMemo2, QRMemo3, 2);
  QRLabel3 = ProductTitle;
  DetailBand1 = QuickRep1.AddBand(TQRBandType::Detail);
  QRMemo1 = DetailBand1->AddMemo();
  QRMemo1->PastRightMargin = true;
  BeginReportMemo(QRMemo1);
}

// The error dialog shown when a report template cannot be created.
void ShowTemplateNotCreated() { LangMessageDlg(LangText(1, 65), mtError, mbOK | mbHelp, 78); }

}  // namespace tarnel
