#pragma once
// The machine unit: its passport record and the data derived from its measurements
// and repairs.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/machine.h"
#include "plantdb/tpf_records.h"
#include "platform/memory/large_blocks.h"
#include "platform/real48.h"

namespace tarnel {

class TZamer;
class TRemont;
class TNssArray;
struct TGroupRec;

// The passport as the passport and add-machine dialogs exchange it; texts in the
// Windows code page.
struct TPassportData {
  std::string GroupCode;
  std::string ZehName;
  std::string Key;
  std::int32_t PassportInt = 0;
  TReal48 ModelA, ModelB, ModelC;
  std::int32_t NominalPeriod = 0;
  std::string TypeKey;
  std::string AgrName;
  std::string TechIndex;
  std::int32_t Power = 0, EngineSpeed = 0, MechSpeed = 0;
  std::uint8_t Shaft = 0;       // 0 none, 1 horizontal, 2 vertical
  std::uint8_t Foundation = 1;  // 0 weakened, 1 normal, 2 reinforced
  struct Element {
    std::uint8_t Code = ' ';
    std::string Name;
  };
  std::array<Element, kMaxElements> Elements{};
  struct Point {
    std::uint8_t Kind = 0;       // 1 sliding, 0 rolling
    std::uint8_t NormClass = 0;  // 0..9
  };
  std::array<Point, kMaxPoints> Points{};
  std::uint8_t ElementCount = 0;
  std::uint8_t PointCount = 0;
};

inline const std::string kFullPointPercents = "100100100100100100100100100100100100100100";

class TAgregat : public TMachine {
 public:
  // A base holds thousands; they live in a pool, as the measurements do.
  static void* operator new(std::size_t n) { return PoolNew<TAgregat>(n); }
  static void operator delete(void* p, std::size_t n) noexcept { PoolDelete<TAgregat>(p, n); }

  // A new machine from passport data with its node under the parent; loaded.
  static std::unique_ptr<TAgregat> CreateNew(const TPassportData& data, TZeh* zeh, TTreeNode* parent, TTreeView* view);
  // A machine from its file record, counters reset; not loaded, no node.
  static std::unique_ptr<TAgregat> Create(const TMachineRec& rec, TZeh* zeh, TTreeView* view);
  // The same, with the type the base's tables give for the record's type key, which
  // GetNss then answers without looking it up again.
  static std::unique_ptr<TAgregat> Create(const TMachineRec& rec, TZeh* zeh, TTreeView* view, const TNssArray* type);

  void SetPassport(const TPassportData& data, bool is_edit);
  TPassportData GetPassport() const;

  const TMachineRec& Record() const { return FRec; }
  TMachineRec& Record() { return FRec; }

  std::string GetKey() const { return FRec.Key.Get(); }
  std::string GetAgrName() const override;
  std::string GetTechIndex() const override;
  int GetKindImage() const override { return 2; }
  const TNssArray* GetNss() const;
  std::string GetGroupCode() const { return FRec.GroupCode.Get(); }
  std::int32_t GetPower() const { return FRec.Power.Get(); }
  std::int32_t GetEngineSpeed() const { return FRec.EngineSpeed.Get(); }
  std::int32_t GetMechSpeed() const { return FRec.MechSpeed.Get(); }
  std::string GetShaftFund() const { return FRec.ShaftFund.Get(); }
  // The six element entries as stored (102 bytes).
  std::string GetElements() const {
    return std::string(reinterpret_cast<const char*>(FRec.Elements.data()), sizeof(FRec.Elements));
  }
  std::string GetNormClass(int i) const;
  char GetPointKind(int i) const;
  Extended GetPointNorm(int i) const;
  std::string GetPointPercent(int i) const;
  std::int32_t GetWorkDays() const { return FRec.WorkDays.Get(); }
  std::int32_t GetWorkDays2() const { return FRec.WorkDays.Get(); }
  std::int16_t GetWorkPercent() const { return FRec.WorkPercent.Get(); }
  std::int16_t CurZamerCount() const { return FRec.CurZamerCount.Get(); }
  std::int16_t AllZamerCount() const { return FRec.AllZamerCount.Get(); }
  Extended GetReal413() const { return Real48ToExtended(FRec.ModelA); }
  Extended GetReal407() const { return Real48ToExtended(FRec.ModelB); }
  Extended GetReal401() const { return Real48ToExtended(FRec.ModelC); }
  std::int32_t GetInt433() const { return FRec.NominalPeriod.Get(); }
  std::int32_t GetInt387() const { return FRec.Period.Get(); }
  void SetInt387(std::int32_t v) { FRec.Period.Set(v); }
  Extended GetReal391() const { return Real48ToExtended(FRec.PeriodRatio); }
  std::int32_t GetInt439() const { return FRec.PassportInt.Get(); }
  void SetZehName(const std::string& name);
  TZamer* GetZamer(int i) const;
  TRemont* GetRemont(int i) const;
  int PointCount() const;

  std::string FirstZamerDateText() const;
  std::string LastZamerDateText() const;
  std::string GetNextZamerDate() const { return FRec.NextZamerDate.Get(); }
  // The passport date field: the due date of the next measurement, stored form.
  std::string GetPassportDate() const { return FRec.NextZamerDate.Get(); }
  TDateValue GetNextZamerDateValue() const;
  std::string GetForecastDateText() const { return FRec.ForecastDate.Get(); }
  TDateValue GetForecastDate() const { return ParseDateKey(FRec.ForecastDate.Get()); }
  std::string GetRepairEndDateText() const { return FRec.ReturnDate.Get(); }
  TDateValue GetRepairEndDate() const;
  std::string GetRepairEndDate2Text() const { return FRec.WindowStart.Get(); }
  void SetRepairEndDate2(const std::string& date) { FRec.WindowStart.Set(date); }
  TDateValue GetLastZamerDate() const;
  std::string FindZamerDateBefore(const std::string& date) const;

  // 0..3 for point i (1..14), the worst point for i = 0.
  int GetPointState(int i) const;

  bool AddZamer(std::unique_ptr<TMeasurement>& m) override;
  // The same at the index FindDateIndex gave for its date, the list unchanged since.
  // A template, so that the load's calls for the final class ask nothing through the
  // virtual table.
  template <class M>
  void AddZamerAt(int index, std::unique_ptr<M> m) {
    const bool current = !m->IsArchived();
    InsertItem(index, std::move(m));
    FRec.AllZamerCount.Set(static_cast<std::int16_t>(FRec.AllZamerCount.Get() + 1));
    if (current) FRec.CurZamerCount.Set(static_cast<std::int16_t>(FRec.CurZamerCount.Get() + 1));
    // A machine still loading has nothing to recalculate, nor a node to show it on.
    if (FLoaded || FNodeBuilt) Refresh();
  }
  void RemoveZamer(TMeasurement* m) override;
  void AddRemont(std::unique_ptr<TRepair> r) override;
  // The same at the index FindDateIndex gave for its date, the list unchanged since.
  void AddRemontAt(int index, std::unique_ptr<TRepair> r);
  // Repairs of ascending dates at once, each at the index FindDateIndex gave for it
  // with the list unchanged since (the loader's, a machine's repairs in date order).
  void AddRemontsAt(const int* at, std::unique_ptr<TRemont>* repairs, std::size_t n);
  void RemoveRemont(TRepair* r) override;
  void Refresh() override { RecalcState(); }
  void BuildChildren() override;

  void RecalcState();
  void RecalcPointStates();

  // Dialog roads, through the machine dialogs of the user interface.
  void EditPassport();
  void AskRepairEndDate(const std::string& date);
  void NewZamerDialog();
  void ShowZamer(TNodeObject* object, bool read_only);
  // The new repair; false (and a message) when its date is refused.
  bool NewRemont(const std::vector<std::string>& lines, const std::string& service, TDateValue date);

  // Out of the workshop, without nodes; the caller keeps it.
  std::unique_ptr<TAgregat> Detach();
  // Into the workshop with a new key; false when the plant has no free key or
  // already knows the technical index.
  bool MoveToZeh(TZeh* zeh, std::unique_ptr<TAgregat>& self);

 private:
  TAgregat(TZeh* zeh, TTreeView* view) : TMachine(zeh, view) {}
  TAgregat(TZeh* zeh, TTreeView* view, const TMachineRec& rec) : TMachine(zeh, view), FRec(rec) {}
  // The state letters of the newest measurement into States.
  void StatesFromZamer(const TZamer& z);
  void LinkRepairs();
  // The steps of RecalcState: a machine unit without measurements, or one with them
  // (dates, states, start dates, operating time and percent, forecast).
  void ResetWithoutZamers(const TGroupRec& g, const TRemont* newest_repair);
  void RecalcZamerDates();
  void RecalcStates(const TRemont* newest_repair);
  void RecalcStartDates();
  void RecalcWorkDays();
  void RecalcWorkPercent();
  void RecalcForecast();

  TMachineRec FRec{};
  // The machine type last found for the type key, and what it was found for.
  struct TNssCache {
    const TNssArray* Type = nullptr;
    std::uint64_t Generation = 0;  // 0: nothing found yet
    decltype(TMachineRec::TypeKey) Key{};
  };
  mutable TNssCache FNss;
};

// The kind letter of point i, over the machine object.
char RecPointKind(const TAgregat& machine, int i);

}  // namespace tarnel
