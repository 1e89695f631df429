/*
 * Reads the instrument's readings from a SQLite view and turns them into import records.
 * TSqliteRows steps a prepared SELECT and converts each row's texts to the Windows code page.
 * TCursor holds the current row, counts rows and turns any read failure into a stop reason.
 * BuildBelvarRecords consumes one run of rows that share a train and a date and makes one record
 * from it. ReadTrains repeats that and skips the rest of each train's rows; ParseBelvarPoint and
 * ParseBelvarValue decide which rows count, and BelvarStopText words the stop.
 */
#include "import/belvar_import.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "import/link/reading_model.h"
#include "plantdb/lang_texts.h"
#include "platform/text/codepage.h"

namespace tarnel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Direction of a letter in the Windows code page or Latin: В/V vertical, П/H
// transverse, О/A axial; 0 for any other character.
int DirectionOf(unsigned char c) {
  // Both cases of each letter give the same direction.
  switch (c) {
    case 0xC2:
    case 0xE2:
    case 'V':
    case 'v':
      return 1;
    case 0xCF:
    case 0xEF:
    case 'H':
    case 'h':
      return 2;
    case 0xCE:
    case 0xEE:
    case 'A':
    case 'a':
      return 3;
    default:
      return 0;
  }
}

class TSqliteRows final : public TBelvarRowSource {
 public:
  TSqliteRows(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  // The statement is finalized before the connection is closed, because SQLite does not release a
  // connection while statements on it remain unfinalized.
  ~TSqliteRows() override {
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  // Columns are read by position, in the order of the SELECT in OpenBelvarSqlite; any step result
  // other than a row or the end throws.
  bool Next(TBelvarRow& row) override {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) throw TBelvarReadError(sqlite3_errmsg(db_));
    row.TrainId = sqlite3_column_int64(st_, 0);
    row.TrainName = Text(1);
    const std::string date = Text(2);
    if (!ParseDate(date, row)) {
      // BadDate is set so that TCursor reports a BadDate stop with the date text instead of a
      // database error.
      TBelvarReadError e("O_DATA_DATE \"" + date + "\" is not a date");
      e.BadDate = date;
      throw e;
    }
    row.PointName = Text(3);
    row.ValueText = Text(4);
    return true;
  }

 private:
  // A NULL column gives an empty text.
  std::string Text(int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    return p ? Utf8ToCp1251(p) : std::string();
  }
  // "YYYY-MM-DD", optionally followed by a time; only the date counts.
  static bool ParseDate(const std::string& s, TBelvarRow& row) {
    // Only the first ten characters are checked: dashes at positions 4 and 7, digits everywhere
    // else.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
      if (!IsDigit(s[static_cast<std::size_t>(i)])) return false;
    // A time may follow only after a space or a 'T'; any other eleventh character rejects the
    // date.
    if (s.size() > 10 && s[10] != ' ' && s[10] != 'T') return false;
    row.Year = std::atoi(s.substr(0, 4).c_str());
    row.Month = std::atoi(s.substr(5, 2).c_str());
    row.Day = std::atoi(s.substr(8, 2).c_str());
    // Only the ranges are checked: month 1..12, and day 1..31 for any month.
    return row.Month >= 1 && row.Month <= 12 && row.Day >= 1 && row.Day <= 31;
  }
  sqlite3* db_;
  sqlite3_stmt* st_;
};

// The query's current row, one ahead of the reader. A row that cannot be read ends
// the rows; the record it would have followed is still complete.
struct TCursor {
  TBelvarRowSource& source;
  const TBelvarProgress& progress;
  // Rows beyond this count end the reading with stop Rows.
  std::int64_t limit;
  TBelvarRow row;
  bool eof = false;
  TBelvarStop stop = TBelvarStop::None;
  std::string error;
  std::int64_t rows = 0;
  void Advance() {
    try {
      eof = !source.Next(row);
    } catch (const TBelvarReadError& e) {
      eof = true;
      stop = e.BadDate.empty() ? TBelvarStop::Source : TBelvarStop::BadDate;
      error = e.BadDate.empty() ? Utf8ToCp1251(e.what()) : e.BadDate;
      return;
    } catch (const std::exception& e) {
      eof = true;
      stop = TBelvarStop::Source;
      error = Utf8ToCp1251(e.what());
      return;
    }
    if (eof) return;
    // The row past the limit is counted but not used: with limit 3 the fourth row sets eof and
    // stop Rows.
    if (++rows > limit) {
      eof = true;
      stop = TBelvarStop::Rows;
      return;
    }
    // With the step at 10000 the callback hears 10000, 20000 and so on, and only when one is set.
    if (rows % kBelvarProgressStep == 0 && progress) progress(rows);
  }
};

// One record from the rows at the cursor that share its train and date; the cursor
// stays on the first row it did not use. True when the record was appended.
bool BuildBelvarRecords(TCursor& c, TImportCollector& collector) {
  TImportRecord r;
  r.Number = static_cast<std::int32_t>(c.row.TrainId);
  // Names longer than 32 bytes are cut.
  r.Name.Set(c.row.TrainName.substr(0, 32));
  const std::int64_t train = c.row.TrainId;
  const int y = c.row.Year, m = c.row.Month, d = c.row.Day;
  r.Day = static_cast<std::uint8_t>(d);
  r.Month = static_cast<std::uint8_t>(m);
  // Only the last two digits of the year are kept.
  r.Year = static_cast<std::uint8_t>(y % 100);
  bool filled = false;
  // Rows with an unusable point or value are still consumed, so the run ends only at the first row
  // of another train or date.
  while (!c.eof && c.row.TrainId == train && c.row.Year == y && c.row.Month == m && c.row.Day == d) {
    const std::optional<TBelvarPoint> p = ParseBelvarPoint(c.row.PointName);
    const std::optional<std::int16_t> v = p ? ParseBelvarValue(c.row.ValueText) : std::nullopt;
    if (p && v) {
      // A later row for the same point and direction overwrites the earlier one.
      r.Values[static_cast<std::size_t>(ImportValueIndex(p->point, p->direction))] = *v;
      filled = true;
    }
    c.Advance();
  }
  // A run without any usable row adds no record and returns false.
  if (filled) collector.Records.push_back(r);
  return filled;
}

}  // namespace

std::unique_ptr<TBelvarRowSource> OpenBelvarSqlite(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // Read-only: the other product's file is never changed.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite leaves the handle null only when it could not allocate it, and closing a null handle
    // does nothing, so the close below serves both cases.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_stmt* st = nullptr;
  const std::string sql =
      std::string("SELECT O_TRAIN_ID, O_TRAIN_NAME, O_DATA_DATE, O_POINT_NAME, O_DATA_D_TITLE FROM ") + kBelvarView;
  // Preparing fails when the file holds no table or view of that name or lacks one of the columns.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  // The row source now owns both the connection and the statement.
  return std::make_unique<TSqliteRows>(db, st);
}

std::optional<TBelvarPoint> ParseBelvarPoint(const std::string& name) {
  std::size_t i = 0;
  std::string digits;
  // Collects only the first run of digits: in "P12v3" the digits are "12" and the search for a
  // direction starts at 'v'.
  for (; i < name.size(); ++i) {
    if (IsDigit(name[i]))
      digits += name[i];
    else if (!digits.empty())
      break;
  }
  if (digits.empty()) return std::nullopt;
  int point = 0;
  // A digit run too long for an int fails here and gives nothing.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), point);
  if (ec != std::errc() || point < 1 || point > 14) return std::nullopt;
  // A direction letter before the digits is not seen: "V12" gives nothing, while "12 v" gives
  // point 12, direction 1.
  for (; i < name.size(); ++i)
    if (const int d = DirectionOf(static_cast<unsigned char>(name[i]))) return TBelvarPoint{point, d};
  return std::nullopt;
}

std::optional<std::int16_t> ParseBelvarValue(const std::string& text) {
  std::string s;
  bool any = false;  // something collected, the sign included
  // Characters before the number are skipped; after it, the first other character ends it, so "3,4
  // mm" becomes "3.4". A minus counts only before anything else: "--5" stops at the second minus
  // with "-" alone, which then fails to parse.
  for (char ch : text) {
    if (IsDigit(ch))
      s += ch;
    else if (ch == '.' || ch == ',')
      s += '.';
    else if (ch == '-' && !any)
      s += '-';
    else if (any)
      break;
    else
      continue;
    any = true;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole collected text must parse: "1.2.3" parses only "1.2" and is rejected.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  // Written negated so that any value not within 0..1000 is rejected, negatives included.
  if (!(v >= 0 && v <= 1000)) return std::nullopt;
  std::int16_t tenths = 0;
  if (!ValueToTenths(v, tenths)) return std::nullopt;
  return tenths;
}

TBelvarResult ReadTrains(TBelvarRowSource& source, TImportCollector& collector, const TBelvarProgress& progress,
                         std::int64_t row_limit, std::int64_t record_limit) {
  TBelvarResult res;
  TCursor c{source, progress, row_limit};
  std::int64_t last = -1;
  try {
    // Loads the first row; a source without rows leaves eof set and makes no records.
    c.Advance();
    while (!c.eof) {
      // The rows of the train whose record was just built, its later days, are skipped; a train
      // whose first day gave no record is skipped the same way.
      if (c.row.TrainId == last) {
        c.Advance();
        continue;
      }
      // Checked before a record is built, so exactly record_limit records can be made before the
      // reading stops.
      if (res.Count >= record_limit) {
        c.stop = TBelvarStop::Records;
        res.Bound = record_limit;
        break;
      }
      last = c.row.TrainId;
      if (BuildBelvarRecords(c, collector)) ++res.Count;
    }
  } catch (const std::exception& e) {
    c.stop = TBelvarStop::Source;
    c.error = Utf8ToCp1251(e.what());
  }
  // The cursor sets the Rows stop but does not know the bound, so the bound is filled in here.
  if (c.stop == TBelvarStop::Rows) res.Bound = row_limit;
  res.Stop = c.stop;
  res.Failed = c.stop != TBelvarStop::None;
  res.Error = c.error;
  return res;
}

std::string BelvarStopText(const TBelvarResult& r) {
  switch (r.Stop) {
    case TBelvarStop::None:
      break;
    case TBelvarStop::Rows:
      return FormatLinkText(LangText(32, 25), {std::to_string(r.Bound)});
    case TBelvarStop::Records:
      return FormatLinkText(LangText(32, 26), {std::to_string(r.Bound)});
    case TBelvarStop::BadDate:
      return FormatLinkText(LangText(32, 27), {r.Error});
    case TBelvarStop::Source:
      return r.Error;
  }
  // No stop gives an empty text.
  return {};
}

bool IsSdfFile(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // The extension is compared without regard to case, so "DATA.SDF" counts.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".sdf";
}

}  // namespace tarnel
