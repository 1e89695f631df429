#pragma once
// The link engine: the one reference-counted link object through which the
// program and the link library talk to an instrument. It opens the port the
// settings choose, sends commands with retries, identifies the instrument, reads
// the measurement list, downloads measurements and routes into ".msm" files,
// uploads data and clears the instrument's memory. What the two deliverables do
// differently is their link policy.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/link/link_params.h"
#include "import/link/link_ports.h"
#include "import/link/link_protocol.h"
#include "import/link/link_route.h"

namespace tarnel {

// The raw save of one session (a dump folder that the folder transport replays):
// info.bin, 0.bin and N.bin, each started afresh by its header, blocks appended.
class TLinkDumpWriter {
 public:
  // An empty folder switches raw saving off.
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
  bool Active() const { return !folder_.empty(); }
  // -1 the identification, 0 the list, else a measurement's full number.
  void SetIndex(std::int32_t index) { index_ = index; }
  void Start(const std::uint8_t* bytes, std::size_t count);
  void Append(const std::uint8_t* bytes, std::size_t count);

 private:
  std::filesystem::path FileName() const;
  std::filesystem::path folder_;
  std::int32_t index_ = 0;
};

// What the program's link and the library's differ in.
struct TLinkPolicy {
  const TLinkSettingsPolicy* settings;
  // A failed exchange closes the port, waits 200 ms, reopens it and waits 800 ms;
  // otherwise it waits 10 ms and drops what a late reply still brings.
  bool reopen_on_retry;
  // A serial read pauses after every reply; otherwise only after one whose checksum
  // holds.
  bool pause_after_failed_read;
  // The result of an exchange that failed RepeatCount times.
  int retry_failure;
  // Identification tries RepeatCount times itself (-60 after them), searching the
  // serial rate when the rate code is 0; otherwise one exchange with its retries.
  bool identify_by_attempts;
  // 10 ms after opening TCP, 1 ms twice after closing.
  bool port_pauses;
  std::int32_t list_capacity;
  std::int32_t list_clear_last;  // ClearList blanks entries 1..this
  // The list is read only for the protocol versions of ReadByProtocol.
  bool list_by_protocol;
  // The result of a route file that holds fewer points than counted.
  int route_file_error;
  // A download uses the port as it finds it open (the reading opened it); otherwise
  // each download opens and closes the port itself.
  bool download_on_open_port;
};
extern const TLinkPolicy kProgramLink;

class TLink {
 public:
  using THeaderFunc = std::function<int(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2)>;
  // A received block: 1 to go on.
  using TBlockFunc = std::function<int(const std::uint8_t* block, std::size_t size, int index)>;
  using TEndFunc = std::function<void()>;
  // An upload's frame i went: the host's data and the frame's number.
  using TUploadBlockFunc = std::function<int(const std::uint8_t* data, int index)>;
  using TTextFunc = std::function<void(const std::string& text_1251)>;
  using TCounterFunc = std::function<void(int first, int count, int current)>;

  explicit TLink(const TLinkPolicy& policy = kProgramLink);
  ~TLink();
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  const TLinkPolicy& Policy() const { return *policy_; }
  // 1 when BlockCount and BlockSize are both non-zero.
  static int CheckHeader(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2);

  int OpenPort();
  void ClosePort();
  void FreePort();
  bool PortMatchesSettings() const;
  // The port of the settings' type exists and is open.
  bool IsPortOpen() const;
  TLinkPort* Port() const { return port_.get(); }
  // How the instrument was lost in the last exchange or opening, as its port saw it.
  TPortLoss PortLoss() const { return port_ ? port_->Loss() : TPortLoss::None; }

  int SendCommandRepeat(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                        std::uint16_t block_index, std::uint8_t* reply, std::size_t reply_len);
  // The same in the argument order of the library's callers.
  int SendCommandRepeat(std::uint8_t* reply, std::size_t reply_len, std::uint8_t code, std::uint16_t arg,
                        std::uint16_t number_low, std::uint16_t number_high, std::uint16_t block_index) {
    return SendCommandRepeat(code, arg, number_low, number_high, block_index, reply, reply_len);
  }

  // Identifies with the port opened and closed around it.
  int ReadPriborInfo();
  // 1 when a device type is already known, else ReadPriborInfo.
  int ReadPriborInfoOnce();
  int StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                   std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                   const TEndFunc& end);
  // StartRead106 for protocol versions 106-109, 201 and 202; otherwise 0 without traffic.
  int ReadByProtocol(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                     std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                     const TEndFunc& end);
  // The measurement list into List (the port must be open): entries whose kind the
  // settings' Types admit, or all when they admit kind 14. An instrument without
  // measurements gives an empty list.
  int ReadZamerList();
  // Reads an object into the download file; the number words are those of its list
  // entry, unchanged (a high word of 255 means "none" to the instrument).
  int ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  // A route of 123-byte points and the measurements of its points into the file.
  int ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  // The route forms of the Merlo-8 route export: A for device type 70, B for 11,
  // 51, 61 and 120, C for 12, 200 and 240, D for 220.
  int ReadRouteA(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteB(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteC(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteD(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                 std::uint16_t number_low, std::uint16_t number_high);

  // Downloads one list entry into WorkDir / MakeMsmFileName(...), opening and
  // closing the port (by the policy, only when it is not open). The file appears
  // only when the whole transfer succeeded.
  // 1, -62 failed transfer, -69 stopped, -76 folder, -78 file, -80 no read function
  // for the kind, -84 a path beyond the system's limits (nothing read), the route
  // codes -45..-48, or the port's opening code.
  int DownloadEntry(const std::vector<TLinkListEntry>& folders, const TLinkListEntry& entry,
                    std::filesystem::path* file_name);

  // The upload exchange; the record index goes in NumberLow of every command.
  int SendCommandData(std::uint8_t code, std::uint16_t record_index, const THeaderFunc& header,
                      const TUploadBlockFunc& block, const TEndFunc& end, const std::uint8_t* data, std::size_t length);
  // The stop button's call: the stop flag does the stopping; this only traces.
  void Stop();
  int ClearPriborMemory();
  int ClearPriborRecord(std::int32_t record_id);

  void ClearList();
  std::int32_t ListCapacity() const { return policy_->list_capacity; }
  std::string ReadPriborTypes(std::int32_t device_type) const;
  bool IsTypeAllowed(int kind) const;

  std::string DeviceName() const;
  std::string SerialText() const;
  std::string ProgVersionText() const;
  std::string LinkVersionText() const;
  std::int32_t FlashSize() const { return DeviceInfo.FlashSize(); }
  std::int32_t EepromSize() const { return DeviceInfo.EepromSize(); }

  std::int32_t RefCount = 0;
  TLinkDeviceInfo DeviceInfo;
  std::int32_t ListCount = 0;
  std::vector<TLinkListEntry> List;
  // The entries a list read keeps, at most the list's size (lowered by tests). A
  // longer list ends there as read: ListFull, and the instrument's list blocks from
  // ListLeftFrom to ListBlocks were left out.
  std::int32_t ListRoom;
  bool ListFull = false;
  std::int32_t ListLeftFrom = 0;
  std::int32_t ListBlocks = 0;
  // The last short reply or transfer header.
  TLinkReplyHeader Reply;
  bool ReadOk = false;
  // The open download file of a measurement read.
  std::FILE* Download = nullptr;

  // The raw save; off unless a folder is set.
  TLinkDumpWriter Dump;
  // Progress of a block transfer (block index, block count), when set.
  std::function<void(int index, int count)> Progress;
  // The short title of a measurement of protocol 109 and later, when set.
  std::function<void(const std::string& title)> Title;

 private:
  // Where a measurement of forms A and B that came between start and end ends by its
  // own record, or -1 when it did not come whole.
  using TMeasureEnd = std::function<long(std::FILE* file, long start, long end)>;
  int IdentifyOnce();
  int IdentifyByAttempts();
  int IdentifyAttempt();
  // Before a retry: a late reply must answer neither the retry nor a later request.
  void DropLateReplies(bool reopened);
  // One point measurement: every block's payload into the sink.
  int ReadPointMeasureTo(std::uint16_t number_low, std::uint16_t number_high, const TPayloadSink& sink);
  // The same written from `end` on, which moves past it.
  int ReadPointMeasureAt(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high, long& end);
  // The same appended to the file.
  int ReadPointMeasure(std::FILE* file, std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteObject(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  int ReadRouteAb(std::FILE* file, std::uint16_t kind, const TTextFunc& text, const TCounterFunc& counter,
                  std::uint16_t number_low, std::uint16_t number_high, bool keep_failed,
                  const TMeasureEnd& measure_end);

  const TLinkPolicy* policy_;
  std::unique_ptr<TLinkPort> port_;
};

// The objects of the version can be read (the table of protocol versions).
bool ProtocolReadable(std::int32_t version);

// The one link object, or null.
TLink* LinkObj();
// 1 created, 2 it existed, -200 creation failed; loads LinkParams from the
// settings path by the policy's settings, takes a non-empty work folder and the
// importer of each pair.
int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count, const TLinkPolicy& policy);
void DestroyLinkObj();

// The relative name of a measurement's file: the names of the folders of kinds 4
// and 9 around it (outermost first), the kind text, "#", the shown number, date and
// time, ".msm". Names from the instrument become single safe path components.
std::filesystem::path MakeMsmFileName(std::int32_t device_type, const std::vector<TLinkListEntry>& folders,
                                      const TLinkListEntry& entry);
// What a download's file is named while its transfer runs: the file's name and this.
inline constexpr const char* kPartialDownloadSuffix = ".part";

// Sizes of a downloaded route measurement's data (see the route forms).
std::int64_t RecordSamplesSize(const std::uint8_t* record242);
std::int64_t RecordSectionsSize(const std::uint8_t* record1228);

}  // namespace tarnel
