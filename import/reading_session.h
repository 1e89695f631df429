#pragma once
// The reading window's logic: identify the instrument, read its measurement list
// into the tree, download the chosen measurements into files of the work folder and
// hand each to its device type's importer, the raw save of every reply into a dated
// dump folder, and the state of the window's texts and buttons. The window shows
// this state and forwards its clicks; dialogs and message boxes go through the host
// and the link's message box.
#include <cstdint>
#include <string>
#include <vector>

#include "import/link/link_texts.h"
#include "import/link/reading_model.h"

namespace tarnel {

class TImportMainModel : public TReadingModel {
 public:
  explicit TImportMainModel(TReadingHost* host = nullptr) : TReadingModel(host) {}

  std::string DumpFolder = "/";

  // The texts (from the file, empty for the built-in ones): dump state reset, view
  // reset, caption.
  void SetTexts(const std::string& lng_file = LinkLngFile());
  void SetCaption();

  bool TestPribor() override;
  std::int32_t ReadZamerList() override;
  void BtnStopClick() override;
  void BtnSaveClick() override;
  // False when the window must stay open.
  bool CloseQuery(std::int32_t modal_result);
  void InterfaceSetupClick();
  void SaveToFileClick();

  std::int32_t DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read) override;

 protected:
  bool HasLink() const override;
  const TLinkDeviceInfo& Device() const override;
  std::string DeviceName() const override;
  bool SaveShown(std::int32_t device_type) const override;
  std::int32_t OpenPort() override;
  void ClosePort() override;
  std::string SettingsPath() const override;
  bool NothingToRead() const override;
  // The notes of the interface language; the built-in ones before a language is loaded.
  std::string NoteText(TReadingNote note) const override;
  TPortLoss PortLoss() const override;
  std::int32_t ReadDeviceInfo(TLink& link) override;
  void ShowCaption() override { SetCaption(); }
};

}  // namespace tarnel
