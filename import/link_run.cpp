#include "import/link_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "import/link/link_engine.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "import/link_importers.h"
#include "import/reading_session.h"
#include "plantdb/zavod.h"
#include "platform/dialog_codes.h"
#include "platform/files/inifile.h"

namespace tarnel {

namespace {

struct TSession {
  std::unique_ptr<TImportMainModel> model;
  std::unique_ptr<TReadingWindow> window;
};
std::unique_ptr<TSession> g_session;

}  // namespace

TImportMainModel* ImportMainModel() { return g_session ? g_session->model.get() : nullptr; }

std::int32_t CreateImportMainDlg(const char* settings_path, const char* work_dir, const TLinkTypeEntry* pairs,
                                 std::int32_t count) {
  if (g_session) return 2;
  const std::string ini = settings_path ? settings_path : "";
  if (!LinkFileExists(ini)) return -66;
  const std::string work = work_dir ? work_dir : "";
  try {
    LoadLinkParams(ini, LinkParams);
    auto s = std::make_unique<TSession>();
    s->model = std::make_unique<TImportMainModel>();
    const TReadingWindowFactory& make = ReadingWindows();
    if (!make) return leCreateClass;
    s->window = make(*s->model);
    if (!s->window) return leCreateClass;
    g_session = std::move(s);
  } catch (...) {
    return leCreateClass;
  }
  const std::int32_t r = CreateLinkObj(ini, work, pairs, count, kProgramLink);
  if (r > 0) {
    if (!work.empty()) LinkParams.WorkDir = work;
    g_session->model->SetTexts();
  }
  return r;
}

void FreeImportMainDlg(std::int32_t answer) {
  try {
    if (answer == 1 || answer == 2) DestroyLinkObj();
  } catch (...) {
  }
  try {
    if (g_session) {
      g_session->window.reset();
      g_session->model.reset();
    }
  } catch (...) {
  }
  g_session.reset();
}

std::int32_t RunReadingSession(char* settings_path, void*, const char* work_dir, const TLinkTypeEntry* pairs,
                               std::int32_t count) {
  LinkIniPathBuf(settings_path, 256);
  // One window at a time: a second session would show the same window again.
  if (g_session) return 2;
  const std::int32_t answer = CreateImportMainDlg(settings_path, work_dir, pairs, count);
  if (answer <= 0) {
    FreeImportMainDlg(0);
    return answer;
  }
  std::int32_t result = 0;
  try {
    result = g_session->window->ShowModal();
  } catch (...) {
    result = 0;
  }
  FreeImportMainDlg(answer);
  return result;
}

std::int32_t WriteDeviceTypes(char* settings_path, std::int32_t device_type, const std::int32_t* kinds,
                              std::int32_t count) {
  LinkIniPathBuf(settings_path, 256);
  try {
    return WriteLinkPriborTypes(settings_path, device_type, kinds, count);
  } catch (...) {
    return -67;
  }
}

namespace {

// dir with '/' for separators and one at its end.
std::string ProgramDirBase(const std::string& dir) {
  std::string base = dir;
  for (char& ch : base)
    if (ch == '\\') ch = '/';
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

}  // namespace

std::string LinkWorkDir(const std::string& dir) { return ProgramDirBase(dir) + "temp"; }

void RemoveUnfinishedDownloads(const std::string& dir) {
  // A download writes "<name>.msm.part" beside the file it makes: in the work folder,
  // or in the folders of the instrument's folders below it, which nest to any depth.
  // So every folder is read, but of its entries only the names are looked at, and
  // only folders are entered (not their links).
  const std::string suffix = std::string(".msm") + kPartialDownloadSuffix;
  std::vector<std::string> folders{LinkWorkDir(dir)};
  std::vector<std::string> unfinished;
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* d = ::fdopendir(fd);
    if (!d) {
      ::close(fd);
      continue;
    }
    unfinished.clear();
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR)
        folders.push_back(folder + '/' + e->d_name);
      else if (type == DT_REG && name.size() > suffix.size() && name.ends_with(suffix))
        unfinished.emplace_back(name);
    }
    for (const std::string& name : unfinished) ::unlinkat(fd, name.c_str(), 0);
    ::closedir(d);
  }
}

std::int32_t ImportFromLinkDevices(const std::string& dir, TImportCollector& collector) {
  LinkImportForm = &collector;
  const std::string base = ProgramDirBase(dir);
  char ini[256] = {};
  const std::string path = base + "LINK.INI";
  if (path.size() >= sizeof ini) return 2;
  std::memcpy(ini, path.data(), path.size());
  // A file that is there but cannot be read, one of gigabytes say, is not read nor
  // written over: the reading stops with its message.
  if (const std::string set_aside = SettingsFileSetAsideText(TIniFile(path, TIniRead::Once)); !set_aside.empty()) {
    LinkMessageBox(set_aside, lmtError, mbOK);
    return 2;
  }
  // The settings dialog, the only other way to make the file, is reached from the
  // reading window, which would refuse to open without it.
  if (!LinkFileExists(path)) {
    TLinkParams defaults;
    SetDefaultLinkParams(defaults);
    SaveLinkParams(path, defaults);
  }
  static constexpr std::int32_t kKinds[2] = {9, 22};
  for (int i = 0; i < kLinkImportPairs; ++i)
    if (WriteDeviceTypes(ini, LinkImportPairs[i].device_type, kKinds, 2) <= 0) return 2;
  const std::string work = LinkWorkDir(dir);
  std::int32_t result = RunReadingSession(ini, &collector, work.c_str(), LinkImportPairs, kLinkImportPairs);
  if (result == 1 && collector.Records.empty()) result = 2;
  return result;
}

}  // namespace tarnel
