/*
 * Simulates an instrument on a "ZQ#"-framed link protocol, plus the transports that carry it.
 * TInstrument keeps a list of entries and their objects, keyed by high and low number. Reply
 * answers identify, list and object reads, chunked uploads and clears, and applies injectable
 * faults and timing. TCommandReader joins a byte stream into commands or, during an upload, into
 * the frame that an announce made it expect. The pseudo-terminal, TCP, parallel-port and
 * USB-library peers all feed bytes through a reader and write back its replies. LoadDescription
 * fills an instrument from an ini file.
 */
#include "tools/instrument/instrument.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>

#include "platform/dynlib.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "tools/instrument/measurement_files.h"
#include "tools/instrument/tester_files.h"

namespace tarnel::instrument {

// ---- contents -----------------------------------------------------------------

TLinkListEntry MakeEntry(std::uint16_t number_low, std::uint16_t number_high, std::uint16_t shown, std::uint16_t kind,
                         const std::string& name_1251, int year, int month, int day, int hour, int minute, int second) {
  // Time is packed as hour<<24 | minute<<16 | second<<8 and the date as day<<24 | month<<16 |
  // year, so 5 March 2024 gives 0x050307E8. A name longer than kNameWidth is cut.
  TLinkListEntry e;
  PutLe16(&e.b[0], number_low);
  PutLe16(&e.b[2], shown);
  PutLe16(&e.b[4], kind);
  PutLe32(&e.b[6], static_cast<std::uint32_t>(hour << 24 | minute << 16 | second << 8));
  PutLe32(&e.b[10], static_cast<std::uint32_t>(day << 24 | month << 16 | year));
  std::memcpy(&e.b[18], name_1251.data(), std::min<std::size_t>(name_1251.size(), TLinkListEntry::kNameWidth));
  PutLe16(&e.b[48], number_high);
  return e;
}

void TInstrument::AddEntry(const TLinkListEntry& e, std::vector<std::uint8_t> payload) {
  list.push_back(e);
  // The object key is built from the same halves the entry reports, so list and objects stay
  // paired for lcReadObject and lcClearRecord.
  AddObject(e.NumberHigh(), e.NumberLow(), std::move(payload));
}

void TInstrument::AddObject(std::uint16_t number_high, std::uint16_t number_low, std::vector<std::uint8_t> payload) {
  // The key is high<<16 | low, so high 255 and low 3 give 0x00FF0003. A second object with the
  // same numbers replaces the first.
  objects[static_cast<std::uint32_t>(number_high) << 16 | number_low] = std::move(payload);
}

// Pads with zeros to a whole number of blocks: 100 bytes at 64 per block become 128. A per_block
// of 0 or less falls back to block_payload, and a resulting size of 0 leaves the payload unpadded.
std::vector<std::uint8_t> TInstrument::Downloaded(const std::vector<std::uint8_t>& payload, int per_block) const {
  std::vector<std::uint8_t> p = payload;
  const std::size_t per = static_cast<std::size_t>(per_block > 0 ? per_block : block_payload);
  if (per > 0 && p.size() % per) p.resize((p.size() / per + 1) * per, 0);
  return p;
}

TLinkDeviceInfo TInstrument::Info() const {
  TLinkDeviceInfo i;
  i.b[0] = 'Z';
  i.b[1] = 'Q';
  i.b[2] = '#';
  PutLe32(&i.b[3], static_cast<std::uint32_t>(device.device_type));
  PutLe32(&i.b[7], static_cast<std::uint32_t>(device.serial));
  PutLe32(&i.b[11], static_cast<std::uint32_t>(device.prog_version));
  PutLe32(&i.b[15], static_cast<std::uint32_t>(device.link_version));
  PutLe32(&i.b[19], static_cast<std::uint32_t>(device.flash_size));
  PutLe32(&i.b[23], static_cast<std::uint32_t>(device.eeprom_size));
  PutLe32(&i.b[27], static_cast<std::uint32_t>(device.mem_mark));
  PutLe16(&i.b[31], device.mem_tag);
  PutLe16(&i.b[35], device.mem_base);
  SealFrame(i.b.data(), i.b.size());
  return i;
}

// Returns the first armed fault of the kind. Code and block of -1 match anything. Each hit uses up
// one of a positive times, while a negative times never runs out. Every call consumes a use, so a
// fault fires only when Reply reaches the check for its kind.
TFault* TInstrument::FaultFor(const TLinkCommand& c, TFaultKind kind) {
  for (TFault& f : faults) {
    if (f.kind != kind || f.times == 0) continue;
    if (f.code >= 0 && f.code != c.Code()) continue;
    if (f.block >= 0 && f.block != c.BlockIndex()) continue;
    if (f.times > 0) --f.times;
    return &f;
  }
  return nullptr;
}

namespace {

// Byte 5 is left zero here. The failed record clear sets it and reseals.
std::string Header(std::uint16_t reply_code, std::uint16_t count, std::uint16_t size) {
  std::string h(kLinkReplySize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(h.data());
  p[0] = 'Z';
  p[1] = 'Q';
  p[2] = '#';
  PutLe16(p + 3, reply_code);
  PutLe16(p + 6, count);
  PutLe16(p + 8, size);
  SealFrame(p, h.size());
  return h;
}

// Frame size is prefix plus payload plus two. The index goes at offset 3, the payload after the
// prefix, and the seal covers the whole frame.
std::string Block(int index, const std::uint8_t* payload, std::size_t n) {
  std::string b(kLinkBlockPrefix + n + 2, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(b.data());
  p[0] = 'Z';
  p[1] = 'Q';
  p[2] = '#';
  PutLe16(p + 3, static_cast<std::uint16_t>(index));
  if (n) std::memcpy(p + kLinkBlockPrefix, payload, n);
  SealFrame(p, b.size());
  return b;
}

}  // namespace

int TInstrument::ReplyTime() {
  // A per-instrument reply counter is scrambled into a spread over [reply_ms, reply_ms_max]. With
  // 10 and 20, each reply takes 10 to 20 ms. A max not above reply_ms gives reply_ms every time.
  const int span = reply_ms_max - reply_ms;
  const int n = replies_++;
  return span > 0 ? reply_ms + static_cast<int>((static_cast<unsigned>(n) * 2654435761u >> 7) % (span + 1u)) : reply_ms;
}

namespace {

// Trailing bytes are none of the protocol's.
void AddTrailing(std::string& reply, const TFault* f) {
  // Appends value bytes of 0xFF after the frame and its seal.
  if (f && f->value > 0) reply.append(static_cast<std::size_t>(f->value), '\xFF');
}

void SleepFor(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// Blocks the calling thread for the reply's delay before returning its bytes.
std::optional<std::string> TInstrument::Answer(const TLinkCommand& c) {
  auto r = Reply(c);
  if (!r) return std::nullopt;
  SleepFor(r->delay_ms);
  return std::move(r->bytes);
}

std::optional<TTimedReply> TInstrument::Reply(const TLinkCommand& c) { return Reply(c, TDelivery{}); }

std::optional<TTimedReply> TInstrument::Reply(const TLinkCommand& c, const TDelivery& d) {
  // Silenced commands are still counted, and Silence is checked before any state change, so a
  // silenced clear or upload step does nothing.
  ++commands_;
  if (FaultFor(c, TFaultKind::Silence)) return std::nullopt;
  std::string reply;
  const int index = c.BlockIndex();
  if (c.Code() == lcIdentify) {
    const TLinkDeviceInfo i = Info();
    reply.assign(reinterpret_cast<const char*>(i.b.data()), i.b.size());
  } else if (c.Code() == lcReadList || c.Code() == lcReadObject) {
    std::vector<std::uint8_t> data;
    std::size_t per = kLinkListEntrySize;
    bool found = true;
    if (c.Code() == lcReadList) {
      for (const TLinkListEntry& e : list) data.insert(data.end(), e.b.begin(), e.b.end());
    } else {
      const std::uint32_t key = static_cast<std::uint32_t>(c.NumberHigh()) << 16 | c.NumberLow();
      auto it = objects.find(key);
      auto own = block_payload_of.find(key);
      per = static_cast<std::size_t>(own != block_payload_of.end() ? own->second : block_payload);
      found = it != objects.end();
      if (found) data = Downloaded(it->second, static_cast<int>(per));
    }
    // count is whole blocks: three list entries give 3, and a missing object gives 0.
    const std::size_t count = found && per ? data.size() / per : 0;
    if (!found) {
      reply = Header(1, 0, 0);
    } else if (index == 0) {
      // The header announces the block count and each block's size, which is payload plus
      // kLinkMinBlockSize unless a BlockSize fault overrides it.
      std::uint16_t size = static_cast<std::uint16_t>(per + kLinkMinBlockSize);
      if (TFault* f = FaultFor(c, TFaultKind::BlockSize)) size = static_cast<std::uint16_t>(f->value);
      reply = Header(0, static_cast<std::uint16_t>(count), size);
    } else if (static_cast<std::size_t>(index) <= count) {
      // Block i (1-based) carries bytes (i-1)*per to i*per. With block_number_in_prefix off, the
      // index field is 0.
      reply = Block(block_number_in_prefix ? index : 0, data.data() + (index - 1) * per, per);
      if (FaultFor(c, TFaultKind::LongBlock)) {
        reply.push_back('\x5A');
        // The extra byte is resealed, so the long block still passes its check.
        SealFrame(reinterpret_cast<std::uint8_t*>(reply.data()), reply.size());
      }
    } else {
      return std::nullopt;  // a block it does not have
    }
  } else if (c.Code() == lcSelectRoute || c.Code() == lcStoreRoute) {
    auto r = AnswerUpload(c, d.refused);
    if (!r) return std::nullopt;
    reply = *r;
  } else if (c.Code() == lcClearMemory) {
    // The clear goes through only when not refused and when arg, high and low match the low 16
    // bits of mem_mark, mem_tag and the low 16 bits of serial. The reply echoes mark and tag, then
    // memory returns to mem_base with no entries or objects.
    const auto mark = static_cast<std::uint16_t>(device.mem_mark & 0xFFFF);
    if (!d.refused && c.Arg() == mark && c.NumberHigh() == device.mem_tag &&
        c.NumberLow() == static_cast<std::uint16_t>(device.serial & 0xFFFF)) {
      reply = Header(0, mark, device.mem_tag);
      device.mem_mark = device.mem_base;
      list.clear();
      objects.clear();
      ++memory_clears;
    } else {
      reply = Header(1, 0, 0);
    }
  } else if (c.Code() == lcClearRecord) {
    // The record id is NumberHigh<<16 | Arg, matched against LinkEntryNumber. The object and the
    // entry go together.
    const std::int32_t id = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.NumberHigh()) << 16 | c.Arg());
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const TLinkListEntry& e) { return LinkEntryNumber(e) == id; });
    if (it != list.end() && !d.refused) {
      objects.erase(static_cast<std::uint32_t>(it->NumberHigh()) << 16 | it->NumberLow());
      list.erase(it);
      ++record_clears;
      reply = Header(0, c.Arg(), 0);
    } else {
      reply = Header(1, 0, 0);
      // The failed clear is told apart from other errors by 0xFF in byte 5, resealed so it still
      // checks.
      reply[5] = '\xFF';
      SealFrame(reinterpret_cast<std::uint8_t*>(reply.data()), reply.size());
    }
  } else {
    reply = Header(1, 0, 0);
  }
  // Faults apply in a fixed order: checksum corruption, cut, trailing bytes, then extra delay. A
  // cut of value bytes, or half when value is 0, may remove the corrupted byte. Cutting 20 bytes
  // from a 10-byte reply leaves it empty.
  if (FaultFor(c, TFaultKind::BadChecksum)) reply.back() = static_cast<char>(reply.back() ^ 0x55);
  if (TFault* f = FaultFor(c, TFaultKind::ShortReply)) {
    const std::size_t cut = f->value > 0 ? static_cast<std::size_t>(f->value) : reply.size() / 2;
    reply.resize(reply.size() > cut ? reply.size() - cut : 0);
  }
  AddTrailing(reply, FaultFor(c, TFaultKind::Trailing));
  int delay = ReplyTime();
  if (TFault* f = FaultFor(c, TFaultKind::Delay)) delay += f->value;
  return Delivered(std::move(reply), delay, d);
}

// Header request (arg 0, block 0), announce of frame i (arg 1, block i), finish
// (arg 2, or arg 0 with high word 1); after a finished route selection the same
// command as the header request asks for the route's list block.
std::optional<std::string> TInstrument::AnswerUpload(const TLinkCommand& c, bool refused) {
  // A finish is arg 2, or arg 0 with high word 1 on block 0.
  const bool finish = c.Arg() == 2 || (c.Arg() == 0 && c.NumberHigh() == 1 && c.BlockIndex() == 0);
  // This request asks for the route block only straight after a finished selection, and it clears
  // that state, so asking twice starts a new upload instead.
  if (c.Code() == lcSelectRoute && route_selected_ && c.Arg() == 0 && c.NumberHigh() == 0 && c.BlockIndex() == 0 &&
      c.NumberLow() == 0) {
    route_selected_ = false;
    return RouteAnswer();
  }
  if (finish) {
    // A finish for a command with no open upload gets code 1.
    if (upload_.code != c.Code()) return Header(1, 0, 0);
    if (refused) {
      // Nothing stored: the code of a finish the instrument refuses.
      upload_ = TUpload{};
      ++refused_finishes;
      return Header(3, 0, 0);
    }
    // The stored bytes replace any earlier upload with the same code and record. For a route
    // selection, the name is read from byte 11 up to the first zero.
    uploads[{upload_.code, upload_.record}] = upload_.bytes;
    if (c.Code() == lcSelectRoute) {
      const std::vector<std::uint8_t>& b = upload_.bytes;
      route_name_.clear();
      for (std::size_t i = 11; i < b.size() && b[i] != 0; ++i) route_name_ += static_cast<char>(b[i]);
      route_selected_ = true;
    }
    upload_ = TUpload{};
    return Header(static_cast<std::uint16_t>(finish_code), 0, 0);
  }
  if (c.Arg() == 0 && c.BlockIndex() == 0) {
    // Opens an upload for the record in NumberLow and drops any pending route selection. The
    // header offers upload_payload bytes per frame and a frame size 8 larger.
    upload_ = TUpload{c.Code(), c.NumberLow(), 0, {}};
    route_selected_ = false;
    const auto n = static_cast<std::uint16_t>(upload_payload);
    return Header(0, n, static_cast<std::uint16_t>(n + 8));
  }
  if (c.Arg() == 1 && upload_.code == c.Code()) {
    // From here the reader takes the next upload_payload+8 bytes as a frame, not as a command.
    upload_.frame = c.BlockIndex();
    expect_frame_ = static_cast<std::size_t>(upload_payload) + 8;
    return Header(0, 0, 0);
  }
  return Header(1, 0, 0);
}

// True only while an upload of this code is open, that is, while the code is non-negative.
bool TInstrument::UploadCommand(std::uint8_t code) const { return upload_.code >= 0 && code == upload_.code; }

std::optional<TTimedReply> TInstrument::FrameReply(const std::string& frame, const TDelivery& d) {
  // The expected frame is cleared first, so the next bytes are parsed as commands whatever the
  // outcome.
  expect_frame_ = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(frame.data());
  // A frame that fails its check or carries a number other than the one announced gets an error
  // header with a corrupted last byte.
  if (!CheckReply(p, frame.size()) || GetLe16(p + 3) != upload_.frame) {
    std::string bad = Header(1, 0, 0);
    bad.back() = static_cast<char>(bad.back() ^ 0x55);
    return Delivered(std::move(bad), ReplyTime(), d);
  }
  const std::size_t n = frame.size() - 8;
  // Payload starts at offset 6 and is frame size minus 8 long. Frame i lands at (i-1)*n, so with n
  // 64, frame 3 fills bytes 128 to 191. Frames may arrive out of order.
  const std::size_t at = static_cast<std::size_t>(upload_.frame - 1) * n;
  if (upload_.bytes.size() < at + n) upload_.bytes.resize(at + n);
  std::memcpy(upload_.bytes.data() + at, p + 6, n);
  return Delivered(Header(0, 0, 0), ReplyTime(), d);
}

TTimedReply TInstrument::Delivered(std::string reply, int own_ms, const TDelivery& d) {
  if (d.trailing > 0) reply.append(static_cast<std::size_t>(d.trailing), '\xFF');
  // A schedule's reply_ms replaces the instrument's own time and late_ms adds to it. A split point
  // is kept only if it falls inside the reply.
  TTimedReply r{std::move(reply), (d.reply_ms >= 0 ? d.reply_ms : own_ms) + d.late_ms};
  if (d.split_at > 0 && d.split_at < r.bytes.size()) {
    r.split_at = d.split_at;
    r.split_gap_ms = d.split_gap_ms;
  }
  return r;
}

// A route of the name, else any entry of that name: a host may ask for a single
// measurement by name as well.
std::string TInstrument::RouteAnswer() const {
  TLinkListEntry route, other;
  // Among entries whose name field matches, the last of kind 5 wins, else the last of any kind.
  // With no match, a default entry is sent.
  for (const TLinkListEntry& e : list) {
    if (std::string(e.NameField(), strnlen(e.NameField(), TLinkListEntry::kNameWidth)) != route_name_) continue;
    if (e.Kind() == 5)
      route = e;
    else
      other = e;
  }
  const TLinkListEntry& found = route.Kind() == 5 ? route : other;
  return Block(0, found.b.data(), found.b.size());
}

bool LoadDescription(const std::string& path, TInstrument& inst, std::string* error) {
  const TIniFile ini(path);
  if (!ini.SectionExists("Device")) {
    if (error) *error = path + ": no [Device] section";
    return false;
  }
  TDeviceDesc& d = inst.device;
  d.device_type = ini.ReadInteger("Device", "Type", d.device_type);
  d.serial = ini.ReadInteger("Device", "Serial", d.serial);
  d.prog_version = ini.ReadInteger("Device", "ProgVersion", d.prog_version);
  d.link_version = ini.ReadInteger("Device", "LinkVersion", d.link_version);
  d.flash_size = ini.ReadInteger("Device", "FlashSize", d.flash_size);
  d.eeprom_size = ini.ReadInteger("Device", "EepromSize", d.eeprom_size);
  d.mem_mark = ini.ReadInteger("Device", "MemMark", d.mem_mark);
  d.mem_tag = static_cast<std::uint16_t>(ini.ReadInteger("Device", "MemTag", d.mem_tag));
  d.mem_base = static_cast<std::uint16_t>(ini.ReadInteger("Device", "MemBase", d.mem_base));
  inst.block_payload = ini.ReadInteger("Device", "BlockPayload", inst.block_payload);
  // Bounds BlockPayload to 1..65528 so that payload plus 7 still fits in a 16-bit size.
  if (inst.block_payload < 1 || inst.block_payload > 65535 - 7) {
    if (error) *error = path + ": BlockPayload out of range";
    return false;
  }
  // Sections Entry1, Entry2 and so on are read until the first missing number, so a gap ends the
  // list. Missing Device keys keep the instrument's current values.
  for (int n = 1; ini.SectionExists("Entry" + std::to_string(n)); ++n) {
    const std::string s = "Entry" + std::to_string(n);
    int y = 2000, mo = 1, da = 1, h = 0, mi = 0, se = 0;
    // A malformed Date or Time keeps the defaults for the fields sscanf could not fill.
    std::sscanf(ini.ReadString(s, "Date", "2000-01-01").c_str(), "%d-%d-%d", &y, &mo, &da);
    std::sscanf(ini.ReadString(s, "Time", "00:00:00").c_str(), "%d:%d:%d", &h, &mi, &se);
    const int number = ini.ReadInteger(s, "Number", n);
    const TLinkListEntry e = MakeEntry(
        static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(ini.ReadInteger(s, "NumberHigh", 255)),
        static_cast<std::uint16_t>(ini.ReadInteger(s, "Shown", number)),
        static_cast<std::uint16_t>(ini.ReadInteger(s, "Kind", 0)), ini.ReadString(s, "Name", ""), y, mo, da, h, mi, se);
    std::vector<std::uint8_t> payload;
    const std::string file = ini.ReadString(s, "File", "");
    // Payload source by priority: File, then Values, then Tester, else Size bytes of a generated
    // pattern.
    if (!file.empty()) {
      auto bytes = ReadWholeFile(file);
      if (!bytes) {
        if (error) *error = file + ": cannot be read";
        return false;
      }
      payload.assign(bytes->begin(), bytes->end());
    } else if (const auto values = ini.Find(s, "Values")) {
      // A measurement file of device type 120 with the values "k:value,k:value" (none
      // when empty), dated as the entry.
      std::vector<std::pair<int, float>> present;
      std::stringstream items(*values);
      for (std::string item; std::getline(items, item, ',');) {
        int k = -1;
        float x = 0;
        // Each item needs both an index in 0..41 and a value. One bad item fails the whole load.
        if (std::sscanf(item.c_str(), "%d:%f", &k, &x) != 2 || k < 0 || k >= 42) {
          if (error) *error = path + ": [" + s + "] Values: " + item;
          return false;
        }
        present.emplace_back(k, x);
      }
      payload = MerloSFileBytes(number, y, mo, da, present);
    } else if (const int kv = ini.ReadInteger(s, "Tester", 0); kv > 0) {
      // A tester measurement taken at kv kilovolts, stamped with the entry's date.
      using namespace std::chrono;
      // Day count from 31 December 1999, so 1 January 2000 is day 1 and 00:00:10 that day gives
      // stamp 86410.
      const auto day = sys_days(year(y) / mo / da) - sys_days(year(1999) / December / 31);
      const auto stamp = static_cast<std::uint32_t>(day.count() * 86400 + h * 3600 + mi * 60 + se);
      const std::string bytes = TesterFileBytes(TesterPhaseCurves(e.Kind(), kv), stamp);
      payload.assign(bytes.begin(), bytes.end());
    } else {
      const int size = ini.ReadInteger(s, "Size", 0);
      // Byte i is (i*7 + number) mod 256: for number 3, the bytes run 3, 10, 17, and so on.
      for (int i = 0; i < size; ++i) payload.push_back(static_cast<std::uint8_t>(i * 7 + number));
    }
    inst.AddEntry(e, std::move(payload));
  }
  return true;
}

std::vector<std::string> TCommandReader::Serve(TInstrument& inst, const std::uint8_t* bytes, std::size_t count) {
  std::vector<std::string> out;
  // Replies are delayed one after another, so the total wait is the sum of their delays.
  for (TTimedReply& r : ServeTimed(inst, bytes, count)) {
    SleepFor(r.delay_ms);
    out.push_back(std::move(r.bytes));
  }
  return out;
}

std::vector<TTimedReply> TCommandReader::ServeTimed(TInstrument& inst, const std::uint8_t* bytes, std::size_t count) {
  buf_.append(reinterpret_cast<const char*>(bytes), count);
  std::vector<TTimedReply> out;
  for (;;) {
    const std::size_t start = buf_.find("ZQ#");
    if (start == std::string::npos) {
      // With no marker, the last two bytes are kept, since a marker may straddle two reads.
      buf_.erase(0, buf_.size() > 2 ? buf_.size() - 2 : 0);
      break;
    }
    buf_.erase(0, start);
    // A command that comes while a frame is awaited (the host sent its announce
    // again) is taken as the command: the frame did not come.
    if (inst.ExpectedFrame() && buf_.size() >= kLinkCommandSize && CheckReply(buf_.data(), kLinkCommandSize) &&
        inst.UploadCommand(static_cast<std::uint8_t>(buf_[3])))
      inst.FrameLost();
    // While a frame is expected, exactly that many bytes are waited for and taken, whatever they
    // hold.
    if (const std::size_t want = inst.ExpectedFrame()) {
      if (buf_.size() < want) break;
      const TDelivery d = inst.schedule ? inst.schedule(nullptr) : TDelivery{};
      // A lost frame cancels the expectation without touching the upload. An unheard one is
      // stored, but its reply is dropped.
      if (d.lost)
        inst.FrameLost();
      else if (auto r = inst.FrameReply(buf_.substr(0, want), d); r && !d.unheard)
        out.push_back(std::move(*r));
      buf_.erase(0, want);
      continue;
    }
    if (buf_.size() < kLinkCommandSize) break;
    TLinkCommand c;
    std::memcpy(c.b.data(), buf_.data(), kLinkCommandSize);
    buf_.erase(0, kLinkCommandSize);
    // A command that fails its check is dropped whole, with no reply and no resync by single
    // bytes.
    if (!CheckReply(c.b.data(), c.b.size())) continue;
    const TDelivery d = inst.schedule ? inst.schedule(&c) : TDelivery{};
    // A lost command never reaches the instrument. An unheard one changes its state, but its reply
    // is not sent.
    if (d.lost) continue;
    if (auto r = inst.Reply(c, d); r && !d.unheard) out.push_back(std::move(*r));
  }
  return out;
}

// ---- pseudo-terminal ----------------------------------------------------------

namespace {

// False when the peer is gone.
bool WriteReply(int fd, const std::string& reply) {
  // On EAGAIN it waits up to 100 ms for the descriptor to become writable and retries. Any other
  // failure or zero write means the peer is gone.
  std::size_t done = 0;
  while (done < reply.size()) {
    const ssize_t w = ::write(fd, reply.data() + done, reply.size() - done);
    if (w <= 0) {
      if (w < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

void Serve(const TByteServer& serve, int fd, const std::uint8_t* bytes, std::size_t n) {
  // Stops at the first failed write, dropping the remaining replies.
  for (const std::string& reply : serve(bytes, n))
    if (!WriteReply(fd, reply)) return;
}

}  // namespace

// A fresh command reader for the instrument: commands that arrive in pieces are joined.
TByteServer InstrumentServer(TInstrument& inst) {
  // The reader sits behind a shared_ptr, so copies of this server keep one partial-command buffer.
  return [&inst, reader = std::make_shared<TCommandReader>()](const std::uint8_t* b, std::size_t n) {
    return reader->Serve(inst, b, n);
  };
}

TPtyServer::TPtyServer(TInstrument& inst) : serve_(InstrumentServer(inst)) {}
TPtyServer::TPtyServer(TByteServer serve) : serve_(std::move(serve)) {}
TPtyServer::~TPtyServer() { Stop(); }

bool TPtyServer::Start(std::string* error) {
  char name[256] = {};
  // The wake pipe lets Stop interrupt the blocking poll in Run.
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0 || ::pipe(wake_) != 0) {
    if (error) *error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  termios t{};
  tcgetattr(slave_, &t);
  // Raw mode passes binary frames through the slave unchanged. path_ is the slave's name for the
  // host to open.
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  path_ = name;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TPtyServer::Run() {
  std::uint8_t buf[4096];
  for (;;) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // An interrupted poll is retried. Any other poll error, or anything on the wake pipe, ends the
    // thread.
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) Serve(serve_, master_, buf, static_cast<std::size_t>(n));
    }
  }
}

void TPtyServer::Stop() {
  // Run only stops on the wake pipe, so the write must come before the join.
  if (thread_.joinable()) {
    const char c = 'x';
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
  }
  for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
    // Descriptors are set to -1, so a later call, such as the one in the destructor, closes
    // nothing twice.
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// ---- TCP ----------------------------------------------------------------------

TTcpServer::TTcpServer(TInstrument& inst) : inst_(inst) {}
TTcpServer::~TTcpServer() { Stop(); }

bool TTcpServer::Start(int port, std::string* error, const std::string& address) {
  // A late reply may go to a connection the host has already closed.
  std::signal(SIGPIPE, SIG_IGN);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // Only 127.x.x.x addresses are accepted.
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
    if (error) *error = address + ": not a loopback address";
    return false;
  }
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ >= 0) {
    const int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t len = sizeof sa;
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 4) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || ::pipe(wake_) != 0) {
    if (error) *error = std::string("listen: ") + std::strerror(errno);
    return false;
  }
  // With port 0 the system picks a port, and getsockname reads back the actual one.
  port_ = ntohs(sa.sin_port);
  thread_ = std::thread([this] { Run(); });
  return true;
}

// One serial line behind: replies are answered in order, each when its time has
// passed, on the connection open by then; a new connection takes the place of the
// one before.
void TTcpServer::RunConverter() {
  int conn = -1;
  // One reader lives across connections, so a command split over a reconnect is still joined.
  TCommandReader reader;
  std::uint8_t buf[4096];
  // Accepts every pending connection and keeps only the newest, closing the one before.
  const auto take_newest = [&] {
    for (;;) {
      pollfd l{listen_, POLLIN, 0};
      if (::poll(&l, 1, 0) <= 0 || !(l.revents & POLLIN)) return;
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      if (conn >= 0) ::close(conn);
      conn = c;
    }
  };
  for (;;) {
    pollfd p[3] = {{listen_, POLLIN, 0}, {conn, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 3, -1) < 0 && errno != EINTR) break;
    if (p[2].revents) break;
    if (p[0].revents & POLLIN) {
      take_newest();
      continue;
    }
    if (conn < 0 || !(p[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::read(conn, buf, sizeof buf);
    if (n <= 0) {
      ::close(conn);
      conn = -1;
      continue;
    }
    for (TTimedReply& r : reader.ServeTimed(inst_, buf, static_cast<std::size_t>(n))) {
      pollfd w{wake_[0], POLLIN, 0};
      // The delay waits on the wake pipe, so Stop cuts it short and ends the thread.
      if (r.delay_ms > 0 && ::poll(&w, 1, r.delay_ms) > 0) {
        if (conn >= 0) ::close(conn);
        return;
      }
      // Each reply goes to whichever connection is newest when its time comes, or nowhere if none
      // is open.
      take_newest();
      if (conn >= 0) WriteReply(conn, r.bytes);
    }
  }
  if (conn >= 0) ::close(conn);
}

void TTcpServer::Run() {
  if (converter_) return RunConverter();
  int conn = -1;
  TByteServer serve;
  std::uint8_t buf[4096];
  for (;;) {
    // While connected, only that connection is polled, so a second client waits in the backlog
    // until the first closes.
    pollfd p[2] = {{conn >= 0 ? conn : listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (conn < 0) {
      // A failed accept leaves conn at -1, and the loop goes back to listening.
      conn = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      serve = InstrumentServer(inst_);  // each connection starts afresh
      continue;
    }
    const ssize_t n = ::read(conn, buf, sizeof buf);
    if (n <= 0) {
      ::close(conn);
      conn = -1;
      continue;
    }
    Serve(serve, conn, buf, static_cast<std::size_t>(n));
  }
  if (conn >= 0) ::close(conn);
}

void TTcpServer::Stop() {
  if (thread_.joinable()) {
    const char c = 'x';
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
  }
  for (int* fd : {&listen_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// ---- parallel-port registers --------------------------------------------------

std::uint8_t TLptHandshake::Read(std::uint16_t offset) {
  switch (offset) {
    case kLptData:
      // The data lines read back only while control bit 0x20 is set.
      return (control_ & 0x20) ? data_ : 0;
    // Bit 7 low: ready to take a byte; bit 6 low: a byte is on the data lines.
    case kLptStatus:
      // With control bit 0x02 set, a pending reply byte is presented and stays presented until
      // taken.
      if ((control_ & 0x02) && !presenting_) presenting_ = Pending();
      return presenting_ ? 0x00 : 0x40;
    case kLptControl:
      return control_;
    case kLptEcr:
      return ecr_;
    default:
      return 0;
  }
}

void TLptHandshake::Write(std::uint16_t offset, std::uint8_t value) {
  switch (offset) {
    case kLptData:
      data_ = value;
      break;
    case kLptEcr:
      ecr_ = value;
      break;
    case kLptControl: {
      const std::uint8_t before = control_;
      control_ = value;
      // Only a rising edge of bit 0 hands the latched data byte to the instrument.
      if ((value & 0x01) && !(before & 0x01)) Heard(data_);         // strobe: the host sent a byte
      if ((value & 0x02) && !presenting_) presenting_ = Pending();  // the host asks for a byte
      if ((value & 0x20) && presenting_) data_ = Front();
      // Clearing bit 0x02 after a byte was presented pops it, so the next byte may be presented.
      if (!(value & 0x02) && (before & 0x02) && presenting_) {  // the host took it
        Pop();
        presenting_ = false;
      }
      break;
    }
    default:
      break;
  }
}

void TLptPeer::Heard(std::uint8_t b) {
  // Bytes reach the reader one at a time, and every reply is queued whole for Read to present.
  for (const std::string& reply : reader_.Serve(inst_, &b, 1)) out_ += reply;
}

TLptFactory TLptPeer::Factory(TInstrument& inst) {
  // The int argument is ignored: every peer serves the same instrument.
  return [&inst](int, std::string*) -> std::unique_ptr<TLptRegisters> { return std::make_unique<TLptPeer>(inst); };
}

// ---- simulated USB driver library ---------------------------------------------

namespace {
using TSetExchange = void (*)(int (*)(void*, const unsigned char*, int, unsigned char*, int), void*);
using TSetInt = void (*)(int);
}  // namespace

TUsbSim::TUsbSim(TInstrument& inst, const std::string& library_path)
    : TUsbSim(
          [&inst](const std::uint8_t* b, std::size_t n) {
            TCommandReader reader;  // a write carries whole commands
            return reader.Serve(inst, b, n);
          },
          library_path) {}

TUsbSim::TUsbSim(TByteServer serve, const std::string& library_path) : serve_(std::move(serve)) {
  // If the library fails to load, every setter does nothing and no callback is registered.
  handle_ = LoadLibrary(library_path);
  if (!handle_) return;
  if (auto set = reinterpret_cast<TSetExchange>(GetProcAddress(handle_, "ZQSimSetExchange")))
    set(&TUsbSim::Exchange, this);
  // The library's switches are reset to their defaults for each new simulator.
  SetUnpadded(false);
  SetInitResult(0);
  SetEndless(false);
  SetShortBy(0);
}

TUsbSim::~TUsbSim() {
  if (!handle_) return;
  // The callback is removed before the library is unloaded.
  if (auto set = reinterpret_cast<TSetExchange>(GetProcAddress(handle_, "ZQSimSetExchange"))) set(nullptr, nullptr);
  FreeLibrary(handle_);
}

void TUsbSim::SetUnpadded(bool unpadded) {
  if (auto f = handle_ ? reinterpret_cast<TSetInt>(GetProcAddress(handle_, "ZQSimSetUnpadded")) : nullptr)
    f(unpadded ? 1 : 0);
}
void TUsbSim::SetInitResult(int result) {
  if (auto f = handle_ ? reinterpret_cast<TSetInt>(GetProcAddress(handle_, "ZQSimSetInitResult")) : nullptr) f(result);
}
void TUsbSim::SetEndless(bool endless) {
  if (auto f = handle_ ? reinterpret_cast<TSetInt>(GetProcAddress(handle_, "ZQSimSetEndless")) : nullptr)
    f(endless ? 1 : 0);
}
void TUsbSim::SetShortBy(int bytes) {
  if (auto f = handle_ ? reinterpret_cast<TSetInt>(GetProcAddress(handle_, "ZQSimSetShortBy")) : nullptr) f(bytes);
}

int TUsbSim::Exchange(void* ctx, const unsigned char* frame, int len, unsigned char* reply, int cap) {
  auto* self = static_cast<TUsbSim*>(ctx);
  // A frame shorter than a command gets 0. Only the last reply is left in the buffer, and any
  // reply larger than cap makes the whole exchange return 0.
  if (len < static_cast<int>(kLinkCommandSize)) return 0;
  int n = 0;
  for (const std::string& r : self->serve_(frame, static_cast<std::size_t>(len))) {
    if (static_cast<int>(r.size()) > cap) return 0;
    std::memcpy(reply, r.data(), r.size());
    n = static_cast<int>(r.size());
  }
  return n;
}

}  // namespace tarnel::instrument
