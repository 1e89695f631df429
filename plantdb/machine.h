#pragma once
// A machine unit's base with its measurements and repairs in one date-ordered list,
// and the base of those dated children.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "plantdb/tree_object.h"
#include "platform/memory/large_blocks.h"

namespace tarnel {

class TZeh;
class TZavod;
class TMachine;

// Node images of the dated children.
constexpr int kZamerImage = 6;    // + state 1..3
constexpr int kRemontImage = 10;  // + quality state 0..3

class TDatedClass : public TTreeObject {
 public:
  ~TDatedClass() override = default;

  void BuildNode(TTreeNode* parent) override;
  void BuildChildren() override { FChildrenBuilt = true; }
  // The date never changes after creation: parsed once, kept here so that a machine
  // can search its children by date without a call through each.
  TDateValue GetDateValue() const { return FDateValue; }
  // The date text of the record.
  virtual std::string GetDate() const = 0;
  // Which of the two kinds the child is, without a type lookup (the loader and the
  // machine's counts ask this for every child).
  bool IsMeasurement() const { return FIsMeasurement; }
  TMachine* GetMachine() const { return FMachine; }
  TZavod* GetZavod() const;
  std::string GetCaption() const;
  // The caption of the node renewed, when the node exists.
  void UpdateCaption();
  // The node image the child shows (6 + state or 10 + quality).
  virtual int NodeImage() const = 0;
  // A moved machine hands its children the new view.
  void SetOwner(TMachine* machine, TTreeView* view) {
    FMachine = machine;
    FTreeView = view;
  }

 protected:
  TDatedClass(TTreeView* view, TMachine* machine, bool is_measurement)
      : TTreeObject(view), FIsMeasurement(is_measurement), FMachine(machine) {}
  // The second construction step of a new child: its node under the machine's node.
  void BuildInitialNode(TTreeNode* parent) { BuildNode(parent); }

 private:
  bool FIsMeasurement;  // first: in the padding after the base's flags

 protected:
  TMachine* FMachine;
  TDateValue FDateValue = 0;
};

class TMeasurement : public TDatedClass {
 public:
  virtual void UpdateImage() = 0;
  // 1 good, 2 admissible, 3 inadmissible.
  virtual int GetState() const = 0;
  virtual bool IsArchived() const = 0;
  virtual void SetArchived(bool archived) = 0;
  virtual bool HasSection2() const = 0;
  // The comment as stored (code page 866).
  virtual std::string GetComment() const = 0;
  int NodeImage() const override { return kZamerImage + GetState(); }

 protected:
  TMeasurement(TTreeView* view, TMachine* machine) : TDatedClass(view, machine, true) {}
};

class TRepair : public TDatedClass {
 public:
  virtual std::string GetService() const = 0;
  virtual void SetService(const std::string& service) = 0;
  // 0 not rated, 1..3 like a measurement's state.
  virtual int GetQualityState() const = 0;
  virtual std::vector<std::string> GetLines() const = 0;
  virtual void SetLines(const std::vector<std::string>& lines) = 0;
  int NodeImage() const override { return kRemontImage + GetQualityState(); }

 protected:
  TRepair(TTreeView* view, TMachine* machine) : TDatedClass(view, machine, false) {}
};

// The child as a measurement or a repair; null when it is the other kind.
inline TMeasurement* AsMeasurement(TDatedClass* c) {
  return c && c->IsMeasurement() ? static_cast<TMeasurement*>(c) : nullptr;
}
inline const TMeasurement* AsMeasurement(const TDatedClass* c) {
  return c && c->IsMeasurement() ? static_cast<const TMeasurement*>(c) : nullptr;
}
inline TRepair* AsRepair(TDatedClass* c) { return c && !c->IsMeasurement() ? static_cast<TRepair*>(c) : nullptr; }
inline const TRepair* AsRepair(const TDatedClass* c) {
  return c && !c->IsMeasurement() ? static_cast<const TRepair*>(c) : nullptr;
}

// A date already holding a child of that kind.
class TDateTakenError : public std::runtime_error {
 public:
  TDateTakenError() : std::runtime_error("the date already holds a child of this kind") {}
};

class TMachine : public TTreeObject {
 public:
  ~TMachine() override;

  void BuildNode(TTreeNode* parent) override;
  void BeforeRemove();
  TZeh* GetZeh() const { return FZeh; }
  TZavod* GetZavod() const;
  bool Loaded() const { return FLoaded; }
  void SetLoaded(bool on) { FLoaded = on; }

  int ZamerCount() const;
  int RemontCount() const;
  TMeasurement* GetZamerObj(int i) const;
  TRepair* GetRemontObj(int i) const;
  int IndexOfZamer(const TMeasurement* m) const;
  // The last measurement dated on or before the date; none when all are later.
  TMeasurement* FindZamerAtDate(TDateValue date) const;
  // Insertion index of a new child, -1 when the date already holds one of its kind.
  // Children mostly arrive in date order (the loader): a date after every child's is
  // answered here.
  int FindDateIndex(bool is_measurement, TDateValue date) const {
    if (FDates.empty() || FDates.back() < date) return static_cast<int>(FDates.size());
    return FindDateIndexAmong(is_measurement, date);
  }
  // The index of the first child not dated before the date (ItemCount when none).
  int IndexOfDate(TDateValue date) const;
  // Inserts by date; a refused date leaves the measurement with the caller (false).
  virtual bool AddZamer(std::unique_ptr<TMeasurement>& m);
  // Inserts by date; TDateTakenError for a refused date.
  virtual void AddRemont(std::unique_ptr<TRepair> r);
  virtual void RemoveZamer(TMeasurement* m);
  virtual void RemoveRemont(TRepair* r);
  // 0 nothing, otherwise the state of the last measurement, 1 after a later repair.
  virtual int GetState() const;

  std::string GetCaption() const;
  void UpdateNode();
  virtual void Refresh();

  virtual std::string GetAgrName() const = 0;
  virtual std::string GetTechIndex() const = 0;
  virtual int GetKindImage() const = 0;

  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // Room for n children in all, so that a load adding many grows the list once.
  void ReserveItems(std::size_t n) {
    FItems.reserve(n);
    FDates.reserve(n);
  }
  TDatedClass* GetItem(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
  // The date of child i, without a look at the child.
  TDateValue GetItemDate(int i) const { return FDates[static_cast<std::size_t>(i)]; }
  // The dated children lose their nodes (a machine detached from its workshop).
  void ForgetChildNodes();

 protected:
  TMachine(TZeh* zeh, TTreeView* view) : TTreeObject(view), FZeh(zeh) {}
  // The second step of a new machine: node under the parent, loaded.
  void CreateNewNode(TTreeNode* parent);
  // Takes the child out of the list; null when it is not there.
  std::unique_ptr<TDatedClass> TakeItem(const TDatedClass* item);
  void InsertItem(int index, std::unique_ptr<TDatedClass> item) {
    if (static_cast<std::size_t>(index) != FItems.size()) return InsertItemAmong(index, std::move(item));
    // Room in both lists first, so that neither grows alone.
    if (FItems.size() == FItems.capacity() || FDates.size() == FDates.capacity()) GrowItems();
    FDates.push_back(item->GetDateValue());
    FItems.push_back(std::move(item));
  }
  // Takes the child out, destroys it with its node, refreshes, marks the plant.
  void RemoveItem(const TDatedClass* item);
  // Children put in at once, each at the index FindDateIndex gave for it with the list
  // as it was (the indices ascending, equal ones in the order given): one pass over the
  // list's tail instead of one per child.
  template <class T>
  void InsertItemsAt(const int* at, std::unique_ptr<T>* items, std::size_t n) {
    const std::size_t old = FItems.size();
    ReserveItems(old + n);  // all that can fail, before anything moves
    FItems.resize(old + n);
    FDates.resize(old + n);
    std::size_t end = old;  // [0, end) not moved yet
    for (std::size_t k = n; k-- > 0;) {
      const auto from = static_cast<std::size_t>(at[k]);
      for (std::size_t i = end; i-- > from;) {
        FItems[i + k + 1] = std::move(FItems[i]);
        FDates[i + k + 1] = FDates[i];
      }
      FDates[from + k] = items[k]->GetDateValue();
      FItems[from + k] = std::move(items[k]);
      end = from;
    }
  }

 private:
  int FindDateIndexAmong(bool is_measurement, TDateValue date) const;
  void GrowItems();
  void InsertItemAmong(int index, std::unique_ptr<TDatedClass> item);

 protected:
  // Ascending by date; the lists come from pools, as their children do.
  std::vector<std::unique_ptr<TDatedClass>, TPoolAllocator<std::unique_ptr<TDatedClass>>> FItems;
  // The children's dates side by side, so that a search by date reads one array rather
  // than every child it passes.
  std::vector<TDateValue, TPoolAllocator<TDateValue>> FDates;
  TZeh* FZeh;
  bool FLoaded = false;
};

}  // namespace tarnel
