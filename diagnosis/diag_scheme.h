#pragma once
// The machine unit's measuring points laid out for the defect diagnosis: rule codes,
// norms, shafts, couplings and supports, and the point lists derived from them.
// Built from the two first scheme strings of the machine type and the passport.
#include <array>
#include <string>
#include <vector>

#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

class TAgregat;
class TNssArray;

constexpr int kMaxShafts = 3;
constexpr int kMaxSupports = 6;

// Vibration norms of the norm classes '1'..'9' (entries 0..8) and '0' (entry 9),
// mm/s, as 48-bit reals.
extern const std::array<Extended, 10> kNormSeries;

// Index 0 of every point, shaft and support table is a spare slot that no step
// reads; "no shaft", "no support" and "no partner" are the value 0.
struct TDiagScheme {
  using TPointInts = std::array<int, kMaxPoints + 1>;

  int PointCount = 0;
  int ShaftCount = 1;
  int SupportCount = 1;
  TPointInts PointCode{};
  std::array<Extended, kMaxPoints + 1> PointNorm{};  // 48-bit values
  std::array<char, kMaxPoints + 1> PointKind{};
  TPointInts PointShaft{};
  TPointInts Coupling{};  // +1 first point of a coupling, -1 second, 0 none
  std::array<int, kMaxShafts + 1> ShaftPointCount{};
  std::array<TPointInts, kMaxShafts + 1> ShaftPoints{};  // 1-based, ascending
  std::array<char, kMaxShafts + 1> ShaftAxis{};
  TPointInts PointSupport{};
  std::array<std::array<int, 2>, kMaxSupports + 1> SupportEnds{};  // first, last point
  TPointInts Partner{};
  std::array<std::array<int, 5>, kMaxPoints + 1> CouplingChain{};  // members 1..4
  std::array<std::array<TPointInts, kMaxShafts + 1>, kMaxSupports + 1> SupportShaftPoints{};

  // The points on the shaft of point p, ascending; a point on no shaft is a shaft of
  // its own.
  std::vector<int> PointsOnShaftOf(int p) const;
  // The points sharing support and shaft with p; p alone when it lacks either.
  std::vector<int> PointsOnSupportAndShaftOf(int p) const;
  bool SameShaft(int p, int q) const { return p == q || (PointShaft[p] != 0 && PointShaft[p] == PointShaft[q]); }
};

// Why a scheme cannot be diagnosed (the values it names lie outside the tables).
enum class TSchemeProblem { None, NoType, PointCount, Shaft, Support };

// The steps of the build, in the order the diagnosis calls them. The readers of
// outside input report a value beyond the tables instead of storing it.
TSchemeProblem ReadPointCodes(const TNssArray& type, TDiagScheme& s);
void ReadPointNorms(const TAgregat& machine, TDiagScheme& s);
TSchemeProblem ReadSupports(const TAgregat& machine, const TNssArray& type, TDiagScheme& s);
TSchemeProblem ReadShafts(const TAgregat& machine, const TNssArray& type, TDiagScheme& s);
void LinkCoupledPoints(TDiagScheme& s);
void GroupSupportPoints(TDiagScheme& s);

// Steps 1 to 4 and, for two or more points, 5 and 6; the scheme starts afresh.
TSchemeProblem BuildDiagScheme(const TAgregat& machine, const TNssArray& type, TDiagScheme& s);

// The point count of characters 1-2 of scheme string 0 (leading blanks allowed);
// 0 when it is no number from 1 to 14.
int SchemePointCount(const TNssArray& type);

inline Extended RealMax(Extended a, Extended b) { return RoundToReal48(a > b ? a : b); }
inline Extended RealMin(Extended a, Extended b) { return RoundToReal48(a < b ? a : b); }
int IntMax(int a, int b);

}  // namespace tarnel
