#pragma once
// Seeded random sessions of every exchange with the test instrument, on a stand-in
// line of any port and a virtual clock, checked against the instrument's own state:
// a call that says 1 must have been done by the instrument as the call says (a
// download holds exactly its bytes and leaves its file, an upload was stored whole,
// a clear was done by that clear); any other call leaves no file. The schedules
// draw each reply's time, replies late by up to several reply waits on a request and
// on each of its resends, lost commands and frames, replies split with a gap, bytes
// after a reply and refusals of a finish or a clear. A clean session (replies within
// the wait, nothing lost or refused) must succeed in every call. Now and then the
// instrument is off (nothing reaches it) for 0 to 10 calls and then on again: the
// first call after that, clean, must be right, and in the sessions of off periods and
// clean calls alone every call after "on" must be; the line's ledger is kept through a
// session's link objects, reading windows and exports.
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "import/link/link_engine.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/virtual_line.h"

namespace tarnel::test {

enum class TExchange { Identify, Download, Select, Upload, RouteUpload, ClearMemory, ClearRecord };
constexpr int kExchangeCount = 7;
const char* ExchangeName(TExchange e);

enum class TLineKind { Com, TcpOwn, TcpNewest, Lpt, Usb };
const char* LineName(TLineKind k);
// A name of letters for test names.
const char* LineId(TLineKind k);

// One engine's calls as its callers make them.
class TEngineCalls {
 public:
  virtual ~TEngineCalls() = default;
  // At the start and end of a session on the line; settings go in dir.
  virtual void Start(TLineKind line, const std::filesystem::path& dir) = 0;
  virtual void End() = 0;
  // The longest the engine awaits a reply of len bytes on the line.
  virtual std::uint32_t ReplyWaitMs(TLineKind line, std::size_t len) const = 0;
  // A reading window opened again: a link object of its own, which knows no
  // instrument yet. The library's exports make theirs in every call.
  virtual void Reopen() {}
  // Every call identifies the instrument first (each export does).
  virtual bool IdentifiesInEveryCall() const = 0;
  virtual int Identify(TLinkDeviceInfo& info) = 0;
  // *bytes: the file's bytes when the result is 1.
  virtual int Download(const TLinkListEntry& entry, std::vector<std::uint8_t>& bytes) = 0;
  // Selects the route of the name; *bytes: what it got (an entry, or the download
  // of the entry when Selects() says so).
  virtual int Select(const std::string& name, std::vector<std::uint8_t>& bytes) = 0;
  virtual bool SelectDownloads() const = 0;
  virtual int Upload(int code, int record, const std::vector<std::uint8_t>& data) = 0;
  // The route's header, then its points, each an upload of code 11 (records 0, 1, ...).
  virtual int UploadRoute(const std::vector<std::vector<std::uint8_t>>& parts) = 0;
  virtual int ClearMemory() = 0;
  virtual int ClearRecord(std::int32_t id) = 0;
  // Files the last call left where downloads go; removes them.
  virtual int TakeFiles() = 0;
};

// The program's link object, kept through a session as its reading keeps it; each
// upload and clear opens and closes the port around it.
class TProgramCalls final : public TEngineCalls {
 public:
  void Start(TLineKind line, const std::filesystem::path& dir) override;
  void End() override;
  std::uint32_t ReplyWaitMs(TLineKind line, std::size_t len) const override;
  void Reopen() override;
  bool IdentifiesInEveryCall() const override { return false; }
  int Identify(TLinkDeviceInfo& info) override;
  int Download(const TLinkListEntry& entry, std::vector<std::uint8_t>& bytes) override;
  int Select(const std::string& name, std::vector<std::uint8_t>& bytes) override;
  bool SelectDownloads() const override { return false; }
  int Upload(int code, int record, const std::vector<std::uint8_t>& data) override;
  int UploadRoute(const std::vector<std::vector<std::uint8_t>>& parts) override;
  int ClearMemory() override;
  int ClearRecord(std::int32_t id) override;
  int TakeFiles() override;

 private:
  void MakeLink();
  TLineKind line_ = TLineKind::Com;
  std::filesystem::path dir_, work_;
};

// What a schedule did to one message.
struct TMessageLog {
  int call = 0;
  std::string what;  // the command, or "frame"
  instrument::TDelivery d;
};

// Noisy: every kind of schedule, the instrument off now and then; Clean: replies
// within the wait, nothing lost or refused; OffAndOn: off for 0 to 10 calls, then on
// with clean calls, over and over.
enum class TSessionKind { Noisy, Clean, OffAndOn };

struct TPropertyTally {
  std::array<long, kExchangeCount> calls{}, successes{}, wrong{};
  long clean_failures = 0;
  // Calls made while the instrument was off; calls after it was on again that must
  // be right (Noisy: the first after each off period; OffAndOn: every one), and those
  // of them that were not.
  long off_calls = 0, on_calls = 0, failed_after_on = 0;
  // The first contradictions with their seeds and schedules.
  std::vector<std::string> faults;
  long Calls() const;
  long Wrong() const;
  void Add(const TPropertyTally& t);
  // A line per exchange.
  std::string Table() const;
};

class TExchangeProperty {
 public:
  TExchangeProperty(TEngineCalls& engine, TLineKind line);
  // Sessions of the seeds from first on until at least `calls` calls were made.
  TPropertyTally Run(std::uint64_t first_seed, long calls, TSessionKind kind);
  // One session, its every call and message written to the log.
  TPropertyTally Session(std::uint64_t seed, TSessionKind kind, std::string* log = nullptr);

 private:
  TTempDir dir_{"exchange_property"};
  TEngineCalls& engine_;
  TLineKind line_;
};

// The property tests of an engine on a line, each over seeded sessions of `calls`
// calls, or of TARNEL_EXCHANGE_CALLS (the full count); TARNEL_EXCHANGE_SEED=N prints
// that one session of the test's kind instead.
// Noisy or off and on sessions: no success the instrument's state contradicts, and
// with after_on every call after "on" that must be right is; its table printed.
void CheckExchanges(TEngineCalls& engine, TLineKind line, long calls, TSessionKind kind, bool after_on);
// Clean sessions of calls / 20 calls: every call succeeds.
void CheckCleanSessions(TEngineCalls& engine, TLineKind line, long calls);

}  // namespace tarnel::test
