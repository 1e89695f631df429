#pragma once
// The import from the Belvar instrument's database: its readings, grouped by train,
// become one import record per train (the train's readings of its first day).
//
// The instrument keeps them in SQL Server Compact (".sdf"), which nothing on Linux
// reads; here the rows come from a SQLite file instead. It must hold a table or view
// named `belvar_readings` with the columns O_TRAIN_ID (integer), O_TRAIN_NAME (text),
// O_DATA_DATE (ISO date text "YYYY-MM-DD[ HH:MM:SS]"), O_POINT_NAME (text) and
// O_DATA_D_TITLE (text). Rows are read in the view's order (a table's in rowid
// order): each train's rows together, the day to import first.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "import/import_record.h"

namespace tarnel {

inline constexpr const char* kBelvarView = "belvar_readings";

// One row of the readings; texts in the Windows code page.
struct TBelvarRow {
  std::int64_t TrainId = 0;
  std::string TrainName;
  int Year = 0, Month = 0, Day = 0;  // the date part of O_DATA_DATE
  std::string PointName;
  std::string ValueText;
};

// A failure while rows are read: what went wrong, in the database's words, or the
// O_DATA_DATE text that is no date (Windows code page).
struct TBelvarReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
  std::string BadDate;
};

// The rows of the readings in order. Next gives false after the last row and throws
// TBelvarReadError when a row cannot be read.
class TBelvarRowSource {
 public:
  virtual ~TBelvarRowSource() = default;
  virtual bool Next(TBelvarRow& row) = 0;
};

// The rows of `belvar_readings` in a SQLite file, opened read-only; null with the
// error when the file cannot be opened or holds no such table or view.
std::unique_ptr<TBelvarRowSource> OpenBelvarSqlite(const std::string& path, std::string& error);

// Point number 1..14 and direction 1..3 of a point name ("12В", "Т3п"); nothing when
// the row is unusable.
struct TBelvarPoint {
  int point = 0, direction = 0;
};
std::optional<TBelvarPoint> ParseBelvarPoint(const std::string& name);
// The reading of a value text ("3,4 мм/с", "2.5"): tenths, or nothing when the
// text holds no number or one outside 0..1000 (a leading minus counts).
std::optional<std::int16_t> ParseBelvarValue(const std::string& text);

// Why a reading stopped early.
enum class TBelvarStop { None, Rows, Records, BadDate, Source };

struct TBelvarResult {
  int Count = 0;        // records appended
  bool Failed = false;  // reading stopped early
  TBelvarStop Stop = TBelvarStop::None;
  std::int64_t Bound = 0;  // the bound passed (Rows, Records)
  std::string Error;       // the date text (BadDate), the database's words (Source); Windows code page
};
// Why the reading stopped, in the interface language (Windows code page).
std::string BelvarStopText(const TBelvarResult& r);

// No instrument's database comes near this many rows; a view that does (an endless
// query) is read no further.
inline constexpr std::int64_t kBelvarRowLimit = 20'000'000;
// Nor near this many trains: each takes a record of the import list, and this many
// take some 200 MB; a view of more is read no further.
inline constexpr std::int64_t kBelvarRecordLimit = 1'000'000;

// Told the rows read so far, every kBelvarProgressStep rows.
using TBelvarProgress = std::function<void(std::int64_t rows)>;
inline constexpr std::int64_t kBelvarProgressStep = 10'000;

// Reads all trains from the source into the collector's records: one record per run
// of a train's rows, from the rows of the run's first day. Past row_limit rows or
// record_limit records the reading stops as failed, the records made so far kept.
TBelvarResult ReadTrains(TBelvarRowSource& source, TImportCollector& collector, const TBelvarProgress& progress = {},
                         std::int64_t row_limit = kBelvarRowLimit, std::int64_t record_limit = kBelvarRecordLimit);

// Whether the path names the instrument's own ".sdf" database, which is not read.
bool IsSdfFile(const std::string& path);

}  // namespace tarnel
