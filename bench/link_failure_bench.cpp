// How long the program's engine and the library's exports take to give up on an
// instrument that is silent (RepeatCount 3, one serial rate unless said): the time a
// user waits before the failure is shown. By default on a virtual clock, so that a
// minute's wait takes no real time and every figure is exact; with --real N the same
// over a pseudo-terminal on the real clock, N runs each, as mean, least and most.
//   link_failure_bench [--real N] [NAME-SUBSTRING]
// bench/failure_paths.sh runs it from two build trees side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "import/link/link_engine.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/link.h"
#include "tools/instrument/instrument.h"
#include "tools/instrument/virtual_line.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::instrument;

namespace {

// Which messages the instrument never hears.
using TLost = std::function<bool(const TLinkCommand* command)>;

// True for an Arg of 2, or an Arg of 0 with a NumberHigh of 1; the upload cases split on this, so
// the header request (Arg 0, other NumberHigh) and the finish can be made silent apart.
bool Finish(const TLinkCommand& c) { return c.Arg() == 2 || (c.Arg() == 0 && c.NumberHigh() == 1); }

std::int32_t LINK_CALL OnHeader(std::int32_t w0, std::int32_t w1, std::int32_t w2) {
  // The host's header callback hands the three words to the engine's own header check. The casts
  // to unsigned keep each word's bit pattern, so the check sees exactly what the library passed.
  return TLink::CheckHeader(static_cast<std::uint32_t>(w0), static_cast<std::uint32_t>(w1),
                            static_cast<std::uint32_t>(w2));
}
// Every block is accepted; these cases time a silent instrument, not a refused upload.
std::int32_t LINK_CALL OnBlock(const void*, std::int32_t) { return 1; }
std::int32_t LINK_CALL OnEnd() { return 1; }

struct TCase {
  const char* name;
  int baud_index;  // the library's BaudRate: 1 one rate, 0 the rate search
  // The predicate is also called with null: the data-frame case loses exactly those calls and no
  // command.
  TLost lost;
  // The call; settings is LINK.INI's path, dir its folder.
  std::function<int(char* settings, const fs::path& dir)> run;
};

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // A fixed, repeatable pattern that wraps at 256: i=0 gives 1, i=36 gives 253, i=37 gives 260 mod
  // 256 = 4.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return v;
}

int UploadOf(char* settings, std::size_t length) {
  // The vector outlives the call, so the pointer handed to the library stays valid for the whole
  // upload.
  const std::vector<std::uint8_t> data = Bytes(length);
  return UploadLinkCommand(settings, lcStoreRoute, 0, 3, &OnHeader, &OnBlock, &OnEnd, data.data(),
                           static_cast<std::int32_t>(length));
}

TLinkListEntry Entry() {
  // One fixed entry, both stored in the instrument by Fill and asked for by the download case, so
  // both sides name the same record. Unset bytes stay zero.
  TLinkListEntry e{};
  PutLe16(&e.b[0], 1);
  PutLe16(&e.b[2], 1);
  PutLe32(&e.b[10], static_cast<std::uint32_t>(4 << 24 | 3 << 16 | 2021));
  PutLe16(&e.b[48], 255);
  return e;
}

std::vector<TCase> Cases() {
  const auto all = [](const TLinkCommand*) { return true; };
  // Shared between the predicate and the run of the same case. The run resets it, so each
  // repetition loses the block's command once again.
  auto lost_once = std::make_shared<bool>(false);
  return {
      {"program identification", 1, all,
       [](char* settings, const fs::path& dir) {
         // The engine is created for the program, then its parameters are set by hand, RepeatCount
         // to the same 3 as the settings file.
         CreateLinkObj(settings, (dir / "work").string(), nullptr, 0, kProgramLink);
         LinkParams.BaudCode = 12;
         LinkParams.Status = lsCom;
         LinkParams.RepeatCount = 3;
         // The result is taken before the object goes, since nothing can be asked of it after.
         const int r = LinkObj()->ReadPriborInfo();
         while (LinkObj()) DestroyLinkObj();
         return r;
       }},
      {"library LinkInfoPribor, one rate", 1, all,
       [](char* settings, const fs::path&) { return LinkInfoPribor(settings, nullptr); }},
      {"library LinkInfoPribor, rate search", 0, all,
       [](char* settings, const fs::path&) { return LinkInfoPribor(settings, nullptr); }},
      {"library download of 3 blocks, a command lost once", 1,
       [lost_once](const TLinkCommand* c) {
         // Only the first command that reads block 2 is lost; its retry and every other command
         // get through.
         if (!c || c->Code() != lcReadObject || c->BlockIndex() != 2 || *lost_once) return false;
         // The assignment yields true, so the command that sets the flag is the one lost.
         return *lost_once = true;
       },
       [lost_once](char* settings, const fs::path& dir) {
         *lost_once = false;
         // Each step runs only if the one before returned 1. The port is closed after any download
         // result, but is never opened if identification failed.
         linklib::CreateLinkObj(settings, (dir / "work").string(), nullptr, 0);
         TLink& link = *LinkObj();
         int r = link.ReadPriborInfoOnce();
         if (r == 1) r = link.OpenPort();
         if (r == 1) {
           r = link.DownloadEntry({}, Entry(), nullptr);
           link.ClosePort();
         }
         while (LinkObj()) DestroyLinkObj();
         return r;
       }},
      {"library upload, header request silent", 1,
       [](const TLinkCommand* c) { return c && c->Code() == lcStoreRoute && c->Arg() == 0 && !Finish(*c); },
       [](char* settings, const fs::path&) { return UploadOf(settings, 100); }},
      {"library upload, a data frame silent", 1, [](const TLinkCommand* c) { return c == nullptr; },
       [](char* settings, const fs::path&) { return UploadOf(settings, 100); }},
      {"library upload, the finish silent", 1,
       [](const TLinkCommand* c) { return c && c->Code() == lcStoreRoute && Finish(*c); },
       [](char* settings, const fs::path&) { return UploadOf(settings, 100); }},
      {"library clear memory silent", 1, [](const TLinkCommand* c) { return c && c->Code() == lcClearMemory; },
       [](char* settings, const fs::path&) { return LinkClearData(settings); }},
      {"library clear record silent", 1, [](const TLinkCommand* c) { return c && c->Code() == lcClearRecord; },
       [](char* settings, const fs::path&) { return LinkClearDataID(settings, 1); }},
      {"library route upload, a point silent", 1,
       [](const TLinkCommand* c) { return c && c->Code() == lcStoreRoute && c->NumberLow() == 1 && c->Arg() == 0; },
       [](char* settings, const fs::path&) {
         // Filler bytes throughout, except a little-endian 1 at offset 24; only the silence of the
         // point's command matters here.
         std::vector<std::uint8_t> header(LINK_ROUTE_HEADER_SIZE, 0x11);
         PutLe16(&header[24], 1);
         ::TLinkRoutePoint point;
         std::memset(&point, 0x22, sizeof point);
         return UploadLinkRoute(settings, 0, 0, reinterpret_cast<const ::TLinkRouteHeader*>(header.data()), &point);
       }},
  };
}

// The instrument that answers what it hears: type 120, protocol 107, one
// measurement of three 1,031-byte blocks and record 1.
void Fill(TInstrument& inst) {
  // 3 × 1024 payload bytes cut at a block_payload of 1024 give three blocks.
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  inst.block_payload = 1024;
  inst.upload_payload = 64;
  inst.AddEntry(Entry(), Bytes(3 * 1024));
}

void WriteSettings(const fs::path& ini, const std::string& device, int baud_index) {
  // Truncated, so each run's settings replace the last. Lines end in CR LF, and COM1 is mapped to
  // the device, pseudo-terminal or virtual.
  std::ofstream f(ini, std::ios::binary | std::ios::trunc);
  f << "[Main]\r\nStatus=0\r\nComPort=1\r\nBaudRate=" << baud_index
    << "\r\nTempDir=" << (ini.parent_path() / "work").string()
    << "\r\n[Parameters]\r\nRepeatCount=3\r\n[ComPorts]\r\nCOM1=" << device << "\r\n";
}

// Seconds of one run of the case: on the virtual clock, or on the real one over a
// pseudo-terminal.
double RunOnce(const TCase& c, bool real, int* result) {
  // The folder is named by process id, so runs in other processes do not collide. Any leftover
  // from an earlier run of this id is removed first.
  const fs::path dir = fs::temp_directory_path() / ("link_failure_bench." + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "work");
  TInstrument inst;
  Fill(inst);
  const TLost lost = c.lost;
  // Each command the instrument hears gets a default delivery, with only the loss decided by the
  // case's copy of its predicate.
  inst.schedule = [lost](const TLinkCommand* command) {
    TDelivery d;
    d.lost = lost(command);
    return d;
  };
  const fs::path ini = dir / "LINK.INI";
  char settings[LINK_SETTINGS_PATH_SIZE] = {};
  // The buffer is zeroed and at most size − 1 bytes are copied, so the path always ends in a
  // terminator; a longer one is cut short.
  std::strncpy(settings, ini.c_str(), sizeof settings - 1);
  // Cleared before each run so that a stop left over from a previous run cannot end this one
  // early.
  LinkStopFlag = false;
  double seconds = 0;
  if (real) {
    TPtyServer pty(inst);
    std::string error;
    // The terminal is needed for every run, so a failure ends the whole program with status 1.
    if (!pty.Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    // Written only after the start, when the device's path is known.
    WriteSettings(ini, pty.DevicePath(), c.baud_index);
    const auto start = std::chrono::steady_clock::now();
    *result = c.run(settings, dir);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    TVirtualClock clock;
    TVirtualLine line(inst, clock, 11520);
    // Installed just around the run, so the call's waits advance the virtual clock, read in
    // microseconds: 45,000,000 µs gives 45.0 s.
    line.Install();
    WriteSettings(ini, "virtual", c.baud_index);
    const std::uint64_t start = clock.NowUs();
    *result = c.run(settings, dir);
    seconds = static_cast<double>(clock.NowUs() - start) / 1e6;
    line.Uninstall();
  }
  fs::remove_all(dir);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 0;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    // A --real with nothing after it falls to the else and becomes the filter. A non-numeric count
    // gives 0, i.e. one run on the virtual clock.
    if (std::strcmp(argv[i], "--real") == 0 && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else
      filter = argv[i];
  }
  std::printf("%-52s %8s %8s %8s %s\n", "silent instrument", "seconds", "least", "most", "result");
  for (const TCase& c : Cases()) {
    if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos) continue;
    const int n = reps > 0 ? reps : 1;
    // least starts high so that the first run replaces it.
    double sum = 0, least = 1e9, most = 0;
    int result = 0;
    for (int i = 0; i < n; ++i) {
      const double s = RunOnce(c, reps > 0, &result);
      sum += s;
      least = std::min(least, s);
      most = std::max(most, s);
    }
    // Mean over the runs: 3.0, 3.2 and 3.4 print 3.20, 3.00 and 3.40. The result shown is that of
    // the last run.
    std::printf("%-52s %8.2f %8.2f %8.2f %d\n", c.name, sum / n, least, most, result);
    // Flushed so each row shows as soon as its case ends, though later cases may take minutes.
    std::fflush(stdout);
  }
  return 0;
}
