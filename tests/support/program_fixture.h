#pragma once
// The program as a user's installation runs it, for the tests that drive it whole: a
// program directory with the built Russian language and a copy of the sample base,
// the program wired by its composition root and started as RunTarnel starts it
// before its message loop, and everything put back afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/composition_root.h"
#include "plantdb/windows/message_dialog.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/temp_dir.h"
#include "workspace/program_state.h"

namespace tarnel::test {

// Lays a program directory out in dir as after a user's first start.
void FillSampleProgramDir(const std::filesystem::path& dir);

// What RunTarnel does before its message loop, optionally at a window size.
void StartProgram(std::unique_ptr<TProgramWiring>& services, std::unique_ptr<TTarnelMainForm>& main, int width = 0,
                  int height = 0);

// The end of a case that started the program, as the next case must find it: the
// windows the case left open, the main window and the program's wiring gone, the
// program state and the shared state put back.
void EndProgram(std::unique_ptr<TProgramWiring>& services, std::unique_ptr<TTarnelMainForm>& main);

// Windows-1251, all labels of the box joined.
std::string MessageText(const TMessageForm& m);

class TProgramTest : public ::testing::Test {
 protected:
  // prefix: of the program directory's name; in_program_dir: the working directory
  // is the program's while the test runs (LINK.INI and the work folder are taken
  // from there).
  explicit TProgramTest(std::string prefix, bool in_program_dir = false)
      : dir_(prefix), in_program_dir_(in_program_dir) {}
  void SetUp() override;
  void TearDown() override;
  void Start(int width = 0, int height = 0) { StartProgram(services_, main_, width, height); }

  int argc_ = 1;
  char arg0_[8] = "tarnel";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  TTempDir dir_;
  std::unique_ptr<TProgramWiring> services_;
  std::unique_ptr<TTarnelMainForm> main_;

 private:
  bool in_program_dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace tarnel::test
