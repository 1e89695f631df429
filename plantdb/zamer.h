#pragma once
// A vibration measurement: one to three record sections and the archived flag.
#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "plantdb/machine.h"
#include "plantdb/tpf_records.h"
#include "platform/memory/large_blocks.h"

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

// The sections of a measurement as a file holds them: the main one and those of the
// further sections it announces (empty views for the others), with the main one's
// date as the caller parsed it.
struct TZamerBytes {
  bool Archived = false;
  std::string_view Sec1, Sec2, Sec3;
  TDateValue Date = 0;
};

// The 252-byte value block of a section: 14 points by 3 directions.
using TZamerValues = std::array<TReal48, kMaxPoints * kDirections>;

class TZamer final : public TMeasurement {
 public:
  // A base holds a great many; they live in a pool.
  static void* operator new(std::size_t n) { return PoolNew<TZamer>(n); }
  static void operator delete(void* p, std::size_t n) noexcept { PoolDelete<TZamer>(p, n); }

  // A new measurement with its node under the parent (the machine's node).
  static std::unique_ptr<TZamer> CreateNew(TTreeView* view, const TNewZamerHeader& header, TTreeNode* parent,
                                           TAgregat* machine);
  // A measurement from the files, without a node.
  static std::unique_ptr<TZamer> Create(TTreeView* view, const TZamerImage& image, TAgregat* machine);
  // The same straight from the file's bytes: each section copied once into place.
  static std::unique_ptr<TZamer> Create(TTreeView* view, const TZamerBytes& bytes, TAgregat* machine);
  // The records of the files straight in place: storage for up to n records one after
  // another in one piece (got says how many, at least one), for a reader to read a
  // run of a file's records into at once. A measurement takes its records with
  // CreateOver; a record that none takes is given back with ReleaseRecord.
  static char* RecordRun(std::size_t n, std::size_t& got);
  static void ReleaseRecord(char* rec) noexcept;
  // A measurement over records of runs: its main one and the further sections it
  // announces (null for those it does not), its date as the caller parsed it, made in
  // storage of StorageRun. The records are the measurement's now.
  // Inline: the load makes every measurement so.
  static std::unique_ptr<TZamer> CreateOver(void* storage, TTreeView* view, TMachine* machine, bool archived,
                                            TDateValue date, char* sec1, char* sec2, char* sec3) noexcept {
    // Given back through the class's delete, as storage of StorageRun must be.
    std::unique_ptr<TZamer> z(::new (storage) TZamer(view, machine, reinterpret_cast<TZamerRec*>(sec1)));
    z->FSec2 = reinterpret_cast<TZamerRec*>(sec2);
    z->FSec3 = reinterpret_cast<TZamerRec*>(sec3);
    // The sections given are those the main record announces: its marker is not read
    // again.
    z->FDateValue = date;
    z->FArchived = archived;
    z->FHasSec2 = sec2 != nullptr;
    z->FHasSec3 = sec3 != nullptr;
    return z;
  }
  // Storage for up to n measurements one after another, stride bytes apart (got says
  // how many, at least one), taken at once from their pool; each that is not used goes
  // back with FreeStorage.
  static char* StorageRun(std::size_t n, std::size_t& got, std::size_t& stride) {
    return PoolNewRun<TZamer>(n, got, stride);
  }
  static void FreeStorage(void* p) noexcept;
  ~TZamer() override;
  TZamer(const TZamer&) = delete;
  TZamer& operator=(const TZamer&) = delete;

  void UpdateImage() override;
  int GetState() const override;
  bool IsArchived() const override { return FArchived; }
  void SetArchived(bool archived) override { FArchived = archived; }
  bool HasSection2() const override { return FHasSec2; }
  bool HasSection3() const { return FHasSec3; }
  bool HasExtra() const { return FSec1->HasParams != 0; }
  std::string GetComment() const override { return FSec1->Comment.Get(); }
  std::string GetDate() const override { return FSec1->Date.Get(); }

  TZamerValues GetValues() const { return FSec1->Values; }
  TZamerValues GetValues2() const { return Section2().Values; }
  TZamerValues GetValues3() const { return Section3().Values; }
  TZamerParams GetExtra() const { return FSec1->Params; }

  const TZamerRec& Section1() const { return *FSec1; }
  // Blank records while the measurement has no such section.
  const TZamerRec& Section2() const;
  const TZamerRec& Section3() const;
  // The machine key in every section (a moved machine).
  void SetKey(const std::string& key);
  // The largest main value of the type's points over the point norm.
  Extended MaxRelativeLevel() const;

  // A foundation (second) or excess (third) section with zero values.
  void AddSection2();
  void AddSection3();
  // The process-parameter block, its process values and bearing temperatures zero.
  void AddExtraBlock();
  // The store step of the measurement view: new values of the sections present, the
  // parameter block when the measurement has one, the comment (code page 866, as
  // stored). Recalculates the machine when a value of its points changed or force is
  // set. The plant is marked modified, also when a step fails.
  bool Update(TAgregat* machine, const TZamerValues& values, const TZamerValues& values2, const TZamerValues& values3,
              const TZamerParams& params, const std::string& comment, bool force);

 private:
  TZamer(TTreeView* view, TMachine* machine, TZamerRec* sec1) noexcept : TMeasurement(view, machine), FSec1(sec1) {}
  // A measurement made from its records has no node yet, so no image to set.
  void TakeSections(bool archived, TDateValue date) noexcept {
    FDateValue = date;
    FArchived = archived;
    FHasSec2 = FSec1->HasFoundationSection();
    FHasSec3 = FSec1->HasExcessSection();
  }
  void SetMarker();
  void AddSection(bool second);
  void MarkModified() const;

  // The flags first, in the padding of the base's last members.
  bool FArchived = false;
  bool FHasSec2 = false;
  bool FHasSec3 = false;
  // The sections' records, kept apart from the measurement in a pool of records
  // packed one after another (see RecordRun), each owned by the measurement. Further
  // sections only where the measurement has them: most have none.
  TZamerRec* FSec1;
  TZamerRec* FSec2 = nullptr;
  TZamerRec* FSec3 = nullptr;
};

}  // namespace tarnel
