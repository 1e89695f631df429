// The list reports and the passport on the sample base: every starter of these kinds
// reaches the writer its setting chooses, and each report is rendered once, the
// preview to PDF and the Word document to .docx, kept in the test output folder to be
// looked at (pdftoppm -png -r 70; libreoffice --headless --convert-to pdf).
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "diagnosis/defect_diag.h"
#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/xlsx/zip_package.h"
#include "reports/report_kinds.h"
#include "reports/texttable/windows/page_painter.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/reports/report_support.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_dir.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/plantgen/plantgen.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Fixture on the sample base: a program directory of its own, the Russian language, and the plant
// found by name.
class SampleBaseReports : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeProgramDir(dir_, {.Plants = TARNEL_SAMPLE_BASE});
    ProgramDir = dir_.string();
    // Routes shown messages and busy levels to host_, which the tests inspect.
    UiHost() = &host_;
    ASSERT_TRUE(LoadLanguage(dir_, "Russian.dll"));
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    ASSERT_GT(base_->ZavodCount(), 0);
    // When several plants share the name, the last one is kept; none leaves zavod_ null and fails
    // the assertion.
    for (int i = 0; i < base_->ZavodCount(); ++i)
      if (base_->GetZavod(i)->GetName() == Ansi("Северный химкомбинат")) zavod_ = base_->GetZavod(i);
    ASSERT_NE(zavod_, nullptr);
  }
  // The base is dropped before the language module is released and the shared state reset; the
  // directory is removed with errors ignored through ec.
  void TearDown() override {
    base_.reset();
    GlobalBase = nullptr;
    ReleaseLanguageModule();
    ResetSharedState();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // First machine of the plant with that name; when there is none, a failure is recorded and
  // nullptr returned.
  TAgregat* Machine(const char* name) const {
    for (TAgregat* a : zavod_->GetAllAgregats())
      if (a->GetAgrName() == Ansi(name)) return a;
    ADD_FAILURE() << "no machine " << name;
    return nullptr;
  }
  TZeh* Workshop() const { return Machine("Насос питательный")->GetZeh(); }

  tarnel::test::TTempDir dir_{"tarnel_sample"};
  TFakeView view_;
  TRecordingHost host_;
  std::unique_ptr<TGlobalBase> base_;
  TZavod* zavod_ = nullptr;
};

TEST_F(SampleBaseReports, EveryStarterReachesTheWriterItsSettingChooses) {
  ReportTestApp();
  // busy: the starter raises one busy level itself; by_setting: in_word picks the writer, while
  // the Old starters go to the preview either way.
  struct TCase {
    TReportStarter starter;
    bool busy;
    bool by_setting;
  };
  const TCase cases[] = {
      {TReportStarter::ViewPasport, true, true},     {TReportStarter::ViewSrZam, true, true},
      {TReportStarter::ViewSrRem, true, true},       {TReportStarter::ViewATAgrs, true, true},
      {TReportStarter::GetStateOnDate, true, true},  {TReportStarter::VRSOtch, true, true},
      {TReportStarter::GetMachinesList, true, true}, {TReportStarter::OldPassport, false, false},
      {TReportStarter::OldVSRZam, false, false},     {TReportStarter::OldVSRRem, false, false},
      {TReportStarter::OldViewCTA, false, false},
  };
  auto args = [&](TReportStarter s) -> TReportArgs {
    switch (s) {
      case TReportStarter::ViewPasport:
      case TReportStarter::OldPassport:
        return TPassportArgs{Machine("Насос питательный")};
      case TReportStarter::ViewSrZam:
      case TReportStarter::OldVSRZam:
        return TZamerDeadlinesArgs{zavod_->GetAllAgregats(), false, 0};
      case TReportStarter::ViewSrRem:
      case TReportStarter::OldVSRRem:
        return TRemontDeadlinesArgs{Workshop()->GetAgregatList(), true, 0};
      case TReportStarter::ViewATAgrs:
      case TReportStarter::OldViewCTA:
        return TMachineStatesArgs{1, zavod_->GetAllAgregats(), false, 0, 0, 0};
      case TReportStarter::GetStateOnDate:
        return TMachineStatesArgs{0, Workshop()->GetAgregatList(), true, 0, 0, ParseDateKey("20250101")};
      case TReportStarter::VRSOtch:
        return TRepairServicesArgs{Ansi("РМЦ"), zavod_};
      // Only GetMachinesList reaches this branch.
      default:
        return TMachineListArgs{zavod_->GetAllAgregats(), false, 0, 0};
    }
  };
  for (const TCase& c : cases) {
    for (bool in_word : {true, false}) {
      SCOPED_TRACE(static_cast<int>(c.starter));
      SCOPED_TRACE(in_word);
      // A fresh desk and preview catcher each run, so opened and form start empty.
      TWordDesk desk(dir_ / "reports");
      TCatchPreview preview;
      host_.shown.clear();
      host_.max_busy = 0;
      EXPECT_TRUE(StartReport(c.starter, args(c.starter), in_word));
      const bool word = in_word && c.by_setting;
      EXPECT_EQ(desk.opened.size(), word ? 1u : 0u);
      EXPECT_EQ(preview.form != nullptr, !word);
      EXPECT_TRUE(host_.shown.empty());
      // The Word session nests a busy level of its own.
      EXPECT_EQ(host_.max_busy, (c.busy ? 1 : 0) + (word ? 1 : 0));
      EXPECT_EQ(host_.busy, 0);
    }
  }
}

TEST_F(SampleBaseReports, EachReportIsRenderedOnce) {
  ReportTestApp();
  const fs::path out = TestOutputDir() / "reports_ii";
  // The folder is emptied so only this run's files are kept for looking at.
  fs::remove_all(out);
  fs::create_directories(out);
  // The desk saves into out, so each .docx stays next to its PDF.
  TWordDesk desk(out);
  struct TCase {
    const char* name;
    TReportStarter starter;
    std::function<TReportArgs()> args;
  };
  const TCase cases[] = {
      {"passport", TReportStarter::ViewPasport, [&] { return TPassportArgs{Machine("Насос питательный")}; }},
      {"repair_services", TReportStarter::VRSOtch,
       [&] {
         return TRepairServicesArgs{Ansi("РМЦ"), zavod_};
       }},
      {"zamer_deadlines", TReportStarter::ViewSrZam,
       [&] {
         return TZamerDeadlinesArgs{zavod_->GetAllAgregats(), false, 0};
       }},
      {"remont_deadlines", TReportStarter::ViewSrRem,
       [&] {
         return TRemontDeadlinesArgs{Workshop()->GetAgregatList(), true, 0};
       }},
      {"machine_states", TReportStarter::ViewATAgrs,
       [&] { return TMachineStatesArgs{1, zavod_->GetAllAgregats(), false, 0, 0, 0}; }},
      {"machine_states_on_date", TReportStarter::GetStateOnDate,
       [&] { return TMachineStatesArgs{0, Workshop()->GetAgregatList(), true, 0, 0, ParseDateKey("20250101")}; }},
      {"machine_list", TReportStarter::GetMachinesList,
       [&] {
         return TMachineListArgs{zavod_->GetAllAgregats(), false, 0, 0};
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCatchPreview preview;
    EXPECT_TRUE(StartReport(c.starter, c.args(), false));
    ASSERT_TRUE(preview.printer);
    // The window takes ownership of the caught printer and form to print them.
    TPreviewWnd wnd(std::move(preview.printer), std::move(preview.form));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString((out / (std::string(c.name) + ".pdf")).string());
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(wnd.Print(printer));
    // A size floor of 1000 bytes marks a nonempty rendering.
    EXPECT_GT(QFile(pdf).size(), 1000);
    // Count before the Word run, so the check sees exactly one new document.
    const std::size_t before = desk.opened.size();
    EXPECT_TRUE(StartReport(c.starter, c.args(), true));
    ASSERT_EQ(desk.opened.size(), before + 1);
    EXPECT_GT(fs::file_size(desk.opened.back()), 1000u);
  }
  EXPECT_TRUE(host_.shown.empty());
}

// Each data row of the list tables may not break across pages: the rows after the
// first inherit its format, read back from the document as saved.
TEST_F(SampleBaseReports, NoDataRowOfTheWordListsBreaksAcrossPages) {
  ReportTestApp();
  TWordDesk desk(dir_ / "reports");
  struct TCase {
    const char* name;
    TReportStarter starter;
    std::function<TReportArgs()> args;
    // Data rows counted over every body table of the document.
    int rows;  // data rows of the sample base
  };
  const TCase cases[] = {
      {"repair_services", TReportStarter::VRSOtch,
       [&] {
         return TRepairServicesArgs{Ansi("РМЦ"), zavod_};
       },
       1},
      {"zamer_deadlines", TReportStarter::ViewSrZam,
       [&] {
         return TZamerDeadlinesArgs{zavod_->GetAllAgregats(), false, 0};
       },
       5},
      {"remont_deadlines", TReportStarter::ViewSrRem,
       [&] {
         return TRemontDeadlinesArgs{Workshop()->GetAgregatList(), true, 0};
       },
       3},
      {"machine_states", TReportStarter::ViewATAgrs,
       [&] { return TMachineStatesArgs{1, zavod_->GetAllAgregats(), false, 0, 0, 0}; }, 5},
      {"machine_list", TReportStarter::GetMachinesList,
       [&] {
         return TMachineListArgs{zavod_->GetAllAgregats(), false, 0, 0};
       },
       5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartReport(c.starter, c.args(), true));
    const auto bytes = ReadWholeFile(desk.opened.back());
    ASSERT_TRUE(bytes);
    // The .docx is a zip package whose body is in word/document.xml.
    const auto xml = ZipEntry(*bytes, "word/document.xml");
    ASSERT_TRUE(xml);
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(xml->c_str()));
    int data_rows = 0;
    // Only body tables are scanned; tables in the page header are not under w:body.
    for (const pugi::xpath_node& t : d.select_nodes("//w:body/w:tbl")) {
      int row = 0;
      for (pugi::xml_node tr : t.node().children("w:tr")) {
        ++row;
        // Header rows, marked tblHeader, are skipped and not counted.
        if (tr.select_node("w:trPr/w:tblHeader")) continue;
        ++data_rows;
        EXPECT_TRUE(tr.select_node("w:trPr/w:cantSplit")) << "row " << row;
      }
    }
    EXPECT_EQ(data_rows, c.rows);
  }
}

// A plant of three workshops, forty machines in the first, with measurements late in
// the year (the longest month names) and a repair each: its tables run over pages.
std::string FortyMachinesBase() {
  // A today date late in the year, after every measurement below.
  std::string d = "today 20251220\nplant Завод сорока агрегатов\n";
  const char* shops[] = {"Компрессорный цех", "Цех 2", "Цех 3"};
  const char* lasts[] = {"20250928", "20251115", "20251215"};
  int key = 1;
  for (int s = 0; s < 3; ++s) {
    d += std::string("shop ") + shops[s] + "\n";
    // Forty machines in the first workshop and three in each other, 46 in all with keys 001 to
    // 046.
    for (int m = 0; m < (s == 0 ? 40 : 3); ++m, ++key) {
      char k[12];
      std::snprintf(k, sizeof k, "%03d", key);
      // Odd keys are feed pumps and even keys "Дымосос ДН-" plus the key.
      d += std::string("machine ") + k + " | type 001 | group 100 | name " +
           (key % 2 ? std::string("Насос питательный") : "Дымосос ДН-" + std::to_string(key)) + " | index ПН-" +
           std::to_string(key) + " | power 250 | speed 2980 2980 | classes 5555 | kinds KKSS" +
           " | elements E Двигатель; P Насос | period 180\n";
      d += "  remont 20250301 | service РМЦ | text Подшипники / Муфта\n";
      for (int z = 0; z < 3; ++z) {
        // v runs from 1 to 11: key 1 gives 1 + 7 = 8, 1 + 10 = 11 and 1 + 13 % 11 = 3 for z = 0, 1
        // and 2.
        const double v = 1 + (key * 7 + z * 3) % 11;
        // The third date is picked by key % 3, for example key 1 takes 20251115.
        d += std::string("  zamer ") + (z == 0 ? "20250601" : z == 1 ? "20250905" : lasts[key % 3]) + " | on 90\n";
        // Four points of three values; point 2's second value is v / 2 and point 3's first is 9.
        d += "    v " + std::to_string(v) + " 1 1 / 1 " + std::to_string(v / 2) + " 1 / 9 1 1 / 1 1 " +
             std::to_string(v) + "\n";
      }
    }
  }
  return d;
}

// The forty machines' base under a plant and a workshop of long names, as real plants
// have them: their header lines wrap.
std::string LongNamesBase() {
  std::string d = FortyMachinesBase();
  // Replaces the first occurrence; each name must occur, because a missing one makes replace throw
  // std::out_of_range.
  auto rename = [&d](const std::string& from, const std::string& to) { d.replace(d.find(from), from.size(), to); };
  rename("Завод сорока агрегатов", "ПАО Заречный горно-металлургический комбинат имени Героев Социалистического Труда");
  rename("Компрессорный цех", "Компрессорный цех кислородной станции 2");
  return d;
}

// Every report kind of the sample base, of the base of forty machines and of that base
// under long names, in both languages: each case named language_base_kind, with the
// arguments of its starter.
struct TLookCase {
  std::string Name;
  TReportStarter Starter;
  TReportArgs Args;
};

class LookBases : public SampleBaseReports {
 protected:
  // Runs each case of each base through report(case).
  void ForEveryReport(const std::function<void(const TLookCase&)>& report) {
    for (const char* language : {"Russian", "English"}) {
      for (const char* base : {"sample", "40", "long"}) {
        // True for both "40" and "long", which are written by the builder instead of copied.
        const bool forty = base != std::string("sample");
        // The previous base, language and language texts are torn down before the next directory
        // is made.
        base_.reset();
        GlobalBase = nullptr;
        ReleaseLanguageModule();
        ResetLangTexts();
        const std::string stem = std::string(language) + "_" + base + "_";
        // Each language and base pair gets a root of its own under dir_.
        const fs::path root = dir_ / stem;
        fs::remove_all(root);
        MakeProgramDir(root, {.Language = language, .Plants = forty ? fs::path() : fs::path(TARNEL_SAMPLE_BASE)});
        ProgramDir = root.string();
        // The builder works in the default language state: the language is loaded after it.
        if (forty) {
          const std::string description = base == std::string("long") ? LongNamesBase() : FortyMachinesBase();
          plantgen::WriteBase(plantgen::ParseDescription(description), root / language, root);
        }
        ASSERT_TRUE(LoadLanguage(root, std::string(language) + ".dll"));
        base_ = std::make_unique<TGlobalBase>(root.string(), &view_);
        GlobalBase = base_.get();
        base_->LoadZavods();
        ASSERT_GT(base_->ZavodCount(), 0);
        // The plant with the most machines; on equal counts the earlier one stays.
        TZavod* plant = base_->GetZavod(0);
        for (int i = 0; i < base_->ZavodCount(); ++i)
          if (base_->GetZavod(i)->GetAllAgregats().size() > plant->GetAllAgregats().size()) plant = base_->GetZavod(i);
        const TAgregatList all = plant->GetAllAgregats();
        ASSERT_FALSE(all.empty());
        TAgregat* machine = all.front();
        const TAgregatList shop = machine->GetZeh()->GetAgregatList();
        // The last and next-to-last measurements, null when the machine has too few.
        TZamer* last = machine->ZamerCount() > 0 ? machine->GetZamer(machine->ZamerCount() - 1) : nullptr;
        TZamer* before = machine->ZamerCount() > 1 ? machine->GetZamer(machine->ZamerCount() - 2) : nullptr;
        std::unique_ptr<TDiagResult> diagnosis;
        if (last) DiagnoseZamer(*last, diagnosis);
        // The first measurement of the base that a foundation diagnosis takes.
        TZamer* fund_zamer = nullptr;
        std::unique_ptr<TFundDiagResult> fund;
        // Plants and machines in order, each machine's measurements from the latest back; the
        // search stops at the first one for which DiagnoseFund fills fund.
        for (int i = 0; i < base_->ZavodCount() && !fund; ++i)
          for (TAgregat* a : base_->GetZavod(i)->GetAllAgregats()) {
            for (int k = a->ZamerCount() - 1; k >= 0 && !fund; --k) {
              fund_zamer = a->GetZamer(k);
              DiagnoseFund(*fund_zamer, fund);
            }
            if (fund) break;
          }
        std::vector<TLookCase> cases = {
            {"passport", TReportStarter::ViewPasport, TPassportArgs{machine}},
            {"repair_services", TReportStarter::VRSOtch, TRepairServicesArgs{Ansi("РМЦ"), plant}},
            {"zamer_deadlines", TReportStarter::ViewSrZam, TZamerDeadlinesArgs{all, false, 0}},
            {"remont_deadlines", TReportStarter::ViewSrRem, TRemontDeadlinesArgs{shop, true, 0}},
            {"machine_states", TReportStarter::ViewATAgrs, TMachineStatesArgs{1, all, false, 0, 0, 0}},
            {"machine_states_shop", TReportStarter::ViewATAgrs, TMachineStatesArgs{1, shop, true, 0, 0, 0}},
            {"machine_states_state2", TReportStarter::ViewATAgrs, TMachineStatesArgs{2, all, false, 0, 0, 0}},
            {"machine_states_on_date", TReportStarter::GetStateOnDate,
             TMachineStatesArgs{0, all, false, 0, 0, ParseDateKey("20251231")}},
            {"machine_list", TReportStarter::GetMachinesList, TMachineListArgs{all, false, 0, 0}},
            {"machine_list_shop", TReportStarter::GetMachinesList, TMachineListArgs{shop, true, 0, 0}},
        };
        if (last) cases.push_back({"assessment", TReportStarter::OcZamer, TZamerAssessArgs{last}});
        if (last && diagnosis)
          cases.push_back({"defect_diagnosis", TReportStarter::ShowDiagOtch, TDefectDiagArgs{diagnosis.get(), last}});
        if (last && before)
          cases.push_back({"repair_quality", TReportStarter::ZamerFormCmp, TRemontQualityArgs{before, last, nullptr}});
        // fund_zamer is the measurement that filled fund, since the search stops right after it.
        if (fund) cases.push_back({"foundation", TReportStarter::OutFDOtch, TFundDiagArgs{fund.get(), fund_zamer}});
        for (TLookCase& c : cases) {
          SCOPED_TRACE(stem + c.Name);
          // The name is prefixed after the trace, which already carries the full name.
          c.Name = stem + c.Name;
          report(c);
        }
      }
    }
  }
};

// With TARNEL_WORD_LOOK_DIR set: every Word report, kept there to be rendered and
// looked at.
TEST_F(LookBases, EveryWordReportToLookAt) {
  // Without the variable the test is skipped, since it only keeps documents.
  const char* look = std::getenv("TARNEL_WORD_LOOK_DIR");
  if (!look) GTEST_SKIP() << "documents to look at only";
  ReportTestApp();
  const fs::path out = look;
  fs::create_directories(out);
  TWordDesk desk(dir_ / "reports");
  ForEveryReport([&](const TLookCase& c) {
    const std::size_t opened = desk.opened.size();
    StartReport(c.Starter, c.Args, true);
    // A starter that saved no document is skipped.
    if (desk.opened.size() == opened) return;
    fs::copy_file(desk.opened.back(), out / (c.Name + ".docx"), fs::copy_options::overwrite_existing);
  });
}

// With TARNEL_PREVIEW_LOOK_DIR set: every preview report, as its text export and as
// PDF, kept there to be compared and looked at.
TEST_F(LookBases, EveryPreviewReportToLookAt) {
  const char* look = std::getenv("TARNEL_PREVIEW_LOOK_DIR");
  if (!look) GTEST_SKIP() << "reports to look at only";
  ReportTestApp();
  const fs::path out = look;
  fs::create_directories(out);
  ForEveryReport([&](const TLookCase& c) {
    TCatchPreview preview;
    StartReport(c.Starter, c.Args, false);
    // A starter that caught no preview is skipped.
    if (!preview.printer) return;
    EXPECT_TRUE(preview.printer->ExportToTextFile(out / (c.Name + ".txt")));
    EXPECT_TRUE(SaveReportPdf(*preview.printer, out / (c.Name + ".pdf")));
  });
}

}  // namespace
}  // namespace tarnel::test
