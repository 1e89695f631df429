// The repair quality report as a Word document, from reports/content/remont_quality.h.
#include <algorithm>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "reports/content/remont_quality.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

// The page header and the scheme come first, then the values tables of both measurements, the
// defect lists and the repair lines.
void BuildWordRemontQuality(TWordApp& w, const TZamer& before, const TZamer& after, const TRemont* remont) {
  const TRemontQualityContent c = RemontQualityContent(before, after, remont);
  const auto& machine = dynamic_cast<const TAgregat&>(*before.GetMachine());
  std::vector<std::string> header = c.Labels;
  header.insert(header.end(), c.Values.begin(), c.Values.end());
  WriteWordPageHeader(w, c.Title, header);
  WordSchemeTable(w, *machine.GetNss());
  auto line = [&](const std::string& s) { WordTypeText(w, s + "\r\n"); };

  for (const TZamer* z : {&before, &after}) {
    line(LangText(14, 13) + StoredDateToDisplay(z->GetDate()));
    // WordValuesTable returns a state. Only a state of 1 to 3 adds the verdict sentence under the
    // table.
    const std::uint8_t s = WordValuesTable(w, *z, true);
    if (s >= 1 && s <= 3) WordTypeText(w, LangText(14, 0) + LangText(14, s) + "\r\n\r\n");
  }
  // An empty list writes nothing, not even its heading. Otherwise the heading, one line per defect
  // and a blank line are written.
  auto section = [&](const std::vector<TRemontQualityContent::TDefectLine>& lines, int heading) {
    if (lines.empty()) return;
    line(LangText(14, heading));
    for (const auto& d : lines) line("  - " + RemontDefectText(d));
    line("");
  };
  section(c.Gone, 15);
  section(c.Same, 16);
  section(c.New, 17);
  // In repair mode only the first repair is written, with its detail lines. Otherwise every repair
  // is listed with its rating.
  if (c.RepairMode) {
    const auto& r = c.Repairs.front();
    line(LangText(14, 22) + r.Date + LangText(14, 19) + r.Service);
    line(LangText(14, 23));
    for (const std::string& l : r.Lines) line("   " + l);
    line("");
    // The first character of Quality is a letter that QualityLetterState maps to a state; an empty
    // Quality is read as a blank. A state of 0 writes no rating line.
    if (const int s = QualityLetterState(r.Quality.empty() ? ' ' : r.Quality[0]))
      line(LangText(14, 20) + LangText(14, s));
    // Takes up to three characters after the letter. The min keeps the start inside an empty
    // string.
    line(LangText(14, 21) + r.Quality.substr(std::min<std::size_t>(1, r.Quality.size()), 3) + " %");
  } else if (!c.Repairs.empty()) {
    line(LangText(14, 18));
    for (const auto& r : c.Repairs) {
      line("  - " + r.Date + LangText(14, 19) + r.Service);
      // Four blanks mean the repair has no rating, so its two rating lines are skipped. std::max
      // uses text 1 when the letter gives state 0.
      if (r.Quality != "    ") {
        line("   " + LangText(14, 20) + LangText(14, std::max(1, QualityLetterState(r.Quality[0]))));
        line("   " + LangText(14, 21) + r.Quality.substr(1, 3) + "%");
      }
    }
    line("");
  }
  CloseWordReport(w);
}

void WordRemontQualityReport(TZamer* before, TZamer* after, TRemont* remont) {
  // The repair may be null, but both measurements are needed.
  if (!before || !after) return;
  RunWordReport([&](TWordApp& w) { BuildWordRemontQuality(w, *before, *after, remont); });
}

}  // namespace tarnel
