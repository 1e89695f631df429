// The desktop's openers as a display would run them: the process has no GUI
// platform, so nothing counts as headless, and a handler of file URLs stands for
// the launch, so that what would have been handed to xdg-open is seen.
#include "platform/windows/desktop_opener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/url_launches.h"
#include "tests/support/desktop_path.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {

namespace {

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &launches_, "Open");
  }
  void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  int argc_ = 1;
  char arg0_[8] = "opener";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
  TUrlLaunches launches_;
  TTempDir dir_{"desktop_opener"};
};

// A folder is handed over only to a desktop that names a file manager, as a document
// only to one that names a program for its type; where there is no xdg-mime, the
// opening decides. The Word report's folder on a desktop with a word processor
// but no file manager is refused, so that its message can say so.
TEST_F(DesktopOpener, EachOpenerAsksForAProgramOfItsTypeFirst) {
  struct TCase {
    const char* what;
    bool opener;
    std::optional<std::vector<std::string>> taken;  // none: no xdg-mime
    bool folder, document;
  };
  const TCase cases[] = {
      {"no opener", false, std::nullopt, false, false},
      {"an opener without xdg-mime", true, std::nullopt, true, true},
      {"a file manager and a word processor", true, std::vector<std::string>{"inode/directory", kDocx}, true, true},
      {"a word processor but no file manager", true, std::vector<std::string>{kDocx}, false, true},
      {"a file manager but no word processor", true, std::vector<std::string>{"inode/directory"}, true, false},
      {"no program at all", true, std::vector<std::string>{}, false, false},
  };
  const std::filesystem::path folder = dir_ / "Tarnel reports", document = folder / "report.docx";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDesktopPath path(dir_, c.opener, c.taken);
    launches_.urls.clear();
    EXPECT_EQ(DesktopOpenFolder(folder), c.folder);
    EXPECT_EQ(DesktopOpenDocument(document, kDocx), c.document);
    std::vector<std::string> want;
    if (c.folder) want.push_back(folder.string());
    if (c.document) want.push_back(document.string());
    EXPECT_EQ(launches_.urls, want);
  }
}

// A desktop that does not answer in time names no program: the document is not
// counted as opened, so that the report says where it is.
TEST_F(DesktopOpener, ADesktopThatDoesNotAnswerNamesNoProgram) {
  TDesktopPath path(dir_, true, std::vector<std::string>{kDocx});
  path.MimeAnswersLate();
  EXPECT_FALSE(DesktopOpenDocument(dir_ / "report.docx", kDocx));
  EXPECT_TRUE(launches_.urls.empty());
}

}  // namespace
}  // namespace tarnel::test
