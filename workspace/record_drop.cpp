/*
 * Turns import records dropped on the plant tree into measurement data: RecordDropAccepted decides
 * from the node kind and the selection, and DropRecords sends the drop to the measurement or the
 * machine handler. Record values are tenths in 16-bit fields and become Real48 values before
 * TZamer::Update. A measurement takes one record as section 2 after a question; a machine unit
 * makes each selected record of a date it can place a new measurement after a percent question,
 * and deselects the records it added.
 */
#include "workspace/record_drop.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/import_services.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "platform/text/codepage.h"
#include "workspace/new_zamer.h"
#include "workspace/tree_nodes.h"
#include "workspace/window_services.h"

namespace tarnel {
namespace {

// Each value is read as unsigned 16 bits and divided by 10, so 1234 gives 123.4; only as many as
// both arrays hold are copied and the rest stay zero.
TZamerValues TenthsToValues(const std::array<std::int16_t, kImportValues>& tenths) {
  TZamerValues v{};
  for (std::size_t k = 0; k < v.size() && k < tenths.size(); ++k)
    v[k] = ExtendedToReal48(static_cast<Extended>(static_cast<std::uint16_t>(tenths[k])) / 10);
  return v;
}

// The record's date for the questions: the stored year (98 is 1998).
std::string RecordDateShort(const TImportRecord& r) { return StoredDateToShort(ImportDateText(r)); }

// Without a registered percent dialog the question counts as declined.
bool AskPercent(const std::string& from, const std::string& to, int& percent) {
  const auto& ask = WorkspaceWindows().PercentDialog;
  return ask && ask(from, to, percent);
}

// The one selected line, not the focused one, as the measurement's section 2.
bool DropOnZamer(TImportList& list, TZamer& z) {
  const std::vector<int> selected = list.SelectedLines();
  // Refuses unless exactly one line is selected and the measurement has no section 2 yet.
  if (selected.size() != 1 || z.HasSection2()) return false;
  const TImportRecord r = list.Record(selected[0]);
  const std::string q =
      LangText(1, 58) + RecordDateShort(r) + LangText(1, 59) + StoredDateToDisplay(z.GetDate()) + LangText(1, 60);
  if (LangMessageDlg(q, mtConfirmation, mbYes | mbNo | mbHelp, 44) != mrYes) return false;
  auto* a = dynamic_cast<TAgregat*>(z.GetMachine());
  z.AddSection2();
  // Section 2 is added first; then the measurement is rewritten with its own first and third
  // values and the record's values as section 2.
  z.Update(a, z.GetValues(), TenthsToValues(r.Values), z.GetValues3(), z.GetExtra(), z.GetComment(), false);
  return true;
}

void DropOnMachine(TImportList& list, TAgregat& a, TTreeView* view) {
  for (int line : list.SelectedLines()) {
    const TImportRecord r = list.Record(line);
    const std::string date = ImportDateText(r);
    // -1 means the unit cannot take a measurement of this date; that record is reported and
    // skipped.
    const int pos = a.FindDateIndex(true, ParseDateKey(date));
    if (pos == -1) {
      const std::string text = LangText(1, 14);
      const std::string d = RecordDateShort(r);
      // A text starting with a space goes after the date, any other before it.
      LangMessageDlg(!text.empty() && text[0] == ' ' ? d + text + "!" : text + d + "!", mtError, mbOK | mbHelp, 39);
      continue;
    }
    // The first measurement of a unit without a second repair end date asks for that date, which
    // the period below starts from.
    if (a.ZamerCount() == 0 && a.GetRepairEndDate2Text() == kBlankDate) a.AskRepairEndDate(date);
    const TProcentPeriod period =
        ProcentPeriod(pos == 0 ? a.GetRepairEndDate2Text() : a.FindZamerDateBefore(date), date);
    int percent = 100;
    if (!AskPercent(period.Start, period.End, percent)) continue;
    TNewZamerHeader h;
    h.Key.Set(a.GetKey());
    h.Date.Set(date);
    h.HasSec2 = 0;
    h.HasSec3 = r.HasKurtosis ? 1 : 0;
    h.CallerData = pos;
    h.OnPercent = percent;
    a.SetLoaded(false);
    std::unique_ptr<TZamer> z = TZamer::CreateNew(view, h, a.GetNode(), &a);
    const TZamerValues v1 = TenthsToValues(r.Values);
    // The record's values fill both section 1 and section 2, its kurtosis section 3, and its name
    // becomes the comment in OEM code.
    z->Update(&a, v1, v1, TenthsToValues(r.Kurtosis), z->GetExtra(), AnsiToOemStr(r.Name.Get()), false);
    a.SetLoaded(true);
    std::unique_ptr<TMeasurement> m = std::move(z);
    // Only records whose measurement was added leave the selection; the others stay selected.
    if (a.AddZamer(m)) list.DeselectLine(line);
  }
}

}  // namespace

bool RecordDropAccepted(const TImportList& list, TNodeObject* target) {
  // An empty list accepts nothing.
  if (list.LineCount() < 1) return false;
  const std::vector<int> selected = list.SelectedLines();
  switch (NodeKind(target)) {
    case isZamer:
      return !static_cast<TZamer*>(target)->HasSection2() && selected.size() == 1;
    case isAgregat: {
      // Several lines are accepted without a date check; each date is checked during the drop.
      if (selected.size() > 1) return true;
      if (selected.empty()) return false;
      const TImportRecord& r = list.Record(selected[0]);
      return static_cast<TAgregat*>(target)->FindDateIndex(true, ParseDateKey(ImportDateText(r))) != -1;
    }
    default:
      return false;
  }
}

bool DropRecords(TImportList& list, TNodeObject* target, TTreeView* view) {
  switch (NodeKind(target)) {
    case isZamer:
      return DropOnZamer(list, *static_cast<TZamer*>(target));
    case isAgregat:
      DropOnMachine(list, *static_cast<TAgregat*>(target), view);
      // True even when every record was skipped, so the tree's commands are updated anyway.
      return true;
    default:
      return false;
  }
}

}  // namespace tarnel
