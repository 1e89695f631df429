/*
 * Checks the instrument link by property: each session builds a random virtual instrument from a
 * seed, installs a virtual line whose scheduler may delay, lose, split, refuse or pad replies, and
 * drives a TEngineCalls implementation through 12 to 20 random exchanges, or three times that many
 * in off-and-on sessions. After each call the engine's result is compared with the instrument's
 * state, and the tally counts calls, successes, false successes, leftover files and failures of
 * calls that had to succeed. TProgramCalls is the engine that calls the program's TLink object
 * directly. Run chains sessions over rising seeds until the call count is met. CheckExchanges and
 * CheckCleanSessions turn the tallies into gtest expectations, or replay one seed when
 * TARNEL_EXCHANGE_SEED is set.
 */
#include "tests/support/exchange_property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "import/link/link_util.h"
#include "tests/support/link_rig.h"

namespace tarnel::test {

using namespace instrument;

namespace {

// 115200 baud; the other ports carry a reply at once.
constexpr std::uint32_t kSerialBytesPerS = 11520;
constexpr std::uint32_t kFastBytesPerS = 10000000;
// The program's parallel-port unit: a first byte's wait of 20 units.
constexpr std::uint32_t kProgramLptUnit = 25;
// A route upload is an 88-byte header, with its point count as a little-endian 16-bit value at
// offset 24, followed by 114 bytes per point; a name block is 45 bytes.
constexpr std::size_t kRouteHeaderSize = 88;
constexpr std::size_t kRoutePointSize = 114;
constexpr std::size_t kRoutePointCountAt = 24;
constexpr std::size_t kRouteNameBlockSize = 45;

// The name is copied from offset 11 onward, and every other byte stays zero.
std::vector<std::uint8_t> NameBlock(const std::string& name) {
  std::vector<std::uint8_t> b(kRouteNameBlockSize, 0);
  std::copy(name.begin(), name.end(), b.begin() + 11);
  return b;
}

// The port opened around an engine call, as the library's exports open it.
template <class F>
int OnOpenPort(F&& f) {
  // LinkObj() must already exist, as Start or Reopen leaves it.
  TLink& link = *LinkObj();
  int r = link.OpenPort();
  // When the open fails, f is not called and OpenPort's result is returned.
  if (r != 1) return r;
  r = f(link);
  // The port is closed whatever f returned, and f's result is passed on.
  link.ClosePort();
  return r;
}

// Names a command by its decoded fields in fault and replay logs.
std::string CommandText(const TLinkCommand& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "cmd %d arg %d low %d high %d block %d", c.Code(), c.Arg(), c.NumberLow(),
                c.NumberHigh(), c.BlockIndex());
  return buf;
}

std::string DeliveryText(const TDelivery& d) {
  // A lost delivery prints as "lost" alone, without its timings.
  if (d.lost) return "lost";
  char buf[128];
  std::snprintf(buf, sizeof buf, "reply %d ms, late %d ms%s, split %zu/%d ms, trailing %d", d.reply_ms, d.late_ms,
                d.refused ? ", refused" : "", d.split_at, d.split_gap_ms, d.trailing);
  return buf;
}

// Picks the commands the scheduler may make the instrument refuse: both clears always, and a route
// select or store only with arg 2, or with arg 0 and high number 1.
bool RefusableCommand(const TLinkCommand& c) {
  if (c.Code() == lcClearMemory || c.Code() == lcClearRecord) return true;
  const bool upload = c.Code() == lcSelectRoute || c.Code() == lcStoreRoute;
  return upload && (c.Arg() == 2 || (c.Arg() == 0 && c.NumberHigh() == 1));
}

}  // namespace

// Indexed by TExchange value, so the seven names must follow the enum's order.
const char* ExchangeName(TExchange e) {
  static const char* const names[kExchangeCount] = {"identification", "download",     "route select", "upload",
                                                    "route upload",   "clear memory", "clear record"};
  return names[static_cast<int>(e)];
}

const char* LineName(TLineKind k) {
  switch (k) {
    case TLineKind::Com:
      return "serial";
    case TLineKind::TcpOwn:
      return "TCP";
    case TLineKind::TcpNewest:
      return "TCP behind a converter";
    case TLineKind::Lpt:
      return "parallel";
    case TLineKind::Usb:
      return "USB";
  }
  return "?";
}

// Indexed by TLineKind value; the order must match the enum.
const char* LineId(TLineKind k) {
  static const char* const ids[] = {"Com", "TcpOwn", "TcpNewest", "Lpt", "Usb"};
  return ids[static_cast<int>(k)];
}

// ---- the program's calls ------------------------------------------------------------

void TProgramCalls::Start(TLineKind line, const std::filesystem::path& dir) {
  // Removing the work folder keeps files from an earlier session out of TakeFiles' count.
  line_ = line;
  dir_ = dir;
  work_ = dir / "work";
  std::filesystem::remove_all(work_);
  LinkStopFlag = false;
  MakeLink();
}

// The link reads LINK.INI from dir_ and writes into work_; the parameters are then overridden so
// the run does not depend on the ini. Both TCP kinds map to lsEthernet.
void TProgramCalls::MakeLink() {
  CreateLinkObj((dir_ / "LINK.INI").string(), work_.string(), nullptr, 0, kProgramLink);
  LinkParams.Status = line_ == TLineKind::Com   ? lsCom
                      : line_ == TLineKind::Lpt ? lsLpt
                      : line_ == TLineKind::Usb ? lsUsb
                                                : lsEthernet;
  LinkParams.ComPort = 1;
  LinkParams.ComDevices[0] = "virtual";
  LinkParams.BaudCode = 12;
  LinkParams.RepeatCount = 3;
  LinkParams.Types = "$0E";
  LinkParams.IP = "127.0.0.1";
  LinkParams.EthernetTimeOut = 3000;
  // This unit of 25 makes ReplyWaitMs give 20 × 25 = 500 ms on the parallel line.
  LinkParams.LptTimeOut = kProgramLptUnit;
  LinkParams.LptDosDriver = false;
}

// Destroys every link object and builds a fresh one with the same line and folders, as a newly
// opened program window would.
void TProgramCalls::Reopen() {
  End();
  MakeLink();
}

// Destroys link objects until LinkObj() returns null, so no object survives the session.
void TProgramCalls::End() {
  while (LinkObj()) DestroyLinkObj();
}

// The waits the program allows for a reply of len bytes, which the scheduler uses to land replies
// inside or beyond them. Serial allows 3·len + 300 ms, so a 519-byte block gets 1857 ms. Parallel
// and USB allow 500 ms, and TCP allows 3000 ms, the EthernetTimeOut.
std::uint32_t TProgramCalls::ReplyWaitMs(TLineKind line, std::size_t len) const {
  switch (line) {
    case TLineKind::Com:
      return static_cast<std::uint32_t>(3 * len + 300);
    case TLineKind::Lpt:
      return 20 * kProgramLptUnit;
    case TLineKind::Usb:
      return 500;
    default:
      return 3000;
  }
}

int TProgramCalls::Identify(TLinkDeviceInfo& info) {
  const int r = LinkObj()->ReadPriborInfo();
  // DeviceInfo is copied even when the read failed, so the caller compares whatever the link
  // holds.
  info = LinkObj()->DeviceInfo;
  return r;
}

int TProgramCalls::Download(const TLinkListEntry& entry, std::vector<std::uint8_t>& bytes) {
  std::filesystem::path file;
  const int r = LinkObj()->DownloadEntry({}, entry, &file);
  // Bytes are filled only on success; the file stays in the work folder for TakeFiles to count.
  if (r == 1) bytes = FileBytes(file);
  return r;
}

// Works in two steps: first the name block is sent as the data of a route select, then a bare
// route select is sent, and its reply carries the selected list entry.
int TProgramCalls::Select(const std::string& name, std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> block = NameBlock(name);
  return OnOpenPort([&](TLink& link) {
    int r = link.SendCommandData(
        lcSelectRoute, 0, &TLink::CheckHeader, [](const std::uint8_t*, int) { return 1; }, [] {}, block.data(),
        block.size());
    if (r != 1) return r;
    std::uint8_t answer[kLinkRouteSelectSize];
    r = link.SendCommandRepeat(answer, sizeof answer, lcSelectRoute, 0, 0, 0, 0);
    // The entry is the kLinkListEntrySize bytes that follow the block prefix.
    if (r == 1) bytes.assign(answer + kLinkBlockPrefix, answer + kLinkBlockPrefix + kLinkListEntrySize);
    return r;
  });
}

// Code and record are narrowed to 8 and 16 bits; replies are checked only by CheckHeader, and the
// other callbacks accept anything.
int TProgramCalls::Upload(int code, int record, const std::vector<std::uint8_t>& data) {
  return OnOpenPort([&](TLink& link) {
    return link.SendCommandData(
        static_cast<std::uint8_t>(code), static_cast<std::uint16_t>(record), &TLink::CheckHeader,
        [](const std::uint8_t*, int) { return 1; }, [] {}, data.data(), data.size());
  });
}

// Part i is stored as record i of lcStoreRoute, header first, and the loop stops at the first
// failure.
int TProgramCalls::UploadRoute(const std::vector<std::vector<std::uint8_t>>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int r = Upload(lcStoreRoute, static_cast<int>(i), parts[i]);
    if (r != 1) return r;
  }
  return 1;
}

int TProgramCalls::ClearMemory() {
  return OnOpenPort([](TLink& link) { return link.ClearPriborMemory(); });
}

int TProgramCalls::ClearRecord(std::int32_t id) {
  return OnOpenPort([id](TLink& link) { return link.ClearPriborRecord(id); });
}

// The work folder is removed only when it holds files, so the next call starts empty.
int TProgramCalls::TakeFiles() {
  const int n = TLinkRig::FileCount(work_);
  if (n > 0) std::filesystem::remove_all(work_);
  return n;
}

// ---- tally ----------------------------------------------------------------------

long TPropertyTally::Calls() const {
  long n = 0;
  for (long c : calls) n += c;
  return n;
}

long TPropertyTally::Wrong() const {
  long n = 0;
  for (long c : wrong) n += c;
  return n;
}

// Counters add up, but only the first three fault texts are kept in all, which keeps the report
// short.
void TPropertyTally::Add(const TPropertyTally& t) {
  for (int i = 0; i < kExchangeCount; ++i) {
    calls[i] += t.calls[i];
    successes[i] += t.successes[i];
    wrong[i] += t.wrong[i];
  }
  clean_failures += t.clean_failures;
  off_calls += t.off_calls;
  on_calls += t.on_calls;
  failed_after_on += t.failed_after_on;
  for (const std::string& f : t.faults)
    if (faults.size() < 3) faults.push_back(f);
}

// One row per exchange; the clean-failure and off/on lines appear only when they are nonzero.
std::string TPropertyTally::Table() const {
  std::string s;
  char buf[160];
  for (int i = 0; i < kExchangeCount; ++i) {
    std::snprintf(buf, sizeof buf, "  %-15s %7ld calls, %7ld said 1, %5ld of them false\n",
                  ExchangeName(static_cast<TExchange>(i)), calls[i], successes[i], wrong[i]);
    s += buf;
  }
  if (clean_failures) s += "  clean calls that failed: " + std::to_string(clean_failures) + "\n";
  if (off_calls || on_calls)
    s += "  " + std::to_string(off_calls) + " calls with the instrument off, " + std::to_string(on_calls) +
         " after it was on again, " + std::to_string(failed_after_on) + " of them not right\n";
  return s;
}

// ---- sessions ---------------------------------------------------------------------

TExchangeProperty::TExchangeProperty(TEngineCalls& engine, TLineKind line) : engine_(engine), line_(line) {}

TPropertyTally TExchangeProperty::Run(std::uint64_t first_seed, long calls, TSessionKind kind) {
  TPropertyTally total;
  // Whole sessions run, with seeds first_seed, first_seed+1 and so on, so the total may overshoot
  // calls.
  for (std::uint64_t seed = first_seed; total.Calls() < calls; ++seed) total.Add(Session(seed, kind));
  return total;
}

TPropertyTally TExchangeProperty::Session(std::uint64_t seed, TSessionKind kind, std::string* log) {
  const bool clean = kind == TSessionKind::Clean;
  // The line kind is mixed in, so one seed gives a different session on each line.
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(line_));
  // An inclusive range: uniform(1, 3) is 1 + rng() % 3, and hi ≤ lo yields lo.
  const auto uniform = [&rng](long lo, long hi) {
    return hi <= lo ? lo : lo + static_cast<long>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };

  // The instrument's contents: two or three measurements of 1 to 4 blocks, of one
  // of the block sizes; each block's payload its own, or in runs of two equal
  // ones, then perhaps without block numbers, so that two replies are the same bytes.
  TInstrument inst;
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  inst.block_number_in_prefix = chance(50);
  inst.upload_payload = chance(50) ? 16 : 64;
  static const int kBlockSizes[] = {12, 50, 71, 519, 1031};
  const bool equal_runs = chance(40);
  const int entries = static_cast<int>(uniform(2, 3));
  for (int e = 1; e <= entries; ++e) {
    // per is the payload of one block, its size less the block's fixed overhead.
    const int per = kBlockSizes[uniform(0, 4)] - static_cast<int>(kLinkMinBlockSize);
    const int blocks = static_cast<int>(uniform(1, 3));
    std::vector<std::uint8_t> payload;
    for (int b = 0; b < blocks; ++b) {
      // With equal runs, blocks 0, 1 and 2 use patterns 0, 0 and 2, so the first two carry
      // identical payloads.
      const int like = equal_runs ? b / 2 * 2 : b;
      const std::vector<std::uint8_t> part =
          Pattern(static_cast<std::size_t>(per), static_cast<std::uint8_t>(e * 64 + like * 13 + 1));
      payload.insert(payload.end(), part.begin(), part.end());
    }
    const auto number = static_cast<std::uint16_t>(e);
    inst.AddEntry(MakeEntry(number, 255, number, 0, "R" + std::to_string(e), 2021, 3, e, 5, 6, 7), payload);
    // Keyed by number | 255 << 16, the same packing reply_len and the call loop use.
    inst.block_payload_of[number | 255u << 16] = per;
  }
  // Snapshots taken so that each call can restore the contents after clears and uploads.
  const std::vector<TLinkListEntry> list = inst.list;
  const auto objects = inst.objects;
  const TDeviceDesc device = inst.device;

  // Replies owed by the instrument: the length it will answer a command with.
  const auto reply_len = [&](const TLinkCommand& c) -> std::size_t {
    if (c.Code() == lcIdentify) return kLinkDeviceInfoSize;
    // Only blocks past index 0 get a data-block length; block 0 falls through to kLinkReplySize.
    if (c.Code() == lcReadObject && c.BlockIndex() > 0) {
      auto it = inst.block_payload_of.find(static_cast<std::uint32_t>(c.NumberHigh()) << 16 | c.NumberLow());
      if (it != inst.block_payload_of.end()) return static_cast<std::size_t>(it->second) + kLinkMinBlockSize;
    }
    if (c.Code() == lcSelectRoute && c.Arg() == 0 && c.NumberLow() == 0 && c.NumberHigh() == 0 && c.BlockIndex() == 0)
      return kLinkRouteSelectSize;
    return kLinkReplySize;
  };

  // The schedule: a request that stalls is late on each of its next sends.
  struct TStall {
    bool decided = false;
    int times = 0;
    long ms = 0;
  };
  // Keyed by the command's raw bytes, so a resend of the same command keeps its stall.
  std::map<std::string, TStall> stalls;
  std::vector<TMessageLog> messages;
  bool call_clean = clean;
  // Nothing reaches an instrument that is off (or whose cable is out).
  bool off = false;
  int call_index = 0;
  // Called for each command the instrument receives, or with null for an upload frame.
  inst.schedule = [&](const TLinkCommand* c) {
    TDelivery d;
    if (off) {
      d.lost = true;
      messages.push_back({call_index, c ? CommandText(*c) : std::string("frame"), d});
      return d;
    }
    const std::size_t len = c ? reply_len(*c) : kLinkReplySize;
    const long wait = engine_.ReplyWaitMs(line_, len);
    // Half the wait, capped at 1000 ms: a 519-byte serial reply waits 1857 ms, so within is 928.
    const long within = std::min(1000L, wait / 2);
    if (call_clean) {
      d.reply_ms = static_cast<int>(uniform(0, within));
    } else {
      // One reply in five may take up to 1000 ms, which exceeds a 500 ms parallel or USB wait.
      d.reply_ms = static_cast<int>(uniform(0, chance(80) ? within : 1000));
      d.lost = chance(3);
      if (c) {
        TStall& s = stalls[std::string(c->b.begin(), c->b.end())];
        // A command's stall is decided once: with 8% chance it is late on its next one to three
        // sends, by wait/2 up to 4·wait.
        if (!s.decided) {
          s.decided = true;
          if (chance(8)) {
            s.times = static_cast<int>(uniform(1, 3));
            s.ms = uniform(wait / 2, 4 * wait);
          }
        }
        if (s.times > 0) {
          --s.times;
          // Each late send adds up to wait/4 of jitter to the stall.
          d.late_ms = static_cast<int>(s.ms + uniform(0, wait / 4));
        }
        d.refused = RefusableCommand(*c) && chance(15);
      }
      // Without a stall, a 6% chance of a one-off delay of up to three waits.
      if (d.late_ms == 0 && chance(6)) d.late_ms = static_cast<int>(uniform(0, 3 * wait));
      if (chance(5)) {
        // Splitting between bytes 1 and len-1 leaves both pieces non-empty.
        d.split_at = static_cast<std::size_t>(uniform(1, static_cast<long>(len) - 1));
        d.split_gap_ms = static_cast<int>(uniform(0, wait));
      }
      if (chance(5)) d.trailing = static_cast<int>(uniform(1, 16));
    }
    messages.push_back({call_index, c ? CommandText(*c) : std::string("frame"), d});
    return d;
  };

  TVirtualClock clock;
  // The virtual clock advances in steps of 10.
  clock.SetStep(10);
  const bool serial = line_ == TLineKind::Com;
  TVirtualLine line(inst, clock, serial ? kSerialBytesPerS : kFastBytesPerS);
  switch (line_) {
    case TLineKind::Com:
      line.Install();
      break;
    case TLineKind::TcpOwn:
      line.InstallTcp(TTcpRouting::Own);
      break;
    case TLineKind::TcpNewest:
      line.InstallTcp(TTcpRouting::Newest);
      break;
    case TLineKind::Lpt:
      line.InstallLpt();
      break;
    case TLineKind::Usb:
      line.InstallUsb();
      break;
  }
  // The engine starts only after the line is installed, so its link opens onto the virtual port.
  engine_.Start(line_, dir_.Path());

  TPropertyTally tally;
  const auto fault = [&](const std::string& what) {
    // Indexed by TSessionKind value, so the three texts must follow the enum's order.
    static const char* const kKinds[] = {"", " (clean)", " (off and on)"};
    std::string s = "seed " + std::to_string(seed) + kKinds[static_cast<int>(kind)] + " on the " + LineName(line_) +
                    " line, call " + std::to_string(call_index) + ": " + what + "\n";
    for (const TMessageLog& m : messages)
      s += "  call " + std::to_string(m.call) + " " + m.what + ": " + DeliveryText(m.d) + "\n";
    if (tally.faults.size() < 3) tally.faults.push_back(s);
  };

  bool identified = false;
  // Calls still to come with the instrument off; after them it is on again, and
  // the next call, clean, is the first after "on".
  int off_left = 0;
  bool switching = false;
  const int calls = static_cast<int>(uniform(12, 20)) * (kind == TSessionKind::OffAndOn ? 3 : 1);
  for (call_index = 0; call_index < calls; ++call_index) {
    // Clean sessions never switch, and a switch already under way is not redrawn; off-and-on
    // sessions switch at 15%, the others at 8%.
    if (!clean && !switching && chance(kind == TSessionKind::OffAndOn ? 15 : 8)) {
      switching = true;
      off_left = static_cast<int>(uniform(0, 10));
      // Switched off, it forgets an upload or a route selection under way and the
      // replies it had still to send. Not switched off, it may still await the frame
      // of an upload given up, and the next call is no first call after "on".
      if (off_left > 0) {
        inst.FrameLost();
        inst.EndRouteSelection();
        line.SwitchOff();
      } else if (kind == TSessionKind::Noisy) {
        // In noisy sessions, a switch with no calls off is dropped, so the next call is not a
        // first call after "on". Off-and-on sessions keep it.
        switching = false;
      }
    }
    // With off_left 2, calls k and k+1 run off and call k+2 is the first after "on".
    off = off_left > 0;
    const bool first_on = !off && switching;
    if (off) --off_left;
    if (first_on) switching = false;
    // call_clean makes the scheduler deliver in time and tells ClearRecord to use a present
    // record; it does not set must_be_right.
    call_clean = clean || first_on || (kind == TSessionKind::OffAndOn && !off) || chance(25);
    // Calls that must be right: once the instrument answers again, the first;
    // between off periods, every one.
    const bool must_be_right = !off && (first_on || kind == TSessionKind::OffAndOn);
    // The program is connected again, in its window or in one opened anew.
    if (first_on && !engine_.IdentifiesInEveryCall()) {
      // Half the time the program reconnects in a new window; either way it must identify again.
      if (chance(50)) engine_.Reopen();
      identified = false;
    }
    // Contents as they were: a clear or an upload before does not carry over.
    inst.list = list;
    inst.objects = objects;
    inst.device = device;
    inst.uploads.clear();
    inst.EndRouteSelection();
    // Counters are taken before the call, so a clear is judged by their rise.
    const int memory_clears = inst.memory_clears, record_clears = inst.record_clears;

    static const TExchange kDrawn[] = {TExchange::Identify,    TExchange::Download,    TExchange::Download,
                                       TExchange::Select,      TExchange::Select,      TExchange::Upload,
                                       TExchange::Upload,      TExchange::Upload,      TExchange::RouteUpload,
                                       TExchange::ClearMemory, TExchange::ClearRecord, TExchange::ClearRecord};
    // Until an identification succeeds, only identification is drawn; after that, uploads carry 3
    // of the 12 weights, and downloads, selects and record clears 2 each.
    const TExchange ex = identified ? kDrawn[uniform(0, std::size(kDrawn) - 1)] : TExchange::Identify;
    const std::size_t pick = static_cast<std::size_t>(uniform(0, entries - 1));
    const TLinkListEntry& entry = list[pick];
    const std::uint32_t key = static_cast<std::uint32_t>(entry.NumberHigh()) << 16 | entry.NumberLow();
    // The bytes a download of this entry must yield, built from the stored object and its block
    // payload.
    const std::vector<std::uint8_t> object = inst.Downloaded(objects.at(key), inst.block_payload_of[key]);
    // Uploads store their data in whole frames.
    const auto stored = [&](int code, int record, const std::vector<std::uint8_t>& data) {
      auto it = inst.uploads.find({code, record});
      if (it == inst.uploads.end()) return false;
      std::vector<std::uint8_t> padded = data;
      const auto n = static_cast<std::size_t>(inst.upload_payload);
      if (padded.size() % n) padded.resize((padded.size() / n + 1) * n, 0);
      return it->second == padded;
    };
    const auto random_bytes = [&](std::size_t n) {
      std::vector<std::uint8_t> v(n);
      for (auto& b : v) b = static_cast<std::uint8_t>(rng());
      return v;
    };

    int r = 0;
    bool right = true;
    std::string what;
    switch (ex) {
      case TExchange::Identify: {
        TLinkDeviceInfo info;
        r = engine_.Identify(info);
        right = info.b == inst.Info().b;
        // identified stays true once any identification has succeeded.
        identified = identified || r == 1;
        what = "identification";
        break;
      }
      case TExchange::Download: {
        std::vector<std::uint8_t> bytes;
        r = engine_.Download(entry, bytes);
        right = bytes == object;
        what = "download of " + std::to_string(pick + 1);
        break;
      }
      case TExchange::Select: {
        std::vector<std::uint8_t> bytes;
        r = engine_.Select("R" + std::to_string(pick + 1), bytes);
        // An engine that downloads on select must return the object; any other engine must return
        // the list entry.
        right = engine_.SelectDownloads() ? bytes == object
                                          : std::equal(bytes.begin(), bytes.end(), entry.b.begin(), entry.b.end());
        what = "route select of " + std::to_string(pick + 1);
        break;
      }
      case TExchange::Upload: {
        const int code = chance(50) ? lcSelectRoute : lcStoreRoute;
        // Record 0 of code 10 is the route select's own.
        const int record = static_cast<int>(uniform(1, 5));
        // Lengths run from 1 to 3·payload + 5, so 53 bytes with a payload of 16, covering partial
        // and several frames.
        const auto data = random_bytes(static_cast<std::size_t>(uniform(1, 3 * inst.upload_payload + 5)));
        r = engine_.Upload(code, record, data);
        right = stored(code, record, data);
        what = "upload code " + std::to_string(code) + " record " + std::to_string(record) + " of " +
               std::to_string(data.size()) + " bytes";
        break;
      }
      case TExchange::RouteUpload: {
        std::vector<std::vector<std::uint8_t>> parts{random_bytes(kRouteHeaderSize)};
        const int points = static_cast<int>(uniform(1, 3));
        // The point count goes into the header so that the header matches the parts that follow.
        PutLe16(&parts[0][kRoutePointCountAt], static_cast<std::uint16_t>(points));
        for (int p = 0; p < points; ++p) parts.push_back(random_bytes(kRoutePointSize));
        r = engine_.UploadRoute(parts);
        // Every part, the header included, must be stored under its own record index.
        for (std::size_t p = 0; p < parts.size(); ++p)
          right = right && stored(lcStoreRoute, static_cast<int>(p), parts[p]);
        what = "route upload of " + std::to_string(points) + " points";
        break;
      }
      case TExchange::ClearMemory:
        r = engine_.ClearMemory();
        right = inst.memory_clears > memory_clears;
        what = "clear memory";
        break;
      case TExchange::ClearRecord: {
        // A clean call, or 80% of the others, clears an existing record; otherwise it clears a
        // number from 40 to 45.
        const bool present = call_clean || chance(80);
        const std::int32_t id = present ? LinkEntryNumber(entry) : static_cast<std::int32_t>(40 + uniform(0, 5));
        r = engine_.ClearRecord(id);
        // Right only if the clear counter rose and no entry with that number is left in the list.
        right = inst.record_clears > record_clears &&
                std::none_of(inst.list.begin(), inst.list.end(),
                             [id](const TLinkListEntry& e) { return LinkEntryNumber(e) == id; });
        what = "clear record " + std::to_string(id);
        break;
      }
    }
    const int files = engine_.TakeFiles();
    const bool downloads = ex == TExchange::Download || (ex == TExchange::Select && engine_.SelectDownloads());
    const int ei = static_cast<int>(ex);
    ++tally.calls[ei];
    if (r == 1) ++tally.successes[ei];
    if (r == 1 && !right) {
      ++tally.wrong[ei];
      fault(what + ": said 1, the instrument's state says otherwise");
    } else if (downloads && files != (r == 1 && ex == TExchange::Download ? 1 : 0)) {
      ++tally.wrong[ei];
      fault(what + ": " + std::to_string(r) + " left " + std::to_string(files) + " files");
    }
    if (clean && r != 1) {
      ++tally.clean_failures;
      fault(what + ": a clean call failed with " + std::to_string(r));
    }
    // Off calls are only counted; their result is not judged.
    if (off) ++tally.off_calls;
    if (must_be_right) {
      ++tally.on_calls;
      if (r != 1 || !right) {
        ++tally.failed_after_on;
        fault(what + ": " + std::to_string(r) + (r == 1 ? ", not right," : "") + " after the instrument was on again");
      }
    }
    if (log)
      *log += "call " + std::to_string(call_index) + (off ? " (off) " : " ") + what + ": " + std::to_string(r) + "\n";
  }
  // The schedule captures this frame's locals by reference, so it is dropped before they go out of
  // scope.
  engine_.End();
  line.UninstallAll();
  inst.schedule = nullptr;
  if (log)
    for (const TMessageLog& m : messages)
      *log += "  call " + std::to_string(m.call) + " " + m.what + ": " + DeliveryText(m.d) + "\n";
  return tally;
}

namespace {

std::string Faults(const TPropertyTally& t) {
  std::string s;
  for (const std::string& f : t.faults) s += f;
  return s;
}

// The calls asked for, or the full count TARNEL_EXCHANGE_CALLS gives; with
// TARNEL_EXCHANGE_SEED=N that one session printed and no sessions run (0).
long CallsOrReplay(TExchangeProperty& property, TSessionKind kind, long calls) {
  // The seed is read in base 10; its session's log is printed and 0 is returned, so the caller
  // runs nothing more.
  if (const char* seed = std::getenv("TARNEL_EXCHANGE_SEED")) {
    std::string log;
    property.Session(std::strtoull(seed, nullptr, 10), kind, &log);
    std::printf("%s", log.c_str());
    return 0;
  }
  const char* asked = std::getenv("TARNEL_EXCHANGE_CALLS");
  // The environment value, when set, replaces the count asked for.
  return asked ? std::atol(asked) : calls;
}

}  // namespace

void CheckExchanges(TEngineCalls& engine, TLineKind line, long calls, TSessionKind kind, bool after_on) {
  TExchangeProperty property(engine, line);
  calls = CallsOrReplay(property, kind, calls);
  if (calls == 0) return;
  const TPropertyTally t = property.Run(1, calls, kind);
  std::printf("%s line, %ld calls:\n%s", LineName(line), t.Calls(), t.Table().c_str());
  EXPECT_EQ(t.Wrong(), 0) << Faults(t);
  // Failures after "on" are checked only when after_on is set; false successes are always checked.
  if (after_on) {
    EXPECT_EQ(t.failed_after_on, 0) << Faults(t);
  }
}

void CheckCleanSessions(TEngineCalls& engine, TLineKind line, long calls) {
  TExchangeProperty property(engine, line);
  calls = CallsOrReplay(property, TSessionKind::Clean, calls);
  if (calls == 0) return;
  // Runs until calls/20 calls, so 2000 asked gives about 100, and every one of them must succeed.
  const TPropertyTally t = property.Run(1, calls / 20, TSessionKind::Clean);
  EXPECT_EQ(t.clean_failures, 0) << Faults(t);
  EXPECT_EQ(t.Wrong(), 0) << Faults(t);
}

}  // namespace tarnel::test
