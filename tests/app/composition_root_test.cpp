// The program as main wires it: the composition root, the frame and the tree window
// over the sample base, driven through the tree's commands.
#include "composition_root.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>

#include "agregat.h"
#include "global_base.h"
#include "plant_tree_support.h"
#include "preview_wnd.h"
#include "program_state.h"
#include "text_helpers.h"
#include "tree_window.h"
#include "zamer.h"
#include "zavod.h"
#include "zeh.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

std::vector<TPreviewWnd*> Previews() {
  std::vector<TPreviewWnd*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewWnd*>(w); p && p->isVisible()) found.push_back(p);
  return found;
}

// A program directory holding the built language and a copy of the sample base.
class ProgramWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
    dir_ = FreshTestDir("tarnel_root_");
    const fs::path built = TARNEL_PROGRAM_DIR;
    fs::create_symlink(built / "Russian.so", dir_ / "Russian.so");
    fs::copy(built / "Russian", dir_ / "Russian", fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(TARNEL_SAMPLE_BASE))
      if (e.is_directory()) fs::copy(e.path(), dir_ / e.path().filename(), fs::copy_options::recursive);
    ProgramDir = dir_.string();
    ResetProgramState();
  }
  void TearDown() override {
    for (TPreviewWnd* p : Previews()) delete p;
    main_.reset();
    services_.reset();
    ResetProgramState();
    ResetLangTexts();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // What RunTarnel does before its message loop.
  void Start() {
    services_ = InstallProgramServices(false);
    main_ = std::make_unique<TTarnelMainForm>();
    services_->SetMainWindow(main_.get());
    ASSERT_TRUE(Started);
    ASSERT_TRUE(main_->CreateTreeWindow());
    main_->FreeSplash();
    main_->EnableWindow(true);
    main_->show();
  }
  // Any modal dialog that comes up is a question nobody scripted: closed, and noted.
  void WatchForDialogs() {
    auto* t = new QTimer(main_.get());
    QObject::connect(t, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        unexpected_.push_back(w->windowTitle().toStdString());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      }
    });
    t->start(50);
  }
  TZamer* FirstSampleMeasurement() {
    for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
      TZavod* z = GlobalBase->GetZavod(i);
      z->BuildChildren();
      for (int j = 0; j < z->ZehCount(); ++j) {
        TZeh* zeh = z->GetZeh(j);
        zeh->BuildChildren();
        for (int k = 0; k < zeh->AgregatCount(); ++k) {
          TAgregat* a = zeh->GetAgregat(k);
          a->BuildChildren();
          if (a->CurZamerCount() > 0) return a->GetZamer(0);
        }
      }
    }
    return nullptr;
  }

  int argc_ = 1;
  char arg0_[8] = "tarnel";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  fs::path dir_;
  std::unique_ptr<TProgramWiring> services_;
  std::unique_ptr<TTarnelMainForm> main_;
  std::vector<std::string> unexpected_;
};

TEST_F(ProgramWiringTest, TheAssessmentCommandOnASampleMeasurementOpensTheReportPreview) {
  Start();
  WatchForDialogs();
  // "Reports in Word" off, as the user switches it.
  if (main_->WordRepAction()->isChecked()) main_->WordRepAction()->trigger();
  ASSERT_FALSE(ReportsInWord);
  main_->Child()->ExpandAll();
  TZamer* z = FirstSampleMeasurement();
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->GetNode(), nullptr);
  z->GetNode()->Select();
  ASSERT_TRUE(Previews().empty());
  main_->Child()->RunItem(isZamer, "n45");
  QApplication::processEvents();
  const auto shown = Previews();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(shown[0]->Report()->PageCount(), 0);
  EXPECT_FALSE(shown[0]->windowTitle().isEmpty());
  EXPECT_TRUE(unexpected_.empty());
}

}  // namespace
}  // namespace tarnel::test
