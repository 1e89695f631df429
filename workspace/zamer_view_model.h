#pragma once
// The measurement view without its widgets: the texts of its fields, what is shown
// and enabled, the list of the machine's measurements with their check marks, the
// store of the fields into the measurement, the keys that move between fields and the
// handlers of its buttons. The window mirrors this state into its widgets.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

class TAgregat;
class TZamer;
class TNssArray;
struct TFundDiagResult;

// 3 sections x 14 points x 3 directions; entry 42 s + 3 (point - 1) + (direction - 1).
constexpr int kSectionFields = 42;
constexpr int kValueFields = 3 * kSectionFields;

// The parameter fields: the fluid and oil temperatures, the process values, the
// density, then the bearing temperatures of points 1..14.
enum TParamField : int {
  pfInletTemp,
  pfOutletTemp,
  pfOilTemp,
  pfInletPressure,
  pfOutletPressure,
  pfFlow,
  pfPower,
  pfCurrent,
  pfVoltage,
  pfRotorSpeed,
  pfDensity,
  pfBearing1,
  pfCount = pfBearing1 + 14,
};

struct TZamerFields {
  std::array<std::string, kValueFields> Values;  // Windows code page, as typed
  std::array<std::string, pfCount> Params;
  std::string Comment;
  int FlowUnit = 0;  // 0..2
};

enum TViewButton : int {
  vbAdd,
  vbCmp,
  vbDel,
  vbFund,
  vbExc,
  vbParam,
  vbOc,
  vbDiag,
  vbTrend,
  vbDiagFund,
  vbKPD,
  vbOther,
  vbCount,
};

enum class TGridKey { Left, Right, Up, Down };

// Where the window puts the focus after a handler.
struct TFocusRequest {
  enum { None, Value, Param } Kind = None;
  int Index = 0;
};

class TZamerViewModel {
 public:
  // The windows the view opens; an empty one leaves its button disabled.
  struct THooks {
    std::function<TZamer*(TAgregat&)> QueryNewZamer;
    std::function<void(TZamer&)> DefectDiagnosis;
    std::function<void(TZamer&, std::unique_ptr<TFundDiagResult>)> FoundationWindow;
    std::function<void(TAgregat&)> TrendView;
    std::function<void(TAgregat&, std::vector<TZamer*>, int mode)> ParamGraphs;
  };
  struct TItem {
    TZamer* Zamer = nullptr;
    bool Checked = false;
  };

  explicit TZamerViewModel(THooks hooks) : FHooks(std::move(hooks)) {}

  // The showing of the view on a measurement; add mode marks it just created.
  void Open(TZamer* zamer, bool edit_mode, bool add_mode);

  // The fields; the window writes what the user types and calls Changed.
  TZamerFields& Fields() { return FFields; }
  const TZamerFields& Fields() const { return FFields; }
  void Changed() { FModified = true; }

  // Writes the fields into the shown measurement when something was edited. False,
  // after the message, when a field holds no number or a vibration value outside
  // 0..99.99; the bad fields are in BadFields and nothing was stored.
  bool StoreZamer();
  // The store of a close when the program ends on a signal: a field that would be
  // refused keeps what the measurement holds, and nothing is shown.
  void StoreAtEnd();
  // Value entries 0..125 and parameter fields as kValueFields + TParamField.
  const std::vector<int>& BadFields() const { return FBadFields; }

  // The list.
  const std::vector<TItem>& Items() const { return FItems; }
  std::string ItemCaption(int i) const;
  int ShownIndex() const;
  // A click on an item: the shown measurement is stored and the item's one shown.
  // False when the store was refused (the shown item stays selected).
  bool SelectItem(int i);
  void SetChecked(int i, bool checked);
  int CheckedCount() const;

  // Handlers of the buttons and the popup.
  void AddBtnClick();
  void DelBtnClick();
  void CmpBtnClick();
  void FundBtnClick();
  void ExcBtnClick();
  void ParamBtnClick();
  void OcBtnClick();
  void DiagBtnClick();
  void DiagFundBtnClick();
  void TrendBtnClick();
  void OtherBtnClick();
  void KPDBtnClick();
  void SelectClick();
  // The window's Insert and Delete keys.
  void InsertKey();
  void DeleteKey();
  // The window closes: false keeps it open (a field was refused).
  bool FormHide();

  // Shown state.
  TZamer* Zamer() const { return FZamer; }
  TAgregat* Agregat() const { return FAgregat; }
  bool EditMode() const { return FEditMode; }
  bool Modified() const { return FModified; }
  int PointCount() const { return FPointCount; }
  bool ValuesShown() const { return FZamer != nullptr; }
  bool Section2Shown() const;
  bool Section3Shown() const;
  bool ParamsShown() const;
  // A foundation point: its second-section fields exist.
  bool FoundationPoint(int point) const;
  // Whether the value entry's field is visible.
  bool ValueVisible(int entry) const;
  bool Enabled(TViewButton b) const { return FEnabled[b]; }
  // The popup's select item.
  bool SelectEnabled() const { return !FItems.empty(); }
  TFocusRequest TakeFocusRequest();

  // Keys: the target of an arrow key in the value grid (the entry itself when the
  // key does not move: edit mode off, nothing shown), and the target of Up or Down
  // in a parameter field.
  int GridMove(int entry, TGridKey key) const;
  int ParamMove(int field, bool down) const;

 private:
  void LoadZamer(TZamer* m);
  void HideAll();
  void UpdateCmp();
  // The handlers that leave or use the shown measurement store it first.
  bool StoreFirst() { return StoreZamer(); }
  bool Store(bool at_end);
  bool Ask(int text, int help);
  int CurrentZamerCount() const;
  void ShowParamGraphs(int mode);

  THooks FHooks;
  TZamerFields FFields;
  std::vector<TItem> FItems;
  std::array<bool, vbCount> FEnabled{};
  std::vector<int> FBadFields;
  TFocusRequest FFocus;
  TZamer* FZamer = nullptr;
  TAgregat* FAgregat = nullptr;
  const TNssArray* FNss = nullptr;
  int FPointCount = 0;
  std::string FPointCodes;
  bool FEditMode = false;
  bool FNewZamer = false;
  bool FNewSection2 = false;
  bool FNewSection3 = false;
  int FParamsState = 0;
  bool FModified = false;
};

}  // namespace tarnel
