#include "diagnosis/defect_diag.h"

#include <algorithm>
#include <cstring>

#include "plantdb/agregat.h"
#include "plantdb/ref_tables.h"
#include "plantdb/zamer.h"

namespace tarnel {

const Extended kDiagGate = RoundToReal48(1.0L / 1.58L);

bool BelowDiagGate(Extended worst_ratio) { return RoundToReal48(worst_ratio) < kDiagGate; }

void DiagnoseSinglePoint(const TDiagLevels& lv, const TDiagScheme& s, TDefectTables& t) {
  t.Grade[1].fill(0);
  std::memset(&t.W[1], 0, sizeof t.W[1]);  // all bits clear is +0
  const Extended share = s.PointKind[1] == 'S' ? 0.1L : 0.25L;
  for (int e = 1; e <= kDirections; ++e) {
    const Extended x = lv[1][e];
    t.W[1][14][e] = RoundToReal48(x * share);
    t.W[1][15][e] = RoundToReal48(x * (1 - share));
  }
  t.Grade[1][14] = 1;
  t.Grade[1][15] = 1;
}

bool DiagnoseValues(const TAgregat& machine, const TNssArray& type, const TZamerRec& values,
                    std::unique_ptr<TDiagResult>& result) {
  result.reset();
  // The working tables of a run, kept for the next one: each step starts its table
  // afresh over the points it reads (the rules clear the rows of the scheme's points),
  // so nothing of one run reaches the next.
  struct TRun {
    TDiagScheme Scheme;
    TPointFeatures Features;
    TDefectTables Tables;
  };
  thread_local const auto kept = std::make_unique<TRun>();
  TRun* const run = kept.get();
  const TDiagScheme& s = run->Scheme;
  if (BuildDiagScheme(machine, type, run->Scheme) != TSchemeProblem::None) return false;
  const TDiagLevels lv = LevelsOf(values);

  Extended worst = 0;
  if (s.PointCount == 1) {
    DiagnoseSinglePoint(lv, s, run->Tables);
    worst = RoundToReal48(std::max({lv[1][1], lv[1][2], lv[1][3]}) / s.PointNorm[1]);
  } else {
    CalcPointFeatures(lv, s, run->Features);
    ApplyDefectRules(lv, s, run->Features, machine.GetGroupCode(), run->Tables);
    worst = run->Features.WorstRatio;
  }

  result = std::make_unique<TDiagResult>();
  TDiagResult& r = *result;
  r.PointCount = static_cast<std::uint8_t>(s.PointCount);
  if (BelowDiagGate(worst)) return false;

  const TDefectTables& t = run->Tables;
  // Copied as bytes: the values are the tables' own, bit for bit.
  for (int p = 1; p <= s.PointCount; ++p)
    for (int d = 1; d <= kDefects; ++d) {
      r.Grade(p, d) = t.Grade[p][d];
      std::memcpy(&r.Value(p, d, 1), &t.W[p][d][1], kDirections * sizeof(Extended));
    }

  // Weak defects: a defect beyond 3 whose levels all stay below 0.1 mm/s is not shown.
  for (int p = 1; p <= s.PointCount; ++p)
    for (int d = 4; d <= kDefects; ++d)
      if (r.Grade(p, d) != 0 && r.Value(p, d, 1) < 0.1L && r.Value(p, d, 2) < 0.1L && r.Value(p, d, 3) < 0.1L)
        r.Grade(p, d) = 0;

  // A weak defect 5 goes over into defect 15 on the whole shaft.
  for (int p = 1; p <= s.PointCount; ++p) {
    if (r.Grade(p, 5) == 0) continue;
    const Extended largest = std::max({r.Value(p, 5, 1), r.Value(p, 5, 2), r.Value(p, 5, 3)});
    if (!(largest / s.PointNorm[p] < 0.3L)) continue;
    r.Grade(p, 15) = std::max(r.Grade(p, 15), r.Grade(p, 5));
    r.Grade(p, 5) = 0;
    for (int k : s.PointsOnShaftOf(p))
      for (int e = 1; e <= kDirections; ++e) {
        r.Value(k, 15, e) = RoundToReal48(r.Value(k, 15, e) + r.Value(k, 5, e));
        r.Value(k, 5, e) = 0;
      }
  }
  return true;
}

bool DiagnoseZamer(const TZamer& zamer, std::unique_ptr<TDiagResult>& result) {
  result.reset();
  const auto* machine = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  const TNssArray* type = machine ? machine->GetNss() : nullptr;
  if (!type) return false;
  return DiagnoseValues(*machine, *type, zamer.Section1(), result);
}

}  // namespace tarnel
