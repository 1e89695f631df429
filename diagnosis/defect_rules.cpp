/*
 * Runs the fixed defect rules over the points of one machine and fills the grade and weight
 * tables. ScoreDefects builds a TRuleRun and calls Score. Score clears each point's grades and
 * weights, then applies defects 1 to 13 in a fixed order, because some rules read grades that
 * earlier ones set: defect 2 reads defect 1's grades, and defects 9, 12 and 13 read grades 1 and
 * 2. Defect 6 runs last so it can override the others at code-4 points. ConvertDefectWeights
 * builds a second run with empty features and calls Levels, which adds the residual parts 14 and
 * 15, normalises the weights and turns them into levels.
 */
#include "diagnosis/defect_rules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarnel {
namespace {

// Direction indices into levels and weights; they match the 1..3 direction loops used below.
constexpr int V = 1, P = 2, O = 3;

// Caps a share at 1; values at or below 1, negatives included, pass through unchanged.
Extended Cap1(Extended x) { return x > 1 ? 1 : x; }

// Keeps references to one run's levels, scheme, features and output tables; the tables are the
// only thing it writes.
class TRuleRun {
 public:
  // The features arrive by pointer and are bound to a reference, so the pointer must not be null;
  // n_ is fixed at the scheme's point count for the whole run.
  TRuleRun(const TDiagLevels& lv, const TDiagScheme& s, const TPointFeatures* f, TDefectTables& t)
      : lv_(lv), s_(s), f_(*f), t_(t), n_(s.PointCount) {}

  void Score(bool group_800) {
    for (int p = 1; p <= n_; ++p) {
      // Only points 1..n_ are cleared; table entries beyond n_ keep whatever they already held.
      t_.Grade[p].fill(0);
      std::memset(&t_.W[p], 0, sizeof t_.W[p]);  // all bits clear is +0
    }
    Defect1();
    // Defect 2 must follow defect 1 directly, because it moves defect 1's grades and weights into
    // defect 2's slots.
    if (group_800) Defect2();
    Defect3();
    Defect4();
    Defect5();
    Defect7();
    // Defect 8 compares neighbouring shafts, so it needs at least two of them.
    if (s_.ShaftCount >= 2) Defect8();
    Defect9();
    Defect10();
    Defect11();
    Defect12();
    Defect13();
    // Last on purpose: at code-4 points it erases the weights of every other defect 1..13.
    Defect6();
  }
  void Levels() {
    // Residuals must come first, because Convert scales the normalised weights, parts 14 and 15
    // included, to the measured levels.
    Residuals();
    Convert();
  }

 private:
  int& G(int p, int d) { return t_.Grade[p][d]; }
  Extended& W(int p, int d, int e) { return t_.W[p][d][e]; }
  // Every store rounds to a 48-bit real, so repeated Adds accumulate in rounded steps.
  void Add(int p, int d, int e, Extended x) { W(p, d, e) = RoundToReal48(W(p, d, e) + x); }
  void Set(int p, int d, int e, Extended x) { W(p, d, e) = RoundToReal48(x); }
  Extended L(int p, int e) const { return lv_[p][e]; }
  Extended N(int p) const { return s_.PointNorm[p]; }
  // Magnitude against the norm, 1 at most.
  Extended MagShare(int p) const { return f_.Magnitude[p] > N(p) ? 1 : f_.Magnitude[p] / N(p); }

  // The nonzero chain slots 1..4 of p, in order; the result is empty when p has no chain.
  std::vector<int> ChainMembers(int p) const {
    std::vector<int> m;
    for (int i = 1; i <= 4; ++i)
      if (s_.CouplingChain[p][i] != 0) m.push_back(s_.CouplingChain[p][i]);
    return m;
  }

  void Defect1() {
    // Only coupling starts with code 0 whose chain features are flagged qualify, and q is the
    // other side. ChainVPHigh -1 gives both sides grade 2 and direction P with share 0.6·ΣP/ΣV;
    // otherwise grade 1 and V with 0.7·ΣV/ΣP. For example, ΣV 4 and ΣP 2 on the V branch give 1.4,
    // which is capped to 1.
    for (int p = 1; p < n_; ++p) {
      if (s_.PointCode[p] != 0 || s_.Coupling[p] != 1 || f_.CoupledVPSame[p] != 1 || f_.ChainVPAbnormal[p] != 1 ||
          f_.ChainVPHigh[p] == 0)
        continue;
      const int q = p + 1;
      Extended sv = 0, sp = 0;
      for (int m : ChainMembers(p)) {
        sv += L(m, V);
        sp += L(m, P);
      }
      Extended sh;
      int dir;
      if (f_.ChainVPHigh[p] == -1) {
        G(p, 1) = G(q, 1) = 2;
        sh = sv > 0 ? 0.6L * sp / sv : 0;
        dir = P;
      } else {
        G(p, 1) = G(q, 1) = 1;
        sh = sp > 0 ? 0.7L * sv / sp : 0;
        dir = V;
      }
      sh = Cap1(sh);
      const auto& chain = s_.CouplingChain[p];
      for (int i = 1; i <= 4; ++i) {
        if (chain[i] == 0) continue;
        // The two coupling points, slots 2 and 3, get 2.2 times the share; the outer points get
        // the share itself.
        Add(chain[i], 1, dir, i == 2 || i == 3 ? 2.2L * sh : sh);
      }
    }
  }

  // Applies per shaft, and only when the shaft has at least two coupling starts and some point
  // already carries a defect 1 grade. Grade 1 becomes 1, or 2 when the minimum directions of the
  // two sides are not both V. Grade 2 becomes 3, or 4 under the same condition.
  void Defect2() {
    for (int e = 1; e <= s_.ShaftCount; ++e) {
      const std::vector<int> pts(s_.ShaftPoints[e].begin() + 1, s_.ShaftPoints[e].begin() + 1 + s_.ShaftPointCount[e]);
      int couplings = 0;
      bool graded = false;
      for (int p : pts) {
        couplings += s_.Coupling[p] == 1;
        graded = graded || G(p, 1) > 0;
      }
      if (couplings < 2 || !graded) continue;
      for (int c : pts) {
        if (s_.Coupling[c] != 1) continue;
        const int q = c + 1;
        const bool both_v = f_.MinDir(c) == V && f_.MinDir(q) == V;
        const int g1 = G(c, 1);
        if (g1 == 1) G(c, 2) = both_v ? 1 : 2;
        if (g1 == 2) G(c, 2) = both_v ? 3 : 4;
        const int g2 = G(c, 2);
        if (g2 <= 0) continue;
        // Defect 1's grades on both sides and its V and P weights on each chain member are
        // cleared. The carried weight goes to V for grades 1 and 2, to P for grades 3 and 4, and
        // also to O for grades 2 and 4.
        G(c, 1) = 0;
        G(q, 1) = 0;
        G(q, 2) = g2;
        for (int m : ChainMembers(c)) {
          // Defect 1 weighted V when it graded the coupling 1 and P when it graded it 2.
          const int from = g1 == 1 ? V : g1 == 2 ? P : (G(m, 1) == 1 ? V : P);
          const Extended l = W(m, 1, from);
          if (g2 == 1 || g2 == 2) Set(m, 2, V, l);
          if (g2 == 3 || g2 == 4) Set(m, 2, P, l);
          if (g2 == 2 || g2 == 4) Set(m, 2, O, l);
          Set(m, 1, V, 0);
          Set(m, 1, P, 0);
        }
      }
    }
  }

  void Defect3() {
    for (int p = 1; p < n_; ++p) {
      // Applies to neighbour pairs where both points are coded 3. The count of pair members with O
      // as maximum and O trend 3 becomes p's grade only. A zero magnitude makes r 0, which keeps
      // the grade but adds no weight.
      if (s_.PointCode[p] != 3 || s_.PointCode[p + 1] != 3) continue;
      int count = 0;
      for (int c : {p, p + 1}) count += f_.MaxDir[c] == O && f_.TrendO[c] == 3;
      if (count == 0) continue;
      G(p, 3) = count;
      const Extended r = f_.Magnitude[p] > 0 ? L(p, O) / f_.Magnitude[p] : 0;
      if (!(r > 0)) continue;
      for (int c = 1; c <= n_; ++c) {
        if (!s_.SameShaft(c, p) && !s_.SameShaft(c, p + 1)) continue;
        // Every point on either member's shaft receives r in O; points coded 3 receive 1.5·r.
        // Repeated pairs add up.
        Add(c, 3, O, s_.PointCode[c] == 3 ? 1.5L * r : r);
      }
    }
  }

  void Defect4() {
    for (int p = 1; p <= n_; ++p) {
      if (!(f_.SpreadMaxMin[p] >= 1.4L && f_.SpreadVP[p] >= 1.4L && f_.MaxDir[p] == O && f_.MinDir(p) == V &&
            f_.RelMagnitude[p] > 0.4L))
        continue;
      G(p, 4) = 1;
      // The share is 0.7·O/norm capped at 1 and is spread 0.3/0.4/1.5 over V/P/O.
      const Extended sh = Cap1(0.7L * L(p, O) / N(p));
      Add(p, 4, V, 0.3L * sh);
      Add(p, 4, P, 0.4L * sh);
      Add(p, 4, O, 1.5L * sh);
    }
    // When two or more points of one support are graded, every point of that support on any shaft
    // becomes grade 2, including points that were ungraded. Each list ends at its first zero slot.
    for (int k = 1; k <= s_.SupportCount; ++k) {
      std::vector<int> pts;
      for (int e = 1; e <= kMaxShafts; ++e)
        for (int i = 1; i <= kMaxPoints && s_.SupportShaftPoints[k][e][i] != 0; ++i)
          pts.push_back(s_.SupportShaftPoints[k][e][i]);
      int found = 0;
      for (int p : pts) found += G(p, 4) > 0;
      if (found >= 2)
        for (int p : pts) G(p, 4) = 2;
    }
  }

  void Defect5() {
    for (int p = 1; p <= n_; ++p) {
      if (!(f_.SpreadMaxMin[p] < 1.3L && f_.SpreadVP[p] <= 1.25L && f_.RatioVP[p] <= 1 && f_.TrendMag[p] != 0 &&
            f_.RelMagnitude[p] > 0.5L))
        continue;
      // Grade 3 requires all three direction trends to be 3; otherwise the grade is 1.
      G(p, 5) = f_.TrendV[p] == 3 && f_.TrendP[p] == 3 && f_.TrendO[p] == 3 ? 3 : 1;
      const Extended sh = Cap1(f_.Magnitude[p] / N(p));
      Add(p, 5, V, 0.9L * sh);
      Add(p, 5, P, sh);
      Add(p, 5, O, 1.1L * sh);
      // Every other point on p's shaft gets 0.6 of the share in each direction. Several qualifying
      // points on one shaft add up.
      for (int c : s_.PointsOnShaftOf(p))
        if (c != p)
          for (int e = 1; e <= 3; ++e) Add(c, 5, e, 0.6L * sh);
    }
  }

  void Defect7() {
    for (int p = 1; p <= n_; ++p) {
      if (!(f_.SpreadMaxMin[p] <= 1.55L && f_.SpreadVP[p] <= 1.3L && f_.RatioVP[p] <= 1 && f_.MinDir(p) == O &&
            f_.RelMagnitude[p] > 0.4L))
        continue;
      G(p, 7) = 1;
      // The share is the mean of V and P over the norm, capped at 1. For example, V 2, P 4 and
      // norm 4.5 give 0.667.
      const Extended sh = Cap1((L(p, V) + L(p, P)) / 2 / N(p));
      Add(p, 7, V, 1.3L * sh);
      Add(p, 7, P, 1.3L * sh);
      Add(p, 7, O, 0.3L * sh);
      for (int c : s_.PointsOnSupportAndShaftOf(p)) {
        if (c == p) continue;
        Add(c, 7, V, 0.8L * sh);
        Add(c, 7, P, 0.8L * sh);
      }
    }
    // A shaft with two or more graded points raises those points, and only those, to grade 2.
    for (int e = 1; e <= s_.ShaftCount; ++e) {
      int found = 0;
      for (int i = 1; i <= s_.ShaftPointCount[e]; ++i) found += G(s_.ShaftPoints[e][i], 7) > 0;
      if (found < 2) continue;
      for (int i = 1; i <= s_.ShaftPointCount[e]; ++i)
        if (G(s_.ShaftPoints[e][i], 7) > 0) G(s_.ShaftPoints[e][i], 7) = 2;
    }
  }

  void Defect8() {
    // Works on consecutive shaft pairs over their code-2 points. It needs an OHigh sum a ≥ 3, an O
    // trend sum t ≥ 8 and at least one O maximum b.
    for (int sh = 1; sh < s_.ShaftCount; ++sh) {
      std::vector<int> first, second;
      for (int i = 1; i <= s_.ShaftPointCount[sh]; ++i)
        if (s_.PointCode[s_.ShaftPoints[sh][i]] == 2) first.push_back(s_.ShaftPoints[sh][i]);
      for (int i = 1; i <= s_.ShaftPointCount[sh + 1]; ++i)
        if (s_.PointCode[s_.ShaftPoints[sh + 1][i]] == 2) second.push_back(s_.ShaftPoints[sh + 1][i]);
      if (first.empty() || second.empty()) continue;
      // The points of both shafts, the first shaft's first.
      auto each = [&](auto&& fn) {
        for (int c : first) fn(c);
        for (int c : second) fn(c);
      };
      int a = 0, b = 0, t = 0;
      each([&](int c) {
        a += f_.OHigh[c];
        b += f_.MaxDir[c] == O;
        t += f_.TrendO[c];
      });
      if (!(a >= 3 && t >= 8 && b >= 1)) continue;
      // The weight starts at 1 only when a is exactly 4, and each shortfall multiplies it by 0.8.
      // For example, a 3, t 9 and b 1 give 0.512, so each point adds 0.666 in O.
      Extended w = a == 4 ? 1.0L : 0.8L;
      if (t < 10) w *= 0.8L;
      if (b < 2) w *= 0.8L;
      each([&](int c) {
        G(c, 8) = 1;
        Add(c, 8, O, 1.3L * w);
      });
    }
  }

  void Defect9() {
    for (int p = 1; p <= n_; ++p) {
      if (!(s_.PointKind[p] == 'K' && G(p, 2) == 0 && f_.SpreadMaxMin[p] < 1.6L && f_.RatioVP[p] >= 1.1L &&
            f_.MaxDir[p] == V && f_.RelMagnitude[p] > 0.5L && f_.ChainVPHigh[p] != 1))
        continue;
      G(p, 9) = 1;
      Extended sh = MagShare(p);
      // Set, not Add, is used; a defect 1 grade of 1 cuts the share to a third.
      if (G(p, 1) == 1) sh = sh / 3;
      Set(p, 9, V, sh);
      Set(p, 9, P, 0.4L * sh);
      Set(p, 9, O, 0.3L * sh);
    }
  }

  void Defect10() {
    for (int p = 1; p <= n_; ++p) {
      const bool pattern = f_.SpreadMaxMin[p] < 1.6L && f_.SpreadVP[p] < 1.4L && f_.MaxDir[p] == P &&
                           f_.RelMagnitude[p] > 0.5L && f_.ChainVPHigh[p] != 1;
      const bool all_high = L(p, V) > 1.5L * N(p) && L(p, P) > 1.5L * N(p) && L(p, O) > 1.5L * N(p);
      // Either the P-maximum pattern or all three levels above 1.5 times the norm is enough for
      // grade 1.
      if (!pattern && !all_high) continue;
      G(p, 10) = 1;
      const Extended sh = Cap1(f_.RelMagnitude[p]);
      Set(p, 10, V, sh);
      Set(p, 10, P, 1.2L * sh);
      Set(p, 10, O, sh);
    }
  }

  void Defect11() {
    for (int p = 1; p <= n_; ++p) {
      if (!(f_.SpreadMaxMin[p] >= 1.6L && f_.SpreadVP[p] >= 1.6L && f_.TrendMag[p] == 3 && f_.RelMagnitude[p] > 0.5L))
        continue;
      G(p, 11) = 1;
      // For example, a spread of 1.8 gives a share of 0.9. Directions with trend 3 get 1.08, the
      // others 0.36.
      const Extended sh = Cap1(f_.SpreadMaxMin[p] / 2);
      for (int e = 1; e <= 3; ++e) Set(p, 11, e, f_.Trend(p, e) == 3 ? 1.2L * sh : 0.4L * sh);
    }
  }

  void Defect12() {
    for (int p = 1; p <= n_; ++p) {
      // Like defect 9 but for kind 'S' points; defect 1 grades also exclude the point, and the
      // spread must exceed 1.4.
      if (!(s_.PointKind[p] == 'S' && G(p, 1) == 0 && G(p, 2) == 0 && f_.SpreadMaxMin[p] > 1.4L &&
            f_.RatioVP[p] >= 1.1L && f_.MaxDir[p] == V && f_.RelMagnitude[p] > 0.5L && f_.ChainVPHigh[p] != 1))
        continue;
      G(p, 12) = 1;
      const Extended sh = MagShare(p);
      Set(p, 12, V, sh);
      Set(p, 12, P, 0.4L * sh);
      Set(p, 12, O, 0.3L * sh);
    }
  }

  void Defect13() {
    for (int p = 1; p <= n_; ++p) {
      if (!(G(p, 1) == 0 && G(p, 2) == 0 && f_.SpreadMaxMin[p] >= 1.5L && f_.RatioVP[p] <= 0.8L && f_.MaxDir[p] == P &&
            f_.MiddleDir(p) == V && f_.RelMagnitude[p] > 0.5L && f_.ChainVPHigh[p] != -1))
        continue;
      G(p, 13) = 1;
      const Extended sh = 0.8L * MagShare(p);
      Set(p, 13, V, 0.3L * sh);
      Set(p, 13, P, sh);
      Set(p, 13, O, 0.2L * sh);
    }
  }

  void Defect6() {
    for (int p = 1; p <= n_; ++p) {
      if (s_.PointCode[p] != 4) continue;
      // Above 0.4 of the norm, grades 1..13 are dropped and grade 6 is set: 2 above the norm,
      // otherwise 1.
      if (f_.MaxLevel[p] > 0.4L * N(p)) {
        for (int d = 1; d <= 13; ++d) G(p, d) = 0;
        G(p, 6) = f_.MaxLevel[p] > N(p) ? 2 : 1;
        const Extended sh = Cap1(f_.MaxLevel[p] / N(p));
        for (int e = 1; e <= 3; ++e) Set(p, 6, e, sh);
      }
      // Runs at every code-4 point, including those below the threshold. Grades that earlier rules
      // set stay until Residuals clears them, since their weights are now zero.
      for (int d = 1; d <= 13; ++d)
        if (d != 6)
          for (int e = 1; e <= 3; ++e) Set(p, d, e, 0);
    }
  }

  // The defects 1..last with a weight other than zero at point p in any direction, as
  // bits. Sums over them alone are the sums over all: adding a zero changes nothing.
  std::uint32_t Weighted(int p, int last) const {
    std::uint32_t mask = 0;
    for (int d = 1; d <= last; ++d) {
      const auto& w = t_.W[p][d];
      if (IsNonZero(w[1]) || IsNonZero(w[2]) || IsNonZero(w[3])) mask |= 1u << d;
    }
    return mask;
  }
  static bool IsNonZero(const Extended& x) {
    // By its bytes: the 64-bit significand and the sign and exponent, without the FPU.
    std::uint64_t m;
    std::uint16_t se;
    std::memcpy(&m, &x, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
    // Masking off the sign bit makes -0 count as zero.
    return m != 0 || (se & 0x7FFF) != 0;
  }
  // Each d of the mask, lowest first.
  template <class F>
  static void EachOf(std::uint32_t mask, F f) {
    // Each turn clears the lowest set bit, and countr_zero gives its index, which is the defect
    // number.
    for (; mask; mask &= mask - 1) f(std::countr_zero(mask));
  }

  void Residuals() {
    // For each point and direction, s14 is 0.1·norm/level capped at 1 for kind 'S' (0.1 at level
    // 0), and 0.25 otherwise. m is the mean of the positive weights. The weights are rescaled to
    // add up to m. For example, with s14 0.25 and weights 0.6 and 0.2: m is 0.4, s15 is 0.35 and
    // the weights become 0.3 and 0.1, so all parts total 1.
    for (int p = 1; p <= n_; ++p) {
      const std::uint32_t weighted = Weighted(p, 13);
      for (int e = 1; e <= 3; ++e) {
        Extended s14;
        if (s_.PointKind[p] == 'S')
          s14 = L(p, e) > 0 ? Cap1(0.1L * N(p) / L(p, e)) : 0.1L;
        else
          s14 = 0.25L;
        Extended sum = 0, total = 0;
        int positive = 0;
        EachOf(weighted, [&](int d) {
          total += W(p, d, e);
          if (W(p, d, e) > 0) {
            sum += W(p, d, e);
            ++positive;
          }
        });
        Extended m = positive > 0 ? sum / positive : 0;
        Extended s15;
        // When s14 plus m reaches 1, m is cut to 1−s14 and nothing is left for s15.
        if (s14 + m >= 1) {
          s15 = 0;
          m = 1 - s14;
        } else {
          s15 = 1 - m - s14;
        }
        Set(p, 14, e, s14);
        Set(p, 15, e, s15);
        // A zero weight stays zero; the division is spared.
        if (total > 0)
          EachOf(weighted, [&](int d) {
            if (W(p, d, e) != 0) Set(p, d, e, m * W(p, d, e) / total);
          });
      }
      // These run after all three directions are set: an O or P residual equal to V's is moved to
      // 0.9 or 1.1 times V.
      if (W(p, 14, P) == W(p, 14, V)) Set(p, 14, P, 1.1L * W(p, 14, V));
      if (W(p, 14, O) == W(p, 14, V)) Set(p, 14, O, 0.9L * W(p, 14, V));
      // A defect left with no weight in any direction has no grade.
      const std::uint32_t left = Weighted(p, 13);
      for (int d = 1; d <= 13; ++d)
        if (!(left & (1u << d))) G(p, d) = 0;
    }
  }

  void Convert() {
    for (int p = 1; p <= n_; ++p) {
      // The mask covers defects 1..15, so parts 14 and 15 share the level as well.
      const std::uint32_t weighted = G(p, 6) == 0 ? Weighted(p, kDefects) : 0;
      for (int e = 1; e <= 3; ++e) {
        const Extended x = L(p, e);
        if (G(p, 6) == 0) {
          Extended sum = 0;
          // Each defect gets the level times its share of the direction's sum. For example, level
          // 4 with weights 0.3, 0.1, 0.25 and 0.35 gives 1.2, 0.4, 1.0 and 1.4.
          EachOf(weighted, [&](int d) { sum += W(p, d, e); });
          EachOf(weighted, [&](int d) {
            // With a zero sum, each weight is simply multiplied by the level.
            if (W(p, d, e) != 0) Set(p, d, e, sum != 0 ? x * W(p, d, e) / sum : x * W(p, d, e));
          });
        } else {
          for (int d = 1; d <= 13; ++d) Set(p, d, e, 0);
          // The level goes to part 14 up to 0.4·norm, then to part 15 up to 0.1·norm, and the rest
          // to defect 6. For example, norm 4.5 and level 5 give 1.8, 0.45 and 2.75.
          Extended a14 = 0.4L * N(p), a15, a6;
          if (a14 > x) {
            a14 = x;
            a15 = 0;
            a6 = 0;
          } else {
            a15 = 0.1L * N(p);
            if (a14 + a15 > x) a15 = x - a14;
            a6 = x - (a14 + a15);
          }
          Set(p, 14, e, a14);
          Set(p, 15, e, a15);
          Set(p, 6, e, a6);
        }
      }
      // Grades 14 and 15 are 1 when any direction holds a positive level for them, and 0
      // otherwise.
      G(p, 14) = W(p, 14, V) > 0 || W(p, 14, P) > 0 || W(p, 14, O) > 0;
      G(p, 15) = W(p, 15, V) > 0 || W(p, 15, P) > 0 || W(p, 15, O) > 0;
    }
  }

  // References bind the caller's objects, which must outlive the run; here each run lasts a single
  // call.
  const TDiagLevels& lv_;
  const TDiagScheme& s_;
  const TPointFeatures& f_;
  TDefectTables& t_;
  const int n_;
};

}  // namespace

void ScoreDefects(const TDiagLevels& levels, const TDiagScheme& s, const TPointFeatures& f,
                  const std::string& group_code, TDefectTables& t) {
  // Only group code "800" enables defect 2.
  TRuleRun(levels, s, &f, t).Score(group_code == "800");
}

void ConvertDefectWeights(const TDiagLevels& levels, const TDiagScheme& s, TDefectTables& t) {
  // The conversion reads no features, so a static empty set fills the reference.
  static const TPointFeatures kUnused{};
  TRuleRun(levels, s, &kUnused, t).Levels();
}

void ApplyDefectRules(const TDiagLevels& levels, const TDiagScheme& s, const TPointFeatures& f,
                      const std::string& group_code, TDefectTables& t) {
  ScoreDefects(levels, s, f, group_code, t);
  ConvertDefectWeights(levels, s, t);
}

}  // namespace tarnel
