#pragma once
// The text-table report templates: forms of bands that hold labels and memos of
// code-page-866 text, laid out on A4 pages by Prepare. A band prints its rows one
// under the other; the memos of a row stand side by side and stretch with their
// lines; a memo that does not fit continues on the next page below the page
// header. A band's child band prints right after it; ForceNewPage starts it on a
// new page.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/texttable/report_pages.h"

namespace tarnel {

// The box-drawing characters of code page 866; they go into memo lines as they are.
namespace box {
constexpr char V = '\xB3';
constexpr char H = '\xC4';
constexpr char TopLeft = '\xDA';
constexpr char TopTee = '\xC2';
constexpr char TopRight = '\xBF';
constexpr char LeftTee = '\xC3';
constexpr char Cross = '\xC5';
constexpr char RightTee = '\xB4';
constexpr char BottomLeft = '\xC0';
constexpr char BottomTee = '\xC1';
constexpr char BottomRight = '\xD9';
}  // namespace box

struct TQRLabel {
  std::string Caption;  // code page 866
  TPageFont Font = TPageFont::Body;
  TPageAlign Alignment = TPageAlign::Left;
  int Left = 0;  // columns, left alignment
};

struct TQRMemo {
  std::vector<std::string> Lines;  // code page 866, box-drawing bytes as they are
  int Left = 0;                    // columns from the band's left edge
  int Width = 0;                   // columns; 0 = to the right margin
  bool Bold = false;
  bool Frame = false;
  bool WordWrap = false;  // long lines break at blanks within Width
  // Grows with its lines; otherwise it holds Height of them, each printed whole
  // however many lines it wraps onto.
  bool AutoStretch = true;
  int Height = 0;
  // Line i starts beside line i of the row's other facing memos: where one of them
  // wraps, the others go on with empty lines (a caption stays beside its value).
  bool FacesRow = false;
  TPageAlign Alignment = TPageAlign::Left;
  // A body memo of box tables: a line that does not wrap may run past the right
  // margin as far as the paper's edge. Every other memo keeps within the margin.
  bool PastRightMargin = false;
};

// The page-number label of the page footer: Text + the page number.
struct TQRSysData {
  std::string Text;  // code page 866
  TPageAlign Alignment = TPageAlign::Right;
};

enum class TQRBandType { PageHeader, Detail, Summary, Child, PageFooter };

class TQRBand {
 public:
  explicit TQRBand(TQRBandType type) : BandType(type) {}
  TQRBand(const TQRBand&) = delete;
  TQRBand& operator=(const TQRBand&) = delete;

  TQRLabel* AddLabel(TPageFont font, TPageAlign align = TPageAlign::Left);
  TQRSysData* AddSysData();
  // A memo on a new row, or beside the memos of the last row.
  TQRMemo* AddMemo(bool beside_last = false);

  // A new child band (HasChild); one that the band already had follows the new one.
  TQRBand* AddChildBand();
  TQRBand* ChildBand() const { return FChild.get(); }
  bool HasChild() const { return FChild != nullptr; }

  const TQRBandType BandType;
  bool ForceNewPage = false;
  bool Enabled = true;
  double Height = 0;  // points; the band takes at least this much

  struct TRow {
    std::vector<TQRLabel*> Labels;
    std::vector<TQRMemo*> Memos;
    TQRSysData* SysData = nullptr;
  };
  const std::vector<TRow>& Rows() const { return FRows; }

 private:
  std::vector<std::unique_ptr<TQRLabel>> FLabels;
  std::vector<std::unique_ptr<TQRMemo>> FMemos;
  std::vector<std::unique_ptr<TQRSysData>> FSysData;
  std::vector<TRow> FRows;
  std::unique_ptr<TQRBand> FChild;
};

// QuickRep1 of a template: the page set-up, the bands and the report title.
class TQuickRep {
 public:
  TPageSetup Page;
  std::string ReportTitle;  // Windows-1251; the preview window's caption
  TQRBand PageHeader{TQRBandType::PageHeader};
  TQRBand PageFooter{TQRBandType::PageFooter};
  // Detail and summary bands in print order; their child chains follow each.
  std::vector<std::unique_ptr<TQRBand>> Bands;

  TQRBand* AddBand(TQRBandType type);
  // Lays all bands out on pages.
  std::unique_ptr<TQRPrinter> Prepare() const;
};

// The common frame of the five templates, and the paging of a growing memo.
class TQRTemplate {
 public:
  virtual ~TQRTemplate() = default;
  TQRTemplate(const TQRTemplate&) = delete;
  TQRTemplate& operator=(const TQRTemplate&) = delete;

  TQuickRep QuickRep1;
  TQRLabel* ProductTitle = nullptr;  // QRLabel4 in TReportForm, QRLabel3 in the others
  TQRSysData* QRSysData1 = nullptr;  // page number, in the page footer

  // Starts the paging of a memo: it becomes the current memo, no continuation page yet.
  // A template starts with its body memo.
  void BeginReportMemo(TQRMemo* memo);
  // Appends S (code page 866) to the current memo; the first memo takes 45 lines,
  // every continuation 55, before a new page begins.
  void AddReportMemoLine(std::string_view s);
  // Continues Memo on a new page: a child band of Memo's band, forced to a new page,
  // with an empty memo of Memo's font at its top left; the new memo is the current one.
  TQRMemo* NewReportMemoPage(TQRMemo* memo);
  TQRMemo* CurrentMemo() const { return FCurrentMemo; }
  // Pages of lines laid out already: the first into memo, each further one into a
  // continuation of it on a new page.
  void FillReportMemoPages(TQRMemo* memo, const std::vector<std::vector<std::string>>& pages);
  int ContinuationPages() const { return FContinuations; }

 protected:
  TQRTemplate();
  // The header block of every template but the machine list's: product title, title
  // label, and the caption and value memos side by side.
  void BuildStandardHeader(TQRLabel*& title, TQRMemo*& captions, TQRMemo*& values, int value_lines = 0);
  // Two memos side by side, each half the page wide, their lines facing; the right one bold.
  void AddMemoPair(TQRBand& band, TQRMemo*& left, TQRMemo*& right);

 private:
  TQRBand* FindBand(const TQRMemo* memo) const;
  TQRMemo* FCurrentMemo = nullptr;
  int FContinuations = 0;
};

// Passport.
class TReportForm : public TQRTemplate {
 public:
  TReportForm();
  TQRLabel* QRLabel4;  // product title
  TQRMemo* QRMemo1;
  TQRMemo* QRMemo2;
  TQRBand* SummaryBand1;
  TQRLabel* QRLabel3;
  TQRMemo* QRMemo6;
  TQRMemo* QRMemo7;
  TQRBand* ChildBand2;
  TQRMemo* QRMemo4;
  TQRBand* ChildBand3;
  TQRLabel* QRLabel1;
  TQRMemo* QRMemo3;
  TQRMemo* QRMemo5;
};

// Foundation diagnosis, repair quality.
class TDiagQR : public TQRTemplate {
 public:
  TDiagQR();
  TQRLabel* QRLabel3;  // product title
  TQRLabel* QRLabel1;  // title
  TQRMemo* QRMemo1;
  TQRMemo* QRMemo2;
  TQRBand* DetailBand1;
  TQRMemo* QRMemo4;
  TQRBand* SummaryBand1;
  TQRMemo* QRMemo3;
};

// Assessment, deadlines, machine states, repair services.
class TZQRForm : public TQRTemplate {
 public:
  TZQRForm();
  TQRLabel* QRLabel3;  // product title
  TQRLabel* QRLabel4;  // title
  TQRMemo* QRMemo1;
  TQRMemo* QRMemo2;
  TQRBand* DetailBand1;
  TQRMemo* QRMemo3;
};

// Defect diagnosis.
class TDiagQR2 : public TQRTemplate {
 public:
  TDiagQR2();
  TQRLabel* QRLabel3;  // product title
  TQRLabel* QRLabel4;  // title
  TQRMemo* QRMemo1;
  TQRMemo* QRMemo2;
  TQRBand* DetailBand1;
  TQRMemo* QRMemo8;
  TQRMemo* QRMemo4;
  TQRBand* SummaryBand1;
  TQRLabel* QRLabel1;
  TQRMemo* QRMemo3;
  TQRMemo* QRMemo5;
};

// Machine list.
class TQRLForm : public TQRTemplate {
 public:
  TQRLForm();
  TQRLabel* QRLabel3;  // product title
  TQRLabel* QRLabel4;  // title
  TQRMemo* QRMemo2;    // captions, two lines
  TQRMemo* QRMemo3;    // values, two lines
  TQRBand* DetailBand1;
  TQRMemo* QRMemo1;
};

// Creates a template; when that fails, language text 1/65 as an error (help
// context 78) and nullptr.
template <class TForm>
std::unique_ptr<TForm> CreateReportTemplate();
void ShowTemplateNotCreated();

template <class TForm>
std::unique_ptr<TForm> CreateReportTemplate() {
  try {
    return std::make_unique<TForm>();
  } catch (...) {
    ShowTemplateNotCreated();
    return nullptr;
  }
}

}  // namespace tarnel
