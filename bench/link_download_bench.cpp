// A large download over TCP from the test instrument, through the program's link
// engine and through libLink.so as a host loads it, each against its floor in the
// same iteration: a minimal client of this file doing the same kind of exchanges
// (identify, the list, the object's blocks into a file) with blocking writes and
// reads. The same over a serial line (a pseudo-terminal), where the floor opens the
// device raw. The counters give the time per exchange of both and their ratio; the
// instrument counts the exchanges.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "import/link/link_engine.h"
#include "import/link/link_params.h"
#include "import/link/link_protocol.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/link.h"
#include "tools/instrument/instrument.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
using TDownload = int32_t (*)(char*, int32_t, int32_t, const char*, const TLinkTypeEntry*, int32_t);
constexpr int kPort = 21173;  // the library's fixed port

// ---- the floor: one blocking request and reply after the other ----

// A TCP connection, or -1.
int ConnectTcp(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// A serial device opened raw, or -1.
int OpenSerial(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (fd < 0 || ::tcgetattr(fd, &t) != 0) return fd;
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// A line to the instrument, opened anew for each step as the engine opens its port.
using TOpenLine = std::function<int()>;

class TFloorClient {
 public:
  explicit TFloorClient(const TOpenLine& open) : fd_(open()) {}
  ~TFloorClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  // One exchange: the 14-byte command out, the reply of known length in, its checksum.
  bool Exchange(std::uint8_t code, std::uint16_t arg, std::uint16_t low, std::uint16_t high, std::uint16_t block,
                std::uint8_t* reply, std::size_t length) {
    std::uint8_t cmd[14] = {'Z', 'Q', '#', code};
    const std::uint16_t words[4] = {arg, high, low, block};
    for (int i = 0; i < 4; ++i) tarnel::PutLe16(cmd + 4 + 2 * i, words[i]);
    tarnel::PutLe16(cmd + 12, tarnel::CalcCheckSum(cmd, 12));
    if (fd_ < 0 || ::write(fd_, cmd, sizeof cmd) != static_cast<ssize_t>(sizeof cmd)) return false;
    std::size_t got = 0;
    while (got < length) {
      const ssize_t n = ::read(fd_, reply + got, length - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return tarnel::GetLe16(reply + length - 2) == tarnel::CalcCheckSum(reply, length - 2);
  }

 private:
  int fd_ = -1;
};

// Identify, read the list, read the object into a file: a line each.
bool FloorDownload(const TOpenLine& open, const tarnel::TLinkListEntry& entry, const fs::path& file) {
  std::uint8_t info[50];
  if (!TFloorClient(open).Exchange(tarnel::lcIdentify, 0, 0, 0, 0, info, sizeof info)) return false;
  std::uint8_t h[12], block[tarnel::kLinkListBlockSize];
  {
    TFloorClient c(open);
    if (!c.Exchange(tarnel::lcReadList, 0, 0, 0, 0, h, sizeof h)) return false;
    const int count = tarnel::GetLe16(h + 6);
    for (int i = 1; i <= count; ++i)
      if (!c.Exchange(tarnel::lcReadList, 0, 0, 0, static_cast<std::uint16_t>(i), block, sizeof block)) return false;
  }
  TFloorClient c(open);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = c.Exchange(tarnel::lcReadObject, entry.Kind(), entry.NumberLow(), entry.NumberHigh(), 0, h, sizeof h);
  const int count = tarnel::GetLe16(h + 6);
  std::vector<std::uint8_t> b(tarnel::GetLe16(h + 8));
  for (int i = 1; ok && i <= count; ++i) {
    ok = c.Exchange(tarnel::lcReadObject, entry.Kind(), entry.NumberLow(), entry.NumberHigh(),
                    static_cast<std::uint16_t>(i), b.data(), b.size()) &&
         std::fwrite(b.data() + 5, 1, b.size() - 7, f) == b.size() - 7;
  }
  std::fclose(f);
  return ok;
}

// ---- the instrument and the two subjects ----

// The instrument over TCP (third argument 0) or a pseudo-terminal (1).
struct TRig {
  explicit TRig(const benchmark::State& state) : tcp(inst), pty(inst) {
    const auto size = static_cast<std::size_t>(state.range(0));
    inst.block_payload = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> payload(size);
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    inst.AddEntry(tarnel::instrument::MakeEntry(12, 0, 12, 0, "Big", 2024, 5, 6, 7, 8, 9), payload);
    dir = fs::temp_directory_path() / ("link_download_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream ini(dir / "LINK.INI", std::ios::binary);
    if (state.range(2) == 1) {
      started = pty.Start(&error);
      open_line = [device = pty.DevicePath()] { return OpenSerial(device); };
      ini << "[Main]\r\nStatus=0\r\nComPort=1\r\nBaudRate=0\r\n[ComPorts]\r\nCOM1=" << pty.DevicePath();
    } else {
      const std::string address =
          "127.79." + std::to_string((::getpid() >> 8) & 0xFF) + "." + std::to_string((::getpid() & 0xFF) | 1);
      started = tcp.Start(kPort, &error, address);
      open_line = [address] { return ConnectTcp(address, kPort); };
      ini << "[Main]\r\nStatus=3\r\nIP=" << address << "\r\nEthernetPort=" << kPort;
    }
    ini << "\r\n[Parameters]\r\nRepeatCount=3\r\n[Vorn-120]\r\nTypes=$0E\r\n";
  }
  ~TRig() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  tarnel::instrument::TInstrument inst;
  tarnel::instrument::TTcpServer tcp;
  tarnel::instrument::TPtyServer pty;
  TOpenLine open_line;
  std::string error;
  bool started = false;
  fs::path dir;
};

// Runs floor and subject in each iteration; the iteration's time is the subject's.
template <class Subject>
void Measure(benchmark::State& state, TRig& rig, Subject subject) {
  double subject_s = 0, floor_s = 0;
  long subject_n = 0, floor_n = 0;
  const tarnel::TLinkListEntry entry = rig.inst.list.front();
  for (auto _ : state) {
    int before = rig.inst.Commands();
    auto t0 = TClock::now();
    if (!FloorDownload(rig.open_line, entry, rig.dir / "floor.bin")) {
      state.SkipWithError("the floor's download failed");
      return;
    }
    floor_s += std::chrono::duration<double>(TClock::now() - t0).count();
    floor_n += rig.inst.Commands() - before;
    before = rig.inst.Commands();
    t0 = TClock::now();
    if (!subject()) {
      state.SkipWithError("the download failed");
      return;
    }
    const double s = std::chrono::duration<double>(TClock::now() - t0).count();
    state.SetIterationTime(s);
    subject_s += s;
    subject_n += rig.inst.Commands() - before;
  }
  state.counters["exchanges"] = static_cast<double>(subject_n) / static_cast<double>(state.iterations());
  state.counters["us_per_exchange"] = 1e6 * subject_s / static_cast<double>(subject_n);
  state.counters["floor_us_per_exchange"] = 1e6 * floor_s / static_cast<double>(floor_n);
  state.counters["ratio"] = (subject_s / static_cast<double>(subject_n)) / (floor_s / static_cast<double>(floor_n));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_EngineDownload(benchmark::State& state) {
  TRig rig(state);
  if (!rig.started) return state.SkipWithError(rig.error.c_str());
  using namespace tarnel;
  if (CreateLinkObj((rig.dir / "LINK.INI").string(), (rig.dir / "work").string(), nullptr, 0, kProgramLink) != 1)
    return state.SkipWithError("no link object");
  TLink& link = *LinkObj();
  LinkParams.Types = "$0E";  // every kind, as the reading window sets it from the settings
  Measure(state, rig, [&] {
    if (link.ReadPriborInfo() != 1 || link.OpenPort() != 1) return false;
    const int listed = link.ReadZamerList();
    link.ClosePort();
    std::filesystem::path file;
    if (listed != 1 || link.ListCount < 1 || link.DownloadEntry({}, link.List[0], &file) != 1) return false;
    std::error_code ec;
    fs::remove(file, ec);
    return true;
  });
  DestroyLinkObj();
}

std::int32_t LINK_CALL RemoveImported(const char* file, std::int32_t) {
  std::error_code ec;
  fs::remove(file, ec);
  return 1;
}

void BM_LibraryDownload(benchmark::State& state) {
  TRig rig(state);
  if (!rig.started) return state.SkipWithError(rig.error.c_str());
  const fs::path cwd = fs::current_path();
  fs::current_path(rig.dir);
  void* lib = dlopen(TARNEL_LIBLINK, RTLD_NOW | RTLD_LOCAL);
  auto download = lib ? reinterpret_cast<TDownload>(dlsym(lib, "DownloadLinkRoute")) : nullptr;
  if (!download) {
    state.SkipWithError("libLink.so cannot be loaded");
  } else {
    const TLinkTypeEntry pairs[] = {{5, &RemoveImported}};
    char path[LINK_SETTINGS_PATH_SIZE] = {};
    std::snprintf(path, sizeof path, "%s", (rig.dir / "LINK.INI").c_str());
    Measure(state, rig, [&] { return download(path, 0, 0, "Big", pairs, 1) == 1; });
  }
  fs::current_path(cwd);
}

// Over TCP 2 MB in about 2000 blocks, 100 KB in about 1500 small blocks, and one
// block: the fixed cost of a download (the connections and their pauses). Over a
// serial line, where every exchange has its waits, 16 blocks of 1031 bytes and 32 of
// 71 (the reading's blocks).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({2 << 20, 1048, 0})->Args({100 << 10, 68, 0})->Args({1 << 10, 1024, 0});
  b->Args({16 << 10, 1024, 1})->Args({2 << 10, 64, 1});
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}
BENCHMARK(BM_EngineDownload)->Apply(Sizes);
BENCHMARK(BM_LibraryDownload)->Apply(Sizes);

// What failed exchanges cost over a serial line (a pseudo-terminal) with three
// attempts: an instrument that never answers its identification (arg 0), and a
// download of ten blocks whose third block is cut short once, by the program's link
// (arg 1) and by the library's (arg 2). part_s is the sum of the transport's and the
// link's own waits for those exchanges: each exchange 10 ms before the drain of the
// output, 1 ms after the write, 10 ms before the reply and 60 ms after it (after a
// good reply only, in the library); a failed one waits the whole reply time of 3 x
// length + 300 ms in place of the 10 ms before the reply, which it counts from, and
// before its retry 10 ms (the program) or the 1000 ms of closing and reopening the
// port (the library). Each row makes its own link object on the same line, as one
// reading window after another does: the identification after the silent
// instrument's row is that of an instrument switched on after a failed connect.
void BM_SerialRetries(benchmark::State& state) {
  using namespace tarnel;
  using namespace tarnel::instrument;
  const bool silent = state.range(0) == 0, library = state.range(0) == 2;
  TInstrument inst;
  inst.block_payload = 64;
  std::vector<std::uint8_t> payload(640);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  inst.AddEntry(MakeEntry(12, 0, 12, 0, "Big", 2024, 5, 6, 7, 8, 9), payload);
  TPtyServer server(inst);
  std::string error;
  if (!server.Start(&error)) return state.SkipWithError(error.c_str());
  const fs::path dir = fs::temp_directory_path() / ("link_serial_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "LINK.INI", std::ios::binary)
      << "[Main]\r\nStatus=0\r\nComPort=1\r\nBaudRate=0\r\n[ComPorts]\r\nCOM1=" << server.DevicePath()
      << "\r\n[Parameters]\r\nRepeatCount=3\r\n";
  // The link object and the folder go on every way out, so that a row that failed
  // leaves the next its own link object.
  struct TRelease {
    fs::path dir;
    ~TRelease() {
      DestroyLinkObj();
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } release{dir};
  if (CreateLinkObj((dir / "LINK.INI").string(), (dir / "work").string(), nullptr, 0,
                    library ? linklib::kLibraryLink : kProgramLink) != 1)
    return state.SkipWithError("no link object");
  TLink& link = *LinkObj();
  const double length = silent ? kLinkDeviceInfoSize : inst.block_payload + kLinkMinBlockSize;
  const int failed = silent ? 3 : 1;
  double spent = 0, part = 0;
  for (auto _ : state) {
    if (silent) {
      inst.faults = {{TFaultKind::Silence, lcIdentify}};
    } else {
      inst.faults.clear();
      if (link.ReadPriborInfo() != 1) return state.SkipWithError("no identification");
      inst.faults = {{TFaultKind::ShortReply, lcReadObject, 3, 1, 20}};
    }
    const int before = inst.Commands();
    const auto t0 = TClock::now();
    std::filesystem::path file;
    // The library's download reads over the port its reading opened.
    if (library && link.OpenPort() != 1) return state.SkipWithError("no port");
    const int r = silent ? link.ReadPriborInfo() : link.DownloadEntry({}, inst.list.front(), &file);
    if (library) link.ClosePort();
    const double s = std::chrono::duration<double>(TClock::now() - t0).count();
    if (r != (silent ? leDataRead : 1)) return state.SkipWithError(("unexpected result " + std::to_string(r)).c_str());
    state.SetIterationTime(s);
    spent += s;
    const int exchanges = inst.Commands() - before;
    part += (exchanges * (10 + 1 + 10 + 60) + failed * (3 * length + 300 - 10 - (library ? 60 : 0)) +
             (silent ? 2 : 1) * (library ? 1000 : 10)) /
            1000;
  }
  state.counters["s"] = spent / static_cast<double>(state.iterations());
  state.counters["part_s"] = part / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SerialRetries)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
