/*
 * Classifies tree node objects by their dynamic type and carries out the widget-free parts of the
 * tree commands. These cover the machine units of a plant or workshop, the date questions and
 * start of the list reports, the machine unit behind a group node, a search of the whole base for
 * a measurement, the check of a plant name before its directory is made, and the purge of a unit's
 * archive. MachinesOfNode, MachineOfNode and TTreeMenus::UpdateFor all classify nodes through
 * NodeKind.
 */
#include "workspace/tree_nodes.h"

#include <climits>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tree_object.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/report_kinds.h"
#include "workspace/tree_queries.h"

namespace tarnel {

TItemSetKind NodeKind(const TNodeObject* data) {
  // Null data gives isNone, and so does an object of none of the tested types.
  if (!data) return isNone;
  if (dynamic_cast<const TGlobalBase*>(data)) return isRoot;
  if (dynamic_cast<const TZavod*>(data)) return isZavod;
  if (dynamic_cast<const TZeh*>(data)) return isZeh;
  if (dynamic_cast<const TAgregat*>(data)) return isAgregat;
  if (dynamic_cast<const TZamer*>(data)) return isZamer;
  if (dynamic_cast<const TRemont*>(data)) return isRemont;
  if (dynamic_cast<const TRepairsGroup*>(data)) return isRepairGroup;
  if (dynamic_cast<const TMeasurementsGroup*>(data)) return isMeasurementGroup;
  return isNone;
}

bool MachinesOfNode(const TNodeObject* data, TNodeMachines& machines) {
  switch (NodeKind(data)) {
    case isZavod:
      // A plant lists every unit of all its workshops with IsWorkshop false; a workshop lists only
      // its own units, with IsWorkshop true.
      machines = {static_cast<const TZavod*>(data)->GetAllAgregats(), false};
      return true;
    case isZeh:
      machines = {static_cast<const TZeh*>(data)->GetAgregatList(), true};
      return true;
    default:
      return false;
  }
}

// The machines arrive by value and the list is moved into the report arguments, so the report
// writer ends up owning it; a cancelled query returns without starting any report.
void StartListReport(TListReportKind kind, int mode, TNodeMachines machines, TTreeDialogs& ask, bool in_word) {
  std::vector<TAgregat*>& list = machines.List;
  const bool is_workshop = machines.IsWorkshop;
  switch (kind) {
    case lrZamerDeadlines:
    case lrRemontDeadlines: {
      TDateValue limit = 0;
      const bool zamers = kind == lrZamerDeadlines;
      // The caption depends on the report kind; limit stays 0 for an empty edit, which the writers
      // read as no limit.
      if (!ask.QueryDateLimit(zamers, zamers ? LangText(17, 68) : LangText(8, 13), limit)) return;
      if (zamers)
        StartReport(TReportStarter::ViewSrZam, TZamerDeadlinesArgs{std::move(list), is_workshop, limit}, in_word);
      else
        StartReport(TReportStarter::ViewSrRem, TRemontDeadlinesArgs{std::move(list), is_workshop, limit}, in_word);
      return;
    }
    case lrMachineStates: {
      TDateValue from = 0, to = 0;
      if (ask.QueryDateRange(from, to))
        StartReport(TReportStarter::ViewATAgrs, TMachineStatesArgs{mode, std::move(list), is_workshop, from, to, 0},
                    in_word);
      return;
    }
    case lrStateOnDate: {
      TDateValue date = 0;
      if (ask.QueryStateDate(date))
        StartReport(TReportStarter::GetStateOnDate, TMachineStatesArgs{0, std::move(list), is_workshop, 0, 0, date},
                    in_word);
      return;
    }
    case lrMachineList: {
      TDateValue from = 0, to = 0;
      if (ask.QueryDateRange(from, to))
        StartReport(TReportStarter::GetMachinesList, TMachineListArgs{std::move(list), is_workshop, from, to}, in_word);
      return;
    }
  }
}

TAgregat* MachineOfNode(const TTreeNode* node, TItemSetKind group) {
  TNodeObject* data = node ? node->Data() : nullptr;
  // A group node of the given kind is replaced by its parent's object; for example, a measurement
  // group node yields its machine unit. A machine node passes straight through, and any other node
  // casts to null.
  if (NodeKind(data) == group && node->Parent()) data = node->Parent()->Data();
  return dynamic_cast<TAgregat*>(data);
}

TMeasurementPlace FindMeasurement(const TGlobalBase& base, const std::string& type, const std::string& date) {
  for (int i = 0; i < base.ZavodCount(); ++i) {
    TZavod* z = base.GetZavod(i);
    for (int j = 0; j < z->ZehCount(); ++j) {
      TZeh* zeh = z->GetZeh(j);
      for (int k = 0; k < zeh->AgregatCount(); ++k) {
        TAgregat* a = zeh->GetAgregat(k);
        // Units without a passport, or whose type key differs, are skipped.
        if (!a->GetNss() || a->GetNss()->GetKey() != type) continue;
        for (int m = 0; m < a->ZamerCount(); ++m)
          if (TZamer* zm = a->GetZamer(m); zm->GetDate() == date) return {z, zeh, a, zm};
      }
    }
  }
  return {};
}

bool PlantNameAllowed(const std::string& name) {
  // A character that no directory name can hold is shown in quotes in the message.
  if (const std::optional<char> sign = PlantNameBadSign(name)) {
    LangMessageDlg(LangText(1, 26) + "\"" + *sign + "\".", mtError, mbOK | mbHelp, 39);
    return false;
  }
  // The plant's directory bears the name in UTF-8, where a Cyrillic letter takes two
  // bytes; measured whole, before any cut to a counted string.
  const std::size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
  // Spaces are trimmed at both ends; a name of blanks only becomes empty.
  const std::string trimmed = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (IsDotsOnlyName(trimmed)) {
    LangMessageDlg(LangText(0, 4), mtError, mbOK | mbHelp, 39);
    return false;
  }
  // The check is on the byte length of the final path component, compared with NAME_MAX.
  if (ZavodDirPath(ProgramDir, trimmed).filename().native().size() > NAME_MAX) {
    std::string text = LangText(3, 44);
    // The first %d in the message text is replaced by the NAME_MAX value.
    if (const std::size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(NAME_MAX));
    LangMessageDlg(text, mtError, mbOK | mbHelp, 39);
    return false;
  }
  return true;
}

bool ArchivePurgeOffered(const TAgregat& a, TArchiveRule rule) {
  // Under the marked rule, the item is offered unless the current measurement count equals the
  // full count and there is at most one repair.
  if (rule == arMarkedArchived) return !(a.CurZamerCount() == a.AllZamerCount() && a.RemontCount() < 2);
  // Under the plant tree's rule, two repairs or more always have something to delete; a single
  // repair has something only if it is later than measurement 0, the first one the purge would
  // remove.
  if (a.RemontCount() > 1) return true;
  return a.RemontCount() == 1 && a.ZamerCount() > 0 &&
         a.GetRemontObj(0)->GetDateValue() > a.GetZamerObj(0)->GetDateValue();
}

void PurgeArchive(TAgregat& a, TArchiveRule rule, TTreeView* view) {
  // Under the plant tree's rule without any repair, nothing is older than a repair, so the
  // function returns before touching the tree.
  if (rule == arBeforeNewestRepair && a.RemontCount() == 0) return;
  TTreeUpdateGuard guard(view);
  // The newest repair is the last index; with none, which happens only under the marked rule, the
  // default date is left unused.
  const TDateValue newest_repair =
      a.RemontCount() > 0 ? a.GetRemontObj(a.RemontCount() - 1)->GetDateValue() : TDateValue{};
  auto archived = [&](const TMeasurement& m) {
    return rule == arMarkedArchived ? m.IsArchived() : m.GetDateValue() < newest_repair;
  };
  a.SetLoaded(false);  // no archiving during the removals
  while (a.ZamerCount() > 0 && archived(*a.GetZamerObj(0))) a.RemoveZamer(a.GetZamerObj(0));
  while (a.RemontCount() > 1) a.RemoveRemont(a.GetRemontObj(0));
  a.SetLoaded(true);
  // The unit is recalculated once, after all removals have been made with loading switched back
  // on.
  a.RecalcState();
}

}  // namespace tarnel
