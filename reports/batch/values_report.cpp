// The measured-values file of batch kinds 6 and 7.
#include "agregat.h"
#include "batch_mode.h"
#include "lang_texts.h"
#include "ref_tables.h"
#include "report_form.h"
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

std::string Rule(char left, char tee, char right, int points) {
  return std::string(1, left) + std::string(5, box::H) + tee + box::H + std::string(5 * points, box::H) + right;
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
  lines.push_back(PadRight(AnsiToOemStr(LangText(9, 16)), 80));

  std::vector<std::string> table;
  table.push_back(Rule(box::TopLeft, box::TopTee, box::TopRight, n));
  std::string numbers = box::V + AnsiToOemStr(LangText(9, 17)) + box::V;
  for (int p = 1; p <= n; ++p) numbers += IntToStrWidth(p, 4) + " ";
  table.push_back(numbers + " " + box::V);
  table.push_back(Rule(box::LeftTee, box::Cross, box::RightTee, n));
  const TZamerValues values = zamer.GetValues();
  for (int d = 1; d <= 3; ++d) {
    std::string row = box::V + AnsiToOemStr(LangText(9, 12 + d)) + box::V;
    for (int p = 1; p <= n; ++p)
      row += RealToStrFmt(Real48ToExtended(values[static_cast<std::size_t>((p - 1) * 3 + d - 1)]), 5, 1);
    table.push_back(row + " " + box::V);
  }
  table.push_back(Rule(box::BottomLeft, box::BottomTee, box::BottomRight, n));
  for (const std::string& t : table) lines.push_back(PadRight(t, 80));
  return lines;
}

bool TextZamerValuesReport(const std::string& path, TZamer* zamer) {
  if (!zamer) return false;
  return WriteTextReportFile(path, ZamerValuesTextLines(*zamer));
}

}  // namespace tarnel
