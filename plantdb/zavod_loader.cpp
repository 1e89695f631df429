// The load of a plant's files into the tree.
//
// Measurements of the current layout are read in place: the system reads a run of
// records straight into pool storage (TZamer::RecordRun), and each record has exactly
// one owner at a time. Until a measurement takes it, a record belongs to the run
// (TRunLeft) or, once handed on, to the measurement being gathered
// (TMeasurementRecords); TZamer::CreateOver makes the measurement the owner and the
// holder's pointer is cleared. Whatever no measurement takes, a deleted or carried
// one's records or a run's unread tail, its holder gives back (TZamer::ReleaseRecord),
// on the normal road as on an exception. Measurement objects are made in storage
// taken from their pool a run at a time (TZamerStorage), which gives back what it did
// not hand out.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/plant_files.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tpf_records.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"

namespace tarnel {
namespace fs = std::filesystem;

namespace {

// The place of a plant file in kPlantFiles, -1 for another name.
int PlantFileIndex(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (name == kPlantFiles[i]) return i;
  return -1;
}

// The records of one plant file, upgraded to the "A222" layout as they are taken,
// read through the caller's chunks.
class TTpfReader {
 public:
  TTpfReader(TFileChunks& chunks, TZavodDirFiles& dir, const char* name, TTpfKind kind) : chunks_(chunks), kind_(kind) {
    std::uint64_t held_size = 0;
    if (const int fd = dir.TakeFile(PlantFileIndex(name), held_size); fd >= 0) {
      // As the check opened it, its signature read.
      if (chunks.Open(fd, held_size)) signature_ = dir.Signature();
    } else if (chunks.Open(FindFileNoCase(dir, name))) {
      // Measurements are read straight into place after the signature: read alone,
      // the signature does not bring the first records into the buffer.
      const bool in_place = kind == TTpfKind::Measurements || kind == TTpfKind::Archive;
      const std::string_view sig = in_place ? chunks.TakeHead(4) : chunks.Take(4);
      if (sig.size() == 4) signature_ = sig;
    }
    size_ = TpfRecSize(signature_, kind);
    current_ = signature_ == kCurrentSignature;
  }
  ~TTpfReader() { chunks_.Close(); }
  const std::string& Signature() const { return signature_; }
  // Records of the current layout are taken as they stand, so they can be read
  // straight into their final storage (TakeInto); older ones are upgraded as taken.
  bool Current() const { return current_; }
  std::size_t RecordSize() const { return size_; }
  // Up to n whole records straight into dest (the current layout only): how many.
  std::size_t TakeInto(char* dest, std::size_t n) { return chunks_.TakeInto(dest, n, size_); }
  // How many records the file held when opened, and the bytes after the last of them.
  std::size_t Records() const { return chunks_.Size() > 4 ? (chunks_.Size() - 4) / size_ : 0; }
  std::size_t PieceSize() const { return chunks_.Size() > 4 ? (chunks_.Size() - 4) % size_ : 0; }
  // The errno of a file that could not be opened or read to its end, 0 while it reads.
  int Error() const { return chunks_.Error(); }
  // The next full record, and when asked its bytes as read, before the upgrade; false
  // at the end (a trailing piece is no record). The views hold until the next call.
  bool Next(std::string_view& rec, std::string_view* read = nullptr) {
    std::string_view recs[1];
    if (Take(1, recs, read) != 1) return false;
    rec = recs[0];
    return true;
  }
  // Up to n (at most 3) records at hand, not taken, each view holding until the next
  // call: the number of full records.
  int Peek(int n, std::string_view* recs) {
    const std::string_view bytes = chunks_.Peek(size_ * static_cast<std::size_t>(n));
    const int full = static_cast<int>(bytes.size() / size_);
    for (int i = 0; i < full; ++i) {
      recs[i] = bytes.substr(size_ * static_cast<std::size_t>(i), size_);
      if (!current_) recs[i] = Upgraded(i, recs[i]);
    }
    return full;
  }
  // Up to n (at most 3) records at once, each view holding until the next call, and
  // when asked their bytes as read: the number of full records taken.
  int Take(int n, std::string_view* recs, std::string_view* read = nullptr) {
    const std::string_view bytes = chunks_.Take(size_ * static_cast<std::size_t>(n));
    const int full = static_cast<int>(bytes.size() / size_);
    piece_.append(bytes.substr(size_ * static_cast<std::size_t>(full)));
    for (int i = 0; i < full; ++i) {
      recs[i] = bytes.substr(size_ * static_cast<std::size_t>(i), size_);
      if (read) read[i] = recs[i];
      if (!current_) recs[i] = Upgraded(i, recs[i]);
    }
    return full;
  }
  // What follows the last whole record taken (a file cut short inside a record): the
  // rest of a short Take, or what was not taken.
  std::string Rest() {
    std::string rest = std::move(piece_);
    piece_.clear();
    rest.append(chunks_.Take(size_));
    return rest;
  }

 private:
  std::string_view Upgraded(int i, std::string_view rec) {
    std::string& out = upgraded_[static_cast<std::size_t>(i)];
    out.assign(rec);
    UpgradeTpfRecord(kind_, signature_, out);
    return out;
  }

  TFileChunks& chunks_;
  TTpfKind kind_;
  std::string signature_;
  std::array<std::string, 3> upgraded_;
  std::string piece_;
  std::size_t size_ = 0;
  bool current_ = false;
};

// One read buffer for every plant file the program loads (on the one UI thread).
TFileChunks& LoadChunks() {
  static TFileChunks chunks;
  return chunks;
}

// A repair the load placed, with the children on either side of the place it took and
// their dates (none where there was none, or once ruled out as its links).
struct TLoadedRepair {
  TAgregat* Machine;
  TRemont* Repair;
  TDateValue Date;
  TDatedClass* Ahead = nullptr;
  TDatedClass* Behind = nullptr;
  TDateValue AheadDate = 0, BehindDate = 0;
};
// Kept from plant to plant like the read buffer: a list grown anew for each plant
// takes fresh pages from the system each time, which cost more than filling them.
std::vector<TLoadedRepair>& LoadedRepairs() {
  static std::vector<TLoadedRepair> repairs;
  return repairs;
}

// Few large reads: a system call costs much more than the copy of a record.
constexpr std::size_t kLoadRunRecords = 2048;
std::size_t g_load_run_records = kLoadRunRecords;

bool IsDeleted(std::string_view rec) { return !rec.empty() && rec[0] == kDeletedMark; }

// A measurement or repair record of zeros or blanks only, as a fault that fills a file
// leaves them: no record a save wrote, and nothing in it to keep.
bool IsBlankRecord(std::string_view rec) {
  for (const char c : rec)
    if (c != ' ' && c != '\0') return false;
  return true;
}

// The date text of a measurement or repair record (counted string of 8 at 5).
std::string_view DateOfRecord(std::string_view rec) {
  return rec.substr(6, std::min<std::size_t>(static_cast<std::uint8_t>(rec[5]), 8));
}

bool IsBlankText(std::string_view text) {
  for (const char c : text)
    if (c != ' ' && c != '\0') return false;
  return true;
}

// The marker of a measurement record (counted string of 1 at 14).
char MarkerOf(std::string_view rec) { return rec[14] == 0 ? '\0' : rec[15]; }

bool HasKeyOrDate(std::string_view rec) { return !IsBlankText(RecordKey(rec)) || !IsBlankText(DateOfRecord(rec)); }

// A record that can start a measurement: one with a key or a date, not marked as a
// second or third section. Any other (a head zeroed by a fault, a section whose head is
// gone) is no measurement and takes no record with it.
inline bool IsMeasurementHead(std::string_view rec) {
  const char marker = MarkerOf(rec);
  if (marker == kMarkerFoundation || marker == kMarkerExcess) return false;
  // Mostly a key whose first character tells.
  return (rec[1] != 0 && rec[2] != ' ' && rec[2] != '\0') || HasKeyOrDate(rec);
}

// Bytes 1 to 13 (the counted key and date) of two records the same.
bool SameKeyAndDateBytes(const char* x, const char* y) {
  std::uint64_t a, b, c, d;
  std::memcpy(&a, x + 1, 8);
  std::memcpy(&b, y + 1, 8);
  std::memcpy(&c, x + 6, 8);
  std::memcpy(&d, y + 6, 8);
  return a == b && c == d;
}

// Whether rec, after a head and the record before it (the head or its second section),
// is the head's next section. Every road that writes a section gives it its head's key
// and date, and the marker is one byte among them: a section is known by its key and
// date, each its head's or blank (a start zeroed by a fault, nothing of its own). One
// with another key or date is another measurement's record. One with a key or a date
// that repeats the record before it byte for byte is a copy of that record, not a
// section: a written section's marker always differs from the record's before it.
bool IsSectionOf(std::string_view head, std::string_view before, std::string_view rec) {
  // Mostly the head's key and date byte for byte (the counted strings at 1 and 5).
  if (!SameKeyAndDateBytes(rec.data(), head.data())) {
    const std::string_view key = RecordKey(rec), date = DateOfRecord(rec);
    const bool own_key = !IsBlankText(key), own_date = !IsBlankText(date);
    if ((own_key && key != RecordKey(head)) || (own_date && date != DateOfRecord(head))) return false;
    if (!own_key && !own_date) return true;
  }
  // Mostly another marker than the record's before it.
  if (rec[14] != before[14] || rec[15] != before[15]) return true;
  return std::memcmp(rec.data(), before.data(), rec.size()) != 0;
}

// The records of a measurement file carried aside are written after the file's
// measurements so that the next load sets each aside again: those a record after them
// cannot join first, in the order read, and then the heads whose sections were missing,
// each of which takes the record after it unless that one carries another key or date.
// In the order of their keys and then dates, a blank one before the others, each head
// is followed by one with another key or date, or by the file's end.
void OrderCarried(std::vector<std::string>& carried) {
  const auto lone_head = [](const std::string& unit) {
    if (unit.size() != sizeof(TZamerRec) || !IsMeasurementHead(unit)) return false;
    const char marker = MarkerOf(unit);
    return marker == kMarkerSecond || marker == kMarkerThird || marker == kMarkerBoth;
  };
  const auto heads = std::stable_partition(carried.begin(), carried.end(), std::not_fn(lone_head));
  const auto identity = [](std::string_view rec) {
    const std::string_view key = RecordKey(rec), date = DateOfRecord(rec);
    return std::make_tuple(!IsBlankText(key), key, !IsBlankText(date), date);
  };
  std::stable_sort(heads, carried.end(),
                   [&](const std::string& x, const std::string& y) { return identity(x) < identity(y); });
}

// The machines of the plant by key; the first of a key in workshop order wins, as
// TZavod::FindAgregat finds it. A machine's records follow each other, so the machine
// of the last record is kept while the key stays the same.
class TMachinesByKey {
 public:
  explicit TMachinesByKey(const std::vector<TAgregat*>& machines) {
    for (TAgregat* a : machines) by_key_.emplace(a->GetKey(), a);
  }
  TAgregat* Of(std::string_view rec) {
    const std::string_view key = RecordKey(rec);
    if (!looked_ || key != last_key_) {
      looked_ = true;
      last_key_.assign(key);
      const auto at = by_key_.find(last_key_);
      last_ = at == by_key_.end() ? nullptr : at->second;
    }
    return last_;
  }

 private:
  std::unordered_map<std::string, TAgregat*> by_key_;
  bool looked_ = false;
  std::string last_key_;
  TAgregat* last_ = nullptr;
};

}  // namespace

void SetLoadRunRecords(std::size_t records) { g_load_run_records = records ? records : kLoadRunRecords; }

bool TZavod::Load() {
  // What an interrupted save left is finished or dropped before anything is read; the
  // plant is read as it stands when that fails.
  RecoverZavodFiles(Dir());
  return LoadSettled();
}

bool TZavod::LoadSettled(TZavodDirFiles* dir) {
  try {
    if (dir) return LoadFrom(*dir, false);
    return LoadFrom(Dir(), false);
  } catch (const std::bad_alloc&) {
    FLoadProblem = TZavodDirProblem::TooLarge;
    return false;
  }
}

// The steps of a plant's load, over the plant's own records and the reader's state.
class TZavodLoader {
 public:
  TZavodLoader(TZavod& zavod, TZavodDirFiles& dir, bool old_data)
      : z_(zavod), dir_(dir), old_data_(old_data), chunks_(LoadChunks()) {}

  // 1. Machine units.
  bool Machines() {
    TTpfReader machines(chunks_, dir_, kPlantFiles[0], TTpfKind::Machines);
    z_.FSignature = machines.Signature();
    std::string_view rec, read;
    while (machines.Next(rec, &read)) {
      TMachineRec m = RecordFromBytes<TMachineRec>(rec);
      StateLettersToOem(m);
      if (m.Deleted == static_cast<std::uint8_t>(kDeletedMark)) continue;
      // Blank as read: the upgrade of an older layout writes the widened workshop name's
      // length into it.
      if (IsBlankRecord(read)) {
        ++blank_records_;
        continue;
      }
      const TNssArray* type = GlobalBase ? GlobalBase->FindNss(Text(m.TypeKey)) : nullptr;
      bool known = type && GlobalBase->FindGroup(Text(m.GroupCode));
      if (known) {
        const int elements = std::clamp(type->ElementCount(), 0, kMaxElements);
        for (int k = 0; k < elements && known; ++k)
          known = GlobalBase->FindNaim(m.Elements[static_cast<std::size_t>(k)].chars[0]) != nullptr;
      }
      if (!known) {
        ++dropped_;
        z_.FCarried.Machines.push_back(RecordToBytes(m));
        continue;
      }
      TZeh* zeh = ZehOf(m);
      if (!type->HasShaftDir() && m.ShaftFund.chars[0] != ' ') m.ShaftFund.chars[0] = ' ';
      auto machine = TAgregat::Create(m, zeh, z_.FTreeView, type);
      load_list_.push_back(machine.get());
      zeh->AppendAgregat(std::move(machine));
    }
    if (Unreadable(machines.Error())) return false;
    KeepCut(kMachinesFile, machines.Rest());
    machines_.emplace(z_.GetAllAgregats());
    return true;
  }

  // 2. Measurements (the archived ones are read first).
  bool Measurements(bool archived) {
    TTpfReader file(chunks_, dir_, archived ? kPlantFiles[2] : kPlantFiles[1],
                    archived ? TTpfKind::Archive : TTpfKind::Measurements);
    auto& carried = archived ? z_.FCarried.Archive : z_.FCarried.Current;
    // Each machine's list sized once for its share of both files, not grown record by
    // record; at most a pointer and a date a record in all.
    if (!load_list_.empty()) {
      std::size_t records = file.Records();
      if (archived) {
        std::error_code ec;
        const std::uintmax_t current = fs::file_size(FindFileNoCase(dir_, kPlantFiles[1]), ec);
        // One too large to be read is refused after this file: no room is made for it.
        if (!ec && current > 4 && current < MemoryReadLimit())
          records += (current - 4) / TpfRecSize(z_.FSignature, TTpfKind::Measurements);
      }
      const std::size_t share = records / load_list_.size() + 1;
      for (TAgregat* a : load_list_) a->ReserveItems(static_cast<std::size_t>(a->ItemCount()) + share);
    }
    out_of_place_ = 0;
    std::string cut = file.Current() && file.RecordSize() == sizeof(TZamerRec) ? ReadInPlace(file, archived, carried)
                                                                               : ReadUpgraded(file, archived, carried);
    if (Unreadable(file.Error())) return false;
    OrderCarried(carried);
    const int index = archived ? kArchiveFile : kCurrentFile;
    if (out_of_place_ > 0)
      out_of_place_files_ += (out_of_place_files_.empty() ? "" : ", ") + std::string(kPlantFiles[index]) + " (" +
                             std::to_string(out_of_place_) + ")";
    KeepCut(index, std::move(cut));
    return true;
  }

  // The further sections that follow a main record, as its marker says.
  struct TSections {
    bool Head, Second, Third;
    int Records() const { return 1 + Second + Third; }
  };
  // A record that is no measurement's head (a blank one among them) is one record,
  // whatever its marker's place holds: the record after it is the next main record.
  static TSections SectionsOf(std::string_view main_rec) {
    if (!IsMeasurementHead(main_rec)) return {false, false, false};
    const char marker = MarkerOf(main_rec);
    return {true, marker == kMarkerSecond || marker == kMarkerBoth, marker == kMarkerThird || marker == kMarkerBoth};
  }
  // How many of the n records at hand (at least one) make the measurement of the first,
  // whose sections are as given: the main record and the sections it announces, each
  // known as its section (IsSectionOf); the main record alone when one of them is not,
  // or when the file ends before it (what follows is then read as a main record
  // again). 0 when the records at hand end before that can be told and the file goes on.
  // rec(k) is the k-th of them.
  template <class TRecordAt>
  static std::size_t RecordsOfMeasurement(TSections sections, TRecordAt rec, std::size_t n, bool file_ends) {
    const std::size_t wanted = static_cast<std::size_t>(sections.Records());
    std::size_t size = 1;
    for (; size < wanted; ++size) {
      if (size == n) return file_ends ? 1 : 0;
      if (!IsSectionOf(rec(0), rec(size - 1), rec(size))) return 1;
    }
    return size;
  }

  // The records of the current layout read straight into their final storage, a run
  // of them at a time, so that each byte is copied once, by the system (who owns them
  // when: at the top of this file). Records whose measurement a run's end cut wait for
  // the next run. What the file's end cut, a measurement's whole records and the piece
  // after them, is given back as it stands.
  std::string ReadInPlace(TTpfReader& file, bool archived, std::vector<std::string>& carried) {
    constexpr std::size_t kRec = sizeof(TZamerRec);
    TRunLeft left;
    TMeasurementRecords waiting;  // records of earlier runs whose measurement is not yet told
    std::size_t taken = 0;
    std::string piece;
    for (bool more = true; more;) {
      // No more than the file holds, so that no room is left over at its end; one
      // more asked after the last finds a file that grew.
      const std::size_t rest = file.Records() > taken ? file.Records() - taken : 1;
      std::size_t room;
      char* run = TZamer::RecordRun(std::min(g_load_run_records, rest), room);
      left.Start(run, room);
      const std::size_t got = file.TakeInto(run, room);
      taken += got;
      more = got == room;
      // The system read the piece after the last whole record into the run, behind them.
      if (!more && taken == file.Records()) piece.assign(run + kRec * got, std::min(file.PieceSize(), kRec - 1));
      left.GiveBackFrom(got);
      std::size_t i = 0;
      for (;;) {
        // Mostly nothing waits and each measurement lies whole in the run.
        while (waiting.Count == 0 && i < got) {
          char* rec = run + kRec * i;
          const TSections sections = SectionsOf({rec, kRec});
          const auto in_run = [rec](std::size_t k) { return std::string_view(rec + kRec * k, kRec); };
          const std::size_t size = RecordsOfMeasurement(sections, in_run, got - i, !more);
          if (size == 0) break;
          i += size;
          left.Next = i;
          TMeasurementRecords records;
          for (; records.Count < size; ++records.Count) records.Rec[records.Count] = rec + kRec * records.Count;
          PlaceRecords(archived, sections, records, carried);
        }
        // The records at hand: those waiting, then the run's.
        const auto at = [&](std::size_t k) {
          return std::string_view(k < waiting.Count ? waiting.Rec[k] : run + kRec * (i + k - waiting.Count), kRec);
        };
        const std::size_t n = waiting.Count + got - i;
        if (n == 0) break;
        const TSections sections = SectionsOf(at(0));
        const std::size_t size = RecordsOfMeasurement(sections, at, n, !more);
        if (size == 0) {
          // The rest in the next run, or none at the end.
          while (i < got) waiting.Rec[waiting.Count++] = run + kRec * i++;
          left.Next = i;
          break;
        }
        TMeasurementRecords records;
        while (records.Count < size) {
          if (waiting.Count > 0) {
            records.Rec[records.Count++] = waiting.TakeFirst();
          } else {
            records.Rec[records.Count++] = run + kRec * i++;
            left.Next = i;
          }
        }
        PlaceRecords(archived, sections, records, carried);
      }
    }
    return piece;
  }
  // The records of one measurement read in place, until it takes them.
  struct TMeasurementRecords {
    char* Rec[3] = {};
    std::size_t Count = 0;
    TMeasurementRecords() = default;
    TMeasurementRecords(const TMeasurementRecords&) = delete;
    TMeasurementRecords& operator=(const TMeasurementRecords&) = delete;
    ~TMeasurementRecords() { GiveBack(); }
    char* TakeFirst() noexcept {
      char* first = Rec[0];
      std::copy(Rec + 1, Rec + Count, Rec);
      Rec[--Count] = nullptr;
      return first;
    }
    void GiveBack() noexcept {
      for (std::size_t k = 0; k < Count; ++k)
        if (Rec[k]) TZamer::ReleaseRecord(Rec[k]);
      Count = 0;
    }
  };
  // The part of a run not yet handed on.
  struct TRunLeft {
    char* Run = nullptr;
    std::size_t Next = 0, End = 0;
    TRunLeft() = default;
    TRunLeft(const TRunLeft&) = delete;
    TRunLeft& operator=(const TRunLeft&) = delete;
    ~TRunLeft() { GiveBackFrom(Next); }
    // A new run, the last one handed on whole.
    void Start(char* run, std::size_t records) noexcept {
      Run = run;
      Next = 0;
      End = records;
    }
    void GiveBackFrom(std::size_t from) noexcept {
      for (std::size_t k = from; k < End; ++k) TZamer::ReleaseRecord(Run + k * sizeof(TZamerRec));
      End = std::min(End, from);
    }
  };
  void PlaceRecords(bool archived, TSections sections, TMeasurementRecords& records,
                    std::vector<std::string>& carried) {
    std::string_view secs[3];
    for (std::size_t k = 0; k < records.Count; ++k) secs[k] = {records.Rec[k], sizeof(TZamerRec)};
    Place(archived, sections, static_cast<int>(records.Count), secs, records.Rec, carried);
  }
  // Storage for the measurements read in place, taken from their pool a run at a time.
  class TZamerStorage {
   public:
    ~TZamerStorage() {
      for (; left_ > 0; --left_, next_ += stride_) TZamer::FreeStorage(next_);
    }
    void* Take() {
      if (left_ == 0) next_ = TZamer::StorageRun(256, left_, stride_);
      --left_;
      return std::exchange(next_, next_ + stride_);
    }

   private:
    char* next_ = nullptr;
    std::size_t left_ = 0, stride_ = 0;
  };
  TZamerStorage storage_;

  // Records of an older layout, each upgraded as it is taken; what the file's end cut is
  // given back as it stands.
  std::string ReadUpgraded(TTpfReader& file, bool archived, std::vector<std::string>& carried) {
    std::string_view recs[3];
    for (int n; (n = file.Peek(3, recs)) > 0;) {
      // Fewer than asked only at the file's end.
      const TSections sections = SectionsOf(recs[0]);
      const int size = static_cast<int>(RecordsOfMeasurement(
          sections, [&](std::size_t k) { return recs[k]; }, static_cast<std::size_t>(n), n < 3));
      file.Take(size, recs);
      Place(archived, sections, size, recs, nullptr, carried);
    }
    return file.Rest();
  }

  // The measurement of a main record and the further sections it announces into its
  // machine's list, or carried as it stands; a deleted one is dropped with its
  // sections. A record that is no measurement (no head, or a head whose sections do not
  // follow) is carried alone and named. Records read in place come with their storage,
  // which the measurement takes (each set to null).
  void Place(bool archived, TSections sections, int wanted, const std::string_view* secs, char** records,
             std::vector<std::string>& carried) {
    if (IsDeleted(secs[0])) return;
    if (!sections.Head && IsBlankRecord(secs[0])) {
      ++blank_records_;
      return;
    }
    if (!sections.Head || wanted < sections.Records()) {
      carried.emplace_back(secs[0]);
      ++out_of_place_;
      return;
    }
    const TDateValue date = ParseDateKey(DateOfRecord(secs[0]));
    TAgregat* machine = machines_->Of(secs[0]);
    const int at = machine ? machine->FindDateIndex(true, date) : -1;
    if (at < 0) {
      // A record, upgraded or not, is exactly its section's bytes.
      std::string& r = carried.emplace_back();
      r.reserve(static_cast<std::size_t>(wanted) * sizeof(TZamerRec));
      for (int k = 0; k < wanted; ++k) r.append(secs[k]);
      return;
    }
    const std::string_view sec2 = sections.Second ? secs[1] : std::string_view();
    const std::string_view sec3 = sections.Third ? secs[wanted - 1] : std::string_view();
    std::unique_ptr<TZamer> zamer;
    if (records) {
      zamer =
          TZamer::CreateOver(storage_.Take(), z_.FTreeView, machine, archived, date, records[0],
                             sections.Second ? records[1] : nullptr, sections.Third ? records[wanted - 1] : nullptr);
      std::fill_n(records, 3, nullptr);  // those it did not take are none already
    } else {
      zamer = TZamer::Create(z_.FTreeView, TZamerBytes{archived, secs[0], sec2, sec3, date}, machine);
    }
    machine->AddZamerAt(at, std::move(zamer));
  }

  // 3. Repairs.
  bool Repairs() {
    TTpfReader file(chunks_, dir_, kPlantFiles[3], TTpfKind::Repairs);
    repairs_.clear();
    repairs_.reserve(file.Records());
    TRepairRun run;
    std::string_view rec;
    while (file.Next(rec)) {
      if (IsDeleted(rec)) continue;
      if (IsBlankRecord(rec)) {
        ++blank_records_;
        continue;
      }
      TAgregat* machine = machines_->Of(rec);
      const TRemontRec r = RecordFromBytes<TRemontRec>(rec);
      const TDateValue date = ParseDateKey(DateOfRecord(rec));
      // A machine's repairs mostly follow each other in date order: those go in at once.
      if (run.Count > 0 && (machine != run.Machine || !(run.Last < date) || run.Count == run.Repairs.size()))
        run.Place();
      const int at = machine ? machine->FindDateIndex(false, date) : -1;
      if (at < 0) {
        z_.FCarried.Repairs.emplace_back(rec);
        continue;
      }
      TLoadedRepair placed{machine, nullptr, date};
      if (at > 0) {
        placed.Ahead = machine->GetItem(at - 1);
        placed.AheadDate = machine->GetItemDate(at - 1);
      }
      if (at < machine->ItemCount()) {
        placed.Behind = machine->GetItem(at);
        placed.BehindDate = machine->GetItemDate(at);
      }
      std::unique_ptr<TRemont> repair = TRemont::Create(z_.FTreeView, r, machine, date);
      placed.Repair = repair.get();
      repairs_.push_back(placed);
      run.Add(machine, at, std::move(repair), date);
    }
    run.Place();
    if (Unreadable(file.Error())) return false;
    KeepCut(kRepairsFile, file.Rest());
    return true;
  }
  // Repairs of one machine in ascending date order, read and not yet in its list, each
  // with the index its date check found in the list without them. A repair whose date
  // does not follow the last one's puts the run in first, so no two of a run share a
  // date and every index still holds when they go in.
  struct TRepairRun {
    TAgregat* Machine = nullptr;
    TDateValue Last = 0;
    std::size_t Count = 0;
    std::array<int, 16> At{};
    std::array<std::unique_ptr<TRemont>, 16> Repairs;
    void Add(TAgregat* machine, int at, std::unique_ptr<TRemont> repair, TDateValue date) {
      Machine = machine;
      Last = date;
      At[Count] = at;
      Repairs[Count++] = std::move(repair);
    }
    void Place() {
      if (Count > 0) Machine->AddRemontsAt(At.data(), Repairs.data(), Count);
      Count = 0;
    }
  };

  // 4. Each repair linked to the measurements on either side of it.
  // A machine's children are in date order, a repair before a measurement of its own
  // date: the measurement before a repair can only be the child just ahead of it, the
  // one after it the child just behind it. Those are the children on either side of
  // the place the repair took, unless a repair placed later came between: its date
  // then lies between theirs and this one's, so the date checks against the
  // neighbouring repairs rule the link out, as they would for the repair itself.
  void LinkRepairs() {
    std::sort(repairs_.begin(), repairs_.end(), [](const TLoadedRepair& x, const TLoadedRepair& y) {
      return x.Machine != y.Machine ? std::less<>()(x.Machine, y.Machine) : x.Date < y.Date;
    });
    // Every child here was made by this load, so the kind tells the class.
    const auto measurement = [](TDatedClass* c) { return c && c->IsMeasurement() ? static_cast<TZamer*>(c) : nullptr; };
    for (std::size_t i = 0; i < repairs_.size(); ++i) {
      TLoadedRepair& r = repairs_[i];
      const TDateValue date = r.Date;
      const TDateValue prev = i > 0 && repairs_[i - 1].Machine == r.Machine ? repairs_[i - 1].Date : kBeforeEveryDate;
      const TDateValue next =
          i + 1 < repairs_.size() && repairs_[i + 1].Machine == r.Machine ? repairs_[i + 1].Date : kAfterEveryDate;
      const TDateValue ahead = r.AheadDate, behind = r.BehindDate;
      if (r.Ahead && !((old_data_ ? prev < ahead : prev <= ahead) && ahead < date)) r.Ahead = nullptr;
      if (r.Behind && !(date <= behind && behind < next)) r.Behind = nullptr;
      r.Repair->SetZamers(measurement(r.Ahead), measurement(r.Behind));
    }
    repairs_.clear();  // the room stays for the next plant
  }

  // 5. Derived data: the states come from each machine's newest measurement.
  void DerivedData() {
    const bool oldest = z_.FSignature == "A101";
    for (TAgregat* a : load_list_) {
      a->SetLoaded(true);
      if (old_data_) continue;
      if (oldest)
        a->Refresh();
      else
        a->RecalcPointStates();
    }
  }

  // 6. Workshops without machines; one that cannot be opened is passed over, but one
  // that is no file or too large to read is a damaged plant.
  bool EmptyWorkshops() {
    const std::optional<fs::path> shops = dir_.Entry(kEmptyShopsFile);
    if (!shops) return true;
    auto text = ReadWholeFile(*shops);
    const int shops_err = text ? 0 : errno;
    if ((shops_err == ENOTSUP || shops_err == EFBIG || shops_err == ENOMEM) && Unreadable(shops_err)) return false;
    if (!text) return true;
    std::size_t from = 0;
    while (from < text->size()) {
      std::size_t end = text->find('\n', from);
      if (end == std::string::npos) end = text->size();
      std::string line = text->substr(from, end - from);
      from = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (TrimBlanks(line, 3).empty()) continue;
      const std::string name = TrimToWidth(line, kZehNameWidth);
      if (!z_.FindZeh(name)) z_.AddZeh(std::make_unique<TZeh>(name, &z_, z_.FTreeView));
    }
    return true;
  }

  // 7. Old versions are written back in the current one, and files that held blank
  // records without them; records left aside are carried as they are and do not call
  // for a save.
  void MarkModified() { z_.FModified = !old_data_ && (z_.FSignature != kCurrentSignature || blank_records_ > 0); }

  // 8. The machine units left aside for an unknown type, group or element, the blank
  // records dropped, the measurement records that are no measurement (by file) and the
  // files cut short inside a record, said once.
  void SayDropped() {
    std::string text;
    const auto say = [&](const std::string& head, const std::string& what, const std::string& tail) {
      text += (text.empty() ? "" : "\n") + head + what + LangText(1, 48) + z_.FName + tail;
    };
    if (dropped_ > 0) say(LangText(1, 47), std::to_string(dropped_), LangText(1, 49));
    if (blank_records_ > 0) say(LangText(9, 24), std::to_string(blank_records_), LangText(9, 25));
    if (!out_of_place_files_.empty()) say(LangText(16, 13), out_of_place_files_, LangText(21, 1));
    if (!cut_files_.empty()) say(LangText(9, 26), cut_files_, LangText(21, 14));
    if (text.empty()) return;
    LangMessageDlg(text, mtError, mbOK | mbHelp, 35);
    if (!old_data_)
      if (TUiHost* host = UiHost()) host->ProcessMessages();
  }

 private:
  static std::string_view Text(const auto& field) {
    return {field.chars.data(), std::min<std::size_t>(field.len, field.chars.size())};
  }
  // The machines of a workshop follow each other, so the workshop of the last machine
  // is kept while the name stays the same: the look-up by the upper-cased name costs a
  // fifth of a load's instructions when made for every machine.
  TZeh* ZehOf(const TMachineRec& m) {
    const std::string name = OemToAnsiStr(m.ZehName.Get());
    if (zeh_ && name == zeh_name_) return zeh_;
    zeh_name_ = name;
    zeh_ = z_.FindZeh(name);
    if (!zeh_) {
      auto created = std::make_unique<TZeh>(name, &z_, z_.FTreeView);
      zeh_ = created.get();
      z_.AddZeh(std::move(created));
    }
    return zeh_;
  }
  TZeh* zeh_ = nullptr;
  std::string zeh_name_;

  // The bytes after a file's last whole record, carried as they are and named.
  void KeepCut(int file, std::string cut) {
    if (cut.empty()) return;
    cut_files_ += (cut_files_.empty() ? "" : ", ") + std::string(kPlantFiles[file]);
    z_.FCarried.Cut[static_cast<std::size_t>(file)] = std::move(cut);
  }
  std::string cut_files_;

  // A plant of the base read in part would be saved in part: a file that cannot be
  // read whole sets the plant aside.
  bool Unreadable(int err) {
    if (old_data_ || err == 0) return false;
    z_.FLoadProblem = ZavodDirProblemOf(err);
    if (z_.FLoadProblem == TZavodDirProblem::None) z_.FLoadProblem = TZavodDirProblem::Access;
    return true;
  }

  TZavod& z_;
  TZavodDirFiles& dir_;
  const bool old_data_;
  TFileChunks& chunks_;
  std::vector<TAgregat*> load_list_;
  std::vector<TLoadedRepair>& repairs_ = LoadedRepairs();
  int dropped_ = 0, blank_records_ = 0;
  int out_of_place_ = 0;  // of the measurement file being read
  std::string out_of_place_files_;
  std::optional<TMachinesByKey> machines_;
};

bool TZavod::LoadFrom(const fs::path& dir, bool old_data) {
  TZavodDirFiles files(dir);
  return LoadFrom(files, old_data);
}

bool TZavod::LoadFrom(TZavodDirFiles& dir, bool old_data) {
  TZavodLoader load(*this, dir, old_data);
  if (!load.Machines() || !load.Measurements(true) || !load.Measurements(false) || !load.Repairs()) return false;
  load.LinkRepairs();
  load.DerivedData();
  if (!load.EmptyWorkshops()) return false;
  load.MarkModified();
  load.SayDropped();
  return true;
}

}  // namespace tarnel
