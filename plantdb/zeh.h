#pragma once
// A workshop of a plant; it is stored only through its machines' passports (and the
// plant's list of workshops without machines).
#include <memory>
#include <string>
#include <vector>

#include "plantdb/tree_object.h"

namespace tarnel {

class TZavod;
class TAgregat;

constexpr std::uint8_t kZehNameWidth = 39;

class TZeh : public TTreeObject {
 public:
  // The loader's workshop: no node. The name is trimmed and cut or padded to 39.
  TZeh(const std::string& name, TZavod* zavod, TTreeView* view);
  ~TZeh() override;
  // A new workshop with its node under the parent.
  static std::unique_ptr<TZeh> CreateNew(const std::string& name, TZavod* zavod, TTreeNode* parent, TTreeView* view);

  void BuildNode(TTreeNode* parent) override;
  void BuildChildren() override;

  TZavod* GetZavod() const { return FZavod; }
  // The name trimmed at both ends.
  std::string GetName() const;
  const std::string& GetRawName() const { return FName; }
  int AgregatCount() const { return static_cast<int>(FAgregats.size()); }
  TAgregat* GetAgregat(int index) const;
  std::vector<TAgregat*> GetAgregatList() const;
  bool Rename(const std::string& new_name);
  // The add-machine road through the machine dialogs.
  void NewAgregat();
  void RemoveAgregat(TAgregat* machine);
  // Appends a machine (the loader, a new machine, a moved one).
  void AppendAgregat(std::unique_ptr<TAgregat> machine);
  // Takes a machine out of the list without destroying it; null when it is not here.
  std::unique_ptr<TAgregat> TakeAgregat(TAgregat* machine);

 private:
  std::string FName;
  std::vector<std::unique_ptr<TAgregat>> FAgregats;
  TZavod* FZavod;
};

}  // namespace tarnel
