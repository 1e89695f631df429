#include "lib_link.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "link_trace.h"
#include "link_route.h"
#include "link_texts.h"
#include "link_ui.h"
#include "link_util.h"
#include "text/codepage.h"
#include "text/shortstring.h"

namespace tarnel::linklib {

namespace {

// A failing exchange always ends, also with a RepeatCount of 0 or below.
int Attempts() { return std::max(LinkParams.RepeatCount, 1); }

long FileSize(std::FILE* f) {
  if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

bool ReadAt(std::FILE* f, long pos, std::uint8_t* buf, std::size_t n) {
  return pos >= 0 && std::fseek(f, pos, SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

bool WriteAt(std::FILE* f, long pos, const std::uint8_t* buf, std::size_t n) {
  return std::fseek(f, pos, SEEK_SET) == 0 && std::fwrite(buf, 1, n, f) == n && std::fflush(f) == 0;
}

// Cuts off what a failed measurement read left behind.
void TruncateTo(std::FILE* f, long size) {
  std::fflush(f);
  if (::ftruncate(::fileno(f), size) != 0) return;
  std::fseek(f, 0, SEEK_END);
}

// The whole-record checksum written anew after the record changed.
void ResealRecord(std::uint8_t* record, std::size_t count, std::size_t field) {
  PutLe16(record + field, 0);
  PutLe16(record + field, CalcCheckSum(record, count));
}

// Number words of a point measurement: a negative number has the high word 0xFFFF.
std::uint16_t HighOf(std::int16_t number) { return number < 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0}; }

}  // namespace

// The USB port binds the driver library when it is made and unbinds it when freed.
TLink::TLink() : List(kListCapacity) {}

TLink::~TLink() {
  ClosePort();
  port_.reset();
}

int TLink::CheckHeader(std::uint32_t, std::uint32_t w1, std::uint32_t w2) {
  TLinkReplyHeader h;
  PutLe32(&h.b[4], w1);
  PutLe32(&h.b[8], w2);
  return h.BlockCount() != 0 && h.BlockSize() != 0 ? 1 : 0;
}

// ---- ports ------------------------------------------------------------------

int TLink::OpenPort() {
  const std::uint8_t status = LinkParams.Status;
  if (status > lsEthernet) return leInitPort;
  if (!port_ || port_status_ != status) {
    ClosePort();
    port_ = MakeLinkPort(status);
    port_status_ = status;
  }
  const int r = port_->Open(LinkParams);
  if (r == 1 && status == lsEthernet) LinkDelay(10);
  return r;
}

void TLink::ClosePort() {
  if (port_) port_->Close();
  LinkDelay(1);
  LinkDelay(1);
}

bool TLink::IsPortOpen() const { return port_ && port_status_ == LinkParams.Status && port_->IsOpen(); }

int TLink::SendCommand(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                       std::uint16_t block_index) {
  if (LinkStopFlag || !IsPortOpen()) return 0;
  port_->Purge();
  const TLinkCommand c = BuildCommand(code, arg, number_low, number_high, block_index);
  return Write(c.b.data(), c.b.size());
}

int TLink::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !IsPortOpen()) return 0;
  return port_->Write(bytes, count) == 1 ? 1 : 0;
}

int TLink::Receive(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !IsPortOpen()) return 0;
  return port_->Read(buffer, count);
}

int TLink::SendCommandRepeat(std::uint8_t* reply, std::size_t reply_len, std::uint8_t code, std::uint16_t arg,
                             std::uint16_t number_low, std::uint16_t number_high, std::uint16_t block_index) {
  int attempts = 0;
  for (;;) {
    if (LinkStopFlag) return leStop;
    std::memset(reply, 0, reply_len);
    int r = SendCommand(code, arg, number_low, number_high, block_index);
    if (LinkParams.Status != lsUsb && LinkParams.Status != lsEthernet) LinkDelay(1);
    if (r == 1) r = Receive(reply, reply_len);
    if (r == 1) return 1;
    if (LinkStopFlag) return leStop;
    if (++attempts >= Attempts()) {
      LinkTrace("SendCommandRepeat -1 ");
      return -1;
    }
    LinkTrace("SendCommandRepeat reopen ");
    ClosePort();
    LinkDelay(200);
    OpenPort();
    LinkDelay(800);
    DropLateReplies(reply_len, true);
  }
}

void TLink::DropLateReplies(std::size_t reply_len, bool reopened) {
  if (LinkStopFlag || !IsPortOpen()) return;
  // A new TCP connection no longer carries what the old one still brings; a serial
  // line is drained until it has been quiet for a reply's waiting time.
  if (reopened && LinkParams.Status == lsEthernet) return;
  port_->DrainLateReplies(reply_len);
}

// ---- identification -----------------------------------------------------------

int TLink::IdentifyAttempt() {
  DeviceInfo = TLinkDeviceInfo{};
  int r = SendCommand(lcIdentify, 0, 0, 0, 0);
  if (r == 1) r = Receive(DeviceInfo.b.data(), DeviceInfo.b.size());
  if (r != 1) {
    DeviceInfo = TLinkDeviceInfo{};
    return r;
  }
  port_->SetDeviceInfo(DeviceInfo);
  return 1;
}

int TLink::ReadPriborInfo() {
  const std::uint8_t status = LinkParams.Status;
  if (status > lsEthernet) return 0;
  if (status == lsCom && LinkParams.BaudCode == 0) {
    for (const std::uint8_t code : {12, 11, 9, 6}) {
      LinkParams.BaudCode = code;
      const int opened = OpenPort();
      if (opened != 1) return opened;
      for (int a = 0; a < Attempts(); ++a) {
        if (IdentifyAttempt() == 1) {
          ClosePort();
          return 1;
        }
        if (LinkStopFlag) {
          ClosePort();
          return leStop;
        }
        if (a + 1 < Attempts()) DropLateReplies(DeviceInfo.b.size(), false);
      }
      ClosePort();
    }
    LinkParams.BaudCode = 0;
    return leSearchPribor;
  }
  const int opened = OpenPort();
  if (opened != 1) return opened;
  int result = leSearchPribor;
  for (int a = 0; a < Attempts(); ++a) {
    const int r = IdentifyAttempt();
    if (r == 1) {
      result = 1;
      break;
    }
    if (LinkStopFlag) {
      result = leStop;
      break;
    }
    if (a + 1 < Attempts()) DropLateReplies(DeviceInfo.b.size(), false);
  }
  ClosePort();
  return result;
}

int TLink::ReadPriborInfoOnce() { return DeviceInfo.DeviceType() != 0 ? 1 : ReadPriborInfo(); }

// ---- reads ------------------------------------------------------------------

int TLink::StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                        std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                        const TEndFunc& end) {
  ReadOk = false;
  if (!header || !block || !end) return 0;
  if (!IsPortOpen()) return 0;
  LinkTrace("StartRead106 " + std::to_string(number_low));
  int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, arg, number_low, number_high, header_block_index);
  if (r != 1) {
    LinkTrace("StartRead106 abort0 " + std::to_string(Reply.BlockCount()));
    LinkTrace("Stop");
    return r;
  }
  LinkTrace("StartRead106a");
  if (header(Reply.Word(0), Reply.Word(1), Reply.Word(2)) != 1) {
    LinkTrace("StartRead106 end2");
    LinkTrace("Stop");
    return 2;
  }
  const int count = Reply.BlockCount();
  const std::size_t size = Reply.BlockSize();
  // A block that cannot hold its prefix and checksum is never requested.
  if (count > 0 && size < kLinkMinBlockSize) {
    LinkTrace("Stop");
    return 2;
  }
  LinkTrace("StartRead106b");
  std::vector<std::uint8_t> buffer(size);
  for (int i = 1; i <= count; ++i) {
    r = SendCommandRepeat(buffer.data(), size, code, arg, number_low, number_high, static_cast<std::uint16_t>(i));
    if (r == 1 && block(buffer.data(), i) != 1) r = leCreateTmpFile;
    if (r != 1) {
      LinkTrace("StartRead106 abort " + std::to_string(i));
      LinkTrace("Stop");
      return r;
    }
    LinkProcessMessages();
  }
  LinkTrace("StartRead106c " + std::to_string(count));
  end();
  ReadOk = true;
  LinkTrace("StartRead106 end1");
  LinkTrace("Stop");
  return 1;
}

int TLink::ReadByProtocol(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                          std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                          const TEndFunc& end) {
  switch (DeviceInfo.LinkVersion()) {
    case 106:
    case 107:
    case 108:
    case 109:
    case 201:
    case 202:
      return StartRead106(code, arg, number_low, number_high, header_block_index, header, block, end);
    default:
      return 0;
  }
}

int TLink::ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  std::FILE* f = Download;
  auto block = [&](const std::uint8_t* b, int) -> int {
    const std::size_t size = Reply.BlockSize();
    if (!f) return 1;
    const std::size_t n = size - kLinkMinBlockSize;
    return std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(b + kLinkBlockPrefix, 1, n, f) == n ? 1 : 0;
  };
  return ReadByProtocol(lcReadObject, kind, number_low, number_high, 0, &TLink::CheckHeader, block, [] { return 1; });
}

int TLink::ReadPointMeasureTo(std::uint16_t number_low, std::uint16_t number_high, const TPayloadSink& sink) {
  auto block = [&](const std::uint8_t* b, int) {
    return sink(b + kLinkBlockPrefix, Reply.BlockSize() - kLinkMinBlockSize) ? 1 : 0;
  };
  return ReadByProtocol(lcReadObject, 0, number_low, number_high, 0, &TLink::CheckHeader, block, [] { return 1; });
}

int TLink::ReadPointMeasureAt(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high, long& end) {
  return ReadPointMeasureTo(number_low, number_high, [&](const std::uint8_t* payload, std::size_t n) {
    if (std::fseek(file, end, SEEK_SET) != 0 || std::fwrite(payload, 1, n, file) != n) return false;
    end += static_cast<long>(n);
    return true;
  });
}

int TLink::ReadPointMeasure(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high) {
  long end = FileSize(file);
  return end < 0 ? leCreateTmpFile : ReadPointMeasureAt(file, number_low, number_high, end);
}

// ---- uploads ------------------------------------------------------------------

int TLink::SendCommandData(std::uint8_t code, std::uint16_t record_index, const THeaderFunc& header,
                           const TBlockFunc& block, const TEndFunc& end, const std::uint8_t* data, std::size_t length) {
  if (!header || !block || !end) return 0;
  const std::int32_t v = DeviceInfo.LinkVersion();
  const bool first_form = v == 106;
  if (!first_form && v != 107 && v != 108 && v != 109 && v != 201 && v != 202) return 0;
  ReadOk = false;
  if (!IsPortOpen()) return 0;
  int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 0, record_index, 0, 0);
  if (r != 1) {
    LinkTrace("Stop");
    return r;
  }
  if (header(Reply.Word(0), Reply.Word(1), Reply.Word(2)) != 1) {
    LinkTrace("Stop");
    return 2;
  }
  const std::size_t n = Reply.BlockCount();
  if (n == 0 && length > 0) {
    LinkTrace("Stop");
    return 2;
  }
  // The last frame is filled up with zeros; nothing is read past the data.
  const std::vector<std::string> frames = CutUploadFrames(data, length, n);
  for (std::size_t i = 1; i <= frames.size(); ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    int attempts = 0;
    for (;;) {
      if (LinkStopFlag) return leStop;
      r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 1, record_index, 0, index);
      if (r != 1) {
        LinkTrace("Stop");
        return r;
      }
      const std::string& frame = frames[i - 1];
      r = LinkStopFlag || !IsPortOpen()
              ? 0
              : (port_->Purge(), Write(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
      if (r == 1) r = Receive(Reply.b.data(), Reply.b.size());
      ++attempts;
      if (!first_form && LinkStopFlag) return leStop;
      LinkDelay(first_form ? 100 : 10);
      if (r == 1) break;
      if (attempts >= Attempts()) {
        LinkTrace("Stop");
        return first_form ? -2 : leNotResponding;
      }
      DropLateReplies(Reply.b.size(), false);
    }
    block(data, static_cast<int>(i));
  }
  r = first_form ? SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 0, record_index, 1, 0)
                 : SendCommandRepeat(Reply.b.data(), Reply.b.size(), code, 2, record_index, 0, 0);
  LinkTrace("Stop");
  if (r != 1) return r;
  if (!first_form && Reply.ReplyCode() != 0) {
    ReadOk = true;
    return 100 + Reply.ReplyCode();
  }
  end();
  ReadOk = true;
  return 1;
}

void TLink::Stop() { LinkTrace("Stop"); }

int TLink::ClearPriborMemory() {
  const auto mark = static_cast<std::uint16_t>(DeviceInfo.MemMark() & 0xFFFF);
  const auto serial = static_cast<std::uint16_t>(DeviceInfo.Serial() & 0xFFFF);
  const int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), lcClearMemory, mark, serial, DeviceInfo.MemTag(), 0);
  if (r != 1) return r;
  return ClearMemoryConfirmed(Reply, DeviceInfo) ? 1 : 0;
}

int TLink::ClearPriborRecord(std::int32_t record_id) {
  const auto u = static_cast<std::uint32_t>(record_id);
  const int r = SendCommandRepeat(Reply.b.data(), Reply.b.size(), lcClearRecord, static_cast<std::uint16_t>(u & 0xFFFF),
                                  0, static_cast<std::uint16_t>(u >> 16), 0);
  if (r != 1) return r;
  return ClearRecordConfirmed(Reply, u) ? 1 : 0;
}

// ---- routes -----------------------------------------------------------------

namespace {

// Reads the route object into the file: the result of the read.
int ReadRouteObject(TLink& link, std::FILE* file, std::uint16_t kind, std::uint16_t number_low,
                    std::uint16_t number_high) {
  std::FILE* saved = link.Download;
  link.Download = file;
  const int r = link.ReadZamer(kind, number_low, number_high);
  link.Download = saved;
  return r;
}

}  // namespace

int TLink::ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  const int r = ReadRouteObject(*this, file, kind, number_low, number_high);
  if (r != 1) return r;
  auto read = [&](std::uint16_t low, std::uint16_t high, const TPayloadSink& sink) {
    const int got = ReadPointMeasureTo(low, high, sink);
    LinkProcessMessages();
    return got;
  };
  return ReadRouteMeasures(file, read, leRouteCrc);
}

std::int64_t RecordSamplesSize(const std::uint8_t* record) {
  std::int64_t size = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (record[0] & (1 << bit)) size += 2 * static_cast<std::int64_t>(GetLe16(record + 11));
  return size;
}

std::int64_t RecordSectionsSize(const std::uint8_t* record) {
  std::int64_t size = 0;
  for (int e = 0; e < 9; ++e) {
    const std::uint8_t* entry = record + 72 + 116 * e;
    if (static_cast<std::int32_t>(GetLe32(entry)) == 1) size += static_cast<std::int32_t>(GetLe32(entry + 96));
  }
  return size;
}

namespace {

constexpr long kFormAPoints = 133;
constexpr std::size_t kFormAPointSize = 128;

// The route header of forms A and B; -46 when it is damaged or counts more
// points than came.
int FormAbHeader(std::FILE* file, int& points) {
  std::uint8_t route[kLinkRouteHeaderSize];
  if (!ReadAt(file, kLinkObjectHeaderSize, route, sizeof route)) return leRouteCrc;
  if (CalcCheckSum(route, 86) != GetLe16(route + 86)) return leRouteCrc;
  points = static_cast<std::int16_t>(GetLe16(route + 24));
  if (points < 0 || FileSize(file) < kFormAPoints + static_cast<long>(kFormAPointSize) * points) return leRouteCrc;
  return 1;
}

void Say(const TLink::TTextFunc& text, const std::string& s) {
  if (text) text(s);
}
void Count(const TLink::TCounterFunc& counter, int count, int current) {
  if (counter) counter(0, count, current);
}

}  // namespace

int TLink::ReadRouteAb(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                       std::uint16_t number_low, std::uint16_t number_high, bool keep_failed,
                       const TMeasureEnd& measure_end) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(*this, file, kind, number_low, number_high);
  if (r != 1) return r;
  int points = 0;
  if ((r = FormAbHeader(file, points)) != 1) return r;
  Say(text, linklang::MainFuncLoadDataRoute);
  Count(counter, points, 0);
  // The measurements follow the points one after the other, over the padding of
  // the transfers before them.
  long data_pos = kFormAPoints + static_cast<long>(kFormAPointSize) * points;
  for (int p = 0; p < points; ++p) {
    const long at = kFormAPoints + static_cast<long>(kFormAPointSize) * p;
    std::uint8_t point[kFormAPointSize];
    if (!ReadAt(file, at, point, sizeof point)) return lePointCrc;
    if (CalcCheckSum(point, 126) != GetLe16(point + 126)) return lePointCrc;
    const auto measure = static_cast<std::int16_t>(GetLe16(point + 120));
    if (measure != 0) {
      long end = data_pos;
      r = ReadPointMeasureAt(file, static_cast<std::uint16_t>(measure), HighOf(measure), end);
      if (r == leStop) return leStop;
      const long next = r == 1 ? measure_end(file, data_pos, end) : -1;
      if (next >= 0) {
        data_pos = next;
      } else if (!keep_failed) {
        return leLoadPoint;
      } else {
        // The point is kept without its measurement.
        PutLe16(point + 120, 0);
        PutLe16(point + 126, CalcCheckSum(point, 126));
        if (!WriteAt(file, at, point, sizeof point)) return leCreateTmpFile;
      }
    }
    Count(counter, points, p + 1);
    LinkProcessMessages();
  }
  // The file keeps the route object's whole length; readers of it rely on that.
  return std::fflush(file) == 0 ? 1 : leCreateTmpFile;
}

int TLink::ReadRouteA(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  // Header, 16 bytes, the 1228-byte record and its sections must all be there.
  auto measure_end = [](std::FILE* f, long start, long end) -> long {
    std::uint8_t record[1228];
    if (end - start < 61 + static_cast<long>(sizeof record) || !ReadAt(f, start + 61, record, sizeof record)) return -1;
    const std::int64_t size = RecordSectionsSize(record);
    return size >= 0 && start + 1289 + size <= end ? static_cast<long>(start + 1289 + size) : -1;
  };
  return ReadRouteAb(file, kind, text, counter, number_low, number_high, false, measure_end);
}

int TLink::ReadRouteB(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  // The 242-byte head and the samples of its channels must all be there.
  auto measure_end = [](std::FILE* f, long start, long end) -> long {
    std::uint8_t head[242];
    if (end - start < 45 + static_cast<long>(sizeof head) || !ReadAt(f, start + 45, head, sizeof head)) return -1;
    const std::int64_t next = start + 287 + RecordSamplesSize(head);
    return next <= end ? static_cast<long>(next) : -1;
  };
  return ReadRouteAb(file, kind, text, counter, number_low, number_high, true, measure_end);
}

int TLink::ReadRouteC(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(*this, file, kind, number_low, number_high);
  if (r != 1) return r;
  constexpr long kHeaderAt = 44, kPointsAt = 132;
  constexpr std::size_t kPointSize = 130;
  std::uint8_t route[kLinkRouteHeaderSize];
  if (!ReadAt(file, kHeaderAt, route, sizeof route) || !VerifyCheckSum(route, sizeof route, 86)) return leRouteCrc;
  const int points = static_cast<std::int16_t>(GetLe16(route + 24));
  if (points < 0 || FileSize(file) < kPointsAt + static_cast<long>(kPointSize) * points) return leRouteCrc;
  Say(text, linklang::MainFuncLoadDataRoute);
  Count(counter, points, 0);
  for (int p = 0; p < points; ++p) {
    const long at = kPointsAt + static_cast<long>(kPointSize) * p;
    std::uint8_t point[kPointSize];
    if (!ReadAt(file, at, point, sizeof point) || !VerifyCheckSum(point, sizeof point, 128)) return lePointCrc;
    const auto measure = static_cast<std::int16_t>(GetLe16(point + 122));
    if (measure != 0) {
      const long start = FileSize(file);
      r = ReadPointMeasure(file, static_cast<std::uint16_t>(measure), HighOf(measure));
      if (r == leStop) return leStop;
      if (r != 1) TruncateTo(file, start);
      PutLe32(point + 124, r == 1 ? static_cast<std::uint32_t>(start) : 0u);
      ResealRecord(point, sizeof point, 128);
      if (!WriteAt(file, at, point, sizeof point)) return leCreateTmpFile;
    }
    Count(counter, points, p + 1);
    LinkProcessMessages();
  }
  return 1;
}

int TLink::ReadRouteD(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(*this, file, kind, number_low, number_high);
  if (r != 1) return r;
  constexpr std::size_t kHeaderSize = 140, kItemSize = 160;
  constexpr int kMaxItems = 1024;
  std::uint8_t head[kHeaderSize];
  if (!ReadAt(file, 0, head, sizeof head) || !VerifyCheckSum(head, sizeof head, 138)) return leRouteCrc;
  const auto items = static_cast<std::int32_t>(GetLe32(head + 68));
  if (items < 0 || items > kMaxItems || FileSize(file) < static_cast<long>(kHeaderSize + kItemSize * items))
    return leRouteCrc;
  std::vector<std::uint8_t> table(kItemSize * static_cast<std::size_t>(items));
  if (items > 0 && !ReadAt(file, kHeaderSize, table.data(), table.size())) return leRouteCrc;
  Say(text, linklang::MainFuncLoadDataRoute);
  Count(counter, items, 0);
  for (int i = 0; i < items; ++i) {
    std::uint8_t* item = table.data() + kItemSize * i;
    PutLe32(item + 132, 0);
    PutLe32(item + 136, 0);
    const auto type = static_cast<std::int32_t>(GetLe32(item));
    const auto num = static_cast<std::int32_t>(GetLe32(item + 4));
    if (type == -4 && GetLe32(item + 72) != 0 && num > 0) {
      const long start = FileSize(file);
      const auto u = static_cast<std::uint32_t>(num);
      r = ReadPointMeasure(file, static_cast<std::uint16_t>(u & 0xFFFF), static_cast<std::uint16_t>(u >> 16));
      if (r == leStop) return leStop;
      if (r == 1) {
        PutLe32(item + 132, static_cast<std::uint32_t>(start));
        PutLe32(item + 136, static_cast<std::uint32_t>(FileSize(file) - start));
      } else {
        TruncateTo(file, start);
      }
    }
    Count(counter, items, i + 1);
    LinkProcessMessages();
  }
  if (items > 0 && !WriteAt(file, kHeaderSize, table.data(), table.size())) return leCreateTmpFile;
  return 1;
}

// ---- list and types -----------------------------------------------------------

int TLink::ReadZamerList(const TCounterFunc& counter) {
  ListCount = 0;
  ListFull = false;
  ClearList();
  const std::vector<int> kinds = ParseLinkTypes(LinkParams.Types);
  const bool all = std::find(kinds.begin(), kinds.end(), 14) != kinds.end();
  auto block = [&](const std::uint8_t* b, int index) -> int {
    // Every list block holds exactly one entry.
    if (Reply.BlockSize() != kLinkListBlockSize) return 0;
    const int kind = b[kLinkBlockPrefix + 4];
    if (all || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
      if (ListCount >= std::min<std::int32_t>(ListRoom, kListCapacity)) {
        ListFull = true;
        return 0;
      }
      std::memcpy(List[static_cast<std::size_t>(ListCount)].b.data(), b + kLinkBlockPrefix, kLinkListEntrySize);
      ++ListCount;
    }
    if (counter) counter(0, Reply.BlockCount(), index);
    return 1;
  };
  // An instrument without measurements announces no blocks: an empty list.
  auto header = [](std::uint32_t w0, std::uint32_t w1, std::uint32_t w2) {
    return (w1 >> 16) == 0 ? 1 : CheckHeader(w0, w1, w2);
  };
  const int r = ReadByProtocol(lcReadList, 0, 0, 0, 0, header, block, [] { return 1; });
  if (!ListFull) return r;
  LinkTrace("List full " + std::to_string(ListCount));
  ReadOk = true;
  return 1;
}

std::string ListFullText() {
  return Utf8ToCp1251("В приборе больше замеров, чем вмещает список: считаны первые " +
                      std::to_string(TLink::kListCapacity) + ".");
}

void TLink::ClearList() {
  for (int i = 1; i <= 4096 && i < kListCapacity; ++i) List[i] = TLinkListEntry{};
}

std::string TLink::ReadPriborTypes(std::int32_t device_type) const {
  return ReadLinkPriborTypes(LinkParams.IniPath, device_type);
}

bool TLink::IsTypeAllowed(int kind) const {
  const std::vector<int> kinds = ParseLinkTypes(LinkParams.Types);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string TLink::DeviceName() const { return LinkDeviceName(DeviceInfo.DeviceType()); }

// ---- the one link object ----------------------------------------------------

namespace {
TLink* g_link = nullptr;
}

TLink* LinkObj() { return g_link; }

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count) {
  int result = 2;
  if (!g_link) {
    try {
      g_link = new TLink();
    } catch (...) {
      return leCreateClass;
    }
    result = 1;
  }
  try {
    ++g_link->RefCount;
    LoadLinkParams(settings_path);
    if (!work_dir.empty()) LinkParams.WorkDir = ShortStr(work_dir);
    FillImportFuncs(LinkParams.ImportFuncs, pairs, pair_count);
  } catch (...) {
  }
  return result;
}

void DestroyLinkObj() {
  if (!g_link) return;
  if (--g_link->RefCount <= 0) {
    try {
      delete g_link;
    } catch (...) {
    }
    g_link = nullptr;
  }
}

}  // namespace tarnel::linklib
