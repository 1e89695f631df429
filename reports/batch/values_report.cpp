// The measured-values file of batch kinds 6 and 7.
#include "agregat.h"
#include "batch_mode.h"
#include "defect_diag_report.h"
#include "lang_texts.h"
#include "ref_tables.h"
#include "text_helpers.h"
#include "text_report_file.h"
#include "zamer.h"
#include "zavod.h"
#include "zeh.h"

namespace tarnel {

namespace {

std::string Pair(int group, int index, const std::string& value) {
  return PadRight(AnsiToOemStr(LangText(group, index)), 40) + PadRight(AnsiToOemStr(value), 40);
}

}  // namespace

std::vector<std::string> ZamerValuesTextLines(const TZamer& zamer) {
  const auto* a = static_cast<const TAgregat*>(zamer.GetMachine());
  const TNssArray* nss = a ? a->GetNss() : nullptr;
  const int n = nss ? nss->PointCount() : 0;
  const TZavod* zavod = a ? a->GetZavod() : nullptr;
  const TZeh* zeh = a ? a->GetZeh() : nullptr;

  std::vector<std::string> lines;
  lines.push_back("Tarnel");
  lines.emplace_back();
  lines.push_back(Pair(9, 8, zavod ? zavod->GetName() : std::string()));
  lines.push_back(Pair(9, 9, zeh ? zeh->GetName() : std::string()));
  lines.push_back(Pair(9, 10, a ? a->GetAgrName() : std::string()));
  lines.push_back(Pair(9, 11, a ? a->GetTechIndex() : std::string()));
  lines.push_back(Pair(9, 12, StoredDateToDisplay(zamer.GetDate())));
  lines.push_back(PadRight(AnsiToOemStr(LangText(31, 7)), 80));
  lines.emplace_back();
  lines.emplace_back();
  // The table of the defect protocol, without its norm rows.
  for (const std::string& t : ZamerValuesTable(zamer, n)) lines.push_back(PadRight(t, 80));
  return lines;
}

bool TextZamerValuesReport(const std::string& path, TZamer* zamer) {
  if (!zamer) return false;
  return WriteTextReportFile(path, ZamerValuesTextLines(*zamer));
}

}  // namespace tarnel
