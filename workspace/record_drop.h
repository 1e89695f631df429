#pragma once
// Records of the import list dropped on the plant tree, without widgets: on a
// measurement without section 2 one record becomes its section 2 (after the
// question); on a machine unit each selected record becomes a new measurement of its
// date, after the percent question, and leaves the list's selection.
namespace tarnel {

class TImportList;
class TNodeObject;
class TTreeView;

// Whether the list's selection may be dropped on the node: on a measurement without
// section 2 exactly one line; on a machine unit several lines, or one whose date the
// unit can take.
bool RecordDropAccepted(const TImportList& list, TNodeObject* target);

// The drop; false when it did nothing (not accepted or the question declined), true
// when the tree's commands are to be updated.
bool DropRecords(TImportList& list, TNodeObject* target, TTreeView* view);

}  // namespace tarnel
