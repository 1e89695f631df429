// The other product's database: its readings read from a SQLite file into one
// import record per run of a train's rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "import/belvar_import.h"
#include "plantdb/lang_texts.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// One row of the source table. The constructor binds these pointers with SQLITE_STATIC, so each
// text must outlive the step of its row, which string literals do.
struct Row {
  long long train;
  const char* name;  // UTF-8, as SQLite keeps text
  const char* date;
  const char* point;
  const char* value;
};

// Builds a SQLite file in its own temporary directory, holding one table with the five columns the
// import reads, filled from the given rows.
class BelvarFile {
 public:
  // The table name can be changed to make a file without the table the import expects, as the
  // refusal test does.
  explicit BelvarFile(const std::vector<Row>& rows, const char* table = "belvar_readings") {
    path_ = dir_ / "belvar.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    const std::string create = std::string("CREATE TABLE ") + table +
                               " (O_TRAIN_ID INTEGER, O_TRAIN_NAME TEXT, O_DATA_DATE TEXT, O_POINT_NAME TEXT,"
                               " O_DATA_D_TITLE TEXT)";
    EXPECT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string insert = std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?, ?)";
    sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
    for (const Row& r : rows) {
      sqlite3_bind_int64(st, 1, r.train);
      sqlite3_bind_text(st, 2, r.name, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, r.date, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 4, r.point, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 5, r.value, -1, SQLITE_STATIC);
      EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
      // The reset lets the prepared statement run again for the next row, and the next pass's
      // binds replace every parameter.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  std::string Path() const { return path_.string(); }

 private:
  tarnel::test::TTempDir dir_{"tarnel_belvar"};
  fs::path path_;
};

// Opens the file, reads every train into a collector and checks that the reported count equals the
// records collected. An open failure is recorded and gives no records. The result is copied out
// only when a pointer is given.
std::vector<TImportRecord> ReadAll(const BelvarFile& f, TBelvarResult* result = nullptr) {
  std::string error;
  auto rows = OpenBelvarSqlite(f.Path(), error);
  EXPECT_TRUE(rows) << error;
  TImportCollector c;
  if (!rows) return {};
  const TBelvarResult r = ReadTrains(*rows, c);
  if (result) *result = r;
  EXPECT_EQ(r.Count, static_cast<int>(c.Records.size()));
  return c.Records;
}

// Looks values up through the import's own index, so the tests do not depend on how a record lays
// out its values.
std::int16_t At(const TImportRecord& r, int point, int direction) {
  return r.Values[static_cast<std::size_t>(ImportValueIndex(point, direction))];
}

TEST(BelvarImport, PointNamesAndValueTexts) {
  struct Case {
    const char* name_utf8;
    int point, direction;  // 0: skipped
  };
  // Names are converted to CP1251 before parsing. A point number followed by a direction letter is
  // taken, and "Т3п" also passes with its leading Т. The Latin o in "1o" is refused while the
  // Cyrillic о gives 3. В before the number, point 0, point 15, a lone letter and an overlong
  // number are refused.
  const Case points[] = {{"12В", 12, 1}, {"Т3п", 3, 2}, {"1о", 1, 3},          {"1o", 0, 0},
                         {"В3", 0, 0},   {"15О", 0, 0}, {"0V", 0, 0},          {"7 h", 7, 2},
                         {"2A", 2, 3},   {"П", 0, 0},   {"99999999999V", 0, 0}};
  for (const Case& c : points) {
    const auto p = ParseBelvarPoint(Utf8ToCp1251(c.name_utf8));
    if (c.point == 0) {
      EXPECT_FALSE(p) << c.name_utf8;
    } else {
      ASSERT_TRUE(p) << c.name_utf8;
      EXPECT_EQ(p->point, c.point) << c.name_utf8;
      EXPECT_EQ(p->direction, c.direction) << c.name_utf8;
    }
  }
  struct Value {
    const char* text_utf8;
    int tenths;  // -1: skipped
  };
  // Values come in tenths, rounded half to even: "7,25" gives 72, "0,05" gives 0 and "0,15" gives
  // 2. A comma or a point marks the decimals, leading text is skipped, and "3-4" reads as 30.
  // Negative values, values above 1000, empty text, "abc" and "1.2.3" are refused, while "-0"
  // reads as 0.
  const Value values[] = {{"3,4 мм/с", 34}, {"2.5", 25},     {"1001", -1}, {"0", 0},    {"1000", 10000},
                          {"-2,5", -1},     {"мм 7,25", 72}, {"", -1},     {"abc", -1}, {"1.2.3", -1},
                          {"0,05", 0},      {"0,15", 2},     {"3-4", 30},  {"-0", 0}};
  for (const Value& v : values) {
    const auto t = ParseBelvarValue(Utf8ToCp1251(v.text_utf8));
    if (v.tenths < 0)
      EXPECT_FALSE(t) << v.text_utf8;
    else
      EXPECT_EQ(t.value_or(-1), v.tenths) << v.text_utf8;
  }
}

TEST(BelvarImport, OneRecordPerRunOfATrainFromItsFirstDay) {
  // Consecutive rows with the same train id form a run, and each run with a usable value makes one
  // record dated by its first row. Train 8's run has no usable value, so it makes no record.
  const BelvarFile f({
      {7, "Поезд 7", "2024-03-05 10:00:00", "1В", "3,4"},
      {7, "Поезд 7", "2024-03-05 10:01:00", "1П", "2.5"},
      {7, "Поезд 7", "2024-03-05 10:02:00", "1В", "4"},                            // overwrites 1В
      {7, "Поезд 7", "2024-03-05 10:03:00", "В3", "9"},                            // letter before the number
      {7, "Поезд 7", "2024-03-06 09:00:00", "2В", "5"},                            // a later day of the train
      {8, "Train with a name longer than thirty-two", "2023-12-31", "14a", "-1"},  // negative: skipped
      {8, "x", "2023-12-31", "15V", "1"},                                          // the same run, unusable
      {9, "B", "2024-01-02", "5A", "0"},
      {7, "Поезд 7", "2024-03-07", "3h", "1,25"},  // the train again after another
  });
  const std::vector<TImportRecord> rs = ReadAll(f);
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].Number, 7);
  EXPECT_EQ(rs[0].Name.Get(), Utf8ToCp1251("Поезд 7"));
  EXPECT_EQ(rs[0].Day, 5);
  EXPECT_EQ(rs[0].Month, 3);
  // The year is kept as two digits: 2024 gives 24.
  EXPECT_EQ(rs[0].Year, 24);
  EXPECT_EQ(At(rs[0], 1, 1), 40);
  EXPECT_EQ(At(rs[0], 1, 2), 25);
  EXPECT_EQ(At(rs[0], 2, 1), 0);  // the second day is not taken
  EXPECT_EQ(rs[1].Number, 9);
  EXPECT_EQ(At(rs[1], 5, 3), 0);
  EXPECT_EQ(rs[2].Number, 7);
  EXPECT_EQ(rs[2].Day, 7);
  EXPECT_EQ(At(rs[2], 3, 2), 12);  // 12.5 tenths, half to even
}

TEST(BelvarImport, ANameIsCutTo32Characters) {
  const BelvarFile f({{3, "Train with a name longer than thirty-two", "2022-06-01", "1V", "1"}});
  const std::vector<TImportRecord> rs = ReadAll(f);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].Name.Get(), std::string("Train with a name longer than th"));
}

TEST(BelvarImport, AFailureStopsReadingAndKeepsTheRecordsMadeSoFar) {
  const BelvarFile f(
      {{1, "A", "2024-01-01", "1V", "1"}, {2, "B", "not a date", "1V", "1"}, {3, "C", "2024-01-01", "1V", "1"}});
  TBelvarResult r;
  const std::vector<TImportRecord> rs = ReadAll(f, &r);
  // The bad date ends the whole read. The first train's record is kept, the third row is never
  // read, and the bad text comes back as the error.
  EXPECT_TRUE(r.Failed);
  EXPECT_EQ(r.Stop, TBelvarStop::BadDate);
  EXPECT_EQ(r.Error, "not a date");
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].Number, 1);
}

// Why a reading stopped is said in the interface's language: its texts with the
// bound or the date filled in; the database's own words as they are.
TEST(BelvarImport, TheStopIsSaidInTheLanguagesWords) {
  struct TCase {
    TBelvarResult result;
    int index;         // the language text 32/index
    const char* said;  // the result with the test's texts
  };
  // The result fields are the count, the failed flag, the stop kind, the bound and the error text.
  // The index is used only in the failure message.
  const TCase cases[] = {
      {{0, true, TBelvarStop::Rows, 20, ""}, 25, "rows 20"},
      {{0, true, TBelvarStop::Records, 1000, ""}, 26, "trains 1000"},
      {{0, true, TBelvarStop::BadDate, 0, "2024-13-01"}, 27, "date 2024-13-01"},
      {{0, true, TBelvarStop::Source, 0, "disk I/O error"}, -1, "disk I/O error"},
  };
  SetLangText(32, 25, "rows %d");
  SetLangText(32, 26, "trains %d");
  SetLangText(32, 27, "date %s");
  for (const TCase& c : cases) EXPECT_EQ(BelvarStopText(c.result), c.said) << c.index;
  // The language texts are shared, so they are cleared for the tests that follow.
  ResetLangTexts();
}

TEST(BelvarImport, FilesThatCannotBeReadAreRefusedAndNeverChanged) {
  std::string error;
  EXPECT_FALSE(OpenBelvarSqlite("/nonexistent/belvar.sqlite", error));
  EXPECT_FALSE(error.empty());
  // A file whose table has another name is refused, and the error names the table expected.
  // Comparing the file's bytes before and after shows that opening it does not write to it.
  const BelvarFile other({{1, "A", "2024-01-01", "1V", "1"}}, "readings");
  error.clear();
  const std::string before = ReadWholeFile(other.Path()).value_or("");
  EXPECT_FALSE(OpenBelvarSqlite(other.Path(), error));
  EXPECT_NE(error.find("belvar_readings"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(other.Path()).value_or(""), before);
  // The extension check ignores case and accepts a path with backslashes.
  EXPECT_TRUE(IsSdfFile(".\\belvar.SDF"));
  EXPECT_FALSE(IsSdfFile("belvar.sqlite"));
}

// A view over an endless query is read up to the row or record bound, telling its
// progress on the way; what was read is kept and the stop is said in words.
TEST(BelvarImport, AnEndlessViewStopsAtItsBoundWithItsProgress) {
  // The file starts with an unrelated table; the view added below takes the name the import looks
  // for.
  const BelvarFile f({}, "unused");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.Path().c_str(), &db), SQLITE_OK);
  // The recursive query never ends, and each row carries a new train id, so each row is a run and
  // a record of its own.
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE VIEW belvar_readings AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
                   " SELECT i AS O_TRAIN_ID, 'T' AS O_TRAIN_NAME, '2024-01-01' AS O_DATA_DATE,"
                   " '1V' AS O_POINT_NAME, '1' AS O_DATA_D_TITLE FROM n",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  auto rows = OpenBelvarSqlite(f.Path(), error);
  ASSERT_TRUE(rows) << error;
  TImportCollector c;
  std::vector<std::int64_t> told;
  // The bound lies five rows past the second progress step, so progress is told exactly twice
  // before the read stops with the bound's records kept.
  const std::int64_t bound = 2 * kBelvarProgressStep + 5;
  const TBelvarResult r = ReadTrains(
      *rows, c, [&](std::int64_t n) { told.push_back(n); }, bound);
  EXPECT_TRUE(r.Failed);
  EXPECT_EQ(r.Stop, TBelvarStop::Rows);
  EXPECT_EQ(r.Bound, bound);
  EXPECT_EQ(r.Count, bound);
  EXPECT_EQ(told, (std::vector<std::int64_t>{kBelvarProgressStep, 2 * kBelvarProgressStep}));
  // Exactly the bound is no overflow.
  const BelvarFile exact({{1, "A", "2024-01-01", "1V", "1"}, {2, "B", "2024-01-01", "1V", "1"}});
  rows = OpenBelvarSqlite(exact.Path(), error);
  ASSERT_TRUE(rows);
  TImportCollector c2;
  // Two rows with a bound of 2 fill two records without failing: only a row beyond the bound
  // overflows.
  EXPECT_FALSE(ReadTrains(*rows, c2, {}, 2).Failed);
  EXPECT_EQ(c2.Records.size(), 2u);

  // Each train is a record of the list: the record bound, some 200 MB of records,
  // comes long before the row bound.
  rows = OpenBelvarSqlite(f.Path(), error);
  ASSERT_TRUE(rows);
  TImportCollector c3;
  // With the row bound at its limit and the record bound at 1000, the record bound stops the read
  // first, keeping exactly 1000 records.
  const TBelvarResult trains = ReadTrains(*rows, c3, {}, kBelvarRowLimit, 1000);
  EXPECT_TRUE(trains.Failed);
  EXPECT_EQ(trains.Stop, TBelvarStop::Records);
  EXPECT_EQ(trains.Bound, 1000);
  EXPECT_EQ(c3.Records.size(), 1000u);
  // The records allowed by the record bound must fit in 300 MiB.
  EXPECT_LE(kBelvarRecordLimit * static_cast<std::int64_t>(sizeof(TImportRecord)), std::int64_t{300} << 20);
}

}  // namespace
}  // namespace tarnel::test
