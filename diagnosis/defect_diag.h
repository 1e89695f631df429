#pragma once
// The defect diagnosis of one measurement: for every measuring point and each of the
// fifteen defects a grade and the part of the measured level, per direction, that
// the defect takes. Defect d's name is language text 11/(d-1), its grade g text
// 12/(5(d-1)+g).
#include <array>
#include <cstdint>
#include <memory>

#include "diagnosis/defect_rules.h"

namespace tarnel {

class TZamer;

// Allocated zeroed by the diagnosis, owned by the caller. Points 1..PointCount and
// defects 1..15 are defined.
struct TDiagResult {
  std::uint8_t PointCount = 0;

  int& Grade(int p, int d) { return FGrade[Pi(p)][Di(d)]; }
  int Grade(int p, int d) const { return FGrade[Pi(p)][Di(d)]; }
  // The level in mm/s (a 48-bit value) that defect d takes of point p in direction
  // e (1 V, 2 P, 3 O).
  Extended& Value(int p, int d, int e) { return FValue[Pi(p)][Di(d)][Ei(e)]; }
  Extended Value(int p, int d, int e) const { return FValue[Pi(p)][Di(d)][Ei(e)]; }

 private:
  static std::size_t Pi(int p) { return static_cast<std::size_t>(p - 1); }
  static std::size_t Di(int d) { return static_cast<std::size_t>(d - 1); }
  static std::size_t Ei(int e) { return static_cast<std::size_t>(e - 1); }

  std::array<std::array<int, kDefects>, kMaxPoints> FGrade{};
  std::array<std::array<std::array<Extended, kDirections>, kDefects>, kMaxPoints> FValue{};
};

// The diagnosis gate: a worst ratio of level to norm below 1/1.58 means nothing to
// diagnose. Both sides are compared as 48-bit reals.
extern const Extended kDiagGate;
bool BelowDiagGate(Extended worst_ratio);

// The diagnosis of the measurement's main values against its machine's scheme.
// True with a filled block; false with a block that is zero but for PointCount when
// the measurement lies below the gate; false and no block when the machine cannot
// be diagnosed (no machine type, or a scheme naming more than 14 points, a shaft
// above 3 or a support above 6).
bool DiagnoseZamer(const TZamer& zamer, std::unique_ptr<TDiagResult>& result);
// The same over a machine, its type and a main value section.
bool DiagnoseValues(const TAgregat& machine, const TNssArray& type, const TZamerRec& values,
                    std::unique_ptr<TDiagResult>& result);

// The rule stage of a machine type with one point.
void DiagnoseSinglePoint(const TDiagLevels& levels, const TDiagScheme& s, TDefectTables& t);

}  // namespace tarnel
