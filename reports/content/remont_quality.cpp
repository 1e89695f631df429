/*
 * Builds the repair quality comparison. RemontQualityContent takes the machine of the earlier
 * measurement and diagnoses both measurements. It sorts each graded defect point into gone, same
 * and new lines, and gathers either the given repair or the repairs dated between the two
 * measurements. RemontDefectText turns one such line into its text, and QualityLetterState maps a
 * quality letter byte to a state.
 */
#include "reports/content/remont_quality.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/content/report_header.h"

namespace tarnel {

namespace {

constexpr int kComparedDefects = 13;
std::string Display(const std::string& stored) { return StoredDateToDisplay(stored); }

}  // namespace

// Three byte values map to states 1, 2 and 3; any other byte, a blank included, gives 0.
int QualityLetterState(char letter) {
  switch (static_cast<unsigned char>(letter)) {
    case 0x95:
      return 1;
    case 0x93:
      return 2;
    case 0x8D:
      return 3;
    default:
      return 0;
  }
}

std::string RemontDefectText(const TRemontQualityContent::TDefectLine& d) {
  // The texts are indexed four per defect, by grade; for example, defect 3 with grade 2 gives k =
  // 9.
  const int k = 4 * (d.Defect - 1) + (d.Grade - 1);
  return TrimToWidth(LangText(10, k), 0) + LangText(13, k) + std::to_string(d.Point);
}

TRemontQualityContent RemontQualityContent(const TZamer& before, const TZamer& after, const TRemont* remont) {
  const TAgregat& machine = ReportMachineOf(before);
  // ReportMachineOf has already thrown when the type is missing, so GetNss is not null here.
  const int n = std::clamp(machine.GetNss()->PointCount(), 0, kMaxPoints);
  TRemontQualityContent c;
  c.RepairMode = remont != nullptr;
  c.Title = remont ? LangText(14, 11) + Display(remont->GetDate()) : LangText(14, 12);
  for (int i = 25; i <= 29; ++i) c.Labels.push_back(LangText(14, i));
  c.Values = MachineHeaderValues(machine);
  c.Values.push_back(LangText(14, 30) + Display(before.GetDate()) + LangText(14, 24) + LangText(14, 30) +
                     Display(after.GetDate()));

  std::unique_ptr<TDiagResult> rb, ra;
  DiagnoseZamer(before, rb);
  DiagnoseZamer(after, ra);
  // A diagnosis that was not produced counts as grade 0 at every point.
  auto grade = [&](const std::unique_ptr<TDiagResult>& r, int p, int d) { return r ? r->Grade(p, d) : 0; };
  for (int d = 1; d <= kComparedDefects; ++d)
    for (int p = 1; p <= n; ++p) {
      const int gb = grade(rb, p, d), ga = grade(ra, p, d);
      if (gb != 0 && ga != gb) c.Gone.push_back({d, gb, p});
      if (gb != 0 && ga == gb) c.Same.push_back({d, gb, p});
      // A changed grade lands in two lists: before 2 and after 3 gives a Gone line with grade 2
      // and a New line with grade 3.
      if (ga != 0 && ga != gb) c.New.push_back({d, ga, p});
    }

  if (remont) {
    c.Repairs.push_back({Display(remont->GetDate()), remont->GetService(), remont->GetQuality(), remont->GetLines()});
  } else {
    for (int i = 0; i < machine.RemontCount(); ++i) {
      const TRemont* r = machine.GetRemont(i);
      // Dates compare as their 8-character texts.
      if (r->GetDate() > before.GetDate() && r->GetDate() <= after.GetDate())
        c.Repairs.push_back({Display(r->GetDate()), r->GetService(), r->GetQuality(), {}});
    }
  }
  return c;
}

}  // namespace tarnel
