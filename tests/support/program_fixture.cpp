/*
 * Starts and ends the whole program around each test. SetUp creates a QApplication only if none
 * exists yet, lays out a program directory holding a copy of the sample base, points ProgramDir at
 * it and can also make it the working directory. StartProgram wires the services and shows the
 * main window. EndProgram tears down in a fixed order: preview windows, then the main form, then
 * the services, then both kinds of state.
 */
#include "tests/support/program_fixture.h"

#include <QLabel>
#include <QPointer>
#include <vector>

#include "plantdb/lang_texts.h"
#include "platform/text/codepage.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_dir.h"
#include "tests/support/shared_state.h"

namespace tarnel::test {

namespace fs = std::filesystem;

void FillSampleProgramDir(const fs::path& dir) { MakeProgramDir(dir, {.Plants = TARNEL_SAMPLE_BASE}); }

void StartProgram(std::unique_ptr<TProgramWiring>& services, std::unique_ptr<TTarnelMainForm>& main, int width,
                  int height) {
  services = InstallProgramServices(false);
  main = std::make_unique<TTarnelMainForm>();
  services->SetMainWindow(main.get());
  ASSERT_TRUE(Started);
  ASSERT_TRUE(main->CreateTreeWindow());
  main->FreeSplash();
  main->EnableWindow(true);
  if (width > 0 && height > 0) main->resize(width, height);
  main->show();
}

std::string MessageText(const TMessageForm& m) {
  std::string text;
  // Labels are joined in the order findChildren returns them, each converted from UTF-8 to
  // Windows-1251.
  for (QLabel* l : m.findChildren<QLabel*>()) text += Utf8ToCp1251(l->text().toStdString());
  return text;
}

void TProgramTest::SetUp() {
  // Only one QApplication may exist in a process, so a later test reuses the existing one.
  if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
  FillSampleProgramDir(dir_);
  ProgramDir = dir_.string();
  if (in_program_dir_) {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  ResetProgramState();
}

void EndProgram(std::unique_ptr<TProgramWiring>& services, std::unique_ptr<TTarnelMainForm>& main) {
  std::vector<QPointer<TPreviewWnd>> previews;  // deleting one may take others with it
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TPreviewWnd*>(w)) previews.emplace_back(p);
  // A QPointer whose window was already deleted along with another one yields null, and deleting
  // null does nothing.
  for (auto& p : previews) delete p.data();
  // The main form is destroyed before the wiring it was given through SetMainWindow.
  main.reset();
  services.reset();
  ResetProgramState();
  ResetSharedState();
}

void TProgramTest::TearDown() {
  EndProgram(services_, main_);
  if (in_program_dir_) fs::current_path(old_cwd_);
}

}  // namespace tarnel::test
