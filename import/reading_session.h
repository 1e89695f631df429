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

#include "link_tree.h"

namespace tarnel {

class TReadingHost {
 public:
  virtual ~TReadingHost() = default;
  // Texts, buttons or the tree changed.
  virtual void Changed() {}
  // The measurement-selection dialog: 1 with the count chosen, 0 cancelled, a link
  // error code otherwise.
  virtual std::int32_t SelectReadCount(const std::string& ini_path, std::int32_t& count) = 0;
  // The folder of a raw save; false when cancelled.
  virtual bool ChooseDirectory(std::string& dir) = 0;
  // The settings dialog on the file; 1 when stored.
  virtual std::int32_t RunLinkSettings(const std::string& ini_path) = 0;
  // Ends the modal window with the result.
  virtual void CloseWindow(std::int32_t modal_result) = 0;
};

struct TReadingState {
  std::string Caption;
  std::vector<std::string> MemoCaptions, MemoValues;
  std::string Title, Label, Status;
  int BarMin = 0, BarMax = 100, BarPos = 0;
  bool TestEnabled = true, ExitEnabled = true, StopEnabled = false, SaveToFileEnabled = true;
  TLinkButtons Buttons;  // load and save
};

// Result codes of the window on top of the link's.
enum : std::int32_t { leStoppedByUser = -74, leImporter = -79, leAlreadyRead = -81 };

// "%s" and "%d" of a text (from link.lng) replaced in order by the arguments; any
// other "%" stays as it is, so a text from the file cannot make the format read more.
std::string FormatLinkText(const std::string& format, const std::vector<std::string>& args);
// Elapsed milliseconds as hh:mm:ss.
std::string ElapsedText(std::uint32_t ms);

// The window's own texts, from section MainForm of "link.lng" (Windows code page).
struct TMainFormTexts {
  std::string ItemExit, ItemInterfaceSetup, SaveToFile, BoxPriborParameters, BoxListZamerCaption, BtnTest, BtnExit,
      BtnLoad, BtnStop, BtnSave, DirectorySelected, FlashSaved, BtnLoadHint, BtnStopHint, BtnSaveHint, BtnTestHint,
      BtnExitHint, MemoParamHint;
};
// The built-in texts replaced by those of the file that has them.
TMainFormTexts LoadMainFormTexts(const std::string& lng_file);

class TImportMainModel {
 public:
  explicit TImportMainModel(TReadingHost* host = nullptr) : host_(host) {}
  void SetHost(TReadingHost* host) { host_ = host; }

  TReadingState S;
  TMainFormTexts Texts = LoadMainFormTexts("");
  TLinkTree Tree;
  std::string DumpFolder = "/";
  // Rejections of the importers during the last reading (Windows code page).
  std::vector<std::string> Rejected;

  // The texts (from the file, empty for the built-in ones): dump state reset, view
  // reset, caption.
  void SetTexts(const std::string& lng_file = "./link.lng");
  void ResetView();
  void SetCaption();
  void ClearProgress();

  bool TestPribor();
  void BtnTestClick();
  void ButtonStartClick();
  std::int32_t ReadZamerList();
  void BtnLoadClick();
  void BtnStopClick();
  void BtnSaveClick();
  // False when the window must stay open.
  bool CloseQuery(std::int32_t modal_result);
  void InterfaceSetupClick();
  void SaveToFileClick();
  // The tree's selection; a route cannot be selected.
  bool SelectNode(TLinkNode* node);

  void CountNodes(TLinkNode* node, int& already_read, int limit, int& count) const;
  std::int32_t DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read);
  std::int32_t DownloadFolder(TLinkNode* node, std::string& file_name, bool skip_read);

 private:
  void Changed();
  void ButtonsAfterReading();
  TReadingHost* host_;
};

}  // namespace tarnel
