#pragma once
// The repairs of one plant made by one repair service (its name matched byte for
// byte), sorted by workshop, machine, technical index and date, with the averages of
// the quality and after-repair percents over the repairs that have both linked
// measurements: what both writers show.
#include <string>
#include <vector>

namespace tarnel {

class TRemont;
class TZavod;

struct TRepairServiceRow {
  TRemont* Remont = nullptr;
  std::string Workshop, Name, TechIndex;  // Windows-1251
  std::string Date;                       // display form
  bool Linked = false;                    // both measurements: the percents count
  int Quality = 0, After = 0;
};

struct TRepairServicesReport {
  std::string Service;
  std::vector<TRepairServiceRow> Rows;
  int Linked = 0;
  double QualitySum = 0, AfterSum = 0;
  // One decimal and "%"; only when Linked > 0.
  std::string AverageQuality() const;
  std::string AverageAfter() const;
};

TRepairServicesReport SelectRepairServices(const std::string& service, const TZavod& zavod);

}  // namespace tarnel
