#pragma once
// The command-line batch mode: one plain-text report per measurement of the chosen
// kind, for the machine units of the chosen plants and workshops, written into a tree
// of plant, workshop and machine directories under the output directory.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class TReplaceGroup;
class TZamer;

struct TBatchOptions {
  std::string OutputDir;    // native path ending with "/"; empty = not given
  int Kind = 0;             // 1, 2, 6 or 7; 0 = not given
  std::string PlantFilter;  // upper-cased, Windows-1251; empty = every plant
  std::string ZehFilter;    // the same for workshops
};

// Reads the parameters ("-P:", "-R:", "-E:", "-D:" in any letter case, the last of a
// repeated option counts, others ignored). The output directory is taken as given
// here; RunBatchMode checks it.
TBatchOptions ParseBatchOptions(const std::vector<std::string>& params);

// What the batch mode shows: a progress window, its help, and the final message.
class TBatchUi {
 public:
  virtual ~TBatchUi() = default;
  virtual void BeginProgress(const std::string& text) = 0;  // Windows-1251
  virtual void Progress(int done, int total) = 0;           // machine units
  virtual void EndProgress() = 0;
  virtual void ShowHelp(const std::string& caption, const std::string& ok, const std::string& text) = 0;
  virtual void ShowFailure(const std::string& text) = 0;
};

// Without a display: the help on standard output, progress and the message on
// standard error, all in UTF-8.
class TConsoleBatchUi : public TBatchUi {
 public:
  explicit TConsoleBatchUi(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
  void BeginProgress(const std::string& text) override;
  void Progress(int done, int total) override;
  void EndProgress() override;
  void ShowHelp(const std::string& caption, const std::string& ok, const std::string& text) override;
  void ShowFailure(const std::string& text) override;

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::string progress_text_;
  bool tty_ = false;
  int last_percent_ = -1;
};

// The exit status of the batch mode.
enum : int { kBatchOk = 0, kBatchSomeFailed = 1, kBatchHelp = 2 };

// Parses the parameters, checks the output directory with a probe file of a new name
// of its own, writes the reports or shows the help, and removes the probe. The run
// also counts as failed when the load left out a plant or machine unit it selects.
int RunBatchMode(const std::vector<std::string>& params, TBatchUi& ui);

// The walk over the plant base; false when a directory or a file could not be made.
bool WriteBatchReports(const std::string& output_dir, const std::string& plant_filter, const std::string& zeh_filter,
                       int kind, TBatchUi* ui = nullptr);

// The help text: texts 33/5 .. 33/(4 + N), N from text 33/4.
std::string BatchHelpText();

// A stored name (Windows-1251) as one directory name (UTF-8) that stays where it is
// put: separators, control characters, "." and ".." cannot lead elsewhere.
std::string BatchPathName(std::string_view ansi);
// The machine directory below the output directory (which ends with "/").
std::string BatchMachineDir(const std::string& output_dir, const std::string& plant, const std::string& zeh,
                            const std::string& machine, const std::string& tech_index);
// "me", "md", "ma" or "ml" + the measurement's stored date + ".txt".
std::string BatchFileName(int kind, const TZamer& zamer);

// The measured-values file of kinds 6 and 7, or its temporary into the group.
bool TextZamerValuesReport(const std::string& path, TZamer* zamer, TReplaceGroup* group = nullptr);

}  // namespace tarnel
