#include "plantdb/global_base.h"

#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "platform/memory/large_blocks.h"
#include "platform/text/codepage.h"

namespace tarnel {

TGlobalBase* GlobalBase = nullptr;

namespace {
std::uint64_t g_tables_generation = 0;
}  // namespace

TGlobalBase::TGlobalBase(std::string data_dir, TTreeView* view)
    : TTreeObject(view), FTablesGeneration(++g_tables_generation), FDataDir(std::move(data_dir)) {
  FTables.Load(std::filesystem::path(FDataDir) / LanguageDir);
}

TGlobalBase::~TGlobalBase() {
  FTables = TRefTables();
  {
    // The pools keep what the plants free for the next load, which gives back what it
    // does not take again once it has settled.
    const TKeepEmptiedBlocks keep;
    TTreeUpdateGuard guard(FTreeView);
    FZavods.clear();  // destroyed without touching their nodes
    if (FTreeView) FTreeView->Clear();
  }
  if (GlobalBase == this) GlobalBase = nullptr;
}

bool TGlobalBase::EndWithProgram(std::unique_ptr<TGlobalBase> base) {
  if (!base) return false;
  for (const auto& z : base->FZavods)
    if (z->Modified()) return false;
  {
    TTreeUpdateGuard guard(base->FTreeView);
    if (base->FTreeView) base->FTreeView->Clear();
  }
  if (GlobalBase == base.get()) GlobalBase = nullptr;
  // Held until the process ends, through a list that is never destroyed (and that a
  // leak check sees as reachable). The base holds no open file.
  static auto* left = new std::vector<std::unique_ptr<TGlobalBase>>;
  left->push_back(std::move(base));
  return true;
}

void TGlobalBase::LoadZavods() {
  KeepTreeSorted = false;
  FPassedOver.clear();
  // Each directory passed over, with what kept it out when that is not a check failure.
  std::vector<std::pair<std::string, TZavodDirProblem>> damaged;
  std::set<std::string> loaded;
  // A rename cut short is settled before any directory is looked at, then what a new
  // plant or a delete cut short left aside.
  RecoverDirectoryMove(FDataDir, PlantFileNames());
  SettleAsideDirs(FDataDir, PlantFileNames());
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FDataDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dec;
    if (!it->is_directory(dec) || IsAsideDirName(it->path().filename().string())) continue;
    const std::string shown = ZavodDirShownName(it->path());
    if (shown == "." || shown == "..") continue;
    const std::optional<std::string> name = ZavodNameOfDir(it->path());
    if (name && loaded.count(*name) && HoldsPlantFiles(it->path())) {
      // The twin of a loaded plant's directory (its name in Windows-1251 bytes and in
      // UTF-8): one name, so one plant and one report folder.
      damaged.emplace_back(*name, TZavodDirProblem::NameTaken);
      FPassedOver.push_back(*name);
      continue;
    }
    if (!name) {
      // Its name would stand for another directory: named, never loaded.
      if (HoldsPlantFiles(it->path())) {
        damaged.emplace_back(shown, TZavodDirProblem::NameNotUsable);
        FPassedOver.push_back(shown);
      }
      continue;
    }
    // A save cut short is settled before the files are checked. The directory is
    // listed once, as the recovery leaves it, for the check and the load.
    TZavodDirFiles files;
    RecoverZavodFiles(it->path(), &files);
    TZavodDirCheck check = CheckZavodDir(files, true);
    bool ignored = false;
    while (check.Flags & kZavodDirReadError) {
      // Named with what keeps it from being read, once: skipped, it is not named again.
      std::string shown_name = "\"" + *name + "\"";
      if (const std::string why = ZavodDirProblemText(check.Problem); !why.empty()) shown_name += " (" + why + ")";
      const std::string text = LangText(1, 52) + shown_name + LangText(1, 53);
      if (LangMessageDlg(text, mtConfirmation, mbRetry | mbIgnore | mbHelp, 36) == mrIgnore) {
        ignored = true;
        break;
      }
      // Looked at anew: the answer may have come after the directory was mended.
      files.List();
      check = CheckZavodDir(files, true);
    }
    if (ignored) {
      FPassedOver.push_back(*name);
      continue;
    }
    if (check.Flags == 0 && HoldsPlantFiles(files)) {
      damaged.emplace_back(*name, check.Problem);
      FPassedOver.push_back(*name);
    }
    if (check.Flags != kZavodDirIsPlant) continue;
    auto zavod = std::make_unique<TZavod>(*name, FTreeView);
    zavod->SetDir(it->path());
    if (!zavod->LoadSettled(&files)) {
      damaged.emplace_back(*name, zavod->LoadProblem());
      FPassedOver.push_back(*name);
      continue;
    }
    loaded.insert(*name);
    FZavods.push_back(std::move(zavod));
  }
  // The pool blocks a closed base left and this load did not take again go back now.
  TrimObjectPools();
  // Said once, so that a plant missing from the tree or the reports is not a mystery.
  if (!damaged.empty()) {
    std::string names;
    for (const auto& [n, problem] : damaged) {
      names += (names.empty() ? "\"" : ", \"") + n + "\"";
      if (const std::string why = ZavodDirProblemText(problem); !why.empty()) names += " (" + why + ")";
    }
    LangMessageDlg(LangText(1, 57) + names, mtWarning, mbOK | mbHelp, 36);
  }
  KeepTreeSorted = true;
  BuildNode(nullptr);
}

bool TGlobalBase::SaveAll(bool force, std::vector<TZavod*>* failed) {
  bool ok = true;
  for (auto& z : FZavods) {
    if (force) z->SetModified(true);
    // A plant that cannot be written does not keep the others from being saved.
    if (!z->Save()) {
      ok = false;
      if (failed) failed->push_back(z.get());
    }
  }
  return ok;
}

bool TGlobalBase::NewZavod(TTreeNode* node, const std::string& name) {
  if (!node || node != GetRootNode() || FindZavod(name)) return false;
  try {
    auto zavod = TZavod::CreateNew(name, node, FTreeView);
    if (!zavod) return false;
    FZavods.push_back(std::move(zavod));
    node->SetHasChildren(true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TGlobalBase::RemoveZavod(TZavod* zavod) {
  for (auto it = FZavods.begin(); it != FZavods.end(); ++it) {
    if (it->get() != zavod) continue;
    if (!zavod->DeleteFiles()) return false;
    std::unique_ptr<TZavod> gone = std::move(*it);
    FZavods.erase(it);
    gone->DeleteNode();
    return true;
  }
  return false;
}

TZavod* TGlobalBase::FindZavod(std::string_view name) const {
  for (const auto& z : FZavods)
    if (z->GetName() == name) return z.get();
  return nullptr;
}

TZavod* TGlobalBase::GetZavod(int index) const {
  if (index < 0 || index >= ZavodCount()) return nullptr;
  return FZavods[static_cast<std::size_t>(index)].get();
}

void TGlobalBase::BuildNode(TTreeNode* parent) {
  (void)parent;
  if (FNodeBuilt || !FTreeView) return;
  FNode = FTreeView->AddTopLevel("Tarnel", this);
  FNodeBuilt = true;
  SetNodeImage(FNode, 14);
  FNode->SetHasChildren(!FZavods.empty());
  if (!FZavods.empty()) FNode->SetExpanded(true);
}

void TGlobalBase::BuildChildren() {
  if (FChildrenBuilt || !FNodeBuilt) return;
  FChildrenBuilt = true;
  for (auto& z : FZavods)
    if (!z->NodeBuilt()) z->BuildNode(FNode);
}

void TGlobalBase::FillTypeTree(TTreeView* target) const {
  if (!target) return;
  TTreeUpdateGuard guard(target);
  if (FTreeView) {
    target->SetAutoExpand(FTreeView->AutoExpand());
    target->SetHotTrack(FTreeView->HotTrack());
  }
  for (const auto& g : FTables.Groups) {
    const std::string caption = OemToAnsiStr(TrimBlanks(g->Rec.Name.Get(), 3));
    TTreeNode* group_node = target->AddTopLevel(caption, g.get());
    SetNodeImage(group_node, 0);
    int number = 0;
    for (const auto& t : FTables.Nss) {
      if (t->GetGroup() != g->Rec.Code.Get()) continue;
      TTreeNode* type_node = group_node->AddChild(caption + " " + std::to_string(++number), t.get());
      SetNodeImage(type_node, 1);
    }
  }
}

}  // namespace tarnel
