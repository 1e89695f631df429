#pragma once
// The measurement list of an instrument as a tree: the root for the device, folder
// nodes and one node per measurement with its text, picture and read flag; built
// from the list entries in one of three ways by the device's protocol number. The
// reading windows show it; the tree decides which of their load and save buttons
// are usable.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/link/link_families.h"
#include "import/link/link_protocol.h"

namespace tarnel {

struct TLinkNode {
  TLinkListEntry Entry;  // a copy: the tree stays valid when the list is read again
  bool Read = false;
  std::string Text;  // Windows code page
  int Image = 0;
  TLinkNode* Parent = nullptr;
  std::vector<std::unique_ptr<TLinkNode>> Children;
  int Kind() const { return Entry.Kind(); }
  // The index among the parent's children.
  int Index() const;
};

struct TLinkButtons {
  bool LoadEnabled = false;
  bool SaveEnabled = false;
  bool SaveVisible = false;  // only ever switched on
};

class TLinkTree {
 public:
  TLinkNode* Root() const { return root_.get(); }
  bool Empty() const { return !root_; }
  void Clear();
  // The root of kind 8 named after the device; it becomes the selection.
  TLinkNode* AddRoot(const std::string& device_name);
  TLinkNode* AddNode(TLinkNode* parent, const TLinkListEntry& entry, std::int32_t device_type);
  // Every node in tree order (the root first).
  std::vector<TLinkNode*> Nodes() const;

  TLinkNode* Selected() const { return selected_; }
  // A route (kind 5) cannot be selected; false then.
  bool Select(TLinkNode* node);

  // The buttons after a change of the selection or a reading; without a root they
  // keep their state.
  void UpdateButtons(TLinkButtons& b) const;

  // The text of a node of the entry (device type for the kind texts).
  static std::string NodeText(std::int32_t device_type, const TLinkListEntry& e);
  static int NodeImage(int kind);
  // "(-)" becomes "(+)".
  static void MarkRead(TLinkNode& node);

  // Told of every node AddNode makes (the library traces them).
  std::function<void(const TLinkNode& node)> OnAdd;

 private:
  std::unique_ptr<TLinkNode> root_;
  TLinkNode* selected_ = nullptr;
};

// Folder kinds, and the kinds whose node enables the load button.
bool IsFolderKind(int kind);
bool EnablesLoad(int kind);

// Puts date and time of an entry into their ranges (year 2000 + year mod 100, month
// 1..12, day of its low five bits, 0 as 1, time fields modulo their ranges).
void CleanListEntry(TLinkListEntry& e);

// The entries of the folders from the child of the root down to the node's parent.
std::vector<TLinkListEntry> LinkFolderEntries(const TLinkNode* node);

// Counts the measurements a reading of the node covers: a folder's readable
// children (folders of kind 9 and 4 counted into), a readable node with a parent
// and its following siblings up to the limit (-1: none), or a lone readable node;
// already_read gets those read before.
void CountLinkNodes(const TLinkNode* node, int& already_read, int limit, int& count);

// Builds the tree under the root from the entries, by the protocol number; the
// entries may be reordered (protocol 200 and above sorts them).
void BuildLinkTree(TLinkTree& tree, std::int32_t device_type, std::int32_t protocol,
                   std::vector<TLinkListEntry>& entries);

}  // namespace tarnel
