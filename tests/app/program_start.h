#pragma once
// The program as RunTarnel starts it before its message loop, for the window tests,
// and the text a message box shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>

#include "composition_root.h"
#include "message_dialog.h"
#include "program_state.h"
#include "text/codepage.h"

namespace tarnel::test {

inline void StartProgram(std::unique_ptr<TProgramWiring>& services, std::unique_ptr<TTarnelMainForm>& main,
                         int width = 0, int height = 0) {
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

// Windows-1251, all labels of the box joined.
inline std::string MessageText(const TMessageForm& m) {
  std::string text;
  for (QLabel* l : m.findChildren<QLabel*>()) text += Utf8ToCp1251(l->text().toStdString());
  return text;
}

}  // namespace tarnel::test
