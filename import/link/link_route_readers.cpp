// The route readers of the link object: the route of 123-byte points, and the four
// route-file forms of the Merlo-8 route export.
#include <unistd.h>

#include <cstring>

#include "import/link/link_engine.h"
#include "import/link/link_route.h"
#include "import/link/link_texts.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"

namespace tarnel {

namespace {

// Flushes first so that buffered writes count in the size. Returns -1 when the flush or seek
// fails.
long FileSize(std::FILE* f) {
  if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Fails on a negative position and on a short read.
bool ReadAt(std::FILE* f, long pos, std::uint8_t* buf, std::size_t n) {
  return pos >= 0 && std::fseek(f, pos, SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

// Flushes after each write, so a later FileSize or truncation sees the bytes.
bool WriteAt(std::FILE* f, long pos, const std::uint8_t* buf, std::size_t n) {
  return std::fseek(f, pos, SEEK_SET) == 0 && std::fwrite(buf, 1, n, f) == n && std::fflush(f) == 0;
}

// Cuts off what a failed measurement read left behind.
void TruncateTo(std::FILE* f, long size) {
  // The stdio buffer is flushed before the descriptor is cut, so no buffered bytes land past the
  // cut later. After a successful cut, the stream is moved to the new end. When the cut fails, the
  // file is left as it was.
  std::fflush(f);
  if (::ftruncate(::fileno(f), size) != 0) return;
  std::fseek(f, 0, SEEK_END);
}

// The whole-record checksum written anew after the record changed.
void ResealRecord(std::uint8_t* record, std::size_t count, std::size_t field) {
  // The field is zeroed first because the checksum is taken over the whole record, the field
  // included.
  PutLe16(record + field, 0);
  PutLe16(record + field, CalcCheckSum(record, count));
}

// Number words of a point measurement: a negative number has the high word 0xFFFF.
std::uint16_t HighOf(std::int16_t number) { return number < 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0}; }

}  // namespace

// The header check accepts a transfer only when the upper half of w1 is nonzero and the block size
// in w2's low half is at least kLinkMinBlockSize. Each block's payload, between its prefix and its
// trailing bytes, goes to the sink. A sink that fails turns into 0 from the block callback.
int TLink::ReadPointMeasureTo(std::uint16_t number_low, std::uint16_t number_high, const TPayloadSink& sink) {
  auto header = [](std::uint32_t, std::uint32_t w1, std::uint32_t w2) {
    return (w1 >> 16) != 0 && (w2 & 0xFFFF) >= kLinkMinBlockSize ? 1 : 0;
  };
  // The header admits only blocks that hold their prefix and checksum.
  auto block = [&](const std::uint8_t* b, std::size_t size, int) {
    return sink(b + kLinkBlockPrefix, size - kLinkMinBlockSize) ? 1 : 0;
  };
  return ReadByProtocol(lcReadObject, 0, number_low, number_high, 0, header, block, nullptr);
}

// Each payload is written at `end`, which then moves past it. On return, `end` tells how far the
// transfer wrote. A failed write stops the advance.
int TLink::ReadPointMeasureAt(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high, long& end) {
  return ReadPointMeasureTo(number_low, number_high, [&](const std::uint8_t* payload, std::size_t n) {
    if (std::fseek(file, end, SEEK_SET) != 0 || std::fwrite(payload, 1, n, file) != n) return false;
    end += static_cast<long>(n);
    return true;
  });
}

// The measurement is appended at the file's current end. A size that cannot be found gives
// leCreateTmpFile.
int TLink::ReadPointMeasure(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high) {
  long end = FileSize(file);
  return end < 0 ? leCreateTmpFile : ReadPointMeasureAt(file, number_low, number_high, end);
}

// Download is pointed at `file` only for the ReadZamer call and restored afterwards, so the route
// object lands in `file` and the previous target survives.
int TLink::ReadRouteObject(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  std::FILE* saved = Download;
  Download = file;
  const int r = ReadZamer(kind, number_low, number_high);
  Download = saved;
  return r;
}

// The route object is read first. Messages are processed after each measurement, and the policy
// supplies the code for a bad file.
int TLink::ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high) {
  const int r = ReadRouteObject(file, kind, number_low, number_high);
  if (r != 1) return r;
  auto read = [&](std::uint16_t low, std::uint16_t high, const TPayloadSink& sink) {
    const int got = ReadPointMeasureTo(low, high, sink);
    LinkProcessMessages();
    return got;
  };
  return ReadRouteMeasures(file, read, policy_->route_file_error);
}

// Each set bit of byte 0 adds 2 bytes per sample, with the sample count at offset 11. For example,
// byte 0 = 0x05 (two bits) and a count of 100 give 400.
std::int64_t RecordSamplesSize(const std::uint8_t* record) {
  std::int64_t size = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (record[0] & (1 << bit)) size += 2 * static_cast<std::int64_t>(GetLe16(record + 11));
  return size;
}

// Nine 116-byte entries start at offset 72. An entry whose first word is 1 adds its signed 32-bit
// size at +96, so the sum can come out negative.
std::int64_t RecordSectionsSize(const std::uint8_t* record) {
  std::int64_t size = 0;
  for (int e = 0; e < 9; ++e) {
    const std::uint8_t* entry = record + 72 + 116 * e;
    if (static_cast<std::int32_t>(GetLe32(entry)) == 1) size += static_cast<std::int32_t>(GetLe32(entry + 96));
  }
  return size;
}

namespace {

// Forms A and B place their point table at 133, in 128-byte points.
constexpr long kFormAPoints = 133;
constexpr std::size_t kFormAPointSize = 128;

// The route header of forms A and B; -46 when it is damaged or counts more
// points than came.
int FormAbHeader(std::FILE* file, int& points) {
  std::uint8_t route[kLinkRouteHeaderSize];
  if (!ReadAt(file, kLinkObjectHeaderSize, route, sizeof route)) return leRouteCrc;
  if (CalcCheckSum(route, 86) != GetLe16(route + 86)) return leRouteCrc;
  points = static_cast<std::int16_t>(GetLe16(route + 24));
  // The file must hold every counted point. For example, 10 points need 133 + 1280 = 1413 bytes.
  if (points < 0 || FileSize(file) < kFormAPoints + static_cast<long>(kFormAPointSize) * points) return leRouteCrc;
  return 1;
}

// A null callback is skipped.
void Say(const TLink::TTextFunc& text, const std::string& s) {
  if (text) text(s);
}
void Count(const TLink::TCounterFunc& counter, int count, int current) {
  if (counter) counter(0, count, current);
}

}  // namespace

// Shared by forms A and B. `measure_end` gives where a measurement's data ends, or -1.
// `keep_failed` chooses between aborting and clearing the point's measurement number. After a
// cleared point, data_pos stays put, so the next measurement overwrites what the failed one wrote.
int TLink::ReadRouteAb(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                       std::uint16_t number_low, std::uint16_t number_high, bool keep_failed,
                       const TMeasureEnd& measure_end) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(file, kind, number_low, number_high);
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
    // The point checksum covers the first 126 bytes and is stored at 126.
    if (CalcCheckSum(point, 126) != GetLe16(point + 126)) return lePointCrc;
    const auto measure = static_cast<std::int16_t>(GetLe16(point + 120));
    if (measure != 0) {
      long end = data_pos;
      r = ReadPointMeasureAt(file, static_cast<std::uint16_t>(measure), HighOf(measure), end);
      if (r == leStop) return leStop;
      // The end is judged only after a successful transfer.
      const long next = r == 1 ? measure_end(file, data_pos, end) : -1;
      if (next >= 0) {
        data_pos = next;
      } else if (!keep_failed) {
        return leLoadPoint;
      } else {
        // The point is kept without its measurement.
        PutLe16(point + 120, 0);
        // The checksum is recomputed because the measurement field has changed.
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
    // The record sits at start + 61, so its 1228 bytes end at start + 1289. The sections follow
    // from there.
    if (end - start < 61 + static_cast<long>(sizeof record) || !ReadAt(f, start + 61, record, sizeof record)) return -1;
    const std::int64_t size = RecordSectionsSize(record);
    // A negative section total is rejected along with a short file.
    return size >= 0 && start + 1289 + size <= end ? static_cast<long>(start + 1289 + size) : -1;
  };
  return ReadRouteAb(file, kind, text, counter, number_low, number_high, false, measure_end);
}

int TLink::ReadRouteB(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  // The 242-byte head and the samples of its channels must all be there.
  auto measure_end = [](std::FILE* f, long start, long end) -> long {
    std::uint8_t head[242];
    // The head sits at start + 45, so its 242 bytes end at start + 287. The channel samples
    // follow.
    if (end - start < 45 + static_cast<long>(sizeof head) || !ReadAt(f, start + 45, head, sizeof head)) return -1;
    const std::int64_t next = start + 287 + RecordSamplesSize(head);
    return next <= end ? static_cast<long>(next) : -1;
  };
  return ReadRouteAb(file, kind, text, counter, number_low, number_high, true, measure_end);
}

// Form C checks a header at 44 and 130-byte points from 132, each with its checksum at 128.
// Measurements are appended at the file's end rather than over padding. A failed measurement is
// cut off and does not abort the read. Either way, the point's offset field at 124 is set to the
// start or to 0, resealed and written back.
int TLink::ReadRouteC(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(file, kind, number_low, number_high);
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
      // The start is taken before the read, so both the stored offset and a truncation after
      // failure refer to it.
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

// Form D checks a 140-byte head with its checksum at 138 and up to 1024 160-byte items after it.
// Each item's offset and length words at 132 and 136 are cleared. They are then set only for a
// type -4 item with a nonzero word at 72, a positive number and a successful read. The table is
// written back once at the end, so a stop leaves it unwritten.
int TLink::ReadRouteD(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                      std::uint16_t number_low, std::uint16_t number_high) {
  Say(text, linklang::MainFuncLoadHeaderRoute);
  int r = ReadRouteObject(file, kind, number_low, number_high);
  if (r != 1) return r;
  constexpr std::size_t kHeaderSize = 140, kItemSize = 160;
  constexpr int kMaxItems = 1024;
  std::uint8_t head[kHeaderSize];
  if (!ReadAt(file, 0, head, sizeof head) || !VerifyCheckSum(head, sizeof head, 138)) return leRouteCrc;
  const auto items = static_cast<std::int32_t>(GetLe32(head + 68));
  // For example, 3 items need 140 + 480 = 620 bytes.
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
      // The 32-bit number is split into its low and high words.
      r = ReadPointMeasure(file, static_cast<std::uint16_t>(u & 0xFFFF), static_cast<std::uint16_t>(u >> 16));
      if (r == leStop) return leStop;
      if (r == 1) {
        PutLe32(item + 132, static_cast<std::uint32_t>(start));
        // The length is how much the file grew during the read.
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

}  // namespace tarnel
