#pragma once
// What the program's reading window and the link library's share: the state of the
// window's texts and buttons, the window's texts from "link.lng", the device
// parameter memos, and the reading of the chosen measurements (counting, the
// selection dialog, the question about measurements read before, the run over the
// node, its siblings or its folder, and the messages afterwards). Each window's
// model supplies the link: its port, its settings file and its download of one node.
#include <cstdint>
#include <string>
#include <vector>

#include "import/link/link_ports.h"
#include "import/link/link_protocol.h"
#include "import/link/link_tree.h"

namespace tarnel {

class TLink;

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

// What a reading says when it could not take everything: a list longer than the
// link's room (%d kept, %d and %d the first and last list entry left out); the
// measurements whose file path is beyond the system's limits (%d of them, their
// node texts follow); an instrument lost after the list was read (%s one of the
// three causes).
enum class TReadingNote { ListLeftOut, PathsLeftOut, InstrumentLost, LostGone, LostIo, LostSilent };
// The built-in text of a note (Windows code page).
std::string ReadingNoteBuiltin(TReadingNote note);

// "%s", "%d" and "%.Nd" (N from 1 to 9: zeros in front up to N digits) of a text
// (from link.lng) replaced in order by the arguments; any other "%" stays as it is,
// so a text from the file cannot make the format read more.
std::string FormatLinkText(const std::string& format, const std::vector<std::string>& args);
// Elapsed milliseconds as hh:mm:ss.
std::string ElapsedText(std::uint32_t ms);
// A version times 100 as "1.07".
std::string LinkVersionText(std::int32_t v);

// The windows' texts, from section MainForm of "link.lng" (Windows code page). The
// menu texts after MemoParamHint are the library window's.
struct TMainFormTexts {
  std::string ItemExit, ItemInterfaceSetup, SaveToFile, BoxPriborParameters, BoxListZamerCaption, BtnTest, BtnExit,
      BtnLoad, BtnStop, BtnSave, DirectorySelected, FlashSaved, BtnLoadHint, BtnStopHint, BtnSaveHint, BtnTestHint,
      BtnExitHint, MemoParamHint, MenuFile, MenuSetup, MenuHelp, ItemContenst, ItemHelpWork;
};
// The built-in texts replaced by those of the file that has them; the settings item
// has another built-in caption in each window (UTF-8).
TMainFormTexts LoadMainFormTexts(const std::string& lng_file, const char* setup_item = "Настройки связи");

// The parameter memos of an identified device: name, the serial number when the
// family shows it (the library's families in the library) and the number is not 0,
// versions, flash, and the
// EEPROM of the types that have one.
void FillDeviceMemos(TReadingState& s, const TLinkDeviceInfo& info, const std::string& device_name, bool library);

// The caption for port types 0 to 3 (serial with its rate text, parallel, USB,
// Ethernet); any other type gives the caption with the folder in brackets.
std::string ReadingCaption(std::uint8_t status, int com_port, const std::string& rate, int lpt_port,
                           const std::string& ip, const std::string& folder);

class TReadingModel {
 public:
  explicit TReadingModel(TReadingHost* host = nullptr) : host_(host) {}
  virtual ~TReadingModel() = default;
  void SetHost(TReadingHost* host) { host_ = host; }

  TReadingState S;
  TMainFormTexts Texts = LoadMainFormTexts("");
  TLinkTree Tree;
  // Refusals of the importers during the last reading, each the file and its
  // reason (Windows code page); named together when the reading ends.
  std::vector<std::string> Rejected;
  // The node texts of the measurements the last reading left out (paths too long).
  std::vector<std::string> LeftOut;

  void ResetView();
  void ClearProgress();
  // The tree's selection; a route cannot be selected.
  bool SelectNode(TLinkNode* node);

  // Identifies the instrument and fills the parameter memos.
  virtual bool TestPribor() = 0;
  // Identifies, checks the protocol version and reads the list.
  virtual void BtnTestClick();
  // Reads the measurement list into the tree, the port opened around it.
  virtual void ButtonStartClick();
  virtual std::int32_t ReadZamerList() = 0;

  void CountNodes(TLinkNode* node, int& already_read, int limit, int& count) const;
  // 1 (also when the importer refused the file: it is then in Rejected), -81 skipped
  // as read before, -79 the importer raised, or a link error.
  virtual std::int32_t DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read) = 0;
  std::int32_t DownloadFolder(TLinkNode* node, std::string& file_name, bool skip_read);
  // Reads the selected node, its following siblings or its folder.
  virtual void BtnLoadClick();
  virtual void BtnStopClick() = 0;
  // Ends the window with Ok.
  virtual void BtnSaveClick() = 0;

 protected:
  void Changed();
  void ButtonsAfterReading();
  // After a list read with result r: the tree from the entries (cleaned), or no
  // tree and the message why. r, or 0 when the list was empty.
  std::int32_t TakeList(std::int32_t r, std::vector<TLinkListEntry> entries, std::int32_t device_type,
                        std::int32_t protocol, const std::string& note = {});
  // The identification both windows make over the link object: the device's
  // information read; on success the parameter memos (library for the library's
  // families) and the device's type list, otherwise no types, the baud code as it
  // was and the message why; the caption after either. False without a link.
  bool Identify(bool library);
  // The read of the device's information; the program keeps its busy cursor around it.
  virtual std::int32_t ReadDeviceInfo(TLink& link);
  // An identified device after its memos and types (the library picks its importer).
  virtual void DeviceIdentified(TLink&) {}
  virtual void ShowCaption() = 0;
  // A failed identification: no device shown, the message why over the port type.
  void IdentifyFailed(std::int32_t result, std::uint8_t status);
  // The progress of a transfer into the bar and the second line.
  void ShowProgress(int index, int count);
  // Reads the node's entry through the link into its measurement file under the work
  // folder, the name into file_name: 1, -81 read before and skipped, -84 its path
  // does not fit, -76, -78, -80, -74 stopped, or -62 for any other failure. With
  // progress the transfer moves the bar.
  std::int32_t DownloadEntryOf(TLink& link, TLinkNode& node, std::string& file_name, bool skip_read, bool progress);
  // Reads the device's list through the link into the tree, the progress in the bar;
  // a device without a list function (by the library's families in the library)
  // says so and answers 0. TakeList's answer otherwise, with the note of a list
  // that stopped at the link's room.
  std::int32_t ReadListOf(TLink& link, bool library);
  // The text of a note; the built-in one unless the window has its own.
  virtual std::string NoteText(TReadingNote note) const { return ReadingNoteBuiltin(note); }
  // How the link's port lost the instrument in its last exchange or opening.
  virtual TPortLoss PortLoss() const = 0;

  // The link of the window; Device and DeviceName only while it exists.
  virtual bool HasLink() const = 0;
  virtual const TLinkDeviceInfo& Device() const = 0;
  virtual std::string DeviceName() const = 0;
  // The pause after an identification, ms.
  virtual std::uint32_t IdentifyPause() const { return 100; }
  // The save button is shown for the identified device type.
  virtual bool SaveShown(std::int32_t device_type) const = 0;
  virtual std::int32_t OpenPort() = 0;
  virtual void ClosePort() = 0;
  // The settings file of the selection dialog.
  virtual std::string SettingsPath() const = 0;
  // The device's data kinds hold 255: it has nothing to read.
  virtual bool NothingToRead() const = 0;

  TReadingHost* host_;

 private:
  // DownloadCurrentNode; a measurement whose path does not fit is left out (noted)
  // and counts as read.
  std::int32_t ReadNode(TLinkNode* node, std::string& file_name, bool skip_read);
  // The message of an instrument lost as its port saw it; false when the port saw
  // nothing of the kind.
  bool SayInstrumentLost();

 protected:
  // The last list read failed and showed its message.
  bool list_failed_ = false;
};

}  // namespace tarnel
