#pragma once
// The link engine: the one reference-counted link object through which the
// program talks to an instrument. It opens the transport the settings choose,
// sends commands with retries, identifies the instrument, reads the measurement
// list, and downloads measurements and routes into ".msm" files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link_params.h"
#include "link_ports.h"
#include "link_protocol.h"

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

class TLink {
 public:
  using THeaderFunc = std::function<int(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2)>;
  using TBlockFunc = std::function<int(const std::uint8_t* block, std::size_t size, int index)>;
  using TEndFunc = std::function<void()>;

  static constexpr int kListCapacity = 8193;

  TLink();
  ~TLink();

  int OpenPort();
  void ClosePort();
  void FreePort();
  bool PortMatchesSettings() const;
  TLinkPort* Port() const { return port_.get(); }

  int SendCommandRepeat(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                        std::uint16_t block_index, std::uint8_t* reply, std::size_t reply_len);
  // Opens the port, identifies, closes the port.
  int ReadPriborInfo();
  int StartRead106(std::uint8_t code, std::uint16_t arg, std::uint16_t number_low, std::uint16_t number_high,
                   std::uint16_t header_block_index, const THeaderFunc& header, const TBlockFunc& block,
                   const TEndFunc& end);
  // The measurement list into List (the port must be open): entries whose kind the
  // settings' Types admit, or all when they admit kind 14.
  int ReadZamerList();
  // Reads an object with the engine's callbacks into the download file; the number
  // words are those of its list entry, unchanged.
  int ReadZamer(std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);
  // A route object and the measurements of its points into the download file.
  int ReadRoute(std::FILE* file, std::uint16_t kind, std::uint16_t number_low, std::uint16_t number_high);

  // Downloads one list entry into WorkDir / MakeMsmFileName(...), opening and
  // closing the port. The file appears only when the whole transfer succeeded.
  // 1, -62 failed transfer, -69 stopped, -76 folder, -78 file, -80 no read function
  // for the kind, the route codes -45..-48, or the port's opening code.
  int DownloadEntry(const std::vector<TLinkListEntry>& folders, const TLinkListEntry& entry,
                    std::filesystem::path* file_name);

  void ClearList();
  std::string ReadPriborTypes(std::int32_t device_type) const;
  bool IsTypeAllowed(int kind) const;

  std::string DeviceName() const;
  std::string SerialText() const;
  std::string ProgVersionText() const;
  std::string LinkVersionText() const;
  std::int32_t FlashSize() const { return DeviceInfo.FlashSize(); }
  std::int32_t EepromSize() const { return DeviceInfo.EepromSize(); }

  TLinkDeviceInfo DeviceInfo;
  std::int32_t ListCount = 0;
  std::vector<TLinkListEntry> List;
  bool ReadOk = false;
  std::int32_t RefCount = 0;

  // The raw save; off unless a folder is set.
  TLinkDumpWriter Dump;
  // Progress of a block transfer (block index, block count), when set.
  std::function<void(int index, int count)> Progress;
  // The short title of a measurement of protocol 109 and later, when set.
  std::function<void(const std::string& title)> Title;

 private:
  std::unique_ptr<TLinkPort> port_;
  std::FILE* download_ = nullptr;
};

// The one link object, or null.
TLink* LinkObj();
// 1 created, 2 it existed, -200 creation failed; loads LinkParams from the
// settings path, takes a non-empty work folder and the importer of each pair.
int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count);
void DestroyLinkObj();

// The relative name of a measurement's file: the names of the folders of kinds 4
// and 9 around it (outermost first), the kind text, "#", the shown number, date and
// time, ".msm". Names from the instrument become single safe path components.
std::filesystem::path MakeMsmFileName(std::int32_t device_type, const std::vector<TLinkListEntry>& folders,
                                      const TLinkListEntry& entry);

}  // namespace tarnel
