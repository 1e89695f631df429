#pragma once
// The link object of the library: the one reference-counted object through which
// the exports reach an instrument. It opens the port of the settings itself (the
// ports of the link core), retries every failed exchange by closing and reopening
// the port, identifies with the automatic rate search, reads, uploads, clears, and
// reads routes in the forms of the route exports.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_params.h"
#include "link_ports.h"
#include "link_protocol.h"
#include "link_route.h"

namespace tarnel::linklib {

class TLink {
 public:
  using THeaderFunc = std::function<int(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2)>;
  // Reads: the received block; uploads: the host's data.
  using TBlockFunc = std::function<int(const std::uint8_t* data, int index)>;
  using TEndFunc = std::function<int()>;
  using TTextFunc = std::function<void(const std::string& text_1251)>;
  using TCounterFunc = std::function<void(int first, int count, int current)>;

  static constexpr int kListCapacity = 5001;

  TLink();
  ~TLink();
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  // 1 when BlockCount and BlockSize are both non-zero.
  static int CheckHeader(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2);

  int OpenPort();
  void ClosePort();
  bool IsPortOpen() const;
  int SendCommand(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                  std::uint16_t block_index);
  int Write(const std::uint8_t* bytes, std::size_t count);
  int Receive(std::uint8_t* buffer, std::size_t count);
  int SendCommandRepeat(std::uint8_t* reply, std::size_t reply_len, std::uint8_t code, std::uint16_t arg,
                        std::uint16_t number_low, std::uint16_t number_high, std::uint16_t block_index);

  int ReadPriborInfo();
  int ReadPriborInfoOnce();
  int StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                   std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                   const TEndFunc& end);
  int ReadByProtocol(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                     std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                     const TEndFunc& end);
  // An object into the download file, asked for by its entry's own number words.
  int ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  // The upload exchange; the record index goes in NumberLow of every command.
  int SendCommandData(std::uint8_t code, std::uint16_t record_index, const THeaderFunc& header, const TBlockFunc& block,
                      const TEndFunc& end, const std::uint8_t* data, std::size_t length);
  // The stop button's call: the stop flag does the stopping; this only traces.
  void Stop();
  int ClearPriborMemory();
  int ClearPriborRecord(std::int32_t record_id);

  // A route of 123-byte points and its measurements into the file.
  int ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  // The route forms of the Merlo-8 export: A for device type 70, B for 11, 51, 61
  // and 120, C for 12, 200 and 240, D for 220.
  int ReadRouteA(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteB(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteC(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteD(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);

  // The measurement list into List (the port must be open): the entries whose kind
  // the settings' Types admit, or all when they admit kind 14. A longer list stops
  // at the list's capacity with ListFull set and answers 1: the reader says so
  // with ListFullText.
  int ReadZamerList(const TCounterFunc& counter = nullptr);
  void ClearList();
  std::string ReadPriborTypes(std::int32_t device_type) const;
  bool IsTypeAllowed(int kind) const;
  std::string DeviceName() const;

  std::int32_t RefCount = 0;
  TLinkDeviceInfo DeviceInfo;
  std::int32_t ListCount = 0;
  std::vector<TLinkListEntry> List;
  // The entries a list read keeps, at most the list's size (lowered by tests).
  std::int32_t ListRoom = kListCapacity;
  bool ListFull = false;
  TLinkReplyHeader Reply;
  bool ReadOk = false;
  // The open download file of a measurement read.
  std::FILE* Download = nullptr;

 private:
  // Where a measurement of forms A and B that came between start and end ends by its
  // own record, or -1 when it did not come whole.
  using TMeasureEnd = std::function<long(std::FILE* file, long start, long end)>;
  int IdentifyAttempt();
  // Before a retry: a late reply must answer neither the retry nor a later request.
  void DropLateReplies(std::size_t reply_len, bool reopened);
  // One point measurement: every block's payload into the sink.
  int ReadPointMeasureTo(std::uint16_t number_low, std::uint16_t number_high, const TPayloadSink& sink);
  // The same written from `end` on, which moves past it.
  int ReadPointMeasureAt(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high, long& end);
  // The same appended to the file.
  int ReadPointMeasure(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteAb(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                  std::uint16_t number_low, std::uint16_t number_high, bool keep_failed,
                  const TMeasureEnd& measure_end);
  std::unique_ptr<TLinkPort> port_;
  std::uint8_t port_status_ = 0xFF;
};

// The message of a list that stopped at its capacity (Windows code page).
std::string ListFullText();

// The one link object, or null.
TLink* LinkObj();
// 1 created, 2 it existed, -200 creation failed.
int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count);
void DestroyLinkObj();

// Sizes of a downloaded route measurement's data (see the route readers).
std::int64_t RecordSamplesSize(const std::uint8_t* record242);
std::int64_t RecordSectionsSize(const std::uint8_t* record1228);

}  // namespace tarnel::linklib
