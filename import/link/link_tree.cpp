/*
 * Builds and queries the tree of a device's list entries. TLinkTree owns the root, each node owns
 * its children through unique_ptr, and Parent pointers point back without owning. BuildLinkTree
 * attaches entries under the root in one of three ways chosen by protocol number. Clear drops the
 * selection before the nodes, so no dangling selection remains.
 */
#include "import/link/link_tree.h"

#include <algorithm>
#include <cstring>

#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel {

// The root gives 0. A node missing from its parent's list gives -1.
int TLinkNode::Index() const {
  if (!Parent) return 0;
  for (std::size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool IsFolderKind(int kind) { return kind == 4 || kind == 8 || kind == 9; }

// A folder loads the readable entries below it.
bool EnablesLoad(int kind) { return IsReadableKind(kind) || IsFolderKind(kind); }

// Clamps the date and time bytes into range. The year becomes 2000 plus its last two digits (1998
// becomes 2098). Byte 12 becomes 1–12 (13 wraps to 0, then 1). Byte 13 is masked to 0–31, with 0
// raised to 1. Bytes 9, 8, 7 and 6 are reduced modulo 24, 60, 60 and 100.
void CleanListEntry(TLinkListEntry& e) {
  std::uint8_t* b = e.b.data();
  const int year = GetLe16(b + 10) % 100 + 2000;
  PutLe16(b + 10, static_cast<std::uint16_t>(year));
  b[12] = static_cast<std::uint8_t>(b[12] % 13);
  if (b[12] == 0) b[12] = 1;
  b[13] = static_cast<std::uint8_t>(b[13] & 0x1F);
  if (b[13] == 0) b[13] = 1;
  b[9] = static_cast<std::uint8_t>(b[9] % 24);
  b[8] = static_cast<std::uint8_t>(b[8] % 60);
  b[7] = static_cast<std::uint8_t>(b[7] % 60);
  b[6] = static_cast<std::uint8_t>(b[6] % 100);
}

void TLinkTree::Clear() {
  selected_ = nullptr;
  root_.reset();
}

TLinkNode* TLinkTree::AddRoot(const std::string& device_name) {
  Clear();
  root_ = std::make_unique<TLinkNode>();
  PutLe16(&root_->Entry.b[4], 8);
  root_->Text = device_name;
  root_->Image = 16;
  selected_ = root_.get();
  return root_.get();
}

TLinkNode* TLinkTree::AddNode(TLinkNode* parent, const TLinkListEntry& entry, std::int32_t device_type) {
  if (!parent) return nullptr;
  auto n = std::make_unique<TLinkNode>();
  n->Entry = entry;
  n->Text = NodeText(device_type, entry);
  n->Image = NodeImage(entry.Kind());
  n->Parent = parent;
  parent->Children.push_back(std::move(n));
  // The callback runs after the node is in its parent's list, so it sees the node attached.
  if (OnAdd) OnAdd(*parent->Children.back());
  return parent->Children.back().get();
}

// Preorder, depth first. Children are pushed in reverse so they pop in their own order.
std::vector<TLinkNode*> TLinkTree::Nodes() const {
  std::vector<TLinkNode*> out;
  if (!root_) return out;
  std::vector<TLinkNode*> stack{root_.get()};
  while (!stack.empty()) {
    TLinkNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

bool TLinkTree::Select(TLinkNode* node) {
  // A kind-5 node is refused and the selection is left unchanged. A null node clears the
  // selection.
  if (node && node->Kind() == 5) return false;
  selected_ = node;
  return true;
}

void TLinkTree::UpdateButtons(TLinkButtons& b) const {
  if (!root_) return;
  // SaveEnabled is recomputed on every call. SaveVisible is only ever turned on here, and
  // LoadEnabled changes only while something is selected.
  b.SaveEnabled = false;
  for (TLinkNode* n : Nodes())
    if (n->Read) {
      b.SaveVisible = true;
      b.SaveEnabled = true;
      break;
    }
  if (selected_) b.LoadEnabled = EnablesLoad(selected_->Kind());
}

int TLinkTree::NodeImage(int kind) {
  if ((kind >= 0 && kind <= 12) || kind == 14 || kind == 15 || kind == 22) return kind;
  return 0;
}

void TLinkTree::MarkRead(TLinkNode& node) {
  node.Read = true;
  // Replaces the leading "(-)" that NodeText puts on non-folder nodes.
  if (node.Text.size() >= 3) node.Text.replace(0, 3, "(+)");
}

std::string TLinkTree::NodeText(std::int32_t device_type, const TLinkListEntry& e) {
  const std::string name = LinkNameText(e.NameField(), TLinkListEntry::kNameWidth);
  const std::string kind = LinkKindText(device_type, e.Kind());
  const std::string name_part = name.empty() ? std::string() : " \"" + name + "\"";
  std::string number_part;
  const std::string no = Utf8ToCp1251(" №");
  // A shown number is preferred over the full entry number, and either is padded to 3 digits.
  if (e.ShownNumber() != 0)
    number_part = no + ZeroPadNumber(e.ShownNumber(), 3);
  else if (e.NumberLow() != 0)
    number_part = no + ZeroPadNumber(LinkEntryNumber(e), 3);
  const TLinkTimeDate td{e.Time(), e.Date()};
  const std::string date_part =
      ", " + linklang::AtStr + " " + LinkDateText(td) + ", " + linklang::InStr + " " + LinkTimeText(td);
  switch (e.Kind()) {
    case 1:
    case 11:
    case 18:
    case 23:
    case 24:
    case 25:
      return ShortStr("(-) " + kind + name_part + number_part + date_part);
    case 2:
      return ShortStr("(-) " + kind + date_part);
    case 4:
    case 8:
    case 9:
      return name;
    case 5:
      return ShortStr("(-) " + kind + " \"" + name + "\"" + date_part);
    default:
      return ShortStr("(-) " + kind + number_part + date_part);
  }
}

namespace {

// From the last node to the first, the first whose entry has the full number.
TLinkNode* FindByNumber(const std::vector<TLinkNode*>& order, std::int32_t number) {
  // The root, at the front, is skipped. Searching backwards makes the most recently added match
  // win.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != order.front() && LinkEntryNumber((*it)->Entry) == number) return *it;
  return nullptr;
}

std::int32_t ParentRef(const TLinkListEntry& e) { return static_cast<std::int32_t>(GetLe32(&e.b[14])); }

}  // namespace

void BuildLinkTree(TLinkTree& tree, std::int32_t device_type, std::int32_t protocol,
                   std::vector<TLinkListEntry>& entries) {
  TLinkNode* root = tree.Root();
  if (!root) return;
  // Nodes in the order they were added, the root first, for the backward searches.
  std::vector<TLinkNode*> order{root};
  auto add = [&](TLinkNode* parent, const TLinkListEntry& e) {
    order.push_back(tree.AddNode(parent, e, device_type));
    return order.back();
  };
  // Up to protocol 107, each kind-9 entry opens a group under the root, and the entries after it
  // go into that group. Entries before the first kind-9 entry go directly under the root.
  if (protocol <= 107) {
    TLinkNode* current = root;
    for (const TLinkListEntry& e : entries) {
      if (e.Kind() == 8) continue;
      if (e.Kind() == 9)
        current = add(root, e);
      else
        add(current, e);
    }
  } else if (protocol <= 199) {
    // Only the low 16 bits of the parent reference are kept. A reference of 1 to count is a
    // 1-based index into `entries`. Its entry's number is looked up among the nodes already added,
    // so a parent listed later is not found and the entry goes under the root.
    for (TLinkListEntry& e : entries) PutLe32(&e.b[14], GetLe32(&e.b[14]) & 0xFFFF);
    const auto count = static_cast<std::int32_t>(entries.size());
    for (const TLinkListEntry& e : entries) {
      if (e.Kind() == 8 || e.Kind() == 255) continue;
      TLinkNode* parent = root;
      const std::int32_t r = ParentRef(e);
      if (r >= 1 && r <= count)
        if (TLinkNode* p = FindByNumber(order, LinkEntryNumber(entries[static_cast<std::size_t>(r - 1)]))) parent = p;
      add(parent, e);
    }
  } else {
    // A bubble sort, repeated until no swap happens, orders entries by parent reference. Equal
    // references are swapped when CompareLinkDateTime returns -1.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const TLinkListEntry& a = entries[i];
        const TLinkListEntry& b = entries[i + 1];
        const std::int32_t ra = ParentRef(a), rb = ParentRef(b);
        const bool swap =
            ra > rb || (ra == rb && CompareLinkDateTime({a.Time(), a.Date()}, {b.Time(), b.Date()}) == -1);
        if (swap) {
          std::swap(entries[i], entries[i + 1]);
          swapped = true;
        }
      }
    }
    for (const TLinkListEntry& e : entries) {
      if (e.Kind() == 8 || e.Kind() == 255) continue;
      TLinkNode* parent = root;
      const std::int32_t r = ParentRef(e);
      // The low 16 bits of a nonzero reference are matched against the numbers of the nodes added
      // so far. A zero reference, or one with no match, leaves the root as parent.
      if (r != 0)
        if (TLinkNode* p = FindByNumber(order, r & 0xFFFF)) parent = p;
      add(parent, e);
    }
  }
}

std::vector<TLinkListEntry> LinkFolderEntries(const TLinkNode* node) {
  std::vector<TLinkListEntry> out;
  // Collects the ancestors' entries, outermost first, leaving out the root and the node itself.
  for (const TLinkNode* p = node->Parent; p && p->Parent; p = p->Parent) out.insert(out.begin(), p->Entry);
  return out;
}

// `count` and `already_read` accumulate across calls and are never reset here. A folder counts its
// readable children and recurses into kind-9 and kind-4 subfolders without a limit. A readable
// node counts itself and the siblings after it, readable or not, until `limit` is reached
// (negative: no limit).
void CountLinkNodes(const TLinkNode* node, int& already_read, int limit, int& count) {
  if (!node) return;
  if (node->Kind() == 8 || node->Kind() == 9 || node->Kind() == 4) {
    for (auto& c : node->Children) {
      if (IsReadableKind(c->Kind())) {
        ++count;
        if (c->Read) ++already_read;
      } else if (c->Kind() == 9 || c->Kind() == 4) {
        CountLinkNodes(c.get(), already_read, -1, count);
      }
    }
  } else if (IsReadableKind(node->Kind()) && node->Parent) {
    for (int i = node->Index(); i < static_cast<int>(node->Parent->Children.size()); ++i) {
      const TLinkNode* s = node->Parent->Children[static_cast<std::size_t>(i)].get();
      ++count;
      if (s->Read) ++already_read;
      if (limit >= 0 && count >= limit) break;
    }
  } else if (IsReadableKind(node->Kind())) {
    ++count;
    if (node->Read) ++already_read;
  }
}

}  // namespace tarnel
