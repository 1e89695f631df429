#pragma once
// The plant-file tests' fixture: plants written from descriptions into a temporary
// base, and file systems that fail or die at a chosen operation.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "plantdb/forecast.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"
#include "tools/plantgen/plantgen.h"

namespace tarnel::test {
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Plant names of these fixtures fit the ten characters of the oldest versions.
const char* const kWorks = R"(
today 20250601
plant Works
shop Pumps
machine 001 | type 001 | group 100 | name Pump P-1 | index P-1 | power 250 | speed 2980 2980 | classes 4455 | kinds KKSS | shaft X | elements E Motor; P Pump | start 20231101
  zamer 20240115 | on 100 | comment first
    v 1.2 1.0 0.6 / 1.4 1.1 0.7 / 2.0 1.8 1.1 / 2.2 1.9 1.2
  zamer 20240410 | on 95
    v 1.4 1.1 0.7 / 1.6 1.3 0.8 / 2.4 2.1 1.3 / 2.6 2.2 1.4
  remont 20240820 | service RMC | text Bearings / Alignment
  zamer 20240903 | on 100
    v 1.1 0.9 0.5 / 1.2 1.0 0.6 / 1.6 1.4 0.9 / 1.8 1.5 1.0
    f 0.5 0.4 0.3 / 0.5 0.4 0.3 / 0.6 0.5 0.3 / 0.7 0.5 0.4
    e 9 9 9
  zamer 20250120 | on 90
    v 1.3 1.0 0.6 / 1.4 1.2 0.7 / 1.9 1.6 1.0 / 2.1 1.8 1.1
machine 002 | type 002 | group 100 | name Pump P-2 | index P-2 | classes 5555 | kinds KKKK | elements E Motor; P Pump
  zamer 20240301
    v 2.1 1.8 1.0 / 2.3 2.0 1.1 / 2.8 2.4 1.5 / 3.0 2.6 1.6
    e 1 2 3
  zamer 20240615 | comment rising
    v 4.6 2.2 1.3 / 2.9 2.5 1.4 / 3.5 3.0 1.8 / 3.8 3.2 2.0
    f 0.8 0.6 0.4 / 0.9 0.7 0.4 / 1.1 0.8 0.5 / 1.2 0.9 0.6
shop Насосная
machine 003 | type 010 | group 100 | name Мотор | index М-3 | classes 33 | kinds KK | shaft Y | elements E Мотор
  zamer 20250110
    v 0.8 0.7 0.5 / 0.9 0.8 0.6
shop Empty
)";

// Records this installation cannot place: a machine of an unknown type with its
// children, children of a machine record that is not there, a second measurement
// and a second repair on a taken date.
const char* const kUnplaceable = R"(
today 20250601
plant Keeps
shop Shop
machine 001 | type 001 | group 100 | name Pump | index P-1 | classes 4455 | kinds KKKK | elements E Motor; P Pump
  zamer 20240115
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
  zamer 20240115 | comment twin
    v 2 2 2
  remont 20240301
  remont 20240301 | text twin
  zamer 20240401
    v 1 1 1
machine 002 | type 999 | group 100 | name Strange | index S-2 | classes 55 | elements E Motor
  zamer 20240201
    v 3 3 3
    f 1 1 1
  remont 20240210 | text unknown type
  zamer 20240301
    v 4 4 4
machine 005 | type 001 | group 100 | name Gone | classes 4455 | elements E Motor; P Pump | orphan
  zamer 20240505
    v 5 5 5
  remont 20240506
machine 006 | type 001 | group 777 | name Group | classes 4455 | elements E Motor; P Pump
machine 007 | type 001 | group 100 | name Element | classes 4455 | elements E Motor; Q Queer
)";

class ZavodFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_language_dir_ = LanguageDir;
    LanguageDir = std::string(TARNEL_REFTABLES_DIR) + "/russian";
    ResetLangTexts();
    SetLangText(1, 47, "dropped ");
    SetLangText(1, 48, " in ");
    SetLangText(1, 49, ".");
    SetLangText(9, 24, "blank ");
    SetLangText(9, 25, " dropped.");
    SetLangText(9, 26, "cut ");
    SetLangText(21, 14, ": kept.");
    SetLangText(16, 13, "aside ");
    SetLangText(21, 1, ": carried.");
    TLangDateFunctions f;
    f.TodayStored = [] { return std::string("20250601"); };
    SetLangDateFunctions(f);
    UiHost() = &host_;
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
  }
  void TearDown() override {
    SetPlantFileOps(nullptr);
    base_.reset();
    GlobalBase = nullptr;
    ResetSharedState();
    LanguageDir = saved_language_dir_;
    KeepTreeSorted = true;
  }

  // The directories a new plant or a delete left aside.
  std::size_t AsideDirs() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += IsAsideDirName(e.path().filename().string());
    return n;
  }
  static Files ReadDir(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files[e.path().filename().string()] = *ReadWholeFile(e.path());
    return files;
  }
  Files Generate(const char* description, const std::string& version = kCurrentSignature, const fs::path& out = {}) {
    plantgen::TBaseSpec desc = plantgen::ParseDescription(description);
    desc.Plants[0].Version = version;
    plantgen::WritePlant(desc.Plants[0], desc.Today, out.empty() ? dir_ : out);
    return ReadDir(ZavodDirPath((out.empty() ? dir_ : out).string(), desc.Plants[0].Name));
  }
  std::unique_ptr<TZavod> Load(const std::string& name) {
    auto z = std::make_unique<TZavod>(name, &view_);
    z->Load();
    return z;
  }
  static int ZamerCount(const TZavod& z) {
    int n = 0;
    for (TAgregat* a : z.GetAllAgregats()) n += a->ZamerCount();
    return n;
  }

  tarnel::test::TTempDir dir_{"tarnel_files"};
  std::string saved_language_dir_;
  TFakeView view_;
  TScriptedHost host_;
  std::unique_ptr<TGlobalBase> base_;
};

// A file system whose operations fail from the n-th call of a kind on.
class TFailingOps : public TPlantFileOps {
 public:
  int fail_replace_at = -1, fail_write_at = -1, fail_rename_at = -1, fail_remove_at = -1;
  std::string only_under;  // fail only below this directory
  int replaces = 0, writes = 0, renames = 0, removes = 0;
  bool Hit(const fs::path& p, int& counter, int at) {
    if (!only_under.empty() && p.string().rfind(only_under, 0) != 0) return false;
    return at >= 0 && counter++ >= at;
  }
  bool ReplaceFile(const fs::path& p, std::string_view c) override {
    return !Hit(p, replaces, fail_replace_at) && TPlantFileOps::ReplaceFile(p, c);
  }
  bool WriteFile(const fs::path& p, const TFileContents& c) override {
    return !Hit(p, writes, fail_write_at) && TPlantFileOps::WriteFile(p, c);
  }
  bool RenameFile(const fs::path& f, const fs::path& t) override {
    return !Hit(f, renames, fail_rename_at) && TPlantFileOps::RenameFile(f, t);
  }
  bool RemoveFile(const fs::path& p) override {
    return !Hit(p, removes, fail_remove_at) && TPlantFileOps::RemoveFile(p);
  }
};

// A file system that asks Go before each operation of any kind.
class TStepOps : public TPlantFileOps {
 public:
  bool ReplaceFile(const fs::path& p, std::string_view c) override { return Go() && TPlantFileOps::ReplaceFile(p, c); }
  bool WriteFile(const fs::path& p, const TFileContents& c) override { return Go() && TPlantFileOps::WriteFile(p, c); }
  bool RenameFile(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameFile(f, t); }
  bool RemoveFile(const fs::path& p) override { return Go() && TPlantFileOps::RemoveFile(p); }
  bool SyncDir(const fs::path& d) override { return Go() && TPlantFileOps::SyncDir(d); }
  bool RenameDir(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameDir(f, t); }
  bool MakeDir(const fs::path& d) override { return Go() && TPlantFileOps::MakeDir(d); }

 protected:
  virtual bool Go() = 0;
};

// A file system whose n-th operation of any kind fails, and only that one.
class TFailOnceOps : public TStepOps {
 public:
  explicit TFailOnceOps(int fail_at) : fail_at_(fail_at) {}
  bool Failed() const { return ops_ > fail_at_; }

 private:
  bool Go() override { return ops_++ != fail_at_; }
  int fail_at_, ops_ = 0;
};

// A file system that stops at its n-th operation: that one and all after it fail, as
// after a crash.
class TStopOps : public TStepOps {
 public:
  explicit TStopOps(int stop_at) : stop_at_(stop_at) {}
  bool Stopped() const { return ops_ > stop_at_; }

 private:
  bool Go() override { return ops_++ < stop_at_; }
  int stop_at_, ops_ = 0;
};

// A file system that dies at its n-th operation: that write leaves half its bytes
// unsynced, nothing after it happens.
class TCrashingOps : public TStepOps {
 public:
  explicit TCrashingOps(int crash_at) : crash_at_(crash_at) {}
  bool Crashed() const { return crashed_; }
  bool WriteFile(const fs::path& p, const TFileContents& c) override {
    if (Go()) return TPlantFileOps::WriteFile(p, c);
    if (ops_ == crash_at_ + 1) {
      const std::string bytes = c.Bytes();
      tarnel::test::WriteFile(p, bytes.substr(0, bytes.size() / 2));
    }
    return false;
  }
  int Operations() const { return ops_; }

 private:
  bool Go() override {
    if (ops_++ >= crash_at_) crashed_ = true;
    return !crashed_;
  }
  int crash_at_, ops_ = 0;
  bool crashed_ = false;
};

// Every regular file under the data directory by its relative path, and every
// directory (as an entry without contents), so that a state can be compared and put back.
using Tree = std::map<std::string, std::optional<std::string>>;
inline Tree ReadTree(const fs::path& root) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink())
      t[rel] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      t[rel] = std::nullopt;
    else if (!e.is_regular_file())
      t[rel] = "special";
    else if (e.file_size() > (1 << 20))
      t[rel] = "size " + std::to_string(e.file_size());
    else
      t[rel] = *ReadWholeFile(e.path());
  }
  return t;
}
inline void WriteTree(const fs::path& root, const Tree& t) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const auto& [rel, data] : t) {
    if (data)
      WriteFile(root / rel, *data);
    else
      fs::create_directories(root / rel);
  }
}

// Each machine's measurements by key: each its date and the bytes of its sections.
inline std::map<std::string, std::vector<std::string>> MeasurementsByMachine(const TZavod& z) {
  std::map<std::string, std::vector<std::string>> by_key;
  for (TAgregat* a : z.GetAllAgregats())
    for (int i = 0; i < a->ZamerCount(); ++i) {
      const TZamer* m = a->GetZamer(i);
      std::string bytes = m->GetDate() + RecordToBytes(m->Section1());
      if (m->HasSection2()) bytes += RecordToBytes(m->Section2());
      if (m->HasSection3()) bytes += RecordToBytes(m->Section3());
      by_key[a->GetKey()].push_back(bytes);
    }
  return by_key;
}

// The directory of one name holds the plant's files, exactly.
inline Files PlantFilesIn(const fs::path& dir) {
  Files f;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return f;
  for (const std::string& name : PlantFileNames())
    if (auto data = ReadWholeFile(dir / name)) f[name] = *data;
  return f;
}

}  // namespace tarnel::test
