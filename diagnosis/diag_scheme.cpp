/*
 * Builds the TDiagScheme that the defect rules read, from a machine and its type. BuildDiagScheme
 * resets the scheme and runs the readers in order. Point codes come from scheme string 0 and norms
 * from the machine's norm classes. Supports and shafts come from sections 'a' and 'z' of scheme
 * string 1. Then, for more than one point, it builds the coupling chains and per-support shaft
 * point lists, which depend on the partners, shafts and couplings already read. Arrays are
 * 1-based, and the first reader that reports a problem ends the build.
 */
#include "diagnosis/diag_scheme.h"

#include <algorithm>
#include <string_view>

#include "plantdb/agregat.h"
#include "plantdb/ref_tables.h"

namespace tarnel {

// Each entry is rounded to a 48-bit real. Class characters '1'..'9' select entries 0..8, and '0'
// selects the last.
const std::array<Extended, 10> kNormSeries = {
    RoundToReal48(0.7L), RoundToReal48(1.1L),  RoundToReal48(1.8L),  RoundToReal48(2.8L),  RoundToReal48(4.5L),
    RoundToReal48(7.1L), RoundToReal48(11.2L), RoundToReal48(14.1L), RoundToReal48(18.0L), RoundToReal48(28.0L)};

int IntMax(int a, int b) { return a > b ? a : b; }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The section of scheme string 1 after the letter (from the start without it), up to
// the blank or '.' that ends it.
std::string_view Section(std::string_view scheme, char letter) {
  // A missing letter leaves the whole string. For example, "z11m22 x" with 'z' gives "11m22".
  const std::size_t at = scheme.find(letter);
  std::string_view rest = at == std::string_view::npos ? scheme : scheme.substr(at + 1);
  const std::size_t end = rest.find_first_of(" .");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

}  // namespace

int SchemePointCount(const TNssArray& type) {
  const int n = ReadPointCount(type.GetScheme(0));
  // A count outside 1..kMaxPoints gives 0, which ReadPointCodes reports as a point count problem.
  return n >= 1 && n <= kMaxPoints ? n : 0;
}

std::vector<int> TDiagScheme::PointsOnShaftOf(int p) const {
  const int e = PointShaft[p];
  // A point with no shaft stands alone.
  if (e == 0) return {p};
  return std::vector<int>(ShaftPoints[e].begin() + 1, ShaftPoints[e].begin() + 1 + ShaftPointCount[e]);
}

std::vector<int> TDiagScheme::PointsOnSupportAndShaftOf(int p) const {
  const int s = PointSupport[p];
  const int e = PointShaft[p];
  // Without both a support and a shaft, only p itself is returned.
  if (s == 0 || e == 0) return {p};
  std::vector<int> out;
  for (int k = 1; k <= kMaxPoints && SupportShaftPoints[s][e][k] != 0; ++k) out.push_back(SupportShaftPoints[s][e][k]);
  return out;
}

TSchemeProblem ReadPointCodes(const TNssArray& type, TDiagScheme& s) {
  s.PointCount = SchemePointCount(type);
  if (s.PointCount == 0) return TSchemeProblem::PointCount;
  for (int i = 1; i <= s.PointCount; ++i) s.PointCode[i] = 0;
  const std::string codes = SchemeSection(type.GetScheme(0), 'r', static_cast<std::size_t>(s.PointCount));
  // Non-digit characters leave the code at 0.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (IsDigit(codes[i])) s.PointCode[i + 1] = codes[i] - '0';
  return TSchemeProblem::None;
}

void ReadPointNorms(const TAgregat& machine, TDiagScheme& s) {
  const std::string classes = machine.GetNormClass(0);
  for (int p = 1; p <= s.PointCount; ++p) {
    // A missing or unrecognised class character falls back to entry 5.
    const char c = static_cast<std::size_t>(p) <= classes.size() ? classes[static_cast<std::size_t>(p - 1)] : ' ';
    if (c >= '1' && c <= '9')
      s.PointNorm[p] = kNormSeries[static_cast<std::size_t>(c - '1')];
    else if (c == '0')
      s.PointNorm[p] = kNormSeries[9];
    else
      s.PointNorm[p] = kNormSeries[5];  // class '6', as NormClassLimit takes it
  }
}

TSchemeProblem ReadSupports(const TAgregat& machine, const TNssArray& type, TDiagScheme& s) {
  s.SupportCount = 1;
  for (int p = 1; p <= s.PointCount; ++p) s.PointSupport[p] = 0;
  int i = 0;
  // Only digits count: the i-th digit gives point i its support. A support above kMaxSupports
  // stops the read with a problem, and SupportCount never drops below 1.
  for (const char c : Section(type.GetScheme(1), 'a')) {
    if (i > s.PointCount) break;
    if (c < '1' || c > '9') continue;
    ++i;
    if (i > s.PointCount) break;
    const int support = c - '0';
    if (support > kMaxSupports) return TSchemeProblem::Support;
    s.PointSupport[i] = support;
    s.SupportCount = IntMax(s.SupportCount, support);
  }
  for (int k = 1; k <= kMaxSupports; ++k) s.SupportEnds[k] = {0, 0};
  // The first and last point of each support become each other's Partner; a support with one point
  // is its own partner.
  for (int k = 1; k <= s.SupportCount; ++k)
    for (int p = 1; p <= s.PointCount; ++p)
      if (s.PointSupport[p] == k) {
        if (s.SupportEnds[k][0] == 0) s.SupportEnds[k][0] = p;
        s.SupportEnds[k][1] = p;
      }
  for (int p = 1; p <= s.PointCount; ++p) s.Partner[p] = 0;
  for (int k = 1; k <= s.SupportCount; ++k) {
    const auto [first, last] = s.SupportEnds[k];
    if (first == 0) continue;
    s.Partner[first] = last;
    s.Partner[last] = first;
  }
  for (int p = 1; p <= s.PointCount; ++p) s.PointKind[p] = machine.GetPointKind(p);
  return TSchemeProblem::None;
}

TSchemeProblem ReadShafts(const TAgregat& machine, const TNssArray& type, TDiagScheme& s) {
  s.ShaftCount = 1;
  for (int p = 1; p <= s.PointCount; ++p) {
    s.Coupling[p] = 0;
    s.PointShaft[p] = 0;
  }
  int i = 0;
  // A 'm' after point i marks a coupling, +1 on i and -1 on i+1; an 'm' before the first digit or
  // at the last point is ignored.
  for (const char c : Section(type.GetScheme(1), 'z')) {
    if (i > s.PointCount) break;
    if (c >= '1' && c <= '9') {
      ++i;
      if (i > s.PointCount) break;
      const int shaft = c - '0';
      if (shaft > kMaxShafts) return TSchemeProblem::Shaft;
      s.PointShaft[i] = shaft;
      s.ShaftCount = IntMax(s.ShaftCount, shaft);
    } else if (c == 'm' && i > 0 && i < s.PointCount) {
      s.Coupling[i] = +1;
      s.Coupling[i + 1] = -1;
    }
  }
  // Every used shaft gets 'Y' when the shaft-and-foundation text contains Y, otherwise 'X'.
  const char axis = machine.GetShaftFund().find('Y') != std::string::npos ? 'Y' : 'X';
  for (int e = 1; e <= kMaxShafts; ++e) {
    s.ShaftAxis[e] = e <= s.ShaftCount ? axis : '\0';
    s.ShaftPointCount[e] = 0;
    s.ShaftPoints[e].fill(0);
    // Points are listed in ascending order from slot 1.
    for (int p = 1; p <= s.PointCount; ++p)
      if (s.PointShaft[p] == e) s.ShaftPoints[e][static_cast<std::size_t>(++s.ShaftPointCount[e])] = p;
  }
  return TSchemeProblem::None;
}

void LinkCoupledPoints(TDiagScheme& s) {
  // For each coupling start p with q = p+1, the chain is built from p's side and then copied to q.
  // Slot 4 stays 0 when q has no partner or when no point lies between q and its partner on q's
  // shaft.
  for (int p = 1; p <= s.PointCount; ++p) {
    if (s.Coupling[p] != +1) continue;
    const int q = p + 1;
    auto& chain = s.CouplingChain[p];
    chain.fill(0);
    // The outer point on p's shaft, from p's partner upwards.
    int j = IntMax(s.Partner[p], 1);
    while (!s.SameShaft(j, p) && j < p) ++j;
    // When the upward scan reaches p, or p's partner lies above p, slot 1 stays empty.
    chain[1] = j < p ? j : 0;
    chain[2] = p;
    chain[3] = q <= s.PointCount ? q : 0;
    // The outer point on q's shaft, from q's partner downwards; none without a partner.
    if (chain[3] != 0 && s.Partner[q] != 0) {
      j = s.Partner[q];
      while (!s.SameShaft(j, q) && j > q) --j;
      chain[4] = j > q ? j : 0;
    }
    if (q <= s.PointCount) s.CouplingChain[q] = chain;
  }
}

void GroupSupportPoints(TDiagScheme& s) {
  for (int k = 1; k <= kMaxSupports; ++k)
    for (int e = 1; e <= kMaxShafts; ++e) {
      auto& list = s.SupportShaftPoints[k][e];
      list.fill(0);
      // Combinations beyond the counts are left all zero; the zero at slot 1 ends the loops that
      // read them.
      if (k > s.SupportCount || e > s.ShaftCount) continue;
      int n = 0;
      for (int p = 1; p <= s.PointCount; ++p)
        if (s.PointSupport[p] == k && s.PointShaft[p] == e) list[static_cast<std::size_t>(++n)] = p;
    }
}

TSchemeProblem BuildDiagScheme(const TAgregat& machine, const TNssArray& type, TDiagScheme& s) {
  s = TDiagScheme{};
  TSchemeProblem problem = ReadPointCodes(type, s);
  if (problem != TSchemeProblem::None) return problem;
  ReadPointNorms(machine, s);
  if ((problem = ReadSupports(machine, type, s)) != TSchemeProblem::None) return problem;
  if ((problem = ReadShafts(machine, type, s)) != TSchemeProblem::None) return problem;
  // A single-point type gets no coupling chains and no support lists.
  if (s.PointCount != 1) {
    LinkCoupledPoints(s);
    GroupSupportPoints(s);
  }
  return TSchemeProblem::None;
}

}  // namespace tarnel
