// The measured-values file of batch kinds 6 and 7.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/batch/batch_mode.h"
#include "reports/texttable/defect_diag_report.h"
#include "reports/texttable/text_report_file.h"

namespace tarnel {

namespace {

// Writes the name line, a blank line, then plant, workshop, machine, tech index and display date
// as label-value pairs padded to 40 columns each, a heading padded to 80, two blank lines and the
// values table, into any output with these calls.
template <class TOut>
void PutZamerValuesText(const TZamer& zamer, TOut& out) {
  // Without a machine every header value is empty and the table gets zero points.
  const auto* a = static_cast<const TAgregat*>(zamer.GetMachine());
  const TNssArray* nss = a ? a->GetNss() : nullptr;
  const int n = nss ? nss->PointCount() : 0;
  const TZavod* zavod = a ? a->GetZavod() : nullptr;
  const TZeh* zeh = a ? a->GetZeh() : nullptr;
  auto pair = [&](int index, std::string_view value) {
    out.AddPadded(OemLangText(9, index), 40);
    out.AddOemPadded(value, 40);
    out.EndLine();
  };
  out.Line("Tarnel");
  out.Line("");
  pair(8, zavod ? std::string_view(zavod->GetName()) : std::string_view());
  pair(9, zeh ? zeh->GetName() : std::string());
  pair(10, a ? a->GetAgrName() : std::string());
  pair(11, a ? a->GetTechIndex() : std::string());
  pair(12, StoredDateToDisplay(zamer.GetDate()));
  out.AddPadded(OemLangText(31, 7), 80);
  out.EndLine();
  out.Line("");
  out.Line("");
  // The table of the defect protocol, without its norm rows.
  PutZamerValuesTable(zamer, n, out, 80);
}

}  // namespace

bool TextZamerValuesReport(const std::string& path, TZamer* zamer, TReplaceGroup* group) {
  // A null measurement fails before the buffer is touched.
  if (!zamer) return false;
  // One buffer for report after report: its memory is kept between them.
  thread_local TTextReportBuffer text;
  text.Clear();
  PutZamerValuesText(*zamer, text);
  return WriteTextReportText(path, text.Text(), group);
}

}  // namespace tarnel
