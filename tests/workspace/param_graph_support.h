#pragma once
// Measurements with chosen values for the parameter graph tests, and the short
// language texts those tests read.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/lang_texts.h"
#include "tests/support/plant_tree_support.h"

namespace tarnel::test {

class ParamGraphTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SetLangText(20, 21, "Main");
    SetLangText(20, 66, "Found");
    SetLangText(20, 67, "Kurt");
    SetLangText(20, 22, "Bearing");
    SetLangText(20, 61, "V");
    SetLangText(20, 62, "P");
    SetLangText(20, 63, "O");
    for (int k = 1; k <= 11; ++k) {
      SetLangText(20, 49 + k, "Fx" + std::to_string(k));
      SetLangText(20, 28 + k, "Title" + std::to_string(k));
    }
    SetLangText(20, 40, "C");
    SetLangText(20, 41, "MPa");
    SetLangText(20, 42, "m3/h");
    SetLangText(20, 64, "Eff=f(Q)");
    SetLangText(20, 65, "Head=f(Q)");
    SetLangText(20, 68, "Time");
    SetLangText(9, 50, "mm/s");
    SetLangText(31, 0, "Eff above 1");
    SetLangText(31, 4, "Efficiency");
    SetLangText(31, 5, "Head, ");
    SetLangText(1, 23, "The graph ");
    SetLangText(1, 24, " has too few data");
    SetLangText(1, 36, "No fit");
  }

  void TearDown() override {
    list_.clear();
    zamers_.clear();
    MachineTest::TearDown();
  }

  // A measurement of the machine (not in its list) made by edit.
  TZamer* Make(const std::string& date, const std::function<void(TZamerImage&)>& edit = {}) {
    TZamerImage image;
    image.Sec1 = NewZamerRec(a_->GetKey(), date, 100, false, false);
    image.Sec1.HasParams = 1;
    if (edit) edit(image);
    zamers_.push_back(TZamer::Create(a_->GetView(), image, a_));
    list_.push_back(zamers_.back().get());
    return zamers_.back().get();
  }
  // One with main value x at point 1 V and y at point 2 V.
  TZamer* MakeXY(const std::string& date, double x, double y) {
    return Make(date, [&](TZamerImage& i) {
      i.Sec1.Value(1, 1) = ExtendedToReal48(x);
      i.Sec1.Value(2, 1) = ExtendedToReal48(y);
    });
  }
  // Process values of the efficiency graphs.
  struct TProcess {
    int Unit = 0;
    double Flow = 0, Density = 0, Inlet = 0, Outlet = 0, Power = 0, Current = 0, Voltage = 0;
  };
  TZamer* MakeProcess(const std::string& date, const TProcess& p) {
    return Make(date, [&](TZamerImage& i) {
      TZamerParams& b = i.Sec1.Params;
      b.FlowUnit = static_cast<std::uint8_t>(p.Unit);
      b.Flow = ExtendedToReal48(p.Flow);
      b.Density = ExtendedToReal48(p.Density);
      b.InletPressure = ExtendedToReal48(p.Inlet);
      b.OutletPressure = ExtendedToReal48(p.Outlet);
      b.MotorPower = ExtendedToReal48(p.Power);
      b.MotorCurrent = ExtendedToReal48(p.Current);
      b.Voltage = ExtendedToReal48(p.Voltage);
    });
  }

  std::vector<std::unique_ptr<TZamer>> zamers_;
  std::vector<TZamer*> list_;
};

// Code of main value point n, direction 1.
constexpr std::int32_t MainV(int n) { return 64 + 4 * n + 1; }

}  // namespace tarnel::test
