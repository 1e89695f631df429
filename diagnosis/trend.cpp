/*
 * Fits the trend of each point's vibration parameters over time and derives when each reaches its
 * norm. SelectTrendZamers picks the newest measurements and stores the base date in the machine's
 * second repair end date. CalcTrend reads that date back, so it must run after the selection.
 * CalcTrend fits a parabola per point and parameter on grids of coefficients, then derives T1, the
 * time in periods at which the curve reaches 1 (capped at 1.5), and T0625, when it reaches
 * kAcceptableShare.
 */
#include "diagnosis/trend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "plantdb/agregat.h"
#include "plantdb/forecast.h"
#include "plantdb/global_base.h"
#include "plantdb/norm_grade.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"

namespace tarnel {
namespace {

// The group's nominal period, 0 when the machine's group is unknown.
std::int32_t GroupPeriod(const TAgregat& machine) {
  const TGroupRec* g = GlobalBase ? GlobalBase->FindGroup(machine.GetGroupCode()) : nullptr;
  // Without GlobalBase or a matching group the period is 0.
  return g ? g->NominalPeriod.Get() : 0;
}

// The parameter k (1..4) of point p in a main section, over the point's norm.
Extended TrendParam(const TZamerRec& z, int p, int k, Extended norm) {
  const Extended v = Real48ToExtended(z.Value(p, 1)), pp = Real48ToExtended(z.Value(p, 2)),
                 o = Real48ToExtended(z.Value(p, 3));
  // The magnitude is scaled by 1.58 times the norm. Example: v = pp = o = 1 and norm 1 give
  // √3/1.58 ≈ 1.10.
  if (k == 4) return std::sqrt(v * v + pp * pp + o * o) / (norm * 1.58L);
  return (k == 1 ? v : k == 2 ? pp : o) / norm;
}

// (-b + sqrt(d)) / 2a, or 1.5 where the computation faults.
Extended UpperRoot(Extended a, Extended b, Extended d) {
  // A zero or non-finite result becomes 1.5, the same value CalcTrend caps T1 at.
  if (a == 0) return 1.5L;
  const Extended t = (-b + std::sqrt(d)) / (2 * a);
  return std::isfinite(t) ? t : 1.5L;
}

}  // namespace

std::vector<Extended> TrendGrid(Extended from, Extended step, Extended limit) {
  return ForecastGrid(from, step, limit);
}

std::vector<TZamer*> SelectTrendZamers(TAgregat& machine) {
  std::vector<TZamer*> list;
  // The walk runs from the last measurement backwards and stops at the first archived one or at
  // kTrendMaxZamers, so the list is newest first.
  for (int i = machine.ZamerCount() - 1; i >= 0 && list.size() < kTrendMaxZamers; --i) {
    TZamer* z = machine.GetZamer(i);
    if (z->IsArchived()) break;
    list.push_back(z);
  }
  if (!list.empty()) {
    const std::int32_t period = machine.GetInt433();
    const TDMY newest = SplitDateStr(list.front()->GetDate());
    TDMY date1 = AddDaysDMY(newest, -period);
    // Example: period 100 puts date1 100 days and date2 50 days before the newest measurement; a
    // later repair end date replaces date1.
    const TDMY date2 = AddDaysDMY(newest, -DelphiRound32(static_cast<Extended>(period) / 2));
    const TDMY ret = SplitDateStr(machine.GetRepairEndDateText());
    if (CompareDMY(ret, date1) > 0) date1 = ret;
    machine.SetRepairEndDate2(MakeDateStr(date1));
    // The scan runs from the oldest kept measurement toward the newest. The first one later than
    // date2 makes date2 the base, and the first later only than date1 becomes the base itself;
    // older ones are cut off. If none is later than date1, the list stays whole and the base stays
    // date1.
    for (std::size_t k = list.size(); k-- > 0;) {
      const TDMY d = SplitDateStr(list[k]->GetDate());
      if (CompareDMY(d, date2) > 0) {
        machine.SetRepairEndDate2(MakeDateStr(date2));
      } else if (CompareDMY(d, date1) > 0) {
        machine.SetRepairEndDate2(list[k]->GetDate());
      } else {
        continue;
      }
      list.resize(k + 1);
      break;
    }
  }
  // A trend needs at least two measurements, otherwise the result is empty.
  if (list.size() < 2) list.clear();
  return list;
}

std::int32_t TrendPeriod(const TAgregat& machine) {
  const std::int32_t period = machine.GetInt433();
  if (period > 0) return period;
  // A missing or negative group period gives 0, which CalcTrend treats as no trend.
  return std::max<std::int32_t>(GroupPeriod(machine), 0);
}

bool CalcTrend(TAgregat& machine, const std::vector<TZamer*>& zamers, TTrendFit& fit) {
  const int n = static_cast<int>(std::min<std::size_t>(zamers.size(), kTrendMaxZamers));
  const std::string base = machine.GetRepairEndDate2Text();
  // Days are stored oldest first, so Days[n-1] belongs to the newest measurement.
  for (int i = 1; i <= n; ++i)
    fit.Days[static_cast<std::size_t>(n - i)] =
        DateStrDaysBetween(zamers[static_cast<std::size_t>(i - 1)]->GetDate(), base);
  // The group period is stored before the early returns, so it is filled even when no fit follows.
  if (machine.GetInt387() == 0) machine.SetInt387(GroupPeriod(machine));
  if (n < 3) return false;
  const std::int32_t period = TrendPeriod(machine);
  if (period <= 0) return false;

  // Times in periods and the weight shared by every measurement.
  std::array<Extended, kTrendMaxZamers + 1> t{};
  for (int i = 1; i <= n; ++i)
    t[i] = RoundToReal48(static_cast<Extended>(fit.Days[static_cast<std::size_t>(n - i)]) / period);
  // The weight depends only on how many measurements there are.
  const Extended w = fit.Weights[static_cast<std::size_t>(kTrendMaxZamers - n)];
  const int points = machine.PointCount();
  const Extended model_c = machine.GetReal401();
  // The b candidates run from -0.025 in steps of 0.025 up to 0.2.
  const std::vector<Extended> b_grid = TrendGrid(-0.025L, 0.025L, 0.2L);

  for (int p = 1; p <= points; ++p) {
    const Extended norm = machine.GetPointNorm(p);
    for (int k = 1; k <= kTrendParams; ++k) {
      std::array<Extended, kTrendMaxZamers + 1> y{};
      for (int i = 1; i <= n; ++i)
        y[i] = RoundToReal48(TrendParam(zamers[static_cast<std::size_t>(i - 1)]->Section1(), p, k, norm));
      Extended& ca = fit.CoefA[p][k];
      Extended& cb = fit.CoefB[p][k];
      Extended& cc = fit.CoefC[p][k];
      Extended& t1 = fit.T1[p][k];

      // Grid search around the machine's model constant; ties keep the earlier pair.
      FitParabolaOnGrid(n, t.data() + 1, y.data() + 1, w, TrendGrid(model_c - 0.05L, 0.025L, model_c + 0.05L), b_grid,
                        {false}, kTrendNever, ca, cb, cc);

      // A falling parabola is clipped to a = 0, and a falling straight line is clipped to b = 0.
      if (ca < 0) ca = 0;
      if (ca == 0 && cb < 0) cb = 0;
      if (ca != 0) {
        // Solves a t² + b t + c = 1. Example: a = 1, b = 0, c = 0.75 give d = 1 and a root of 0.5.
        const Extended d = cb * cb - 4 * ca * (cc - 1);
        // A curve that stays above the norm has passed it already: no time left.
        const Extended root = d > 0 ? UpperRoot(ca, cb, d) : 0;
        t1 = RoundToReal48(root > 0 ? root : 0);
      }
      // A curve that reached 1 before the newest measurement, or a flat fit, is replaced by the
      // mean level with T1 kTrendNever.
      if (static_cast<Extended>(fit.Days[static_cast<std::size_t>(n - 1)]) > period * t1 || ca == 0) {
        Extended mean = 0;
        for (int i = 1; i <= n; ++i) mean += y[i];
        ca = 0;
        cb = 0;
        cc = RoundToReal48(mean / n);
        t1 = kTrendNever;
      }
      // A flat curve gets a = 0.05 so that it still rises and has a crossing time.
      if (ca == 0 && cb == 0) ca = RoundToReal48(0.05L);
    }
  }

  for (int p = 1; p <= points; ++p)
    for (int k = 1; k <= kTrendParams; ++k) {
      const Extended a = fit.CoefA[p][k], b = fit.CoefB[p][k], c = fit.CoefC[p][k];
      Extended& t1 = fit.T1[p][k];
      // Example: mean level 0.8 with a = 0.05 gives d = 0.04 and a root of 2, capped below to 1.5.
      if (t1 == kTrendNever) {
        const Extended d = b * b - 4 * a * (c - 1);
        if (d >= 0) t1 = RoundToReal48(UpperRoot(a, b, d));
      }
      if (t1 > 1.5L) t1 = 1.5L;
      const Extended d = b * b - 4 * a * (c - kAcceptableShare);
      // When the curve never reaches kAcceptableShare, T0625 is 0.
      fit.T0625[p][k] = d < 0 ? 0 : RoundToReal48(UpperRoot(a, b, d));
    }
  return true;
}

}  // namespace tarnel
