/*
 * Drives the batch mode end to end. Options are parsed by their first three characters, then
 * reports of the chosen kind are written into plant/workshop/machine folders under the output
 * directory: ma for kind 7, me for 1, md for 2, and ml for 6, which keeps only the newest. Each
 * report is written to a temporary and replaced in groups, with a hook per replace step. Tests use
 * that hook to fail folders or, in a forked child, to kill the run at each step. A probe file in
 * the output root and the TBatchUi events show what a run did.
 */
#include "reports/batch/batch_mode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Begin, end, help and failure are kept in order in events; progress keeps only its last numbers.
class TRecordingBatchUi : public TBatchUi {
 public:
  void BeginProgress(const std::string& text) override { events.push_back("begin " + text); }
  void Progress(int done, int total) override {
    last_done = done;
    last_total = total;
    // The hook runs during the batch run, so a test can look at the output folder mid-run.
    if (on_progress) on_progress();
  }
  void EndProgress() override { events.push_back("end"); }
  void ShowHelp(const std::string& caption, const std::string& ok, const std::string& text) override {
    events.push_back("help " + caption + " " + ok);
    help = text;
  }
  void ShowFailure(const std::string& text) override { events.push_back("failure " + text); }
  std::vector<std::string> events;
  std::string help;
  int last_done = 0, last_total = 0;
  std::function<void()> on_progress;
};

TEST(BatchOptions, ParametersAreReadByTheirFirstThreeCharacters) {
  struct TCase {
    std::vector<std::string> params;
    std::string dir;
    int kind;
    std::string plant, zeh;
  };
  // Later repeats win ("/a" then "/b" gives "/b/") and a slash is added. A kind other than 1, 2, 6
  // or 7 (here 3, "x", "1x" or empty) leaves Kind 0. The plant and workshop filters come out in
  // capitals as ANSI, and unknown options or ones without ':' are ignored.
  const TCase cases[] = {
      {{"-P:/tmp/out", "-R:1"}, "/tmp/out/", 1, "", ""},
      {{"-p:/tmp/out/", "-r:2"}, "/tmp/out/", 2, "", ""},
      {{"-P:/a", "-P:/b", "-R:6", "-R:7"}, "/b/", 7, "", ""},
      {{"-R:3"}, "", 0, "", ""},
      {{"-R:x"}, "", 0, "", ""},
      {{"-R:1x"}, "", 0, "", ""},
      {{"-R:"}, "", 0, "", ""},
      {{"-e:северный", "-D:Цех 1", "-X:1", "-R", "readme"}, "", 0, Ansi("СЕВЕРНЫЙ"), Ansi("ЦЕХ 1")},
      {{"-E:", "-P:"}, "", 0, "", ""},
  };
  for (const TCase& c : cases) {
    const TBatchOptions o = ParseBatchOptions(c.params);
    EXPECT_EQ(o.OutputDir, c.dir) << c.params[0];
    EXPECT_EQ(o.Kind, c.kind) << c.params[0];
    EXPECT_EQ(o.PlantFilter, c.plant) << c.params[0];
    EXPECT_EQ(o.ZehFilter, c.zeh) << c.params[0];
  }
}

TEST(BatchNames, StoredNamesStayOneDirectoryName) {
  // Empty, "." and ".." get a leading "_"; '/', '\\' and control bytes become "_"; trailing blanks
  // go; and ANSI bytes come out as UTF-8.
  const std::pair<std::string, std::string> cases[] = {
      {Ansi("Насосная №1"), "Насосная №1"},
      {"..", "_.."},
      {".", "_."},
      {"", "_"},
      {"a/b\\c", "a_b_c"},
      {"../../etc", ".._.._etc"},
      {std::string("x\ty\x01z"), "x_y_z"},
      {"Pump   ", "Pump"},
      {"Pump .. ", "Pump .."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(BatchPathName(in), out) << in;
  // With an empty last part the machine folder is just "Pump", with no trailing blank.
  EXPECT_EQ(BatchMachineDir("/o/", Ansi("Завод"), "..", "Pump", ""), "/o/Завод/_../Pump/");
}

// Two plants; the first with two workshops, one machine of them without measurements.
constexpr const char* kBase = R"(today 20250601
plant Северный завод
shop Насосная
machine 001 | type 003 | group 100 | name Насос | index Н-3 | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250110
    v 1.25 0 10 / 2.04 0.06 100.4 / 0.96 3 4
  zamer 20250301
    v 1 1 1 / 2 2 2 / 3 3 3
machine 002 | type 014 | group 100 | name Линия | index Л | classes 55555555555555 | kinds KKKKKKKKKKKKKK | elements E Д; P Н; F В; D Ды; R Р; M М
  zamer 20250120
    v 1 1 1
machine 003 | type 003 | group 100 | name Пустой | index П | classes 555 | kinds KKK | elements E Двигатель
shop Котельная
machine 004 | type 003 | group 100 | name Дымосос | index Д-1 | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250115
    v 1 1 1
plant Южный завод
shop Насосная
machine 001 | type 003 | group 100 | name Насос | index Ю-1 | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250201
    v 1 1 1
)";

class BatchTest : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    out_ = dir_ / "out";
    fs::create_directories(out_);
  }
  int Run(std::vector<std::string> params) { return RunBatchMode(params, ui_); }
  // The directory is given without a trailing slash; the first run in the tree test adds one
  // itself.
  std::string P() const { return "-P:" + out_.string(); }
  // Every file below the output directory, relative, with "/" between names.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out_))
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), out_).string());
    return files;
  }
  std::vector<std::string> Lines(const std::string& rel) const {
    bool whole = false;
    // An empty result skips the CR LF check, since there is no last line.
    std::vector<std::string> lines = ReportFileLines(out_ / rel, &whole);
    if (!lines.empty()) {
      EXPECT_TRUE(whole) << "the last line ends with CR LF";
    }
    return lines;
  }

  fs::path out_;
  TRecordingBatchUi ui_;
};

TEST_F(BatchTest, IncompleteOptionsShowTheHelpAndTouchNothing) {
  LoadBase(kBase);
  const fs::path file = dir_ / "plain.txt";
  WriteFile(file, "x");
  WriteFile(out_ / "tarnel.txt", "the user's own");
  // The cases are: no -P, a missing folder, a plain file as -P, an invalid kind, a kind that is no
  // number, and no kind at all.
  const std::vector<std::vector<std::string>> cases = {
      {"-R:7"},
      {"-P:" + (dir_ / "missing").string(), "-R:7"},
      {"-P:" + file.string(), "-R:7"},
      {P(), "-R:3"},
      {P(), "-R:seven"},
      {P()},
  };
  for (const auto& params : cases) {
    ui_.events.clear();
    EXPECT_EQ(Run(params), kBatchHelp) << params[0];
    ASSERT_EQ(ui_.events.size(), 1u);
    EXPECT_EQ(ui_.events[0], "help " + LangText(33, 2) + " " + LangText(33, 3));
  }
  // No probe or report is left, and the user's tarnel.txt keeps its bytes.
  EXPECT_EQ(Files(), std::set<std::string>{"tarnel.txt"});
  EXPECT_EQ(*ReadWholeFile(out_ / "tarnel.txt"), "the user's own");
  // The help: texts 33/5 .. 33/(4 + N) one after the other.
  EXPECT_EQ(BatchHelpLineCount(), 18);
  EXPECT_EQ(ui_.help.substr(0, LangText(33, 5).size()), LangText(33, 5));
  EXPECT_EQ(ui_.help.size() - LangText(33, 22).size(), ui_.help.rfind(LangText(33, 22)));
}

TEST_F(BatchTest, ValuesOfEveryMeasurementGoIntoTheTreeOfSelectedPlantsAndWorkshops) {
  LoadBase(kBase);
  WriteFile(out_ / "tarnel.txt", "the user's own");
  std::set<std::string> during;
  ui_.on_progress = [&] {
    for (const auto& e : fs::directory_iterator(out_))
      if (e.is_regular_file()) during.insert(e.path().filename().string());
  };
  // "северный ЗАВОД" matches "Северный завод" in any letter case; the trailing '/' on the
  // directory is accepted.
  EXPECT_EQ(Run({"-P:" + out_.string() + "/", "-R:7", "-e:северный ЗАВОД"}), kBatchOk);
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"begin " + LangText(33, 0), "end"}));
  // The chosen plant has four measurements: two of Насос and one each of Линия and Дымосос.
  EXPECT_EQ(ui_.last_total, 4);
  // A probe of a new name was there during the run and is gone.
  EXPECT_EQ(during, (std::set<std::string>{"tarnel.txt", "tarnel-1.txt"}));
  EXPECT_EQ(*ReadWholeFile(out_ / "tarnel.txt"), "the user's own");
  EXPECT_EQ(Files(), (std::set<std::string>{
                         "tarnel.txt",
                         "Северный завод/Насосная/Насос Н-3/ma20250110.txt",
                         "Северный завод/Насосная/Насос Н-3/ma20250301.txt",
                         "Северный завод/Насосная/Линия Л/ma20250120.txt",
                         "Северный завод/Котельная/Дымосос Д-1/ma20250115.txt",
                     }));
  // A machine unit without measurements gets no directory.
  EXPECT_FALSE(fs::exists(out_ / "Северный завод/Насосная/Пустой П"));

  // The workshop filter, in any letter case, over every plant.
  fs::remove_all(out_);
  fs::create_directories(out_);
  // An empty -E: selects every plant, so the workshop filter alone picks Насосная in both.
  EXPECT_EQ(Run({P(), "-R:7", "-E:", "-D:насосная"}), kBatchOk);
  std::set<std::string> dirs;
  for (const std::string& f : Files()) dirs.insert(fs::path(f).parent_path().string());
  EXPECT_EQ(dirs, (std::set<std::string>{"Северный завод/Насосная/Насос Н-3", "Северный завод/Насосная/Линия Л",
                                         "Южный завод/Насосная/Насос Ю-1"}));
}

TEST_F(BatchTest, TheValuesFileHoldsTheHeaderAndTheTableOfTheMainSection) {
  LoadBase(kBase);
  ASSERT_EQ(Run({P(), "-R:7"}), kBatchOk);
  // Each row holds one component of each point to one decimal: 1.25 → 1.3, 0.06 → 0.1, and 100.4
  // fills all five places, so it touches "10.0".
  const auto lines = Lines("Северный завод/Насосная/Насос Н-3/ma20250110.txt");
  const std::vector<std::string> want = {
      "Tarnel",
      "",
      "Завод:                                  Северный завод                          ",
      "Цех:                                    Насосная                                ",
      "Агрегат:                                Насос                                   ",
      "Технологический индекс:                 Н-3                                     ",
      "Дата замера:                            10.01.2025                              ",
      "Исполнитель:                                                                    ",
      "",
      "",
      "Виброскорость в точках измерения, мм/с                                          ",
      "┌─────┬────────────────┐                                                        ",
      "│Точка│   1    2    3  │                                                        ",
      "├─────┼────────────────┤                                                        ",
      "│  В  │  1.3  2.0  1.0 │                                                        ",
      "│  П  │  0.0  0.1  3.0 │                                                        ",
      "│  О  │ 10.0100.4  4.0 │                                                        ",
      "└─────┴────────────────┘                                                        ",
  };
  EXPECT_EQ(lines, want);
  // Three points: table lines of 24 characters; fourteen points: 79.
  EXPECT_EQ(TrimTrailBlanks(Utf8ToCp866(lines[12])).size(), 24u);
  const auto wide = Lines("Северный завод/Насосная/Линия Л/ma20250120.txt");
  ASSERT_EQ(wide.size(), want.size());
  // From the top frame down, each line of the fourteen-point table is 80 bytes and ends in one pad
  // blank.
  for (std::size_t i = 11; i < wide.size(); ++i) {
    EXPECT_EQ(Utf8ToCp866(wide[i]).size(), 80u) << i;
    EXPECT_EQ(TrimTrailBlanks(Utf8ToCp866(wide[i])).size(), 79u) << i;
  }
}

TEST_F(BatchTest, AssessmentAndDefectFilesOfEveryMeasurement) {
  LoadBase(kBase);
  ASSERT_EQ(Run({P(), "-R:1", "-D:Насосная", "-E:Северный завод"}), kBatchOk);
  // The second kind runs into the same tree and leaves the first kind's files in place.
  ASSERT_EQ(Run({P(), "-R:2", "-D:Насосная", "-E:Северный завод"}), kBatchOk);
  const std::string dir = "Северный завод/Насосная/Насос Н-3/";
  std::set<std::string> want;
  for (const char* f : {"me20250110.txt", "me20250301.txt", "md20250110.txt", "md20250301.txt"}) want.insert(dir + f);
  for (const char* f : {"me20250120.txt", "md20250120.txt"})
    want.insert("Северный завод/Насосная/Линия Л/" + std::string(f));
  EXPECT_EQ(Files(), want);

  // The older measurement: 100.4 mm/s on a norm of 4.5 at the motor; short form.
  auto older = Lines(dir + "me20250110.txt");
  ASSERT_GE(older.size(), 16u);
  EXPECT_EQ(older[0], "Tarnel");
  EXPECT_EQ(older[6], "Дата замера:                            10.01.2025                              ");
  // The older measurement gets the two-column short form.
  EXPECT_EQ(older[12], "│ Электродвигатель     │ Недопустимое  │");
  EXPECT_EQ(older[14], "│ Агрегат в целом      │ Недопустимое  │");
  // The newest: 3.0 of 4.5 at worst, acceptable, with the percent columns.
  auto newest = Lines(dir + "me20250301.txt");
  ASSERT_GE(newest.size(), 16u);
  // rfind at position 0 tests only that the line starts with this text.
  EXPECT_EQ(newest[12].rfind("│ Электродвигатель     │  Допустимое   │    ", 0), 0u) << newest[12];
  EXPECT_NE(newest[12].find(" %"), std::string::npos);

  auto defects = Lines(dir + "md20250110.txt");
  auto has = [&](const std::string& line) {
    for (const std::string& l : defects)
      if (TrimTrailBlanks(l) == line) return true;
    return false;
  };
  EXPECT_TRUE(has("Общее состояние агрегата: недопустимое"));
  EXPECT_TRUE(has("│Точка│   1    2    3  │"));
  EXPECT_TRUE(has("│  О  │ 10.0100.4  4.0 │"));
  // Not the latest measurement: no resource and date lines.
  for (const std::string& l : defects) EXPECT_EQ(l.find("Остаточный ресурс"), std::string::npos);
}

TEST_F(BatchTest, KindSixKeepsOnlyTheFileOfTheNewestMeasurement) {
  LoadBase(kBase);
  const fs::path dir = out_ / "Северный завод/Насосная/Насос Н-3";
  // A folder named like an ml report must be left alone.
  fs::create_directories(dir / "ml_sub.txt");
  WriteFile(dir / "ML20200101.TXT", "old");
  WriteFile(dir / "ml20200101.txt.bak", "kept");
  WriteFile(dir / "notes.txt", "kept");
  WriteFile(dir / "ml_sub.txt" / "ml1.txt", "kept");
  fs::create_symlink(dir / "notes.txt", dir / "ml_link.txt");
  ASSERT_EQ(Run({P(), "-R:6"}), kBatchOk);
  // The second run finds its own ml20250301.txt from the first and still leaves just that one.
  ASSERT_EQ(Run({P(), "-R:6"}), kBatchOk);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  // The upper-case ML file and the link ml_link.txt are removed; the link's target notes.txt, the
  // .bak file and the folder stay.
  EXPECT_EQ(names, (std::set<std::string>{"ml20250301.txt", "ml20200101.txt.bak", "notes.txt", "ml_sub.txt"}));
  EXPECT_EQ(*ReadWholeFile(dir / "notes.txt"), "kept");
  EXPECT_TRUE(fs::exists(dir / "ml_sub.txt" / "ml1.txt"));
  // Lines are UTF-8: the label's ten Cyrillic letters add 10 bytes to 40 characters, and the date
  // adds 10, giving 60 bytes.
  EXPECT_EQ(Lines("Северный завод/Насосная/Насос Н-3/ml20250301.txt")[6].substr(0, 40 + 20),
            "Дата замера:                            01.03.2025");
}

// Machine units whose names make one folder, in one workshop and in two workshops
// whose names make one folder: each later unit finds the folder an earlier one made
// and clears its file, so only the last unit's file stays.
TEST_F(BatchTest, KindSixLeavesOneFileWhereMachineUnitsShareAFolder) {
  LoadBase(R"(today 20250601
plant Завод
shop Цех
machine 001 | type 003 | group 100 | name Насос | index Н | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250301
    v 1 1 1
machine 002 | type 003 | group 100 | name Насос | index Н | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250110
    v 2 2 2
shop a/b
machine 003 | type 003 | group 100 | name Вентилятор | index В | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250302
    v 1 1 1
shop a_b
machine 004 | type 003 | group 100 | name Вентилятор | index В | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250111
    v 2 2 2
)");
  EXPECT_EQ(Run({P(), "-R:6"}), kBatchOk);
  // The kept files are the later units' ml20250110 and ml20250111, though their dates are older
  // than the earlier units'.
  EXPECT_EQ(Files(),
            (std::set<std::string>{"Завод/Цех/Насос Н/ml20250110.txt", "Завод/a_b/Вентилятор В/ml20250111.txt"}));
}

// Kind 6 where one machine's new report cannot be put in place (a folder stands at its
// name): that folder keeps its old "ml" file, and every other folder, of the same
// chunk or another, holds its new file only.
TEST_F(BatchTest, KindSixClearsEveryFolderWhoseNewReportIsInPlace) {
  LoadBase(kBase);
  const std::map<std::string, std::string> news = {
      {"Северный завод/Насосная/Насос Н-3", "ml20250301.txt"},
      {"Северный завод/Насосная/Линия Л", "ml20250120.txt"},
      {"Северный завод/Котельная/Дымосос Д-1", "ml20250115.txt"},
      {"Южный завод/Насосная/Насос Ю-1", "ml20250201.txt"},
  };
  // Per the trace text, 0 runs all reports as one chunk and 2 as chunks of two.
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{2}}) {
    for (const auto& [failing, failing_name] : news) {
      SCOPED_TRACE(failing + (chunk ? ", two reports a chunk" : ", one chunk"));
      TReplaceGroup::SetFullAt(chunk);
      fs::remove_all(out_);
      for (const auto& [dir, name] : news) WriteFile(out_ / dir / "ml20200101.txt", "old " + dir);
      // A folder standing at the new report's name makes that one replace fail.
      fs::create_directories(out_ / failing / failing_name);
      EXPECT_EQ(Run({P(), "-R:6"}), kBatchSomeFailed);
      std::set<std::string> want;
      for (const auto& [dir, name] : news)
        want.insert(dir + "/" + (dir == failing ? std::string("ml20200101.txt") : name));
      EXPECT_EQ(Files(), want);
      EXPECT_EQ(*ReadWholeFile(out_ / failing / "ml20200101.txt"), "old " + failing);
    }
  }
  // Chunking is set back to 0 for later tests.
  TReplaceGroup::SetFullAt(0);
}

// A report lasts only once its folder is synced: a folder gone between the report's
// rename and the folder's sync fails the run.
TEST_F(BatchTest, AFolderThatCannotBeSyncedFailsTheRun) {
  LoadBase(kBase);
  const fs::path dir = out_ / "Северный завод/Насосная/Насос Н-3";
  // The hook moves the folder after its report is renamed but before the folder is synced.
  SetReplaceStepHook([&](TReplaceStep step, const std::string& path) {
    if (step == TReplaceStep::Renamed && fs::path(path).parent_path() == dir && fs::exists(dir))
      fs::rename(dir, out_ / "moved");
  });
  EXPECT_EQ(Run({P(), "-R:7"}), kBatchSomeFailed);
  SetReplaceStepHook(nullptr);
  EXPECT_EQ(ui_.events.back(), "failure " + LangText(33, 1));
  // The report file itself exists in the moved folder, yet the run counts as failed.
  EXPECT_TRUE(fs::exists(out_ / "moved" / "ma20250110.txt"));
}

// The whole output tree, temporaries and probes included: relative path and bytes.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) tree[fs::relative(e.path(), root).string()] = ReadWholeFile(e.path()).value_or("?");
  return tree;
}

// A run killed at any step of its writes, of every kind, into a tree of old reports
// (for kind 6 also an older "ml" file): each report left is whole, its old bytes or its
// new ones, none is missing (kind 6 takes a machine's old files away only once its new
// one is in place), and the next run leaves the tree as a run without a kill does, with
// no probe or temporary of the killed run left. Two reports make a chunk here, so the
// kills fall inside chunks and between them.
TEST_F(BatchTest, AKillAtAnyStepLeavesEveryReportWholeOldOrNew) {
  LoadBase(kBase);
  TReplaceGroup::SetFullAt(2);
  for (const int kind : {7, 1, 2, 6}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const std::string k = "-R:" + std::to_string(kind);
    const fs::path ref = dir_ / ("ref" + std::to_string(kind));
    fs::create_directories(ref);
    // A run without a kill into its own folder gives the tree every killed run must end up as.
    ASSERT_EQ(RunBatchMode({"-P:" + ref.string(), k}, ui_), kBatchOk);
    const std::map<std::string, std::string> want = TreeOf(ref);
    ASSERT_FALSE(want.empty());
    for (int at = 0;; ++at) {
      SCOPED_TRACE("killed at step " + std::to_string(at));
      fs::remove_all(out_);
      for (const auto& [rel, bytes] : want) {
        fs::create_directories((out_ / rel).parent_path());
        // Each old file's bytes name its path, so old and new contents cannot be confused.
        WriteFile(out_ / rel, "old " + rel);
        if (kind == 6) WriteFile((out_ / rel).parent_path() / "ml20200101.txt", "old");
      }
      const std::map<std::string, std::string> old = TreeOf(out_);
      const pid_t pid = ::fork();
      // The child counts every replace step and leaves with status 3 at step at; _exit skips the
      // exit handlers and stream flushing the parent still owns.
      if (pid == 0) {
        int steps = 0;
        SetReplaceStepHook([&](TReplaceStep, const std::string&) {
          if (steps++ == at) ::_exit(3);
        });
        TRecordingBatchUi ui;
        ::_exit(RunBatchMode({P(), k}, ui) == kBatchOk ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      // A status other than 3 means the run ended before step at. It must have succeeded with the
      // full tree and taken more than two steps per report.
      if (WEXITSTATUS(status) != 3) {
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(TreeOf(out_), want);
        EXPECT_GT(at, 2 * static_cast<int>(want.size()));
        break;
      }
      const std::map<std::string, std::string> killed = TreeOf(out_);
      for (const auto& [rel, bytes] : want) {
        const auto it = killed.find(rel);
        ASSERT_NE(it, killed.end()) << rel << " is missing";
        // Every wanted report is present, either whole new or whole old.
        EXPECT_TRUE(it->second == bytes || it->second == old.at(rel)) << rel << ": " << it->second.substr(0, 40);
      }
      for (const auto& [rel, bytes] : killed) {
        const std::string name = fs::path(rel).filename().string();
        // Temporaries and the probe may be left by the kill; every other file must be wanted, or
        // old with its old bytes.
        if (ReplacedNameOfTemporary(name) || name == "tarnel.txt") continue;
        EXPECT_TRUE(want.count(rel) || old.count(rel)) << rel;
        if (!want.count(rel) && old.count(rel)) {
          EXPECT_EQ(bytes, old.at(rel)) << rel;
        }
      }
      // The run after the kill must clear the leftovers and give exactly the reference tree.
      ASSERT_EQ(Run({P(), k}), kBatchOk);
      EXPECT_EQ(TreeOf(out_), want);
    }
  }
  TReplaceGroup::SetFullAt(0);
}

// The probe of a run that was killed (empty, held by no run) is cleared, and its name
// taken again; a probe that a run holds, and a user's file of a probe's name, stay.
TEST_F(BatchTest, AProbeThatAKilledRunLeftIsCleared) {
  LoadBase(kBase);
  WriteFile(out_ / "tarnel.txt", "");
  WriteFile(out_ / "tarnel-1.txt", "the user's own");
  WriteFile(out_ / "tarnel-2.txt", "");
  WriteFile(out_ / "tarnel-3.txt", "");
  WriteFile(out_ / "tarnel-03.txt", "");
  const int held = ::open((out_ / "tarnel-2.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // flock locks belong to the open file description, so the run's own open of this file cannot
  // take the lock while held is open.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::set<std::string> during;
  ui_.on_progress = [&] {
    for (const auto& e : fs::directory_iterator(out_))
      if (e.is_regular_file()) during.insert(e.path().filename().string());
  };
  EXPECT_EQ(Run({P(), "-R:7"}), kBatchOk);
  ::close(held);
  // The empty, unheld tarnel.txt was cleared and reused as the probe, and tarnel-3.txt was
  // cleared. tarnel-1 (non-empty), tarnel-2 (held) and tarnel-03 stayed.
  EXPECT_EQ(during, (std::set<std::string>{"tarnel.txt", "tarnel-1.txt", "tarnel-2.txt", "tarnel-03.txt"}));
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(out_))
    if (e.is_regular_file()) after.insert(e.path().filename().string());
  // The run's own probe is removed at its end.
  EXPECT_EQ(after, (std::set<std::string>{"tarnel-1.txt", "tarnel-2.txt", "tarnel-03.txt"}));
  EXPECT_EQ(*ReadWholeFile(out_ / "tarnel-1.txt"), "the user's own");
}

// What a killed run left in the machine folders: the temporaries of reports go; a
// user's hidden file, and a temporary that is no report's, stay.
TEST_F(BatchTest, TemporariesThatAKilledRunLeftAreCleared) {
  LoadBase(kBase);
  const fs::path dir = out_ / "Северный завод/Насосная/Насос Н-3";
  fs::create_directories(dir);
  for (const char* name : {".ma20250110.txt.123456.tmp", ".md20240101.txt.7.tmp", ".notes.txt.5.tmp", ".hidden"})
    WriteFile(dir / name, "");
  ASSERT_EQ(Run({P(), "-R:7"}), kBatchOk);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  // Temporaries of report names go even when they are of another kind or date; the temporary named
  // after notes.txt and .hidden stay.
  EXPECT_EQ(names, (std::set<std::string>{"ma20250110.txt", "ma20250301.txt", ".notes.txt.5.tmp", ".hidden"}));
}

TEST_F(BatchTest, AMachineDirectoryThatCannotBeMadeFailsOnlyItsOwnReports) {
  LoadBase(kBase);
  // A file at the workshop's path keeps the Насос and Линия folders from being made.
  WriteFile(out_ / "Северный завод" / "Насосная", "a file in the way");
  EXPECT_EQ(Run({P(), "-R:7"}), kBatchSomeFailed);
  EXPECT_EQ(ui_.events.back(), "failure " + LangText(33, 1));
  // Reports elsewhere are still written, and the blocking file stays.
  EXPECT_EQ(Files(), (std::set<std::string>{
                         "Северный завод/Насосная",
                         "Северный завод/Котельная/Дымосос Д-1/ma20250115.txt",
                         "Южный завод/Насосная/Насос Ю-1/ma20250201.txt",
                     }));
}

TEST_F(BatchTest, NamesFromThePlantFilesCannotLeaveTheOutputTree) {
  LoadBase(R"(today 20250601
plant Завод
shop ../..
machine 001 | type 003 | group 100 | name ../x | index /etc | classes 555 | kinds KKK | elements E Двигатель
  zamer 20250110
    v 1 1 1
)");
  ASSERT_EQ(Run({P(), "-R:7"}), kBatchOk);
  // "../.." becomes ".._..", and the machine's name "../x" with index "/etc" becomes ".._x _etc".
  EXPECT_EQ(Files(), std::set<std::string>{"Завод/.._../.._x _etc/ma20250110.txt"});
  // Beside the listed entries, nothing new appears in dir_ above the output tree.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_TRUE(e.path().filename() == "out" || e.path().filename() == "Завод" || e.path().filename() == "Russian" ||
                e.path().filename() == "Russian.so")
        << e.path();
}

TEST(BatchConsole, HelpOnStandardOutputMessagesOnStandardError) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  {
    // The inner block ends the ui before the streams are read.
    TConsoleBatchUi ui(out, err);
    ui.ShowHelp(Ansi("Справка"), "OK", Ansi("строка 1\nстрока 2\n"));
    ui.BeginProgress(Ansi("Формирование"));
    ui.Progress(1, 2);
    ui.EndProgress();
    ui.ShowFailure(Ansi("Не все"));
  }
  auto read = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  // Help goes to standard output as caption, blank line, then text, in UTF-8; progress numbers
  // print nothing.
  EXPECT_EQ(read(out), "Справка\n\nстрока 1\nстрока 2\n");
  // The progress text and failures go to standard error, one per line.
  EXPECT_EQ(read(err), "Формирование\nНе все\n");
}

}  // namespace
}  // namespace tarnel::test
