// The library's exports over seeded schedules of every exchange on the stand-in of
// each port: each export makes and frees the link object, so what one export's
// exchange still owes meets the next export's. No export says 1 where the
// instrument's state says otherwise, a clean session succeeds in every call, and
// once the instrument answers again after being off, the first export and every
// clean one after it are right. TARNEL_EXCHANGE_SEED=N replays one session of each
// test and line with its schedule printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/link.h"
#include "tests/support/exchange_property.h"
#include "tests/support/link_rig.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::test;

namespace {

// What the importer was handed by the last route download.
std::vector<std::uint8_t>& Imported() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

std::int32_t LINK_CALL Import(const char* file_name, std::int32_t) {
  Imported() = FileBytes(file_name);
  std::error_code ec;
  fs::remove(file_name, ec);
  return 1;
}

std::int32_t LINK_CALL OnHeader(std::int32_t w0, std::int32_t w1, std::int32_t w2) {
  return TLink::CheckHeader(static_cast<std::uint32_t>(w0), static_cast<std::uint32_t>(w1),
                            static_cast<std::uint32_t>(w2));
}
std::int32_t LINK_CALL OnBlock(const void*, std::int32_t) { return 1; }
std::int32_t LINK_CALL OnEnd() { return 1; }

// The exports as a host calls them; a download as the library's reading makes it,
// on the port it opened, in a hold of its own on the link object.
class TLibraryCalls final : public TEngineCalls {
 public:
  void Start(TLineKind line, const fs::path& dir) override {
    dir_ = dir;
    work_ = dir / "work";
    fs::remove_all(work_);
    fs::create_directories(work_);
    const int status = line == TLineKind::Com ? 0 : line == TLineKind::Lpt ? 1 : line == TLineKind::Usb ? 2 : 3;
    const fs::path ini = dir / "LINK.INI";
    std::ofstream f(ini, std::ios::binary | std::ios::trunc);
    f << "[Main]\r\nStatus=" << status
      << "\r\nComPort=1\r\nBaudRate=1\r\nLptPort=1\r\nIP=127.0.0.1\r\nTempDir=" << work_.string()
      << "\r\n[Parameters]\r\nRepeatCount=3\r\n[ComPorts]\r\nCOM1=virtual\r\n";
    f.close();
    std::memset(settings_, 0, sizeof settings_);
    std::strncpy(settings_, ini.c_str(), sizeof settings_ - 1);
    // A route download's file goes to the current folder.
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
    tarnel::LinkStopFlag = false;
  }
  void End() override {
    while (LinkObj()) DestroyLinkObj();
    fs::current_path(old_cwd_);
  }
  bool IdentifiesInEveryCall() const override { return true; }
  std::uint32_t ReplyWaitMs(TLineKind line, std::size_t len) const override {
    switch (line) {
      case TLineKind::Com:
        return static_cast<std::uint32_t>(5000 + 3 * len + 300);
      case TLineKind::Lpt:
        return 5000;
      case TLineKind::Usb:
        return 500;
      default:
        return 3000;
    }
  }
  int Identify(tarnel::TLinkDeviceInfo& info) override { return LinkInfoPribor(settings_, info.b.data()); }
  int Download(const TLinkListEntry& entry, std::vector<std::uint8_t>& bytes) override {
    linklib::CreateLinkObj(settings_, work_.string(), nullptr, 0);
    TLink& link = *LinkObj();
    int r = link.ReadPriborInfoOnce();
    if (r == 1) r = link.OpenPort();
    if (r == 1) {
      fs::path file;
      r = link.DownloadEntry({}, entry, &file);
      if (r == 1) bytes = FileBytes(file);
      link.ClosePort();
    }
    DestroyLinkObj();
    return r;
  }
  int Select(const std::string& name, std::vector<std::uint8_t>& bytes) override {
    const ::TLinkTypeEntry pairs[] = {{120, &Import}};
    Imported().clear();
    const int r = DownloadLinkRoute(settings_, 0, 0, name.c_str(), pairs, 1);
    bytes = Imported();
    return r;
  }
  bool SelectDownloads() const override { return true; }
  int Upload(int code, int record, const std::vector<std::uint8_t>& data) override {
    return UploadLinkCommand(settings_, code, 0, record, &OnHeader, &OnBlock, &OnEnd, data.data(),
                             static_cast<std::int32_t>(data.size()));
  }
  int UploadRoute(const std::vector<std::vector<std::uint8_t>>& parts) override {
    ::TLinkRouteHeader header;
    std::memcpy(&header, parts[0].data(), sizeof header);
    std::vector<::TLinkRoutePoint> points(parts.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i) std::memcpy(&points[i - 1], parts[i].data(), sizeof points[0]);
    return UploadLinkRoute(settings_, 0, 0, &header, points.data());
  }
  int ClearMemory() override { return LinkClearData(settings_); }
  int ClearRecord(std::int32_t id) override { return LinkClearDataID(settings_, id); }
  int TakeFiles() override {
    const int n = TLinkRig::FileCount(work_);
    if (n > 0) {
      for (const auto& e : fs::directory_iterator(work_)) fs::remove_all(e.path());
    }
    return n;
  }

 private:
  fs::path dir_, work_, old_cwd_;
  char settings_[LINK_SETTINGS_PATH_SIZE] = {};
};

struct TLineCase {
  TLineKind line;
  long calls;
};

class LibraryExchanges : public ::testing::TestWithParam<TLineCase> {};

// Noisy sessions: no success the instrument's state contradicts, and the first
// call after every off period is right.
TEST_P(LibraryExchanges, NoSuccessTheInstrumentContradictsAndTheFirstCallAfterOffIsRight) {
  TLibraryCalls engine;
  CheckExchanges(engine, GetParam().line, GetParam().calls, TSessionKind::Noisy, true);
}

TEST_P(LibraryExchanges, CleanSessionsSucceedInEveryCall) {
  TLibraryCalls engine;
  CheckCleanSessions(engine, GetParam().line, GetParam().calls);
}

TEST_P(LibraryExchanges, AfterTheInstrumentAnswersAgainEveryCleanCallSucceeds) {
  TLibraryCalls engine;
  CheckExchanges(engine, GetParam().line, GetParam().calls / 4, TSessionKind::OffAndOn, true);
}

std::string CaseName(const ::testing::TestParamInfo<TLineCase>& info) { return LineId(info.param.line); }

INSTANTIATE_TEST_SUITE_P(Lines, LibraryExchanges,
                         ::testing::Values(TLineCase{TLineKind::Com, 6000}, TLineCase{TLineKind::TcpOwn, 2000},
                                           TLineCase{TLineKind::TcpNewest, 3000}, TLineCase{TLineKind::Lpt, 1500},
                                           TLineCase{TLineKind::Usb, 3000}),
                         CaseName);

}  // namespace
