/*
 * The plant in memory: its workshops sit in a vector sorted by a case-insensitive key, and the
 * file also maps plant names between Windows-1251 in memory and UTF-8 directory names. FindZeh,
 * AddZeh, NewZeh and RekeyZeh all place or look up entries through KeyPosition, which keeps the
 * vector in order. Tree nodes are built lazily: BuildChildren does nothing until BuildNode has
 * made the plant's node. The machine, repair and service queries walk every workshop's machines on
 * each call.
 */
#include "plantdb/zavod.h"

#include <cstdio>

#include <algorithm>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "platform/text/compare.h"

namespace tarnel {

TZavod::TZavod(std::string name, TTreeView* view) : TTreeObject(view), FName(ShortStr(std::move(name))) {}

TZavod::~TZavod() = default;

// Names that differ only in letter case, or only past the cut width, get the same key, so AddZeh
// and NewZeh refuse the second of them.
std::string TZavod::ZehKey(std::string_view name) { return AnsiUpperCase(TrimToWidth(name, kZehNameWidth)); }

// Binary search with AnsiCompareText gives the insertion index; found is set only when the entry
// there compares equal. For example, with keys "A" and "C" and key "B", this returns 1 with found
// false.
std::size_t TZavod::KeyPosition(std::string_view key, bool& found) const {
  auto at = std::lower_bound(FZehs.begin(), FZehs.end(), key,
                             [](const auto& e, std::string_view k) { return AnsiCompareText(e.first, k) < 0; });
  found = at != FZehs.end() && AnsiCompareText(at->first, key) == 0;
  return static_cast<std::size_t>(at - FZehs.begin());
}

TZeh* TZavod::FindZeh(std::string_view name) const {
  bool found = false;
  const std::size_t at = KeyPosition(ZehKey(name), found);
  return found ? FZehs[at].second.get() : nullptr;
}

bool TZavod::AddZeh(std::unique_ptr<TZeh> zeh) {
  const std::string key = ZehKey(zeh->GetRawName());
  bool found = false;
  const std::size_t at = KeyPosition(key, found);
  if (found) return false;
  FZehs.insert(FZehs.begin() + static_cast<std::ptrdiff_t>(at), {key, std::move(zeh)});
  return true;
}

// The workshop is taken out and put back at its new key's position so the vector stays sorted; a
// workshop this plant does not hold is ignored.
void TZavod::RekeyZeh(TZeh* zeh, const std::string& new_key) {
  auto it = std::find_if(FZehs.begin(), FZehs.end(), [&](const auto& e) { return e.second.get() == zeh; });
  if (it == FZehs.end()) return;
  std::unique_ptr<TZeh> held = std::move(it->second);
  FZehs.erase(it);
  bool found = false;
  const std::size_t at = KeyPosition(new_key, found);
  FZehs.insert(FZehs.begin() + static_cast<std::ptrdiff_t>(at), {new_key, std::move(held)});
}

// Runs once; HasChildren shows the expander before BuildChildren makes any workshop nodes.
void TZavod::BuildNode(TTreeNode* parent) {
  if (FNodeBuilt) return;
  FNode = InsertNodeByCaption(FTreeView, parent, LangText(0, 6) + FName, this);
  FNodeBuilt = true;
  SetNodeImage(FNode, 0);
  FNode->SetHasChildren(!FZehs.empty());
}

void TZavod::BuildChildren() {
  // Each workshop node is built at most once, under the plant's node, while tree updates are held
  // back by the guard.
  if (FChildrenBuilt || !FNodeBuilt) return;
  FChildrenBuilt = true;
  TBusyCursor busy;
  TTreeUpdateGuard guard(FTreeView);
  for (auto& e : FZehs)
    if (!e.second->NodeBuilt()) e.second->BuildNode(FNode);
}

bool TZavod::NewZeh(const std::string& name) {
  bool found = false;
  const std::size_t at = KeyPosition(ZehKey(name), found);
  if (found) return false;
  // The position was found before creation and is used for the insert unchanged.
  auto zeh = TZeh::CreateNew(name, this, GetNode(), FTreeView);
  FZehs.insert(FZehs.begin() + static_cast<std::ptrdiff_t>(at), {ZehKey(name), std::move(zeh)});
  // Without a node there is nothing to update; BuildNode reads FZehs when it runs later.
  if (FNodeBuilt) FNode->SetHasChildren(true);
  FModified = true;
  return true;
}

void TZavod::RemoveZeh(TZeh* zeh) {
  auto it = std::find_if(FZehs.begin(), FZehs.end(), [&](const auto& e) { return e.second.get() == zeh; });
  if (it == FZehs.end()) return;
  // The entry leaves the vector before its node is deleted and the workshop freed.
  std::unique_ptr<TZeh> gone = std::move(it->second);
  FZehs.erase(it);
  gone->DeleteNode();
  gone.reset();
  FModified = true;
}

TZeh* TZavod::GetZeh(int index) const {
  if (index < 0 || index >= ZehCount()) return nullptr;
  return FZehs[static_cast<std::size_t>(index)].second.get();
}

TAgregat* TZavod::FindAgregat(std::string_view key) const {
  for (const auto& e : FZehs)
    for (int i = 0; i < e.second->AgregatCount(); ++i)
      if (e.second->GetAgregat(i)->GetKey() == key) return e.second->GetAgregat(i);
  return nullptr;
}

// Keys "001" to "999" are tried in order, skipping any used by a loaded machine or a carried
// record; if "001" and "002" are taken, the result is "003". When all are taken, it returns "000".
std::string TZavod::NewAgregatKey() const {
  char key[8];
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(key, sizeof key, "%03d", n);
    if (!FindAgregat(key) && !FCarried.UsesKey(key)) return key;
  }
  return "000";
}

bool TZavod::TechIndexUsed(const std::string& tech_index) const {
  const std::string wanted = AnsiUpperCase(tech_index);
  for (TAgregat* a : GetAllAgregats())
    if (AnsiUpperCase(a->GetTechIndex()) == wanted) return true;
  return false;
}

std::vector<TAgregat*> TZavod::GetAllAgregats() const {
  std::vector<TAgregat*> list;
  for (const auto& e : FZehs)
    for (int i = 0; i < e.second->AgregatCount(); ++i) list.push_back(e.second->GetAgregat(i));
  return list;
}

std::vector<TRemont*> TZavod::GetAllRemonts() const {
  std::vector<TRemont*> list;
  for (TAgregat* a : GetAllAgregats())
    for (int i = 0; i < a->RemontCount(); ++i) list.push_back(a->GetRemont(i));
  return list;
}

std::vector<std::string> TZavod::GetRepairServices() const {
  std::vector<std::string> list;
  for (TRemont* r : GetAllRemonts()) {
    const std::string s = r->GetService();
    // Duplicates are dropped case-insensitively, keeping the first spelling and the order of first
    // appearance.
    if (std::none_of(list.begin(), list.end(), [&](const std::string& t) { return AnsiCompareText(t, s) == 0; }))
      list.push_back(s);
  }
  return list;
}

std::filesystem::path TZavod::Dir() const {
  // A directory set by the load or a rename wins over the one built from the name.
  if (!FDir.empty()) return FDir;
  return ZavodDirPath(GlobalBase ? GlobalBase->GetDataDir() : ProgramDir, FName);
}

std::filesystem::path ZavodDirPath(const std::string& data_dir, const std::string& name) {
  return std::filesystem::path(data_dir) / Cp1251ToUtf8(name);
}

namespace {

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length (0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4);
    // any other lead byte, and every continuation byte not of the form 10xxxxxx, rejects the
    // string.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::optional<std::string> ZavodNameOfDir(const std::filesystem::path& entry) {
  const std::string raw = entry.filename().string();
  std::string name = Utf8ToCp1251(raw);
  // Converting back unchanged means every character has a Windows-1251 byte.
  if (Cp1251ToUtf8(name) == raw) return ShortStr(std::move(name));
  if (!IsUtf8(raw)) return ShortStr(raw);
  return std::nullopt;
}

std::string ZavodNameFromDir(const std::filesystem::path& entry) {
  if (auto name = ZavodNameOfDir(entry)) return *name;
  return ShortStr(Utf8ToCp1251(entry.filename().string()));
}

std::string ZavodDirShownName(const std::filesystem::path& entry) {
  if (auto name = ZavodNameOfDir(entry)) return *name;
  // Valid UTF-8 here: ZavodNameOfDir takes every other name as it stands.
  const std::string raw = entry.filename().string();
  std::string shown;
  for (std::size_t at = 0; at < raw.size();) {
    const auto lead = static_cast<unsigned char>(raw[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string ch = raw.substr(at, n);
    at += n;
    if (const std::string b = Utf8ToCp1251(ch); Cp1251ToUtf8(b) == ch) {
      shown += b;
      continue;
    }
    // The lead keeps its low 7-n bits, and each continuation byte adds six more. For E2 98 85:
    // 0x2, then 0x98, then 0x2605, which is shown as "<U+2605>".
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    char code[16];
    std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(cp));
    shown += code;
  }
  return ShortStr(shown);
}

}  // namespace tarnel
