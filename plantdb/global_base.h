#pragma once
// The root of the plant tree: the plants of the data directory and the reference
// tables of the chosen language.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/ref_tables.h"
#include "plantdb/tree_object.h"

namespace tarnel {

class TZavod;

class TGlobalBase : public TTreeObject {
 public:
  // Reads the reference tables of the language directory (LanguageDir) under the
  // data directory; TRefTableError when one cannot be used.
  TGlobalBase(std::string data_dir, TTreeView* view);
  ~TGlobalBase() override;
  // The program's end: a base whose every plant is saved is not destroyed object by
  // object; its nodes go as at a close, and its memory goes back with the process. A
  // base with a plant unsaved is destroyed as at any close. True when it was left so.
  static bool EndWithProgram(std::unique_ptr<TGlobalBase> base);

  // The start-up scan of the data directory. Directories that hold plant files which
  // fail their check are named in one message at its end.
  void LoadZavods();
  // The directories the scan passed over although they hold plant files: unreadable
  // ones that were skipped and ones whose files fail their check, in scan order.
  const std::vector<std::string>& PassedOverZavods() const { return FPassedOver; }
  // Saves every plant (force marks all modified first); false when one could not be
  // saved, which then stays modified and is listed in failed. A failure does not stop
  // the other plants from being saved.
  bool SaveAll(bool force, std::vector<TZavod*>* failed = nullptr);
  bool NewZavod(TTreeNode* node, const std::string& name);
  bool RemoveZavod(TZavod* zavod);
  TZavod* GetZavod(int index) const;
  // The plant of that name, or none.
  TZavod* FindZavod(std::string_view name) const;
  int ZavodCount() const { return static_cast<int>(FZavods.size()); }

  const TNssArray* FindNss(std::string_view key) const { return FTables.FindNss(key); }
  const TNaimRec* FindNaim(char code) const { return FTables.FindNaim(code); }
  const TGroupRec* FindGroup(std::string_view code) const { return FTables.FindGroup(code); }
  const TRefTables& Tables() const { return FTables; }
  // The tree of machine types for the add-machine dialog.
  void FillTypeTree(TTreeView* target) const;

  void BuildNode(TTreeNode* parent) override;
  void BuildChildren() override;
  TTreeNode* GetRootNode() const { return GetNode(); }
  const std::string& GetDataDir() const { return FDataDir; }
  // Different for every base the process makes: a reference kept into one base's
  // tables is known for what it is only while its base is the current one.
  std::uint64_t TablesGeneration() const { return FTablesGeneration; }

 private:
  TRefTables FTables;
  std::uint64_t FTablesGeneration;
  std::vector<std::unique_ptr<TZavod>> FZavods;  // scan order
  std::string FDataDir;
  std::vector<std::string> FPassedOver;
};

// The one base of the program; set by its owner (the tree window), null otherwise.
extern TGlobalBase* GlobalBase;

}  // namespace tarnel
