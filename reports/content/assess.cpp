/*
 * Builds a TZamerAssessment for one measurement from its machine unit's scheme. AssessZamer names
 * each element from the machine's element entries, then walks the scheme's points. For each point,
 * the point map's digit picks the element, each direction's measured value over the point norm can
 * raise that element's ratio, and the point percent can lower its percent. The element figures
 * then fold into the machine's, the percent only in the full form. The header is filled from
 * language texts and the machine's header values.
 */
#include "reports/content/assess.h"

#include <array>
#include <memory>
#include <optional>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/number_format.h"
#include "reports/content/report_header.h"

namespace tarnel {

namespace {

// The element name of entry e (1-based) of the machine's element entries: the element
// table's name of the entry's code; empty for a code the table does not know.
std::string ElementName(const std::string& entries, int e) {
  // The entry's code sits one byte after its leading length byte, at (e-1)*kElementEntry+1. An
  // offset past the string, or no GlobalBase, skips the lookup.
  const std::size_t at = static_cast<std::size_t>(e - 1) * kElementEntry + 1;
  const TNaimRec* naim = at < entries.size() && GlobalBase ? GlobalBase->FindNaim(entries[at]) : nullptr;
  return naim ? naim->Name.Get() : std::string();
}

Extended PercentValue(const std::string& text) {
  const std::optional<Extended> v = TryTextToFloat(text);
  // A percent text that does not parse aborts the whole assessment instead of counting as zero.
  if (!v) throw TAssessConvertError("'" + text + "' is not a valid floating point value");
  return *v;
}

}  // namespace

TZamerAssessment AssessZamer(const TZamer& zamer) {
  const auto* a = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  if (!a) throw std::runtime_error("the measurement belongs to no machine unit");
  const TNssArray* nss = a->GetNss();
  if (!nss) throw std::runtime_error("machine type " + a->Record().TypeKey.Get() + " is unknown");

  TZamerAssessment r;
  const int zamers = a->ZamerCount();
  // Full form only when this measurement is the machine's last one and is not archived; a machine
  // with no measurements never qualifies.
  r.FullForm = zamers > 0 && a->GetZamer(zamers - 1) == &zamer && !zamer.IsArchived();
  r.Coefficient = a->GetReal391();

  // Capped at kMaxElements, so digits up to 9 can still fall outside the element list and are
  // skipped below.
  const int elements = std::min(nss->ElementCount(), kMaxElements);
  r.Elements.resize(static_cast<std::size_t>(elements));
  const std::string entries = a->GetElements();
  for (int e = 1; e <= elements; ++e) r.Elements[static_cast<std::size_t>(e - 1)].Name = ElementName(entries, e);

  // The point map of the scheme gives each point's element.
  const std::string map = nss->GetPointMap();
  const int points = std::min(nss->PointCount(), kMaxPoints);
  for (int p = 1; p <= points; ++p) {
    // A point map shorter than the point count ends the walk, so the later points count for no
    // element.
    if (static_cast<std::size_t>(p) > map.size()) break;
    const char digit = map[static_cast<std::size_t>(p - 1)];
    if (digit < '0' || digit > '9')
      throw TAssessConvertError("'" + std::string(1, digit) + "' is not a valid element number of point " +
                                std::to_string(p));
    const int e = digit - '0';
    // Digit 0, or a digit above the element count (e.g. 4 on a three-element machine), is skipped.
    if (e < 1 || e > elements) continue;
    TAssessElement& el = r.Elements[static_cast<std::size_t>(e - 1)];
    const Extended norm = a->GetPointNorm(p);
    for (int d = 1; d <= kDirections; ++d) {
      const Extended ratio = Real48ToExtended(zamer.Section1().Value(p, d)) / norm;
      // The element keeps its largest ratio over all its points and directions. For example,
      // values 2.8 and 3.5 over a norm of 2.8 give 1.0 and then 1.25, so 1.25 stays.
      if (ratio > el.Ratio) el.Ratio = RoundToReal48(ratio);
    }
    const Extended percent = PercentValue(a->GetPointPercent(p));
    // The lowest point percent wins, starting from 100, so an element with no points reports 100.
    if (percent < el.Percent) el.Percent = RoundToReal48(percent);
  }
  for (const TAssessElement& el : r.Elements) {
    if (el.Ratio > r.MachineRatio) r.MachineRatio = el.Ratio;
    // MachinePercent stays 100 outside the full form.
    if (r.FullForm && el.Percent < r.MachinePercent) r.MachinePercent = el.Percent;
  }

  for (std::size_t i = 0; i < kAssessLabels.size(); ++i)
    r.Labels[i] = LangText(kAssessLabels[i].Group, kAssessLabels[i].Index);
  const std::vector<std::string> v = MachineHeaderValues(*a);
  // The first four machine header values, then the measurement date in display form and an empty
  // sixth value.
  r.Values = {v[0], v[1], v[2], v[3], StoredDateToDisplay(zamer.GetDate()), std::string()};
  return r;
}

// Offsets the norm grade by 63 within language group 17.
int AssessVerdictIndex(Extended ratio) { return 63 + NormGrade(ratio); }

const std::string& AssessVerdictText(Extended ratio) { return LangText(17, AssessVerdictIndex(ratio)); }

// Rounded, then padded to width 3, e.g. 87.4 gives " 87".
std::string AssessPercentText(Extended percent) { return IntToStrWidth(DelphiRound32(percent), 3); }

std::string AssessCoefficientText(Extended coefficient) { return RealToStrFmt(coefficient, 4, 2); }

}  // namespace tarnel
