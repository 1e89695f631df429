// The program started with parameters, without a display, over the sample base.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plantdb/text_helpers.h"
#include "plantdb/tpf_records.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/reports/report_support.h"
#include "tests/support/locale_support.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/plantgen/plantgen.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

class BatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prog_ = dir_ / "program";
    out_ = dir_ / "out";
    fs::create_directories(out_);
    MakeProgramDir(prog_, {.Program = true, .Plants = TARNEL_SAMPLE_BASE});
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the program with the parameters; its exit status, standard output and error.
  // The separator is set explicitly: the numbers of the C locale unless env says otherwise.
  // descriptors > 0: the number of files the program may hold open.
  int Run(const std::vector<std::string>& params, const std::string& env = "-u DISPLAY -u WAYLAND_DISPLAY",
          int descriptors = 0) {
    std::string cmd = "cd '" + prog_.string() + "' && ";
    if (descriptors > 0) cmd += "ulimit -n " + std::to_string(descriptors) + " && ";
    cmd += "timeout 120 env -u LC_ALL LC_NUMERIC=C.UTF-8 env " + env + " ./tarnel";
    for (const std::string& p : params) cmd += " '" + p + "'";
    cmd += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
    const int status = std::system(cmd.c_str());
    out_text_ = ReadWholeFile(dir_ / "stdout").value_or("");
    err_text_ = ReadWholeFile(dir_ / "stderr").value_or("");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::map<std::string, std::string> PlantFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(prog_))
      if (e.is_regular_file() && e.path().extension() == ".tpf" && e.path().parent_path().parent_path() == prog_)
        files[fs::relative(e.path(), prog_).string()] = *ReadWholeFile(e.path());
    return files;
  }
  std::vector<std::string> Lines(const fs::path& rel) const { return ReportFileLines(out_ / rel); }
  std::string P() const { return "-P:" + out_.string(); }

  tarnel::test::TTempDir dir_{"tarnel_batchrun"};
  fs::path prog_, out_;
  std::string out_text_, err_text_;
};

TEST_F(BatchProgramTest, WritesTheReportsWithoutADisplayAndSavesNoPlant) {
  const auto before = PlantFiles();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}), 0) << err_text_;
  EXPECT_NE(err_text_.find("Формирование отчетов"), std::string::npos);
  const auto lines = Lines("Северный химкомбинат/Насосная станция №1/Насос питательный ПН-1/ma20250605.txt");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(TrimTrailBlanks(lines[14]), "│  В  │  1.5  1.7  2.3  2.5 │");
  EXPECT_EQ(TrimTrailBlanks(lines[15]), "│  П  │  1.2  1.4  2.0  2.1 │");
  EXPECT_EQ(TrimTrailBlanks(lines[16]), "│  О  │  0.7  0.8  1.2  1.3 │");
  EXPECT_FALSE(fs::exists(out_ / "ТЭЦ-2"));
  EXPECT_FALSE(fs::exists(out_ / "tarnel.txt"));
  EXPECT_EQ(PlantFiles(), before);
}

// A Russian desktop: the program reads the decimal comma from the locale at start.
TEST_F(BatchProgramTest, ValuesWrittenUnderARussianLocaleShowTheDecimalComma) {
  const TCompiledLocale russian("ru_RU", "UTF-8");
  ASSERT_TRUE(russian.Ok()) << "localedef could not compile ru_RU (package locales)";
  ASSERT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}, "-u DISPLAY -u WAYLAND_DISPLAY " + russian.Environment()), 0)
      << err_text_;
  const auto lines = Lines("Северный химкомбинат/Насосная станция №1/Насос питательный ПН-1/ma20250605.txt");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(TrimTrailBlanks(lines[14]), "│  В  │  1,5  1,7  2,3  2,5 │");
  EXPECT_EQ(TrimTrailBlanks(lines[16]), "│  О  │  0,7  0,8  1,2  1,3 │");
}

TEST_F(BatchProgramTest, EveryKindWritesOneFilePerMeasurementOfTheSampleBase) {
  std::map<std::string, int> per_kind;
  for (const char* kind : {"7", "1", "2", "6"}) {
    ASSERT_EQ(Run({P(), std::string("-R:") + kind}), 0) << kind << err_text_;
  }
  for (const auto& e : fs::recursive_directory_iterator(out_))
    if (e.is_regular_file()) ++per_kind[e.path().filename().string().substr(0, 2)];
  EXPECT_GT(per_kind["ma"], 20);
  EXPECT_EQ(per_kind["me"], per_kind["ma"]);
  EXPECT_EQ(per_kind["md"], per_kind["ma"]);
  EXPECT_LT(per_kind["ml"], per_kind["ma"]);

  // The network pump's newest measurement: 4.0 of 4.5 mm/s at the motor, 5.2 at the pump.
  const fs::path dir = "Северный химкомбинат/Насосная станция №1/Насос сетевой СН-2";
  const auto assess = Lines(dir / "me20250214.txt");
  ASSERT_GE(assess.size(), 17u);
  EXPECT_EQ(assess[12].rfind("│ Электродвигатель     │  Допустимое   │", 0), 0u) << assess[12];
  EXPECT_EQ(assess[14].rfind("│ Насос                │ Недопустимое  │", 0), 0u) << assess[14];
  const auto defects = Lines(dir / "md20250214.txt");
  std::vector<std::string> points;
  for (const std::string& l : defects)
    if (l.rfind("│  ", 0) == 0 && l.find('%') != std::string::npos) points.push_back(l.substr(0, l.find('%') + 1));
  EXPECT_EQ(points,
            (std::vector<std::string>{"│  1  Доп.  31%", "│  2  Доп.  23%", "│  3  Плох   0%", "│  4  Плох   0%"}));
}

TEST_F(BatchProgramTest, AGeneratedBaseGivesOneFilePerMeasurementInItsTree) {
  const plantgen::TBaseSpec base = plantgen::SyntheticBase(2, 3, 4, 5, 7);
  plantgen::WriteBase(base, prog_ / "Russian", prog_);
  ASSERT_EQ(Run({P(), "-R:2", "-E:plant 2"}), 0) << err_text_;
  std::map<std::string, int> want, got;
  for (const auto& shop : base.Plants[1].Shops)
    for (const auto& m : shop.Machines)
      want["Plant 2/" + shop.Name + "/" + m.Name + " " + m.Index] += static_cast<int>(m.Zamers.size());
  for (const auto& e : fs::recursive_directory_iterator(out_))
    if (e.is_regular_file()) ++got[fs::relative(e.path().parent_path(), out_).string()];
  EXPECT_EQ(got, want);
}

// A workshop of far more reports than the program may hold files open: every report
// is written, byte for byte as without the limit.
TEST_F(BatchProgramTest, ALowLimitOfOpenFilesStillWritesEveryReport) {
  const plantgen::TBaseSpec base = plantgen::SyntheticBase(1, 1, 60, 5, 3);
  plantgen::WriteBase(base, prog_ / "Russian", prog_);
  std::size_t zamers = 0, machines = 0;
  for (const auto& m : base.Plants[0].Shops[0].Machines) {
    zamers += m.Zamers.size();
    machines += m.Zamers.empty() ? 0 : 1;
  }
  const auto tree = [](const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = *ReadWholeFile(e.path());
    return files;
  };
  for (const char* kind : {"7", "6", "1", "2"}) {
    SCOPED_TRACE(std::string("kind ") + kind);
    const fs::path free = dir_ / "free", limited = dir_ / "limited";
    fs::remove_all(free);
    fs::remove_all(limited);
    fs::create_directories(free);
    fs::create_directories(limited);
    ASSERT_EQ(Run({"-P:" + free.string(), std::string("-R:") + kind, "-E:plant 1"}), 0) << err_text_;
    EXPECT_EQ(
        Run({"-P:" + limited.string(), std::string("-R:") + kind, "-E:plant 1"}, "-u DISPLAY -u WAYLAND_DISPLAY", 64),
        0)
        << err_text_.substr(0, 2000);
    const auto want = tree(free), got = tree(limited);
    EXPECT_EQ(want.size(), kind[0] == '6' ? machines : zamers);
    std::size_t wrong = 0;
    for (const auto& [rel, bytes] : want) {
      const auto it = got.find(rel);
      wrong += it == got.end() || it->second != bytes ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << "of " << want.size() << " reports";
    EXPECT_EQ(got.size(), want.size());
  }
}

TEST_F(BatchProgramTest, BadOptionsPrintTheHelpAndEndWithStatusTwo) {
  for (const auto& params :
       std::vector<std::vector<std::string>>{{"-R:7"}, {P(), "-R:3"}, {"-P:" + (dir_ / "stdout").string(), "-R:7"}}) {
    EXPECT_EQ(Run(params), 2) << params[0];
    EXPECT_NE(out_text_.find("Запуск:  tarnel -P:каталог -R:вид"), std::string::npos) << out_text_;
  }
  EXPECT_TRUE(fs::is_empty(out_));
}

// An output directory that cannot take the reports is named with the reason at the
// head of the help.
TEST_F(BatchProgramTest, AnOutputDirectoryThatCannotTakeReportsIsNamedWithItsCause) {
  WriteFile(dir_ / "a file", "x");
  const struct {
    fs::path Dir;
    const char* Cause;
  } cases[] = {{dir_ / "missing", "его нет"}, {dir_ / "a file", "это не каталог"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run({"-P:" + c.Dir.string(), "-R:7"}), 2) << c.Dir;
    EXPECT_NE(out_text_.find("\"" + c.Dir.string() + "\" (" + c.Cause + ")"), std::string::npos) << out_text_;
    EXPECT_NE(out_text_.find("Запуск:  tarnel -P:каталог -R:вид"), std::string::npos) << out_text_;
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  if (::geteuid() != 0) {
    fs::permissions(out_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Run({P(), "-R:7"}), 2);
    EXPECT_NE(out_text_.find("\"" + out_.string() + "\" (нет прав доступа"), std::string::npos) << out_text_;
    fs::permissions(out_, fs::perms::owner_all);
  }
}

TEST_F(BatchProgramTest, ADisplayThatCannotBeReachedLeavesTheBatchModeOnTheConsole) {
  EXPECT_EQ(Run({"-R:7"}, "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:nowhere"), 2) << err_text_;
  EXPECT_NE(out_text_.find("Запуск:  tarnel -P:каталог -R:вид"), std::string::npos) << out_text_;
  EXPECT_EQ(Run({P(), "-R:6"}, "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:nowhere"), 0) << err_text_;
  EXPECT_FALSE(fs::is_empty(out_));
}

// Without a display the reports, text files, are written without a window: the
// program loads no platform plugin, so it makes no widget and reads no font.
TEST_F(BatchProgramTest, WithoutADisplayNoPlatformPluginIsLoaded) {
  for (const std::string env : {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "QT_QPA_PLATFORM=offscreen"}) {
    const fs::path log = dir_ / "ld";
    fs::remove_all(out_);
    fs::create_directories(out_);
    ASSERT_EQ(Run({P(), "-R:2", "-E:северный химкомбинат"}, env + " LD_DEBUG=files LD_DEBUG_OUTPUT=" + log.string()), 0)
        << env << ": " << err_text_;
    EXPECT_TRUE(fs::exists(out_ / "Северный химкомбинат")) << env;
    std::string loaded;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("ld.", 0) == 0) {
        loaded += ReadWholeFile(e.path()).value_or("");
        fs::remove(e.path());
      }
    ASSERT_NE(loaded.find("Russian.so"), std::string::npos) << env;  // the log is the program's
    EXPECT_EQ(loaded.find("platforms/libq"), std::string::npos) << env;
  }
}

// A batch run still ends as a started program does: the switches are written (a first
// run writes them all), the stored placements stay as they were, and no window it never
// showed is stored; a run with a display leaves the file as one without.
TEST_F(BatchProgramTest, BatchRunsEndTheSettingsAlikeWithAndWithoutADisplay) {
  const fs::path ini = prog_ / "Tarnel.ini";
  struct TRoad {
    const char* what;
    std::string env;
  };
  std::vector<TRoad> roads = {
      {"no display", "-u DISPLAY -u WAYLAND_DISPLAY"},
      {"a display that cannot be reached", "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:nowhere"}};
  if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") == 0) {
    // The session bus library of the display's platform keeps a buffer to the end.
    WriteFile(dir_ / "lsan.supp", "leak:libdbus-1.so\n");
    roads.push_back({"a display", "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions=" +
                                      (dir_ / "lsan.supp").string() + " xvfb-run -a"});
  }
  for (const bool first_run : {true, false}) {
    SCOPED_TRACE(first_run ? "first run" : "stored settings");
    std::string without_display;
    for (const TRoad& road : roads) {
      SCOPED_TRACE(road.what);
      fs::remove(ini);
      if (!first_run)
        WriteFile(ini,
                  "[Main]\r\nConfirmOnExit=FALSE\r\nLeft=40\r\nTop=30\r\nWidth=900\r\nHeight=600\r\n"
                  "[Child]\r\nLeft=5\r\nTop=6\r\nWidth=300\r\nHeight=400\r\n");
      ASSERT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}, road.env), 0) << err_text_;
      const std::string text = ReadWholeFile(ini).value_or("");
      if (without_display.empty()) {
        for (const char* key : {"OnAdditionUsePrevData=TRUE", "InWebStyle=FALSE", "SaveOnIdle=FALSE",
                                "ShowTrayIcon=FALSE", "ReportsInWord=TRUE"})
          EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
        EXPECT_NE(text.find(first_run ? "ConfirmOnExit=TRUE" : "ConfirmOnExit=FALSE"), std::string::npos) << text;
        for (const char* key : {"Left=40", "Top=30", "Width=900", "Height=600", "Left=5", "Width=300", "Height=400"})
          EXPECT_EQ(text.find(key) != std::string::npos, !first_run) << key << "\n" << text;
        without_display = text;
      } else {
        EXPECT_EQ(text, without_display);
      }
    }
  }
}

TEST_F(BatchProgramTest, AReportThatCannotBeWrittenEndsWithTheMessageAndStatusOne) {
  WriteFile(out_ / "ТЭЦ-2", "a file in the way");
  EXPECT_EQ(Run({P(), "-R:6"}), 1);
  EXPECT_NE(err_text_.find("Не все отчеты удалось записать"), std::string::npos) << err_text_;
  EXPECT_TRUE(fs::is_directory(out_ / "Северный химкомбинат"));
}

// A plant that cannot be read, or whose files fail their check, costs its own reports
// only: it is named once on stderr, nothing waits for an answer, and the status says so.
TEST_F(BatchProgramTest, APlantThatCannotBeLoadedIsNamedOnceAndEndsWithStatusOne) {
  const struct {
    const char* What;
    std::function<void(const fs::path&)> Spoil;
  } cases[] = {
      // vb.tpf exists but cannot be opened (a directory of that name; root opens any file).
      {"unreadable",
       [](const fs::path& d) {
         fs::remove(d / "vb.tpf");
         fs::create_directories(d / "vb.tpf");
       }},
      {"mismatched signature", [](const fs::path& d) { WriteFile(d / "remont.tpf", "A101"); }},
      // Would hold a reader for ever.
      {"a FIFO",
       [](const fs::path& d) {
         fs::remove(d / "vb.tpf");
         ::mkfifo((d / "vb.tpf").c_str(), 0644);
       }},
      // Sparse where the file system allows it: far beyond memory either way.
      {"larger than memory",
       [](const fs::path& d) {
         std::error_code ec;
         fs::resize_file(d / "vb.tpf", std::uintmax_t{1} << 40, ec);
         if (ec) fs::resize_file(d / "vb.tpf", std::uintmax_t{1} << 36, ec);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    c.Spoil(prog_ / "ТЭЦ-2");
    EXPECT_EQ(Run({P(), "-R:7"}), 1) << err_text_.substr(0, 2000);
    std::size_t named = 0;
    for (std::size_t at = err_text_.find("\"ТЭЦ-2\""); at != std::string::npos;
         at = err_text_.find("\"ТЭЦ-2\"", at + 1))
      ++named;
    EXPECT_EQ(named, 1u) << err_text_.substr(0, 2000);
    EXPECT_LT(err_text_.size(), 2000u);
    EXPECT_FALSE(fs::exists(out_ / "ТЭЦ-2"));
    EXPECT_TRUE(fs::exists(out_ / "Северный химкомбинат/Насосная станция №1/Насос питательный ПН-1/ma20250605.txt"));
    EXPECT_TRUE(fs::is_directory(out_ / "Горно-обогатительный комбинат"));
  }
  // A selection without that plant is not touched by it.
  EXPECT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}), 0) << err_text_;
}

// p01.tpf cut inside its last machine record: that machine's reports are missing, so
// the run names the cut file, writes the others and ends with status 1.
TEST_F(BatchProgramTest, AMachineFileCutInsideARecordIsNamedAndEndsWithStatusOne) {
  const fs::path p01 = prog_ / "ТЭЦ-2" / "p01.tpf";
  const std::string whole = *ReadWholeFile(p01);
  WriteFile(p01, whole.substr(0, whole.size() - 100));
  EXPECT_EQ(Run({P(), "-R:7"}), 1) << err_text_;
  EXPECT_NE(err_text_.find("Файлы завода, оборванные внутри записи: p01.tpf. Завод \"ТЭЦ-2\""), std::string::npos)
      << err_text_;
  EXPECT_TRUE(fs::exists(out_ / "ТЭЦ-2/Котельный цех/Дымосос ДС-2/ma20250305.txt"));
  EXPECT_FALSE(fs::exists(out_ / "ТЭЦ-2/Турбинный цех"));
  EXPECT_TRUE(fs::exists(out_ / "Северный химкомбинат/Насосная станция №1/Насос питательный ПН-1/ma20250605.txt"));
  // A selection without that plant is not touched by it.
  EXPECT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}), 0) << err_text_;
}

// A base whose load set records aside or found a file cut inside a record ends with
// status 1, its words on the error output as the load says them; a sound base, or one
// whose load only dropped blank records, with 0. The reports written are those of the
// sound base, but for the measurements the damage took.
TEST_F(BatchProgramTest, ABaseWhoseLoadSetRecordsAsideOrWasCutEndsWithStatusOne) {
  const fs::path plant = prog_ / "ТЭЦ-2";
  const std::map<std::string, std::string> files = {{"vb.tpf", *ReadWholeFile(plant / "vb.tpf")},
                                                    {"arch_vb.tpf", *ReadWholeFile(plant / "arch_vb.tpf")}};
  const auto reports = [&] {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(out_))
      if (e.is_regular_file()) r[fs::relative(e.path(), out_).string()] = *ReadWholeFile(e.path());
    return r;
  };
  ASSERT_EQ(Run({P(), "-R:7"}), 0) << err_text_;
  const auto sound = reports();
  constexpr std::size_t kRec = sizeof(TZamerRec);
  struct Case {
    const char* what;
    const char* file;
    std::function<std::string(std::string)> damage;
    int status;
    const char* words;
  };
  const Case cases[] = {
      {"a head zeroed", "vb.tpf",
       [](std::string f) {
         std::fill_n(f.begin() + 4 + 3 * kRec, 16, '\0');
         return f;
       },
       1, "Записи замеров, не составляющие целого замера, при загрузке отложены: vb.tpf (2). Завод \"ТЭЦ-2\""},
      {"cut inside a record", "vb.tpf", [](std::string f) { return f.substr(0, f.size() - 100); }, 1,
       "Файлы завода, оборванные внутри записи: vb.tpf. Завод \"ТЭЦ-2\""},
      {"the archive cut inside a record", "arch_vb.tpf", [](std::string f) { return f.substr(0, f.size() - 100); }, 1,
       "Файлы завода, оборванные внутри записи: arch_vb.tpf. Завод \"ТЭЦ-2\""},
      {"a blank record", "vb.tpf", [](std::string f) { return f + std::string(kRec, '\0'); }, 0,
       "При загрузке отброшено пустых записей (агрегатов, замеров, ремонтов): 1. Завод \"ТЭЦ-2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : files) WriteFile(plant / name, bytes);
    WriteFile(plant / c.file, c.damage(files.at(c.file)));
    fs::remove_all(out_);
    fs::create_directories(out_);
    EXPECT_EQ(Run({P(), "-R:7"}), c.status) << err_text_;
    EXPECT_NE(err_text_.find(c.words), std::string::npos) << err_text_;
    const auto written = reports();
    EXPECT_LT(written.size(), sound.size() + (c.status == 0));
    for (const auto& [name, bytes] : written) EXPECT_TRUE(sound.count(name) && sound.at(name) == bytes) << name;
    // Another plant's selection is not touched by it.
    EXPECT_EQ(Run({P(), "-R:7", "-E:северный химкомбинат"}), 0) << err_text_;
  }
}

}  // namespace
}  // namespace tarnel::test
