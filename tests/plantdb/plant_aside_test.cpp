// A deleted plant's directory is set aside before it is emptied; the user's own files
// in it come back under its name, whatever the length of the name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/plant_transaction.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "platform/files/file_io.h"
#include "tests/plantdb/zavod_files_support.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {
namespace fs = std::filesystem;

class PlantAsideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_language_dir_ = LanguageDir;
    LanguageDir = std::string(TARNEL_REFTABLES_DIR) + "/russian";
    ResetLangTexts();
    TLangDateFunctions f;
    f.TodayStored = [] { return std::string("20250601"); };
    SetLangDateFunctions(f);
    UiHost() = &host_;
  }
  void TearDown() override {
    SetPlantFileOps(nullptr);
    base_.reset();
    GlobalBase = nullptr;
    ResetSharedState();
    LanguageDir = saved_language_dir_;
  }
  // A start of the program on the data directory, through ops when given.
  void Start(TPlantFileOps* ops = nullptr) {
    base_.reset();
    SetPlantFileOps(ops);
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    base_->BuildNode(nullptr);
    SetPlantFileOps(nullptr);
  }
  // A new plant of the name holding a file of the user's, then its delete through ops
  // after a start; the delete's result.
  bool DeleteAfterStart(const std::string& name, TPlantFileOps& ops) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    Start();
    EXPECT_TRUE(base_->NewZavod(base_->GetRootNode(), name));
    WriteFile(dir_ / name / "notes.txt", "mine");
    made_ = PlantFiles(name);
    Start();
    EXPECT_EQ(base_->ZavodCount(), 1);
    if (base_->ZavodCount() != 1) return false;
    SetPlantFileOps(&ops);
    const bool removed = base_->RemoveZavod(base_->GetZavod(0));
    SetPlantFileOps(nullptr);
    return removed;
  }
  int AsideEntries() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string().starts_with(".aside");
    return n;
  }
  int PlantFiles(const std::string& name) const {
    int n = 0;
    for (const std::string& f : PlantFileNames()) n += fs::exists(dir_ / name / f);
    return n;
  }

  TTempDir dir_{"tarnel_aside"};
  int made_ = 0;  // the plant files a new plant has
  std::string saved_language_dir_;
  TFakeView view_;
  TScriptedHost host_;
  std::unique_ptr<TGlobalBase> base_;
};

// Cut at every step of the delete, and the start after it cut again at every step of
// its own: the start after that finds the whole plant or none of it, the user's file
// under the plant's name and nothing set aside: for the longest name that the aside
// directory's own name can carry, and for one a byte longer.
TEST_F(PlantAsideTest, TheUsersFilesOfADeletedPlantComeBackUnderItsNameWhateverItsLength) {
  for (const std::size_t length : {248u, 249u}) {
    const std::string name = "W" + std::string(length - 1, 'o');
    for (int cut_at = 0;; ++cut_at) {
      bool whole_delete = false;
      for (int start_cut_at = 0;; ++start_cut_at) {
        TStopOps ops(cut_at);
        const bool removed = DeleteAfterStart(name, ops);
        TStopOps start_ops(start_cut_at);
        Start(&start_ops);
        Start();
        const std::string at = std::to_string(length) + " bytes, cut at " + std::to_string(cut_at) +
                               ", the start cut at " + std::to_string(start_cut_at);
        EXPECT_EQ(ReadWholeFile(dir_ / name / "notes.txt").value_or(""), "mine") << at;
        EXPECT_EQ(AsideEntries(), 0) << at;
        const int files = PlantFiles(name);
        EXPECT_TRUE(files == 0 || files == made_) << at << ": " << files;
        EXPECT_EQ(base_->ZavodCount(), files == 0 ? 0 : 1) << at;
        whole_delete = !ops.Stopped();
        if (whole_delete) {
          EXPECT_TRUE(removed) << at;
          EXPECT_EQ(files, 0) << at;
        }
        if (!start_ops.Stopped()) break;
      }
      if (whole_delete) break;
    }
  }
}

}  // namespace
}  // namespace tarnel::test
