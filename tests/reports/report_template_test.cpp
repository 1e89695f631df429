#include "reports/texttable/report_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "tests/reports/report_support.h"
#include "tests/support/shared_state.h"

namespace tarnel {
namespace {

using test::Ansi;
using test::Oem;

class ReportForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLangTexts();
    SetLangText(6, 9, Ansi("Стр. "));
    SetLangText(1, 65, Ansi("Шаблон не создан"));
  }
  void TearDown() override { ResetSharedState(); }
};

// Every line of a page's body memo runs, in page order.
std::vector<std::string> BodyTexts(const TQRPrinter& p, int page) {
  std::vector<std::string> out;
  for (const TPageLine& l : p.Pages[page].Lines)
    for (const TPageRun& r : l.Runs)
      if (r.Font == TPageFont::Body && r.Text.rfind("line ", 0) == 0) out.push_back(r.Text);
  return out;
}

TEST_F(ReportForm, AddReportMemoLineBreaksAfter45ThenEvery55Lines) {
  TZQRForm form;
  EXPECT_EQ(form.CurrentMemo(), form.QRMemo3);
  for (int i = 1; i <= 45; ++i) form.AddReportMemoLine("line " + std::to_string(i));
  EXPECT_EQ(form.CurrentMemo(), form.QRMemo3);
  EXPECT_EQ(form.ContinuationPages(), 0);
  form.AddReportMemoLine("line 46");
  TQRMemo* second = form.CurrentMemo();
  EXPECT_NE(second, form.QRMemo3);
  EXPECT_EQ(form.ContinuationPages(), 1);
  for (int i = 47; i <= 100; ++i) form.AddReportMemoLine("line " + std::to_string(i));
  EXPECT_EQ(form.CurrentMemo(), second);  // 55 lines: 46..100
  form.AddReportMemoLine("line 101");
  EXPECT_EQ(form.ContinuationPages(), 2);

  // The continuations chain child bands that start new pages, each with a plain memo.
  TQRBand* child = form.DetailBand1->ChildBand();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->ForceNewPage);
  ASSERT_NE(child->ChildBand(), nullptr);
  EXPECT_TRUE(child->ChildBand()->ForceNewPage);
  EXPECT_EQ(child->Rows().front().Memos.front(), second);
  EXPECT_EQ(second->Left, 0);
  EXPECT_TRUE(second->AutoStretch);
  EXPECT_FALSE(second->WordWrap);

  const auto p = form.QuickRep1.Prepare();
  ASSERT_EQ(p->PageCount(), 3);
  const auto first = BodyTexts(*p, 0), mid = BodyTexts(*p, 1), last = BodyTexts(*p, 2);
  ASSERT_EQ(first.size(), 45u);
  ASSERT_EQ(mid.size(), 55u);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(first.back(), "line 45");
  EXPECT_EQ(mid.front(), "line 46");
  EXPECT_EQ(last.front(), "line 101");
}

TEST_F(ReportForm, ContinuationKeepsTheFontOfTheMemo) {
  TDiagQR2 form;
  form.QRMemo5->Lines.clear();
  TQRMemo* next = form.NewReportMemoPage(form.QRMemo5);
  EXPECT_TRUE(next->Bold);
  EXPECT_EQ(form.CurrentMemo(), next);
  EXPECT_EQ(form.SummaryBand1->ChildBand()->Rows().front().Memos.front(), next);
}

TEST_F(ReportForm, NewPageOfABandThatHasAChildComesBeforeThatChild) {
  TReportForm form;
  TQRMemo* next = form.NewReportMemoPage(form.QRMemo6);
  TQRBand* child = form.SummaryBand1->ChildBand();
  EXPECT_EQ(child->Rows().front().Memos.front(), next);
  EXPECT_EQ(child->ChildBand(), form.ChildBand2);
  EXPECT_EQ(form.ChildBand2->ChildBand(), form.ChildBand3);
}

TEST_F(ReportForm, LongMemoContinuesBelowThePageHeaderOfEveryPage) {
  TZQRForm form;
  form.QRLabel4->Caption = AnsiToOemStr(Ansi("Оценка замера"));
  form.QRMemo1->Lines = {AnsiToOemStr(Ansi("Завод:")), AnsiToOemStr(Ansi("Цех:"))};
  form.QRMemo2->Lines = {AnsiToOemStr(Ansi("Северный")), AnsiToOemStr(Ansi("Насосный"))};
  for (int i = 1; i <= 150; ++i) form.QRMemo3->Lines.push_back("line " + std::to_string(i));
  const auto p = form.QuickRep1.Prepare();
  ASSERT_GE(p->PageCount(), 3);
  int total = 0;
  const int columns = p->Page.Columns();
  for (int pg = 0; pg < p->PageCount(); ++pg) {
    const TReportPage& page = p->Pages[pg];
    // Page header: product title, title, captions with their bold values.
    ASSERT_GE(page.Lines.size(), 5u);
    EXPECT_EQ(page.Lines[0].Runs[0].Text, "Tarnel");
    EXPECT_EQ(page.Lines[0].Runs[0].Font, TPageFont::ProductTitle);
    EXPECT_EQ(page.Lines[1].Runs[0].Align, TPageAlign::Center);
    ASSERT_EQ(page.Lines[2].Runs.size(), 2u);
    EXPECT_EQ(page.Lines[2].Runs[1].Font, TPageFont::BodyBold);
    EXPECT_EQ(page.Lines[2].Runs[1].Column, columns / 2);
    EXPECT_EQ(page.LineText(3, columns), PadRight(Oem("Цех:"), columns / 2) + Oem("Насосный"));
    // Page footer: the prefix and the page number at the bottom right.
    const TPageLine& foot = page.Lines.back();
    EXPECT_EQ(foot.Runs[0].Text, Oem("Стр. ") + std::to_string(pg + 1));
    EXPECT_EQ(foot.Runs[0].Align, TPageAlign::Right);
    EXPECT_NEAR(foot.Top + PageLineHeight(TPageFont::PageNumber), p->Page.PrintableBottom(), 0.01);
    // Nothing runs into the footer or off the page.
    for (std::size_t i = 0; i + 1 < page.Lines.size(); ++i)
      EXPECT_LE(page.Lines[i].Top + PageLineHeight(TPageFont::Body), foot.Top + 0.01);
    const auto body = BodyTexts(*p, pg);
    if (pg + 1 < p->PageCount()) {
      EXPECT_GE(body.size(), 50u);
    }
    for (const std::string& s : body) EXPECT_EQ(s, "line " + std::to_string(++total));
  }
  EXPECT_EQ(total, 150);
}

TEST_F(ReportForm, EmptyReportPrintsOnePageWithHeaderAndFooter) {
  TZQRForm form;
  const auto p = form.QuickRep1.Prepare();
  ASSERT_EQ(p->PageCount(), 1);
  EXPECT_EQ(p->Pages[0].Lines.front().Runs[0].Text, "Tarnel");
  EXPECT_EQ(p->Pages[0].Lines.back().Runs[0].Text, Oem("Стр. 1"));
}

TEST_F(ReportForm, ForcedNewPageOnlyWhenThePageHasBody) {
  TDiagQR2 form;  // its summary band starts a new page
  form.QRMemo8->Lines = {"scheme"};
  form.QRMemo4->Lines = {"values"};
  form.QRLabel1->Caption = "params";
  form.QRMemo3->Lines = {"name"};
  form.QRMemo5->Lines = {"value"};
  auto p = form.QuickRep1.Prepare();
  ASSERT_EQ(p->PageCount(), 2);
  EXPECT_EQ(p->Pages[1].LineText(p->Pages[1].Lines.size() - 2, p->Page.Columns()).substr(0, 4), "name");
  // The framed memo gets its frame on the page, as wide as its longest line.
  ASSERT_EQ(p->Pages[0].Frames.size(), 1u);
  EXPECT_NEAR(p->Pages[0].Frames[0].Height, PageLineHeight(TPageFont::Body), 0.01);
  EXPECT_EQ(p->Pages[0].Frames[0].Width, form.QRMemo8->Width);
  form.QRMemo8->Lines = {"scheme", std::string(50, box::H)};
  EXPECT_EQ(form.QuickRep1.Prepare()->Pages[0].Frames[0].Width, 50);

  // Not due: the summary no longer starts a page and prints nothing.
  form.QRLabel1->Caption.clear();
  form.QRMemo3->Lines.clear();
  form.QRMemo5->Lines.clear();
  form.SummaryBand1->ForceNewPage = false;
  form.SummaryBand1->Height = 0;
  p = form.QuickRep1.Prepare();
  EXPECT_EQ(p->PageCount(), 1);
}

TEST_F(ReportForm, PassportBandsPrintInChainOrder) {
  TReportForm form;
  form.QRLabel3->Caption = "repairs";
  form.QRMemo6->Lines = {"r1"};
  form.QRMemo7->Lines = {"d1"};
  form.QRMemo4->Lines = {"table"};
  form.QRLabel1->Caption = "conclusion";
  form.QRMemo3->Lines = {"left"};
  form.QRMemo5->Lines = {"right"};
  form.ChildBand2->ForceNewPage = true;
  const auto p = form.QuickRep1.Prepare();
  ASSERT_EQ(p->PageCount(), 2);
  const int c = p->Page.Columns();
  std::vector<std::string> page1, page2;
  for (std::size_t i = 0; i < p->Pages[0].Lines.size(); ++i) page1.push_back(p->Pages[0].LineText(i, c));
  for (std::size_t i = 0; i < p->Pages[1].Lines.size(); ++i) page2.push_back(p->Pages[1].LineText(i, c));
  EXPECT_NE(std::find(page1.begin(), page1.end(), PadRight("r1", c / 2) + "d1"), page1.end());
  ASSERT_GE(page2.size(), 5u);
  EXPECT_EQ(page2[1], "table");
  EXPECT_EQ(page2[2], std::string((c - 10) / 2, ' ') + "conclusion");
  EXPECT_EQ(page2[3], PadRight("left", c / 2) + "right");
}

TEST_F(ReportForm, HeaderMemosWrapOrClipAsTheTemplateSays) {
  TZQRForm z;
  const std::string long_caption = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj";  // 49 characters
  z.QRMemo1->Lines = {long_caption};
  auto p = z.QuickRep1.Prepare();
  const int c = p->Page.Columns();
  EXPECT_EQ(p->Pages[0].LineText(1, c), "aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  EXPECT_EQ(p->Pages[0].LineText(2, c), "iiii jjjj");

  TQRLForm l;  // two lines high, 20 mm left margin
  l.QRMemo2->Lines = {"a", "b", "c"};
  l.QRMemo1->Lines = {"body"};
  p = l.QuickRep1.Prepare();  // no title: the header lines follow the product title
  EXPECT_EQ(p->Page.LeftMm, 20.0);
  EXPECT_EQ(p->Pages[0].LineText(1, c), "a");
  EXPECT_EQ(p->Pages[0].LineText(2, c), "b");
  EXPECT_EQ(p->Pages[0].LineText(3, c), "body");
}

// A caption or a value that wraps keeps its pair's first line and pushes the next
// pair down; the machine list's two-line header keeps both its entries whole.
TEST_F(ReportForm, AWrappedHeaderLinePushesTheNextPairDown) {
  TZQRForm z;
  const std::string long_caption = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj";  // 49 characters
  z.QRMemo1->Lines = {long_caption, "B:"};
  z.QRMemo2->Lines = {"a", "b"};
  auto p = z.QuickRep1.Prepare();
  const int c = p->Page.Columns();
  EXPECT_EQ(p->Pages[0].LineText(1, c), PadRight("aaaa bbbb cccc dddd eeee ffff gggg hhhh", c / 2) + "a");
  EXPECT_EQ(p->Pages[0].LineText(2, c), "iiii jjjj");
  EXPECT_EQ(p->Pages[0].LineText(3, c), PadRight("B:", c / 2) + "b");

  TQRLForm l;
  std::string plant;
  while (plant.size() < 100) plant += "word ";
  plant.pop_back();
  l.QRMemo2->Lines = {"Plant:", "Shop:"};
  l.QRMemo3->Lines = {plant, "Shop 1"};
  l.QRMemo1->Lines = {"body"};
  p = l.QuickRep1.Prepare();  // no title: the header lines follow the product title
  const TReportPage& page = p->Pages[0];
  // The values move left as far as the captions leave room, and the plant breaks.
  EXPECT_EQ(page.LineText(1, c).substr(0, 7), "Plant: ");
  EXPECT_EQ(TrimBothBlanks(page.LineText(1, c).substr(7)) + " " + TrimBothBlanks(page.LineText(2, c).substr(7)), plant);
  EXPECT_EQ(page.LineText(3, c), PadRight("Shop:", 7) + "Shop 1");
  EXPECT_EQ(page.LineText(4, c), "body");
}

// The words of the texts, in order.
std::vector<std::string> Words(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    std::size_t i = 0;
    while ((i = t.find_first_not_of(' ', i)) != std::string::npos) {
      const std::size_t end = t.find(' ', i);
      out.push_back(t.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end;
    }
  }
  return out;
}

// The texts of every memo run of the pages, each checked to end by column `bound`.
std::vector<std::string> MemoTextsWithin(const TQRPrinter& p, int bound) {
  std::vector<std::string> texts;
  for (const TReportPage& page : p.Pages)
    for (const TPageLine& l : page.Lines)
      for (const TPageRun& r : l.Runs) {
        if (r.Font != TPageFont::Body && r.Font != TPageFont::BodyBold) continue;
        EXPECT_LE(r.Column + static_cast<int>(r.Text.size()), bound) << r.Text;
        texts.push_back(r.Text);
      }
  return texts;
}

// A line that does not wrap may run past the right margin while it stays on the
// paper (an 86-column table beside a 22 mm margin); only a line that would leave the
// paper breaks.
TEST_F(ReportForm, UnwrappedLinesRunPastTheMarginUpToThePaperEdge) {
  TZQRForm z;
  const int c = z.QuickRep1.Page.Columns();
  const int paper = z.QuickRep1.Page.PaperColumns();
  EXPECT_EQ(c, 84);
  EXPECT_EQ(paper, 88);
  const std::string table(86, box::H), edge(paper, box::H), beyond(paper + 1, box::H);
  z.QRMemo3->Lines = {table, edge, beyond};
  auto p = z.QuickRep1.Prepare();
  std::vector<std::string> body;
  for (std::size_t i = 0; i < p->Pages[0].Lines.size(); ++i) {
    const std::string line = p->Pages[0].LineText(i, c);
    if (!line.empty() && line[0] == box::H) body.push_back(line);
  }
  EXPECT_EQ(body, (std::vector<std::string>{table, edge, std::string(paper, box::H), std::string(1, box::H)}));
}

// Long header values (an English comparison header runs to 55 characters) and long
// body lines stay on the paper, lose no word, and the values still face their captions.
TEST_F(ReportForm, EveryLineStaysWithinThePaperWidth) {
  const std::vector<std::string> captions = {
      "Plant:", "Workshop:", "Machine unit:", "Technical index:", "Measurements:"};
  for (const std::size_t length : {30u, 55u, 70u, 150u}) {
    SCOPED_TRACE(length);
    std::string last;
    for (int w = 0; last.size() < length; ++w)
      last += (last.empty() ? "" : " ") + std::string("word") + std::to_string(w);
    const std::vector<std::string> values = {"North", "Pumps 2", "Pump 1", "P-1", last};
    TDiagQR d;
    d.QRMemo4->Lines.clear();
    d.QRMemo1->Lines = captions;
    d.QRMemo2->Lines = values;
    const std::string body(120, 'x');
    d.QRMemo3->Lines = {"short line", body + " tail"};
    auto p = d.QuickRep1.Prepare();
    const int c = p->Page.Columns();
    const int paper = p->Page.PaperColumns();
    const std::vector<std::string> texts = MemoTextsWithin(*p, paper);
    std::vector<std::string> all = captions;
    all.insert(all.end(), values.begin(), values.end());
    all.insert(all.end(), {"short line", body + " tail"});
    std::vector<std::string> want = Words(all), got = Words(texts);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // A body line without blanks breaks at the paper's edge: its pieces join again.
    EXPECT_EQ(std::count(got.begin(), got.end(), "tail"), 1);
    std::string xs;
    for (const std::string& g : got)
      if (g.find_first_not_of('x') == std::string::npos) xs += g;
    EXPECT_EQ(xs, body);
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const std::string& g) { return g.find_first_not_of('x') == std::string::npos; }),
              got.end());
    want.erase(std::remove(want.begin(), want.end(), body), want.end());
    EXPECT_EQ(got, want);
    // Caption i and value i share line i of the header.
    for (std::size_t i = 0; i + 1 < captions.size(); ++i) {
      const std::string line = p->Pages[0].LineText(i + 1, c);
      EXPECT_EQ(line.rfind(captions[i], 0), 0u) << line;
      EXPECT_NE(line.find(values[i]), std::string::npos) << line;
    }
  }
}

// The memos of text (the header's captions and values, the summaries' pairs) keep
// within the right margin: a value that would fit on the paper but not within the
// margin moves left, a longer one breaks at blanks there; no word is lost. Only the
// body's box tables may run on to the paper's edge.
TEST_F(ReportForm, TextMemosKeepWithinTheRightMargin) {
  struct TPair {
    TQRMemo* Left;
    TQRMemo* Right;
  };
  struct TCase {
    const char* Name;
    std::function<std::vector<TPair>(std::unique_ptr<TQRTemplate>&)> Make;
  };
  const std::vector<TCase> cases = {
      {"comparison header",
       [](std::unique_ptr<TQRTemplate>& f) {
         auto* d = new TDiagQR;
         f.reset(d);
         d->QRMemo4->Lines.clear();
         return std::vector<TPair>{{d->QRMemo1, d->QRMemo2}};
       }},
      {"defect diagnosis header and summary",
       [](std::unique_ptr<TQRTemplate>& f) {
         auto* d = new TDiagQR2;
         f.reset(d);
         d->QRMemo8->Lines.clear();
         return std::vector<TPair>{{d->QRMemo1, d->QRMemo2}, {d->QRMemo3, d->QRMemo5}};
       }},
      {"passport header and summaries",
       [](std::unique_ptr<TQRTemplate>& f) {
         auto* d = new TReportForm;
         f.reset(d);
         return std::vector<TPair>{{d->QRMemo1, d->QRMemo2}, {d->QRMemo6, d->QRMemo7}, {d->QRMemo3, d->QRMemo5}};
       }},
      {"table header, wrapped",
       [](std::unique_ptr<TQRTemplate>& f) {
         auto* d = new TZQRForm;
         f.reset(d);
         return std::vector<TPair>{{d->QRMemo1, d->QRMemo2}};
       }},
      {"machine list header, two lines high",
       [](std::unique_ptr<TQRTemplate>& f) {
         auto* d = new TQRLForm;
         f.reset(d);
         return std::vector<TPair>{{d->QRMemo2, d->QRMemo3}};
       }},
  };
  for (const TCase& c : cases) {
    // 44: on the paper but past the margin beside its caption; 55: the English
    // comparison header's measurements; 70: has to break.
    for (const std::size_t length : {44u, 55u, 70u}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << length);
      std::string value;
      for (int w = 0; value.size() < length; ++w)
        value += (value.empty() ? "" : " ") + std::string("v") + std::to_string(w);
      value.resize(length, 'x');
      std::unique_ptr<TQRTemplate> form;
      const std::vector<TPair> pairs = c.Make(form);
      std::vector<std::string> words;
      for (const TPair& p : pairs) {
        p.Left->Lines = {"Plant:", "Measurements:"};
        p.Right->Lines = {"North", value};
        for (const std::string& s : {std::string("Plant:"), std::string("Measurements:"), std::string("North"), value})
          for (const std::string& w : Words({s})) words.push_back(w);
      }
      const auto p = form->QuickRep1.Prepare();
      const int columns = p->Page.Columns();
      std::vector<std::string> got = Words(MemoTextsWithin(*p, columns));
      std::sort(got.begin(), got.end());
      std::sort(words.begin(), words.end());
      EXPECT_EQ(got, words);
    }
  }
}

TEST_F(ReportForm, BoxDrawingBytesSurviveConversionPagesFileAndText) {
  TZQRForm form;
  const std::vector<std::string> table = test::SampleTableLines(3);
  // A rule line alone and a row converted as a whole: the 866 box bytes stand.
  EXPECT_EQ(static_cast<unsigned char>(table[0][0]), 0xDA);
  EXPECT_EQ(table[3].substr(0, 1), "\xB3");
  EXPECT_NE(table[3].find(Oem("Насос питательный 1")), std::string::npos);
  form.BeginReportMemo(form.QRMemo3);
  for (const std::string& s : table) form.AddReportMemoLine(s);
  const auto p = form.QuickRep1.Prepare();
  const std::string text = p->ExportText();
  for (const std::string& s : table) EXPECT_NE(text.find(s + "\r\n"), std::string::npos) << OemToAnsiStr(s);
  const auto back = TQRPrinter::LoadFromString(p->SaveToString());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pages, p->Pages);
}

// The text export writes the pages as they stand: an empty memo line stays a line,
// so the sections of a report keep their blank lines between them.
TEST_F(ReportForm, TextExportKeepsEmptyMemoLines) {
  TZQRForm form;
  form.BeginReportMemo(form.QRMemo3);
  for (const char* s : {"first section", "", "", "second section", "", "end"}) form.AddReportMemoLine(s);
  const auto p = form.QuickRep1.Prepare();
  const std::string text = p->ExportText();
  EXPECT_NE(text.find("first section\r\n\r\n\r\nsecond section\r\n\r\nend\r\n"), std::string::npos) << text;
  // The page keeps those lines too, through its file.
  const auto back = TQRPrinter::LoadFromString(p->SaveToString());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ExportText(), text);
}

TEST_F(ReportForm, TemplateThatCannotBeCreatedShowsItsMessage) {
  struct TBroken : TZQRForm {
    TBroken() { throw std::runtime_error("no"); }
  };
  test::TRecordingHost host;
  EXPECT_EQ(CreateReportTemplate<TBroken>(), nullptr);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].Text, Ansi("Шаблон не создан"));
  EXPECT_EQ(host.shown[0].Kind, mtError);
  EXPECT_EQ(host.shown[0].Buttons, mbOK | mbHelp);
  EXPECT_EQ(host.shown[0].HelpContext, 78);
  EXPECT_NE(CreateReportTemplate<TZQRForm>(), nullptr);
  EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(ReportForm, PrepareAndShowHandsPagesAndFormToThePreview) {
  test::TCatchPreview preview;
  auto form = std::make_unique<TZQRForm>();
  form->QRMemo3->Lines = {"x"};
  TZQRForm* raw = form.get();
  PrepareAndShowReport(std::move(form), Ansi("Оценка"));
  ASSERT_TRUE(preview.printer);
  EXPECT_EQ(preview.form.get(), raw);
  EXPECT_EQ(preview.printer->Title, Ansi("Оценка"));
  EXPECT_EQ(preview.printer->PageCount(), 1);
}

}  // namespace
}  // namespace tarnel
