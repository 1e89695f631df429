#pragma once
// The nodes of the plant tree and of the old-data tree, and what their commands do to
// the plant objects, without widgets: the kind of a node, the machine units a list
// report covers, the machine unit of a group node, a plant's name, and the purge of a
// machine unit's archive; the list reports of a node; and where a measurement of a
// type and date is.
#include <string>
#include <vector>

namespace tarnel {

class TAgregat;
class TGlobalBase;
class TNodeObject;
class TTreeDialogs;
class TTreeNode;
class TTreeView;
class TZamer;
class TZavod;
class TZeh;

// The kinds of node the plant tree shows; isNone for no node or another object.
enum TItemSetKind {
  isRoot,
  isZavod,
  isZeh,
  isAgregat,
  isZamer,
  isRemont,
  isRepairGroup,
  isMeasurementGroup,
  isCount,
  isNone = isCount
};

TItemSetKind NodeKind(const TNodeObject* data);

// The machine units of a plant node (all its workshops') or of a workshop node; false
// for any other node.
struct TNodeMachines {
  std::vector<TAgregat*> List;
  bool IsWorkshop = false;
};
bool MachinesOfNode(const TNodeObject* data, TNodeMachines& machines);

// The list reports of a plant or workshop node: its date questions, then the report
// over the node's machine units (mode: the machine states' 1..3).
enum TListReportKind { lrZamerDeadlines, lrRemontDeadlines, lrMachineStates, lrStateOnDate, lrMachineList };
void StartListReport(TListReportKind kind, int mode, TNodeMachines machines, TTreeDialogs& ask, bool in_word);

// The machine unit of a machine node, or of a group node of the kind below one; null
// for any other node.
TAgregat* MachineOfNode(const TTreeNode* node, TItemSetKind group);

// The first measurement of the date of a machine unit of the type (its passport's
// type key), in the order of the tree, with the objects above it; all null without one.
struct TMeasurementPlace {
  TZavod* Zavod = nullptr;
  TZeh* Zeh = nullptr;
  TAgregat* Agregat = nullptr;
  TZamer* Zamer = nullptr;
};
TMeasurementPlace FindMeasurement(const TGlobalBase& base, const std::string& type, const std::string& date);

// A plant's name is its directory's name: a character that no directory name can hold,
// a name of dots only or one too long is told as such, not as a directory that already
// exists. False after the message.
bool PlantNameAllowed(const std::string& name);

// Which measurements are the archive: in the plant tree those older than the newest
// repair (none without a repair); in the old data those marked archived.
enum TArchiveRule { arBeforeNewestRepair, arMarkedArchived };

// Whether delete-archived has something to delete (older repairs count too).
bool ArchivePurgeOffered(const TAgregat& a, TArchiveRule rule);

// The archive's measurements go, then every repair but the newest; the unit is
// recalculated once, with no archiving during the removals. Without a repair the
// plant tree's rule deletes nothing.
void PurgeArchive(TAgregat& a, TArchiveRule rule, TTreeView* view);

}  // namespace tarnel
