#pragma once
// The fixture of the list reports (deadlines, machine states, machine list, repair
// services, passport): a loaded base, a Word desk of the test's own, the document a
// build function made, and the lines of a caught preview.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reports/texttable/report_template.h"
#include "reports/word/word_session.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {

inline std::string U8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }
inline std::string L(int g, int i) { return U8(LangText(g, i)); }
// Code page 866 lines as UTF-8, box drawing included.
inline std::vector<std::string> Utf8Lines(const std::vector<std::string>& oem) {
  std::vector<std::string> out;
  for (const std::string& s : oem) out.push_back(Cp866ToUtf8(s));
  return out;
}

class ListReportTest : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    desk_ = std::make_unique<TWordDesk>(dir_ / "reports");
  }
  void TearDown() override {
    app_.reset();
    desk_.reset();
    ReportBaseTest::TearDown();
  }
  // A report opened for the build function under test; the session's busy level and
  // splash are the test's to forget.
  TWordApp& Open() {
    app_.reset();
    EXPECT_TRUE(OpenWordReport(app_));
    host_.busy = 0;
    desk_->splashes = 0;
    return *app_;
  }
  std::vector<const TWordTable*> Tables() const {
    std::vector<const TWordTable*> out;
    for (const TWordBlock& b : app_->Doc.Body.Blocks)
      if (const auto* t = std::get_if<std::unique_ptr<TWordTable>>(&b)) out.push_back(t->get());
    return out;
  }
  std::vector<std::string> Paragraphs() const {
    std::vector<std::string> out;
    for (const TWordBlock& b : app_->Doc.Body.Blocks)
      if (const auto* p = std::get_if<TWordParagraph>(&b)) out.push_back(p->Text());
    return out;
  }
  // The header's caption and value cells (UTF-8), as WriteWordPageHeader wrote them.
  std::vector<std::string> HeaderTexts() const {
    std::vector<std::string> out;
    for (const TWordBlock& b : app_->Doc.Header.Blocks)
      if (const auto* t = std::get_if<std::unique_ptr<TWordTable>>(&b))
        for (const TWordRow& r : (*t)->Rows)
          for (const TWordCell& c : r.Cells) out.push_back(c.Text());
    return out;
  }
  // The body memo lines of every page of a caught TZQRForm or TQRLForm, page by page.
  static std::vector<std::vector<std::string>> MemoPages(TQRMemo* first, const TQRBand* band) {
    std::vector<std::vector<std::string>> pages{first->Lines};
    for (const TQRBand* c = band->ChildBand(); c; c = c->ChildBand())
      for (const auto& row : c->Rows())
        for (const TQRMemo* m : row.Memos) pages.push_back(m->Lines);
    return pages;
  }

  std::unique_ptr<TWordDesk> desk_;
  std::unique_ptr<TWordApp> app_;
};

}  // namespace tarnel::test
