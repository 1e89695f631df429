// The repair services report as a Word document, from reports/content/repair_services.h.
#include "plantdb/lang_texts.h"
#include "reports/content/repair_services.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

void BuildWordRepairServices(TWordApp& w, const std::string& service, const TZavod& zavod) {
  const TRepairServicesReport r = SelectRepairServices(service, zavod);
  // The title is text 36 of group 8 followed by the service name, and the page header has no
  // lines.
  WriteWordPageHeader(w, LangText(8, 36) + service, {});
  TWordBuilder& s = w.Selection;
  const TColumnFit grows = TColumnFit::Grows, gives = TColumnFit::Gives;
  std::vector<std::vector<std::string>> names;
  // Only the first three columns are measured from the rows' texts. The two figure columns are
  // sized from their headings alone.
  for (const TRepairServiceRow& row : r.Rows)
    names.push_back({row.Workshop, row.Name + "\r\n" + row.TechIndex, row.Date});
  TWordTable& t = WordListTable(w,
                                {{4.44, {LangText(28, 5)}, grows},
                                 {4.0, {LangText(28, 6)}, grows},
                                 {3.0, {LangText(28, 11)}, gives},
                                 {2.68, {LangText(28, 12)}, gives},
                                 {2.68, {LangText(28, 24)}, gives}},
                                names, kWordColumnSpacingCm, true);
  bool first = true;
  // Each row starts with a MoveRightCell, which from the last cell adds a row. The heading row is
  // made to repeat once, after the first data row is added.
  for (const TRepairServiceRow& row : r.Rows) {
    s.MoveRightCell();
    if (first) {
      WordRepeatHeadRow(t);
      first = false;
    }
    // Alignment applies to the cursor's paragraph, so it is set in each text cell before typing.
    s.SetAlignment(TWordAlign::Left);
    WordTypeText(w, row.Workshop);
    s.MoveRightCell();
    s.SetAlignment(TWordAlign::Left);
    WordTypeText(w, row.Name + "\r\n" + row.TechIndex);
    s.MoveRightCell();
    // The cell being filled is the one centred.
    s.SetCellVerticalAlignment(TWordVAlign::Center);
    WordTypeText(w, row.Date);
    s.MoveRightCell();
    // The quality and after figures are typed only for linked rows. The cursor still passes
    // through the empty cells so that the row stays complete.
    if (row.Linked) {
      s.SetCellVerticalAlignment(TWordVAlign::Center);
      WordTypeText(w, std::to_string(row.Quality));
    }
    s.MoveRightCell();
    if (row.Linked) {
      s.SetCellVerticalAlignment(TWordVAlign::Center);
      WordTypeText(w, std::to_string(row.After));
    }
  }
  s.ExitTable();
  // The averages follow the table only when at least one row is linked. TypeParagraph and the
  // leading CR LF put a blank line before them.
  if (r.Linked > 0) {
    s.TypeParagraph();
    WordTypeText(w, "\r\n" + LangText(8, 38) + r.AverageQuality() + "\r\n" + LangText(8, 47) + r.AverageAfter());
  }
  CloseWordReport(w);
}

void WordRepairServicesReport(const std::string& service_name, TZavod* zavod) {
  // With no plant given, no report is started.
  if (!zavod) return;
  RunWordReport([&](TWordApp& w) { BuildWordRepairServices(w, service_name, *zavod); });
}

}  // namespace tarnel
