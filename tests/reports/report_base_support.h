#pragma once
// A program directory with the Russian language library and its texts, the real
// element and group tables, machine types chosen for the report tests, and a plant
// base described in the plant builder's text and loaded as the program loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/ref_tables.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "tests/reports/report_support.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"
#include "tools/plantgen/plantgen.h"

namespace tarnel::test {

// Types of the base: "001" and "006" as the program's own tables have them, with a
// picture; "014" with fourteen points on six elements; "003" with three points on
// one element; "000" with no element; "008" with eight points on one element.
inline std::vector<TNssRec> ReportTypes() {
  auto type = [](const std::string& key, const std::string& group, const std::string& s0, const std::string& s1) {
    TNssRec r = MakeType(key, group, s0, s1);
    static const char* const picture[6] = {
        "  +-----+       +-----+",
        "  |  E  |=======|  P  |",
        "  +-----+       +-----+",
        "   1   2         3   4",
        "",
        "",
    };
    for (int i = 0; i < 6; ++i) r.SetScheme(2 + i, picture[i]);
    return r;
  };
  return {
      type("001", "100", "04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."),
      type("006", "300", "08n44402063456f00001111r10222022", "3 11222233 dERC z11m2233m33. a11222233."),
      type("014", "100", "14n44505103456f00000000000000r10333333333333",
           "6 11223344556666 dEPFDRM z11m22m33m11m22m33m11. a11223344556611."),
      type("003", "100", "03n44501023456f000r101", "1 111 dE z111. a111."),
      type("000", "100", "02n44402023456f00r11", "0 00 dE z11. a11."),
      type("008", "100", "08n44402063456f00000000r10222022", "1 11111111 dE z11111111. a11111111."),
  };
}

class ReportBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path program = TARNEL_PROGRAM_DIR;
    fs::create_symlink(program / "Russian.so", dir_ / "Russian.so");
    fs::create_directories(dir_ / "Russian");
    for (const char* f : {"Tarnel.html", kGroupFileName, kNaimFileName})
      fs::copy_file(program / "Russian" / f, dir_ / "Russian" / f);
    WriteFile(dir_ / "Russian" / kNssFileName, RefTableBytes(ReportTypes()));
    ProgramDir = dir_.string();
    UiHost() = &host_;
    ASSERT_TRUE(LoadLanguage(dir_, "Russian.dll"));
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
  }
  void TearDown() override {
    base_.reset();
    GlobalBase = nullptr;
    ReleaseLanguageModule();
    ResetSharedState();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The plants of the description (UTF-8, the plant builder's text) written into the
  // program directory and loaded.
  void LoadBase(const std::string& description) {
    plantgen::WriteBase(plantgen::ParseDescription(description), dir_ / LanguageDir, dir_);
    base_->LoadZavods();
    ASSERT_GT(base_->ZavodCount(), 0);
  }
  // The machine unit of the given name (UTF-8) anywhere in the base.
  TAgregat* Machine(const char* name) const {
    for (int i = 0; i < base_->ZavodCount(); ++i)
      for (TAgregat* a : base_->GetZavod(i)->GetAllAgregats())
        if (a->GetAgrName() == Ansi(name)) return a;
    ADD_FAILURE() << "no machine " << name;
    return nullptr;
  }
  static TZamer* ZamerAt(const TAgregat* a, const std::string& date) {
    for (int i = 0; i < a->ZamerCount(); ++i)
      if (a->GetZamer(i)->GetDate() == date) return a->GetZamer(i);
    ADD_FAILURE() << "no measurement of " << date;
    return nullptr;
  }

  tarnel::test::TTempDir dir_{"tarnel_rep"};
  TFakeView view_;
  TRecordingHost host_;
  std::unique_ptr<TGlobalBase> base_;
};

}  // namespace tarnel::test
