#include "reports/batch/batch_mode.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "platform/text/compare.h"
#include "reports/texttable/assess_report.h"
#include "reports/texttable/defect_diag_report.h"

namespace tarnel {

namespace fs = std::filesystem;

TBatchOptions ParseBatchOptions(const std::vector<std::string>& params) {
  TBatchOptions o;
  for (const std::string& p : params) {
    if (p.size() < 3) continue;
    std::string head = p.substr(0, 3);
    for (char& c : head)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string value = p.substr(3);
    if (head == "-P:") {
      o.OutputDir = value;
      if (!o.OutputDir.empty() && o.OutputDir.back() != '/') o.OutputDir += '/';
    } else if (head == "-R:") {
      int kind = 0;
      std::size_t used = 0;
      try {
        kind = std::stoi(value, &used);
      } catch (const std::exception&) {
        kind = 0;
      }
      if (used != value.size()) kind = 0;
      o.Kind = (kind == 1 || kind == 2 || kind == 6 || kind == 7) ? kind : 0;
    } else if (head == "-E:") {
      o.PlantFilter = AnsiUpperCase(Utf8ToCp1251(value));
    } else if (head == "-D:") {
      o.ZehFilter = AnsiUpperCase(Utf8ToCp1251(value));
    }
  }
  return o;
}

std::string BatchHelpText() {
  std::string text;
  const int n = BatchHelpLineCount();
  for (int i = 1; i <= n; ++i) text += LangText(33, 4 + i);
  return text;
}

// --- names and paths ------------------------------------------------------------

std::string BatchPathName(std::string_view ansi) {
  std::string s(ansi);
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') c = '_';
  }
  // What Windows makes of a directory name: no trailing blanks.
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return Cp1251ToUtf8(s);
}

std::string BatchMachineDir(const std::string& output_dir, const std::string& plant, const std::string& zeh,
                            const std::string& machine, const std::string& tech_index) {
  return output_dir + BatchPathName(plant) + "/" + BatchPathName(zeh) + "/" +
         BatchPathName(machine + " " + tech_index) + "/";
}

std::string BatchFileName(int kind, const TZamer& zamer) {
  const char* prefix = kind == 1 ? "me" : kind == 2 ? "md" : kind == 6 ? "ml" : "ma";
  return prefix + BatchPathName(zamer.GetDate()) + ".txt";
}

namespace {

bool IsReportName(std::string_view name, bool last_only) {
  if (name.size() < 6) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (lower(name[0]) != 'm') return false;
  const char k = lower(name[1]);
  if (last_only ? k != 'l' : (k != 'e' && k != 'd' && k != 'a' && k != 'l')) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  return lower(tail[0]) == '.' && lower(tail[1]) == 't' && lower(tail[2]) == 'x' && lower(tail[3]) == 't';
}

// A machine folder the run found there, once its new reports are in place: the
// temporaries of reports that a killed run left, and for kind 6 the "ml*.txt" files
// other than the new one (keep, empty for the other kinds). Sub-directories and
// whatever a link points to are left alone.
bool ClearFolder(const std::string& dir, const std::string& keep) {
  bool ok = true;
  std::error_code ec;
  std::vector<fs::path> gone;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(st)) continue;
    const std::string name = it->path().filename().string();
    const std::optional<std::string_view> of = ReplacedNameOfTemporary(name);
    const bool old = of ? fs::is_regular_file(st) && IsReportName(*of, false)
                        : !keep.empty() && name != keep && IsReportName(name, true);
    if (old) gone.push_back(it->path());
  }
  if (ec) ok = false;
  for (const fs::path& p : gone)
    if (::unlink(p.c_str()) != 0) ok = false;
  return ok;
}

// What making a machine folder found: nothing to make it in, a folder it made (which
// holds nothing yet), or one that was there.
enum class TFolder { kFailed, kMade, kExisted };

// Made when it exists or when it can be made with its missing parents. Mostly only
// the machine's own folder is missing, and one mkdir makes it.
TFolder MakeDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return TFolder::kMade;
  const bool missing_parent = errno == ENOENT;
  std::error_code ec;
  if (missing_parent) fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return TFolder::kFailed;
  return missing_parent ? TFolder::kMade : TFolder::kExisted;
}

bool WriteOne(int kind, const std::string& path, TZamer* zamer, TReplaceGroup& group) {
  try {
    switch (kind) {
      case 1:
        return TextZamerAssessReport(path, zamer, &group);
      case 2:
        return TextDefectDiagReport(path, zamer, &group);
      default:
        return TextZamerValuesReport(path, zamer, &group);
    }
  } catch (const std::exception&) {
    // Stored data the writer could not read: this report fails, the others go on.
    return false;
  }
}

bool Selected(const std::string& filter, const std::string& name) {
  return filter.empty() || AnsiUpperCase(name) == filter;
}

struct TUnit {
  TZavod* Zavod;
  TZeh* Zeh;
  TAgregat* Agregat;
};

// The machine units of the selection, workshop by workshop.
std::vector<TUnit> SelectedUnits(const std::string& plant_filter, const std::string& zeh_filter) {
  std::vector<TUnit> units;
  for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
    TZavod* zavod = GlobalBase->GetZavod(i);
    if (!zavod || !Selected(plant_filter, zavod->GetName())) continue;
    for (int j = 0; j < zavod->ZehCount(); ++j) {
      TZeh* zeh = zavod->GetZeh(j);
      if (!zeh || !Selected(zeh_filter, zeh->GetName())) continue;
      for (int k = 0; k < zeh->AgregatCount(); ++k) units.push_back({zavod, zeh, zeh->GetAgregat(k)});
    }
  }
  return units;
}

// The reports of a run, written a chunk at a time: the group syncs a chunk's reports
// together, each before its rename, and then their folders. A machine folder that was
// there before the run is cleared only once its new report is in place: for kind 6 an
// old file stays until its new one is there.
class TBatchWriter {
 public:
  explicit TBatchWriter(int kind) : kind_(kind) {}
  // The report of a measurement of a machine unit into its folder (kind 6: of its last
  // one only). A folder that existed is cleared once the unit's last report is in place.
  void Write(const std::string& dir, TZamer* zamer, bool existed, bool last) {
    if (kind_ == 6 && !last) return;
    const std::string name = BatchFileName(kind_, *zamer);
    const bool written = WriteOne(kind_, dir + name, zamer, group_);
    if (!written) ok_ = false;
    if (existed && last && (written || kind_ != 6)) found_.push_back({dir, name, kind_ == 6});
    if (group_.Full()) Commit();
  }
  void Fail() { ok_ = false; }
  // What waits brought into place; false when any report or folder of the run failed.
  bool Finish() {
    Commit();
    return ok_;
  }

 private:
  struct TFound {
    std::string Dir, Name;
    bool KeepOnlyIt;  // kind 6: the folder's other "ml" files go
  };

  void Commit() {
    std::vector<std::string> missed;
    if (!group_.Commit(&missed)) ok_ = false;
    // A folder shared by machine units keeps the file of the last of them; a kind 6
    // report that is not in place keeps whatever was there before it.
    std::vector<const std::string*> cleared;
    for (auto f = found_.rbegin(); f != found_.rend(); ++f) {
      if (std::any_of(cleared.begin(), cleared.end(), [&](const std::string* d) { return *d == f->Dir; })) continue;
      cleared.push_back(&f->Dir);
      const bool in_place = std::find(missed.begin(), missed.end(), f->Dir + f->Name) == missed.end();
      if (f->KeepOnlyIt && !in_place) continue;
      if (!ClearFolder(f->Dir, f->KeepOnlyIt ? f->Name : std::string())) ok_ = false;
    }
    found_.clear();
  }

  int kind_;
  TReplaceGroup group_;
  // The folders of the chunk that were there before the run, with the new report of each.
  std::vector<TFound> found_;
  bool ok_ = true;
};

// The reports of one workshop's machine units. Its machine folders are made before its
// reports: a report's sync also writes its folder's parent while that folder is new
// (ext4 without a journal), and a workshop folder that took one new machine folder
// after another would be written again for every report.
void WriteWorkshop(TBatchWriter& writer, const std::string& output_dir, const TUnit* units, std::size_t count,
                   const std::function<void()>& unit_done) {
  std::vector<std::string> dirs;
  std::vector<TFolder> folders;
  for (std::size_t i = 0; i < count; ++i) {
    const TUnit& u = units[i];
    TAgregat* a = u.Agregat;
    dirs.push_back(
        BatchMachineDir(output_dir, u.Zavod->GetName(), u.Zeh->GetName(), a->GetAgrName(), a->GetTechIndex()));
    // A machine unit without measurements gets no folder.
    folders.push_back(a->ZamerCount() > 0 ? MakeDirectory(dirs.back()) : TFolder::kFailed);
  }
  for (std::size_t i = 0; i < count; ++i) {
    TAgregat* a = units[i].Agregat;
    TFolder folder = folders[i];
    const int zamers = a->ZamerCount();
    for (int z = 0; z < zamers; ++z) {
      if (folder == TFolder::kFailed) {
        folder = MakeDirectory(dirs[i]);
        if (folder == TFolder::kFailed) {
          writer.Fail();
          continue;
        }
      }
      // A folder made here holds nothing to clear.
      writer.Write(dirs[i], a->GetZamer(z), folder == TFolder::kExisted, z == zamers - 1);
    }
    unit_done();
  }
}

}  // namespace

bool WriteBatchReports(const std::string& output_dir, const std::string& plant_filter, const std::string& zeh_filter,
                       int kind, TBatchUi* ui) {
  if (!GlobalBase) return true;
  // The machine units first, so that the progress has its total.
  const std::vector<TUnit> units = SelectedUnits(plant_filter, zeh_filter);
  const int total = static_cast<int>(units.size());
  int done = 0;
  TBatchWriter writer(kind);
  for (std::size_t first = 0, end = 0; first < units.size(); first = end) {
    for (end = first; end < units.size() && units[end].Zeh == units[first].Zeh;) ++end;
    WriteWorkshop(writer, output_dir, units.data() + first, end - first, [&] {
      if (ui) ui->Progress(++done, total);
    });
  }
  return writer.Finish();
}

// --- the run ---------------------------------------------------------------------

namespace {

// A file of a new name of its own in the output directory, kept open and locked for
// the run: it proves the directory can take files, and no user's file is touched. An
// empty probe that no run holds was left by a run that was killed: it is cleared and
// its name taken again.
class TProbeFile {
 public:
  explicit TProbeFile(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return;
    ClearLeftProbes(dir);
    for (int i = 0; i < 1000 && fd_ < 0; ++i) {
      const std::string name = dir + ProbeName(i);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) {
        error_ = errno;
        break;
      }
      if (fd < 0) continue;
      // Another run may have taken it for a killed run's in the moment before the lock.
      if (Hold(fd, name)) {
        fd_ = fd;
        path_ = name;
      } else {
        ::close(fd);
      }
    }
  }
  ~TProbeFile() {
    if (fd_ < 0) return;
    // Removed while it is held: a run that opened it meanwhile finds it gone.
    ::unlink(path_.c_str());
    ::close(fd_);
  }
  TProbeFile(const TProbeFile&) = delete;
  TProbeFile& operator=(const TProbeFile&) = delete;
  bool Created() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Why no file could be made: errno of the last try, 0 when it was not tried.
  int Error() const { return error_; }

 private:
  static std::string ProbeName(int i) { return i == 0 ? "tarnel.txt" : "tarnel-" + std::to_string(i) + ".txt"; }
  static bool IsProbeName(std::string_view name) {
    if (name == "tarnel.txt") return true;
    if (name.size() < 12 || name.substr(0, 7) != "tarnel-" || name.substr(name.size() - 4) != ".txt") return false;
    const std::string_view n = name.substr(7, name.size() - 11);
    return n[0] != '0' && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  // Locked by this run, a regular file, and still the file of that name.
  static bool Hold(int fd, const std::string& name) {
    struct stat held {
    }, named{};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
           ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }
  // The probes that runs killed meanwhile left: empty, and held by no run.
  static void ClearLeftProbes(const std::string& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!IsProbeName(name)) continue;
      const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      if (Hold(fd, it->path().native()) && ::fstat(fd, &st) == 0 && st.st_size == 0) ::unlink(it->path().c_str());
      ::close(fd);
    }
  }

  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

}  // namespace

namespace {

// The output directory named with the reason it cannot take the reports.
std::string OutputDirProblem(const std::string& dir, int probe_error) {
  std::string shown = dir;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::error_code ec;
  const fs::file_status st = fs::status(shown, ec);
  int cause = 26;  // it exists but no file can be made there
  if (!fs::exists(st))
    cause = 31;
  else if (!fs::is_directory(st))
    cause = 32;
  std::string text = LangText(23, 30) + "\"" + Utf8ToCp1251(shown) + "\" (" + LangText(23, cause);
  if (cause == 26 && probe_error != 0 && probe_error != EACCES && probe_error != EPERM && probe_error != EROFS)
    text += ": " + Utf8ToCp1251(std::error_code(probe_error, std::generic_category()).message());
  return text + ")";
}

// The load left out plants or records of the selection: the directories it passed
// over, and any record it set aside or a file's cut end took (a machine unit, a
// measurement, a repair whose report may be missing). They were named while the base
// loaded; here they only make the run count as failed.
bool SelectionLoadedIncomplete(const std::string& plant_filter) {
  if (!GlobalBase) return false;
  for (const std::string& name : GlobalBase->PassedOverZavods())
    if (Selected(plant_filter, name)) return true;
  for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
    const TZavod* z = GlobalBase->GetZavod(i);
    if (z && Selected(plant_filter, z->GetName()) && !z->Carried().Empty()) return true;
  }
  return false;
}

}  // namespace

int RunBatchMode(const std::vector<std::string>& params, TBatchUi& ui) {
  const TBatchOptions o = ParseBatchOptions(params);
  TProbeFile probe(o.OutputDir);
  if (!probe.Created() || o.Kind == 0) {
    // The help, and first what is wrong with an output directory that was given.
    std::string help = BatchHelpText();
    if (!o.OutputDir.empty() && !probe.Created()) help = OutputDirProblem(o.OutputDir, probe.Error()) + "\n\n" + help;
    ui.ShowHelp(LangText(33, 2), LangText(33, 3), help);
    return kBatchHelp;
  }
  ui.BeginProgress(LangText(33, 0));
  const bool ok = WriteBatchReports(o.OutputDir, o.PlantFilter, o.ZehFilter, o.Kind, &ui);
  ui.EndProgress();
  if (!ok) {
    ui.ShowFailure(LangText(33, 1));
    return kBatchSomeFailed;
  }
  return SelectionLoadedIncomplete(o.PlantFilter) ? kBatchSomeFailed : kBatchOk;
}

// --- the console ---------------------------------------------------------------

void TConsoleBatchUi::BeginProgress(const std::string& text) {
  progress_text_ = Cp1251ToUtf8(text);
  tty_ = ::isatty(::fileno(err_)) != 0;
  last_percent_ = -1;
  std::fprintf(err_, "%s%s", progress_text_.c_str(), tty_ ? "" : "\n");
  std::fflush(err_);
}

void TConsoleBatchUi::Progress(int done, int total) {
  if (!tty_ || total <= 0) return;
  const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  std::fprintf(err_, "\r%s %3d%%", progress_text_.c_str(), percent);
  std::fflush(err_);
}

void TConsoleBatchUi::EndProgress() {
  if (tty_) std::fprintf(err_, "\n");
  std::fflush(err_);
}

void TConsoleBatchUi::ShowHelp(const std::string& caption, const std::string&, const std::string& text) {
  std::fprintf(out_, "%s\n\n%s", Cp1251ToUtf8(caption).c_str(), Cp1251ToUtf8(text).c_str());
  if (!text.empty() && text.back() != '\n') std::fprintf(out_, "\n");
  std::fflush(out_);
}

void TConsoleBatchUi::ShowFailure(const std::string& text) {
  std::fprintf(err_, "%s\n", Cp1251ToUtf8(text).c_str());
  std::fflush(err_);
}

}  // namespace tarnel
