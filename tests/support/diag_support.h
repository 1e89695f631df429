/*
 * Builds the inputs the diagnosis tests hand to DiagnoseValues: a type record with two scheme
 * strings, a machine record built from fixture fields, and a measurement record filled from
 * per-point (V, P, O) triples. Diagnose runs the diagnosis and returns the result, reporting the
 * pass flag only when asked. Grades reads one defect's grades across the result's points.
 * TLevelGen draws reproducible levels from a seed. TBaseFixture writes a small plant base into a
 * temporary lang folder and installs it as GlobalBase for the length of each test.
 */
#pragma once
// Fixture machines, types and measurements for the diagnosis tests.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/tpf_records.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {

// Key "T01", code "1" and the default group "100" match the defaults of TMachineFixture, so Type()
// and Machine() pair up without arguments.
inline TNssArray Type(const std::string& s0, const std::string& s1, const std::string& group = "100") {
  TNssRec r;
  r.SetKey("T01");
  r.SetCode("1");
  r.SetScheme(0, s0);
  r.SetScheme(1, s1);
  r.SetGroup(group);
  return TNssArray(r);
}

struct TMachineFixture {
  std::string NormClasses = std::string(14, '5');  // 4.5 mm/s
  std::string PointKinds = std::string(14, 'K');
  std::string ShaftFund = " N";
  std::string Group = "100";
  std::string TypeKey = "T01";
  std::int32_t NominalPeriod = 100;
  Extended ModelC = 0.3L;
};

inline std::unique_ptr<TAgregat> Machine(const TMachineFixture& m = {}) {
  TMachineRec rec{};
  rec.Key.Set("001");
  rec.GroupCode.Set(m.Group);
  rec.TypeKey.Set(m.TypeKey);
  rec.NormClasses.Set(m.NormClasses);
  rec.PointKinds.Set(m.PointKinds);
  rec.ShaftFund.Set(m.ShaftFund);
  rec.NominalPeriod.Set(m.NominalPeriod);
  // ModelC is held as an extended value in the fixture and stored in the record's Real48 form.
  rec.ModelC = ExtendedToReal48(m.ModelC);
  return TAgregat::Create(rec, nullptr, nullptr);
}

// Levels of points 1, 2, ... as (V, P, O) triples.
using TTriples = std::vector<std::array<double, 3>>;

inline TZamerRec Values(const TTriples& points) {
  TZamerRec z{};
  // Points past kMaxPoints are dropped, and e runs 1..3, so triple element e-1 fills value slot e
  // of point p+1.
  for (std::size_t p = 0; p < points.size() && p < kMaxPoints; ++p)
    for (int e = 1; e <= 3; ++e)
      z.Value(static_cast<int>(p) + 1, e) = ExtendedToReal48(points[p][static_cast<std::size_t>(e - 1)]);
  return z;
}

inline TDiagLevels Levels(const TTriples& points) { return LevelsOf(Values(points)); }

inline std::unique_ptr<TDiagResult> Diagnose(const TAgregat& machine, const TNssArray& type, const TTriples& points,
                                             bool* passed = nullptr) {
  std::unique_ptr<TDiagResult> r;
  // The result is returned whatever ok says; ok reaches the caller only through passed.
  const bool ok = DiagnoseValues(machine, type, Values(points), r);
  if (passed) *passed = ok;
  return r;
}

// The grades of defect d at points 1..n.
inline std::vector<int> Grades(const TDiagResult& r, int d) {
  std::vector<int> g;
  // Points are numbered from 1 up to the result's own PointCount, not the input's size.
  for (int p = 1; p <= r.PointCount; ++p) g.push_back(r.Grade(p, d));
  return g;
}

// A deterministic generator of levels.
class TLevelGen {
 public:
  // The multiply-add keeps seed 0 off the zero state, which xorshift never leaves: seed 0 starts
  // at 3037000493.
  explicit TLevelGen(std::uint64_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  // Xorshift with shifts 13, 7 and 17 gives the same sequence for the same seed on every run.
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // 0 .. max in steps of 0.1, sometimes 0 (not measured).
  double Level(double max) {
    // About one call in 16 yields 0; a Level call consumes one or two Next values.
    if (Next() % 16 == 0) return 0;
    // max 4.5 gives a modulus of 46, so Next() % 46 / 10 yields 0.0 up to 4.5.
    return static_cast<double>(Next() % static_cast<std::uint64_t>(max * 10 + 1)) / 10.0;
  }
  TTriples Triples(int n, double max) {
    TTriples t(static_cast<std::size_t>(n));
    for (auto& p : t) p = {Level(max), Level(max), Level(max)};
    return t;
  }

 private:
  std::uint64_t state_;
};

// A plant base over one machine type "001" (the four points of a motor and a pump,
// foundation points 3 and 4) and group "100" with a nominal period of 120 days.
class TBaseFixture : public ::testing::Test {
 protected:
  // The three reference tables must be on disk in dir_/lang before TGlobalBase is constructed over
  // dir_.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "lang");
    LanguageDir = "lang";
    TNssRec type;
    type.SetKey("001");
    type.SetCode("1");
    type.SetGroup("100");
    type.SetScheme(0, "04n44502043456f0011r1033");
    type.SetScheme(1, "2 1122 dEP z11m22. a1122.");
    TGroupRec g{};
    g.Code.Set("100");
    g.Name.Set("Pumps");
    g.NominalPeriod.Set(120);
    TNaimRec e{};
    e.Code.Set("E");
    e.Name.Set("Motor");
    Write(kNssFileName, RefTableBytes(std::vector<TNssRec>{type}));
    Write(kGroupFileName, RefTableBytes(std::vector<TGroupRec>{g}));
    Write(kNaimFileName, RefTableBytes(std::vector<TNaimRec>{e}));
    base_ = std::make_unique<TGlobalBase>(dir_.string(), nullptr);
    // Code under test reaches the base through the global, so it is set only once the base exists.
    GlobalBase = base_.get();
  }
  void TearDown() override {
    base_.reset();
    GlobalBase = nullptr;
  }
  // Overwrites the file in binary mode, so table bytes pass unchanged.
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(dir_ / "lang" / name, std::ios::binary) << bytes;
  }
  tarnel::test::TTempDir dir_{"tarnel_diag"};
  std::unique_ptr<TGlobalBase> base_;
};

}  // namespace tarnel::test
