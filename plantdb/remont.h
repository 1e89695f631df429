#pragma once
// A repair record and its links to the measurements around it.
#include <memory>
#include <string>
#include <vector>

#include "plantdb/machine.h"
#include "plantdb/tpf_records.h"
#include "platform/memory/large_blocks.h"

namespace tarnel {

class TAgregat;
class TZamer;

// What a repair is rated by, from the measurements before and after it: the after
// one's highest value over its point's norm, and each one's values over their points'
// norms summed, every partial sum rounded to a 6-byte real. The values are a record's,
// three directions a point, for the given points and their norms.
struct TRepairSums {
  Extended Highest = 0, After = 0, Before = 0;
};
TRepairSums RepairSums(const TReal48* after, const TReal48* before, const Extended* norms, int points);

class TRemont : public TRepair {
 public:
  static void* operator new(std::size_t n) { return PoolNew<TRemont>(n); }
  static void operator delete(void* p, std::size_t n) noexcept { PoolDelete<TRemont>(p, n); }

  static std::unique_ptr<TRemont> CreateNew(TTreeView* view, const TRemontRec& rec, TTreeNode* parent,
                                            TAgregat* machine);
  static std::unique_ptr<TRemont> Create(TTreeView* view, const TRemontRec& rec, TAgregat* machine);
  // The same with the record's date already parsed (ParseDateKey of its date text).
  static std::unique_ptr<TRemont> Create(TTreeView* view, const TRemontRec& rec, TAgregat* machine, TDateValue date);

  std::string GetDate() const override { return FRec.Date.Get(); }
  std::string GetService() const override;
  void SetService(const std::string& service) override;
  int GetQualityState() const override;
  std::vector<std::string> GetLines() const override;
  void SetLines(const std::vector<std::string>& lines) override;

  // Stores the links and rates the repair from them.
  void SetZamers(TZamer* before, TZamer* after);
  void ClearQuality();
  std::string GetQuality() const { return FRec.Quality.Get(); }
  int GetQualityPercent() const;
  // The after-measurement's worst level in percent of the norm; 0 without both links.
  int GetAfterPercent() const;
  TZamer* ZamerBefore() const { return FZamerBefore; }
  TZamer* ZamerAfter() const { return FZamerAfter; }
  const TRemontRec& Record() const { return FRec; }
  void SetKey(const std::string& key) { FRec.Key.Set(key); }

 private:
  TRemont(TTreeView* view, const TRemontRec& rec, TAgregat* machine);
  TRemont(TTreeView* view, const TRemontRec& rec, TAgregat* machine, TDateValue date);

  TRemontRec FRec;
  TZamer* FZamerBefore = nullptr;
  TZamer* FZamerAfter = nullptr;
};

}  // namespace tarnel
