// The caption and value lines at the head of every report that has them, in both
// writers, over long plant, workshop and machine names: each caption stands beside
// its own whole value, however many lines a value takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <pugixml.hpp>

#include "diagnosis/defect_diag.h"
#include "diagnosis/fund_diag.h"
#include "platform/xlsx/zip_package.h"
#include "reports/report_kinds.h"
#include "reports/texttable/report_template.h"
#include "reports/word/word_text_width.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// A text of exactly n characters from the pattern repeated, never ending in a blank.
std::string Sized(const std::string& pattern, std::size_t n) {
  const std::string p = Utf8ToCp1251(pattern);
  std::string s;
  while (s.size() < n) s += p;
  s.resize(n);
  if (s.back() == ' ') s.back() = p.front();
  return Cp1251ToUtf8(s);
}

struct TNamesCase {
  const char* Language;
  std::string Plant, Shop, Machine;
};

// The files keep a workshop's name to 39 characters and a machine's to 19: those are
// at their longest here.
std::vector<TNamesCase> NameCases() {
  return {
      {"Russian", "ПАО Заречный горно-металлургический комбинат имени Героев Труда", "Компрессорный цех",
       "Компрессор ЦБ"},
      {"Russian", "Северный химкомбинат", "Цех водоподготовки №1", "Насос питательный 1"},
      {"Russian", Sized("Акционерное общество Заречный металлургический завод ", 45),
       Sized("Цех сжатого воздуха и кислорода ", 39), Sized("Турбокомпрессор ", 19)},
      {"Russian", Sized("ЗАРЕЧНЫЙГОРНОМЕТАЛЛУРГИЧЕСКИЙКОМБИНАТ", 100), Sized("ТУРБОКОМПРЕССОРНЫЙЦЕХ", 39),
       Sized("ТУРБОКОМПРЕССОРНЫЙ", 19)},
      {"Russian", Sized("Заречный горно-металлургический комбинат имени Героев ", 78), Sized("Цех ", 39),
       Sized("Дымосос ", 19)},
      {"English", Sized("Northern Mining and Metallurgical Combine named after the Heroes of Labour ", 100),
       Sized("Compressor Station of the Oxygen Plant ", 39), Sized("Blower Number ", 19)},
      {"English", Sized("WESTERNMININGANDMETALLURGICALCOMBINE", 61), Sized("WORKSHOPOFWATERTREATMENT", 39),
       Sized("WWWWWWWWWWWWWWWWWWW", 19)},
      {"English", "Northern Chemical Works", "Water Treatment Shop", "Feed Pump Number 1"},
  };
}

// Caption and value, UTF-8, as one writer put them side by side.
using TPairs = std::vector<std::pair<std::string, std::string>>;

std::string NoBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The page header's caption and value memos of a caught template.
std::pair<const TQRMemo*, const TQRMemo*> HeaderMemos(const TQRTemplate& form) {
  for (const TQRBand::TRow& row : form.QuickRep1.PageHeader.Rows())
    if (row.Memos.size() == 2) return {row.Memos[0], row.Memos[1]};
  return {nullptr, nullptr};
}

// Walks the printed header of a page: caption i starts a line, its value's first
// piece stands on that line, and the lines down to the next caption hold the rest of
// the caption and of the value. The pairs as printed.
TPairs PrintedPairs(const TReportPage& page, const std::vector<std::string>& captions,
                    const std::vector<std::string>& values) {
  auto text_of = [&](std::size_t li, bool bold) {
    std::string s;
    for (const TPageRun& r : page.Lines[li].Runs)
      if (r.Font == (bold ? TPageFont::BodyBold : TPageFont::Body) && (bold || r.Column == 0)) s += r.Text;
    return s;
  };
  TPairs out;
  std::size_t li = 0;
  for (std::size_t i = 0; i < std::max(captions.size(), values.size()); ++i) {
    const std::string caption = i < captions.size() ? NoBlanks(captions[i]) : std::string();
    const std::string value = i < values.size() ? NoBlanks(values[i]) : std::string();
    while (li < page.Lines.size() && text_of(li, false).empty() && text_of(li, true).empty()) ++li;
    std::string cap, val;
    for (const std::size_t first = li; li < page.Lines.size(); ++li) {
      const bool done = cap.size() >= caption.size() && val.size() >= value.size();
      const std::string c = text_of(li, false);
      if (li > first && (done || (!c.empty() && cap.size() >= caption.size()))) break;
      if (li == first && !value.empty() && text_of(li, true).empty())
        ADD_FAILURE() << "no value beside " << Cp866ToUtf8(caption);
      cap += NoBlanks(c);
      val += NoBlanks(text_of(li, true));
    }
    EXPECT_EQ(Cp866ToUtf8(cap), Cp866ToUtf8(caption));
    EXPECT_EQ(Cp866ToUtf8(val), Cp866ToUtf8(value)) << "beside " << Cp866ToUtf8(caption);
    out.emplace_back(Cp866ToUtf8(i < captions.size() ? captions[i] : std::string()),
                     Cp866ToUtf8(i < values.size() ? values[i] : std::string()));
  }
  return out;
}

// The header table rows of a written document: a caption and a value to a row, or
// lines facing lines in one row where every one of them keeps to one line of its
// cell (a value in bold).
TPairs DocumentPairs(const std::string& docx) {
  pugi::xml_document d;
  EXPECT_TRUE(d.load_string(ZipEntry(docx, "word/header1.xml").value_or("").c_str(),
                            pugi::parse_default | pugi::parse_ws_pcdata));
  TPairs out;
  for (pugi::xpath_node tr : d.select_nodes("//w:tbl/w:tr")) {
    std::vector<std::vector<std::string>> cells;
    std::vector<double> widths;
    for (pugi::xml_node tc : tr.node().children("w:tc")) {
      cells.emplace_back();
      widths.push_back(tc.child("w:tcPr").child("w:tcW").attribute("w:w").as_double() / 20.0);
      for (pugi::xml_node p : tc.children("w:p")) {
        std::string text;
        for (pugi::xpath_node t : p.select_nodes(".//w:t")) text += t.node().child_value();
        cells.back().push_back(text);
      }
    }
    if (cells.size() != 2 || (cells[0].size() == 1 && cells[0][0] == "Tarnel")) continue;
    const std::size_t n = std::max(cells[0].size(), cells[1].size());
    for (std::size_t k = 0; k < n; ++k) {
      const std::string c = k < cells[0].size() ? cells[0][k] : std::string();
      const std::string v = k < cells[1].size() ? cells[1][k] : std::string();
      if (n > 1) {
        // The cell margins are 0.19 cm on either side.
        const double margins = 2 * Cm(0.19);
        EXPECT_LE(TimesTextWidth(Utf8ToCp1251(c), 10), widths[0] - margins) << c << " wraps beside others";
        EXPECT_LE(TimesTextWidth(Utf8ToCp1251(v), 10, true), widths[1] - margins) << v << " wraps beside others";
      }
      out.emplace_back(c, v);
    }
  }
  return out;
}

// Each case loads a program directory of its own beside the fixture's.
class ReportHeaders : public ReportBaseTest {
 protected:
  void TearDown() override {
    desk_.reset();
    ReportBaseTest::TearDown();
  }

  // The program directory of the language with one plant of the names.
  void LoadNames(const TNamesCase& n, int index) {
    desk_.reset();
    base_.reset();
    GlobalBase = nullptr;
    ReleaseLanguageModule();
    ResetLangTexts();
    const fs::path program = TARNEL_PROGRAM_DIR;
    root_ = dir_ / ("names" + std::to_string(index));
    fs::create_directories(root_ / n.Language);
    fs::create_symlink(program / (std::string(n.Language) + ".so"), root_ / (std::string(n.Language) + ".so"));
    for (const char* f : {"Tarnel.html", kGroupFileName, kNaimFileName})
      fs::copy_file(program / n.Language / f, root_ / n.Language / f);
    WriteFile(root_ / n.Language / kNssFileName, RefTableBytes(ReportTypes()));
    ProgramDir = root_.string();
    // Type 006: eight points, the foundation's points 5 to 8. The first machine's last
    // measurement is in state 3, the second's in state 2.
    std::string description = "today 20250601\nplant " + n.Plant + "\nshop " + n.Shop + "\n";
    for (const char* key : {"001", "002"}) {
      description += std::string("machine ") + key + " | type 006 | group 300 | name " + n.Machine +
                     " | index К-250 | power 1600 | speed 2980 2980 | classes 55555555 | kinds KKKKKKKK"
                     " | elements E; R; C | period 30\n"
                     "  zamer 20250110\n"
                     "    v 4.5 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1\n"
                     "    f 9 9 9 / 9 9 9 / 9 9 9 / 9 9 9 / 0.5 0.6 0.7 / 1 1 1 / 1 1 1 / 1 1 1\n"
                     "  remont 20250115 | service РМЦ | text Подшипники\n"
                     "  zamer 20250120\n"
                     "    v " +
                     (key == std::string("001") ? "9" : "3.5") +
                     " 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1\n"
                     "    f 9 9 9 / 9 9 9 / 9 9 9 / 9 9 9 / 0.5 0.6 0.7 / 1 1 1 / 1 1 1 / 1 1 1\n";
    }
    ASSERT_TRUE(LoadLanguage(root_, std::string(n.Language) + ".dll"));
    base_ = std::make_unique<TGlobalBase>(root_.string(), &view_);
    GlobalBase = base_.get();
    plantgen::WriteBase(plantgen::ParseDescription(description), root_ / n.Language, root_);
    base_->LoadZavods();
    ASSERT_EQ(base_->ZavodCount(), 1);
    desk_ = std::make_unique<TWordDesk>(root_ / "reports");
  }

  fs::path root_;
  std::unique_ptr<TWordDesk> desk_;
};

TEST_F(ReportHeaders, EveryCaptionStandsBesideItsOwnWholeValueInBothWriters) {
  const std::vector<TNamesCase> names = NameCases();
  for (std::size_t ni = 0; ni < names.size(); ++ni) {
    const TNamesCase& n = names[ni];
    SCOPED_TRACE(std::string(n.Language) + " " + n.Plant + " | " + n.Shop + " | " + n.Machine);
    LoadNames(n, static_cast<int>(ni));
    if (HasFatalFailure()) return;
    TZavod* plant = base_->GetZavod(0);
    const TAgregatList all = plant->GetAllAgregats();
    ASSERT_EQ(all.size(), 2u);
    TAgregat* machine = all.front();
    const TAgregatList shop = machine->GetZeh()->GetAgregatList();
    ASSERT_EQ(machine->ZamerCount(), 2);
    TZamer* before = machine->GetZamer(0);
    TZamer* last = machine->GetZamer(1);
    std::unique_ptr<TDiagResult> diagnosis;
    if (!DiagnoseZamer(*last, diagnosis) || !diagnosis) {
      diagnosis = std::make_unique<TDiagResult>();
      diagnosis->PointCount = 8;
    }
    std::unique_ptr<TFundDiagResult> fund;
    DiagnoseFund(*last, fund);
    ASSERT_TRUE(fund);

    // Each kind with the names its header shows.
    struct TKind {
      const char* Name;
      TReportArgs Args;
      bool Shop, Machine;
    };
    const TKind kinds[] = {
        {"passport", TPassportArgs{machine}, true, true},
        {"assessment", TZamerAssessArgs{last}, true, true},
        {"defect", TDefectDiagArgs{diagnosis.get(), last}, true, true},
        {"foundation", TFundDiagArgs{fund.get(), last}, true, true},
        {"repair quality", TRemontQualityArgs{before, last, nullptr}, true, true},
        {"measurement deadlines, plant", TZamerDeadlinesArgs{all, false, 0}, false, false},
        {"measurement deadlines, workshop", TZamerDeadlinesArgs{shop, true, 0}, true, false},
        {"repair deadlines, plant", TRemontDeadlinesArgs{all, false, 0}, false, false},
        {"repair deadlines, workshop", TRemontDeadlinesArgs{shop, true, 0}, true, false},
        {"machine states 1, plant", TMachineStatesArgs{1, all, false, 0, 0, 0}, false, false},
        {"machine states 2, workshop", TMachineStatesArgs{2, shop, true, 0, 0, 0}, true, false},
        {"machine states 3, workshop", TMachineStatesArgs{3, shop, true, 0, 0, 0}, true, false},
        {"machine states on a date, workshop", TMachineStatesArgs{0, shop, true, 0, 0, ParseDateKey("20251231")}, true,
         false},
        {"machine list, plant", TMachineListArgs{all, false, 0, 0}, false, false},
        {"machine list, workshop", TMachineListArgs{shop, true, 0, 0}, true, false},
    };
    for (const TKind& k : kinds) {
      SCOPED_TRACE(k.Name);
      TCatchPreview preview;
      ASSERT_TRUE(RunReportWriter(TReportWriter::Preview, k.Args));
      ASSERT_TRUE(preview.printer && preview.form);
      const auto [caption_memo, value_memo] = HeaderMemos(*preview.form);
      ASSERT_TRUE(caption_memo && value_memo);
      TPairs printed;
      for (int p = 0; p < preview.printer->PageCount(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const TPairs on_page = PrintedPairs(preview.printer->Pages[p], caption_memo->Lines, value_memo->Lines);
        if (p == 0) printed = on_page;
        EXPECT_EQ(on_page, printed);
      }
      std::vector<std::string> values;
      for (const auto& [caption, value] : printed) values.push_back(value);
      auto shows = [&](const std::string& name) {
        return std::find(values.begin(), values.end(), name) != values.end();
      };
      EXPECT_TRUE(shows(n.Plant));
      EXPECT_EQ(shows(n.Shop), k.Shop);
      EXPECT_EQ(shows(n.Machine), k.Machine);

      for (const fs::path& f : desk_->Files()) fs::remove(f);
      ASSERT_TRUE(RunReportWriter(TReportWriter::Word, k.Args));
      host_.busy = 0;
      EXPECT_EQ(DocumentPairs(desk_->OnlyDocument()), printed);
    }
  }
  EXPECT_TRUE(host_.shown.empty());
}

}  // namespace
}  // namespace tarnel::test
