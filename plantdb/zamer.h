#pragma once
// A vibration measurement: one to three record sections and the archived flag.
#include <memory>
#include <string>

#include "machine.h"
#include "tpf_records.h"

namespace tarnel {

class TAgregat;

// The caller's description of a new measurement.
struct TNewZamerHeader {
  TCountedStr<3> Key;
  TDateField Date;
  std::uint8_t HasSec2 = 0;
  std::uint8_t HasSec3 = 0;
  std::int32_t CallerData = 0;  // not read here
  std::int32_t OnPercent = 0;   // the low 16 bits are kept
};

// The file image of a measurement: the archived flag and the sections as read.
struct TZamerImage {
  bool Archived = false;
  TZamerRec Sec1, Sec2, Sec3;
};

class TZamer : public TMeasurement {
 public:
  // A new measurement with its node under the parent (the machine's node).
  static std::unique_ptr<TZamer> CreateNew(TTreeView* view, const TNewZamerHeader& header, TTreeNode* parent,
                                           TAgregat* machine);
  // A measurement from the files, without a node.
  static std::unique_ptr<TZamer> Create(TTreeView* view, const TZamerImage& image, TAgregat* machine);

  void UpdateImage() override;
  int GetState() const override;
  bool IsArchived() const override { return FArchived; }
  void SetArchived(bool archived) override { FArchived = archived; }
  bool HasSection2() const override { return FHasSec2; }
  bool HasSection3() const { return FHasSec3; }
  bool HasExtra() const { return FHasExtra; }
  std::string GetComment() const override { return FSec1.Comment.Get(); }
  std::string GetDate() const override { return FSec1.Date.Get(); }
  TDateValue GetDateValue() const override { return ParseDateKey(GetDate()); }

  const TZamerRec& Section1() const { return FSec1; }
  const TZamerRec& Section2() const { return FSec2; }
  const TZamerRec& Section3() const { return FSec3; }
  // The machine key in every section (a moved machine).
  void SetKey(const std::string& key);
  // The largest main value of the type's points over the point norm.
  Extended MaxRelativeLevel() const;

 private:
  TZamer(TTreeView* view, TAgregat* machine);

  TZamerRec FSec1, FSec2, FSec3;
  bool FArchived = false;
  bool FHasSec2 = false;
  bool FHasSec3 = false;
  bool FHasExtra = false;
};

}  // namespace tarnel
