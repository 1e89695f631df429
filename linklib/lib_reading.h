#pragma once
// The logic of the library's reading window over the library's link object: the
// reading of the program's window with the library's settings, device lists and
// importers, its trace lines, no raw save and no folder transport.
#include <cstdint>
#include <string>

#include "import/link/reading_model.h"

namespace tarnel::linklib {

class TLibReadingModel : public TReadingModel {
 public:
  explicit TLibReadingModel(TReadingHost* host = nullptr) : TReadingModel(host) {}

  // The window's creation: view reset, importers cleared, the host's folder as
  // settings and work folder, texts from "./link.lng" and the caption.
  void FormCreate(const std::string& lng_file = "./link.lng");
  void SetCaption();

  bool TestPribor() override;
  void BtnTestClick() override;
  void ButtonStartClick() override;
  std::int32_t ReadZamerList() override;
  void BtnLoadClick() override;
  void BtnStopClick() override;
  void BtnSaveClick() override;
  // False when the window must stay open.
  bool CloseQuery(std::int32_t modal_result);
  void InterfaceSetupClick();
  // The device type of the identified instrument, 0 before.
  std::int32_t DeviceType() const;

  std::int32_t DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read) override {
    return DownloadNode(node, file_name, skip_read, true);
  }
  // The same, the file handed to the device type's importer only when import is set.
  std::int32_t DownloadNode(TLinkNode* node, std::string& file_name, bool skip_read, bool import);

 protected:
  bool HasLink() const override;
  const TLinkDeviceInfo& Device() const override;
  std::string DeviceName() const override;
  std::uint32_t IdentifyPause() const override { return 500; }
  bool SaveShown(std::int32_t device_type) const override;
  std::int32_t OpenPort() override;
  void ClosePort() override;
  std::string SettingsPath() const override;
  bool NothingToRead() const override;
  TPortLoss PortLoss() const override;
  void DeviceIdentified(TLink& link) override;
  void ShowCaption() override { SetCaption(); }
};

}  // namespace tarnel::linklib
