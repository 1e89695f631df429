/*
 * Drives the reading windows: it identifies the instrument, reads its measurement list into the
 * tree and downloads what the user selects. Everything the windows show lives in the state S, and
 * after each visible change the host is told through Changed. A test click identifies the device,
 * fills the parameter memo and, when the link version is accepted, reads the list. A load click
 * counts the selection, asks how many to read and whether to reread, opens the port and downloads
 * node by node. At the end it reports errors, rejected measurements and measurements whose paths
 * were left out. Free helpers build the texts: placeholders, elapsed time, versions, captions and
 * the built-in window texts.
 */
#include "import/link/reading_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "import/link/link_engine.h"
#include "import/link/link_families.h"
#include "import/link/link_params.h"
#include "import/link/link_texts.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "platform/clock.h"
#include "platform/dialog_codes.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel {

namespace ll = linklang;

// Each %s, %d or %.Nd takes the next argument as text; once the arguments run out, further
// placeholders are dropped. %.Nd puts its zeros after a leading minus, so "%.3d" with "-7" gives
// "-007". Any other % sequence is copied as it stands.
std::string FormatLinkText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::string_view rest = std::string_view(format).substr(i);
    // "%.Nd": the number with at least N digits, zeros in front (as Delphi's Format).
    std::size_t digits = 0, length = 0;
    if (rest.starts_with("%s") || rest.starts_with("%d"))
      length = 2;
    else if (rest.size() >= 4 && rest.starts_with("%.") && rest[2] >= '1' && rest[2] <= '9' && rest[3] == 'd')
      length = 4, digits = static_cast<std::size_t>(rest[2] - '0');
    if (length == 0) {
      out += format[i];
      continue;
    }
    if (next < args.size()) {
      const std::string& arg = args[next++];
      const bool negative = arg.starts_with('-');
      const std::size_t have = arg.size() - negative;
      if (negative) out += '-';
      if (have < digits) out.append(digits - have, '0');
      out += arg.substr(negative);
    }
    // Skips the rest of the placeholder; the loop's ++i covers its first character.
    i += length - 1;
  }
  return out;
}

// Hours do not wrap at 24: 3725000 ms is 3725 s, shown as 1:02:05.
std::string ElapsedText(std::uint32_t ms) {
  const std::uint32_t s = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// The version is in hundredths: 106 gives "1.06", 202 gives "2.02".
std::string LinkVersionText(std::int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%1d.%2.2d", v / 100, v % 100);
  return buf;
}

// Each text starts as its built-in text, converted from the UTF-8 source to Windows-1251; only the
// interface-setup item's built-in text comes from the caller. With a language file, the MainForm
// key of the same name replaces it, with the built-in text as the default, and the result goes
// through ShortStr. An empty lng_file keeps every built-in text.
TMainFormTexts LoadMainFormTexts(const std::string& lng_file, const char* setup_item) {
  TMainFormTexts t;
  const std::string cr = "\r";
  struct Row {
    std::string* text;
    const char* key;
    std::string builtin;
  };
  const Row rows[] = {
      {&t.ItemExit, "ItemExit", "Выход"},
      {&t.ItemInterfaceSetup, "ItemInterfaceSetup", setup_item},
      {&t.SaveToFile, "SaveToFile", "Сохранить в файлы"},
      {&t.BoxPriborParameters, "BoxPriborParameters", "Параметры прибора"},
      {&t.BoxListZamerCaption, "BoxListZamerCaption", "Список замеров"},
      {&t.BtnTest, "BtnTest", "Установить" + cr + "связь"},
      {&t.BtnExit, "BtnExit", "Выход"},
      {&t.BtnLoad, "BtnLoad", "Считать" + cr + "данные"},
      {&t.BtnStop, "BtnStop", "Остановить" + cr + "считывание"},
      {&t.BtnSave, "BtnSave", "Сохранить" + cr + "замеры"},
      {&t.DirectorySelected, "DirectorySelected", "Выбрана загрузка из файлов. Выбрать USB-порт ?"},
      {&t.FlashSaved, "FlashSaved", "Все данные сохранены в каталог"},
      {&t.BtnLoadHint, "BtnLoadHint", "Считать выбранные данные|"},
      {&t.BtnStopHint, "BtnStopHint", "Прервать считывание|"},
      {&t.BtnSaveHint, "BtnSaveHint", "Сохранить считанные замеры|"},
      {&t.BtnTestHint, "BtnTestHint", "Установить связь с прибором\nи считать список замеров"},
      {&t.BtnExitHint, "BtnExitHint", "Закончить работу с программой\nбез сохранения считанных данных|"},
      {&t.MemoParamHint, "MemoParamHint", "Здесь отображаются параметры прибора"},
      {&t.MenuFile, "MenuFile", "Файл"},
      {&t.MenuSetup, "MenuSetup", "Установки"},
      {&t.MenuHelp, "MenuHelp", "Помощь"},
      {&t.ItemContenst, "ItemContenst", "Содержание"},
      {&t.ItemHelpWork, "ItemHelpWork", "Работа с программой"},
  };
  // Constructed even for an empty name, but read only when a name was given.
  const TIniFile ini(lng_file);
  for (const Row& r : rows) {
    *r.text = Utf8ToCp1251(r.builtin);
    if (!lng_file.empty()) *r.text = ShortStr(ini.ReadString("MainForm", r.key, *r.text));
  }
  return t;
}

namespace {

// The label and the elapsed time; a label from link.lng has lost its trailing blank.
std::string TimeLine(const std::string& label, std::uint32_t ms) {
  return label + (label.empty() || label.back() == ' ' ? "" : " ") + ElapsedText(ms);
}

// One decimal of kilobytes: 1536 bytes give "1.5 Kb".
std::string KbText(std::int32_t bytes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f Kb", bytes / 1024.0);
  return buf;
}

}  // namespace

// Rebuilds both memo columns from scratch in a fixed order: name; serial, only when the model
// shows one and it is not 0; program and link versions; flash size; and EEPROM size for families
// that show it. Captions and values are always pushed in pairs, so the two columns stay the same
// length.
void FillDeviceMemos(TReadingState& s, const TLinkDeviceInfo& info, const std::string& device_name, bool library) {
  const std::int32_t type = info.DeviceType();
  s.MemoCaptions = {ll::PriborName};
  s.MemoValues = {device_name};
  if (ShowsSerial(type, library) && info.Serial() != 0) {
    s.MemoCaptions.push_back(ll::PriborSerial);
    s.MemoValues.push_back(std::to_string(info.Serial()));
  }
  s.MemoCaptions.push_back(ll::PriborProgVersion);
  s.MemoValues.push_back(LinkVersionText(info.ProgVersion()));
  s.MemoCaptions.push_back(ll::PriborLinkVersion);
  s.MemoValues.push_back(LinkVersionText(info.LinkVersion()));
  s.MemoCaptions.push_back(ll::PriborFlash);
  s.MemoValues.push_back(KbText(info.FlashSize()));
  if (const TLinkFamily* f = FindLinkFamily(type); f && f->shows_eeprom) {
    s.MemoCaptions.push_back(ll::PriborEeprom);
    s.MemoValues.push_back(KbText(info.EepromSize()));
  }
}

// Status 0 uses the COM caption, 1 the LPT caption, 2 USB and 3 the address; any other value shows
// the folder. A port number outside 1..4 gives an empty port name, and the caption is still
// formatted.
std::string ReadingCaption(std::uint8_t status, int com_port, const std::string& rate, int lpt_port,
                           const std::string& ip, const std::string& folder) {
  switch (status) {
    case 0: {
      const std::string port = com_port >= 1 && com_port <= 4 ? "COM" + std::to_string(com_port) : std::string();
      return FormatLinkText(ll::MainCaptionCom, {port, rate});
    }
    case 1: {
      const std::string port = lpt_port >= 1 && lpt_port <= 4 ? "LPT" + std::to_string(lpt_port) : std::string();
      return FormatLinkText(ll::MainCaptionLpt, {port});
    }
    case 2:
      return ll::MainCaptionUSB;
    case 3:
      return ll::MainCaption + " (" + ip + ")";
    default:
      return ll::MainCaption + " (" + folder + ")";
  }
}

// The return after the switch is reached only by a value outside the enumeration.
std::string ReadingNoteBuiltin(TReadingNote note) {
  switch (note) {
    case TReadingNote::ListLeftOut:
      return ll::NoteListLeftOut;
    case TReadingNote::PathsLeftOut:
      return ll::NotePathsLeftOut;
    case TReadingNote::InstrumentLost:
      return ll::NoteInstrumentLost;
    case TReadingNote::LostGone:
      return ll::NoteLostGone;
    case TReadingNote::LostIo:
      return ll::NoteLostIo;
    case TReadingNote::LostSilent:
      return ll::NoteLostSilent;
  }
  return {};
}

std::int32_t TReadingModel::ReadDeviceInfo(TLink& link) { return link.ReadPriborInfo(); }

// The baud code is saved before identification and put back on failure, so a failed attempt leaves
// the chosen rate as it was. On success come the memos, the model's data types and the
// DeviceIdentified hook; on failure Types is replaced and IdentifyFailed clears the view and
// explains. The caption is redrawn either way.
bool TReadingModel::Identify(bool library) {
  TLink* link = LinkObj();
  if (!link) return false;
  const std::uint8_t baud = LinkParams.BaudCode;
  const std::int32_t r = ReadDeviceInfo(*link);
  const bool ok = r == 1;
  if (ok) {
    FillDeviceMemos(S, link->DeviceInfo, link->DeviceName(), library);
    LinkParams.Types = link->ReadPriborTypes(link->DeviceInfo.DeviceType());
    DeviceIdentified(*link);
  } else {
    LinkParams.Types = "\xFF";
    LinkParams.BaudCode = baud;
    IdentifyFailed(r, LinkParams.Status);
  }
  ShowCaption();
  return ok;
}

// Port-open and search failures get their text by interface: status 0 serial, 1 parallel, any
// other the USB text. A failed search is shown as information, not as an error; every other code
// goes through LinkErrorText.
void TReadingModel::IdentifyFailed(std::int32_t r, std::uint8_t status) {
  ResetView();
  ClearProgress();
  if (r == leInitPort)
    LinkMessageBox(status == 0   ? ll::ErrorOpenComPort
                   : status == 1 ? ll::ErrorOpenLptPort
                                 : ll::ErrorOpenUSBPort,
                   lmtError, mbOK);
  else if (r == leSearchPribor)
    LinkMessageBox(status == 0   ? ll::LinkErrorComPort
                   : status == 1 ? ll::LinkErrorLptPort
                                 : ll::LinkErrorUSBPort,
                   lmtInformation, mbOK);
  else
    LinkMessageBox(LinkErrorText(r), lmtError, mbOK);
}

// --- the model -------------------------------------------------------------------

void TReadingModel::Changed() {
  // Without a host, S is still updated; no one is told.
  if (host_) host_->Changed();
}

void TReadingModel::ClearProgress() {
  S.Title.clear();
  S.Label.clear();
  S.BarPos = 0;
  Changed();
}

// Six empty values keep the memo's rows in place while its captions are emptied.
void TReadingModel::ResetView() {
  S.MemoCaptions.clear();
  S.MemoValues.assign(6, std::string());
  Tree.Clear();
  S.Status.clear();
  Changed();
}

void TReadingModel::ShowProgress(int index, int count) {
  S.BarMin = 0;
  S.BarMax = count;
  S.BarPos = index;
  S.Label = FormatLinkText(ll::LoadDlgCaptionLoading, {std::to_string(index), std::to_string(count)});
  Changed();
}

// Returns leAlreadyRead without touching the link when the node was read and skipping was asked.
// The progress callback is set only for this download and cleared right after, so later calls on
// the link no longer reach this model. A stop, by flag or by code, wins over any other result. The
// temp-folder, temp-file, reading-function and path-length codes pass through; any other failure
// becomes leDataRead. file_name gets the path even on failure.
std::int32_t TReadingModel::DownloadEntryOf(TLink& link, TLinkNode& node, std::string& file_name, bool skip_read,
                                            bool progress) {
  if (skip_read && node.Read) return leAlreadyRead;
  std::filesystem::path file;
  if (progress) link.Progress = [this](int index, int count) { ShowProgress(index, count); };
  const std::int32_t r = link.DownloadEntry(LinkFolderEntries(&node), node.Entry, &file);
  link.Progress = nullptr;
  file_name = file.string();
  if (LinkStopFlag || r == leStop) return leStoppedByUser;
  if (r == leCreateTempDir || r == leCreateTempFile || r == leFunctionReading || r == lePathTooLong) return r;
  return r == 1 ? 1 : leDataRead;
}

// A model without list support gets a note and 0, with no transfer. A failed read forces ListCount
// to 0; otherwise the entries are copied, at most ListCapacity of them. A full list gives a note
// with the count, where the list was cut and the block count. TakeList shows that note and builds
// the tree, using the link version as the protocol number.
std::int32_t TReadingModel::ReadListOf(TLink& link, bool library) {
  const std::int32_t type = link.DeviceInfo.DeviceType();
  if (!HasListSupport(type, library)) {
    LinkMessageBox(ll::ReadingZamerListNo, lmtInformation, mbOK);
    return 0;
  }
  link.Progress = [this](int index, int count) {
    S.Title = ll::ReadingZamerList;
    ShowProgress(index, count);
  };
  const std::int32_t r = link.ReadZamerList();
  link.Progress = nullptr;
  if (r != 1) link.ListCount = 0;
  std::vector<TLinkListEntry> entries;
  if (r == 1 && link.ListCount > 0)
    entries.assign(link.List.begin(), link.List.begin() + std::min(link.ListCount, link.ListCapacity()));
  std::string note;
  if (r == 1 && link.ListFull)
    note = FormatLinkText(
        NoteText(TReadingNote::ListLeftOut),
        {std::to_string(link.ListCount), std::to_string(link.ListLeftFrom), std::to_string(link.ListBlocks)});
  return TakeList(r, std::move(entries), type, link.DeviceInfo.LinkVersion(), note);
}

// Only a loss that PortLoss recognizes gets the message, with the cause text put into the
// instrument-lost text; otherwise the function returns false so the caller can show its own error.
bool TReadingModel::SayInstrumentLost() {
  TReadingNote cause;
  switch (PortLoss()) {
    case TPortLoss::Gone:
      cause = TReadingNote::LostGone;
      break;
    case TPortLoss::Io:
      cause = TReadingNote::LostIo;
      break;
    case TPortLoss::Silent:
      cause = TReadingNote::LostSilent;
      break;
    default:
      return false;
  }
  ClearProgress();
  LinkMessageBox(FormatLinkText(NoteText(TReadingNote::InstrumentLost), {NoteText(cause)}), lmtError, mbOK);
  return true;
}

// A path too long for the system puts the node's text into LeftOut and counts as success, so
// folder and sibling runs go on; the names are shown after the reading.
std::int32_t TReadingModel::ReadNode(TLinkNode* node, std::string& file_name, bool skip_read) {
  const std::int32_t r = DownloadCurrentNode(node, file_name, skip_read);
  if (r != lePathTooLong) return r;
  LeftOut.push_back(node->Text);
  return 1;
}

// A node the tree refuses (a route) leaves the selection and the buttons as they were.
bool TReadingModel::SelectNode(TLinkNode* node) {
  if (!Tree.Select(node)) return false;
  Tree.UpdateButtons(S.Buttons);
  Changed();
  return true;
}

void TReadingModel::CountNodes(TLinkNode* node, int& already_read, int limit, int& count) const {
  CountLinkNodes(node, already_read, limit, count);
}

// Goes down only into folders of kind 9 and 4; other non-readable children count as 1 and are
// passed over. The first child whose result is neither success nor already-read ends the walk with
// that code, so a stop or error deep in a subfolder stops every level above it.
std::int32_t TReadingModel::DownloadFolder(TLinkNode* node, std::string& file_name, bool skip_read) {
  if (!node || !IsFolderKind(node->Kind())) return leFunctionReading;
  for (auto& c : node->Children) {
    std::int32_t r = 1;
    if (IsReadableKind(c->Kind()))
      r = ReadNode(c.get(), file_name, skip_read);
    else if (c->Kind() == 9 || c->Kind() == 4)
      r = DownloadFolder(c.get(), file_name, skip_read);
    if (r != 1 && r != leAlreadyRead) return r;
  }
  return 1;
}

// Load is switched off here and stays off unless UpdateButtons turns it back on for the current
// selection.
void TReadingModel::ButtonsAfterReading() {
  S.TestEnabled = S.ExitEnabled = true;
  S.Buttons.LoadEnabled = false;
  S.StopEnabled = false;
  Tree.UpdateButtons(S.Buttons);
  ClearProgress();
}

// While the device is being identified, every control except Stop is off. The IdentifyPause wait
// runs whether identification succeeded or not. Link versions from 106 to 202 read the list;
// outside that range only a message appears. The firmware warning comes in both cases, and the
// controls are released at the end on every path.
void TReadingModel::BtnTestClick() {
  LinkStopFlag = false;
  ResetView();
  S.TestEnabled = S.ExitEnabled = false;
  S.Buttons.SaveEnabled = S.Buttons.LoadEnabled = false;
  S.Buttons.SaveVisible = false;
  S.StopEnabled = true;
  S.Label = ll::LoadDlgCaptionSearch;
  Changed();
  const bool ok = TestPribor();
  LinkDelay(IdentifyPause());
  if (ok) {
    S.Title.clear();
    const std::int32_t v = Device().LinkVersion();
    if (v > 202 || v < 106) {
      ClearProgress();
      LinkMessageBox(FormatLinkText(v > 202 ? ll::ErrorVersionUp : ll::ErrorVersionDown, {LinkVersionText(v)}),
                     lmtInformation, mbOK);
    } else {
      if (SaveShown(Device().DeviceType())) S.Buttons.SaveVisible = true;
      const std::uint32_t start = GetTickCount();
      ButtonStartClick();
      S.Status = TimeLine(ll::ReadingListTime, TicksSince(start));
    }
    const TLinkFamily* family = FindLinkFamily(Device().DeviceType());
    if (family && Device().ProgVersion() < family->firmware_warned_below) {
      ClearProgress();
      LinkMessageBox(ll::FirmwareOutdated, lmtInformation, mbOK);
    }
  }
  ClearProgress();
  S.TestEnabled = S.ExitEnabled = true;
  S.StopEnabled = false;
  Changed();
  LinkProcessMessages();
}

// The root is added before the second identification, so the tree shows the device during the
// wait. list_failed_ is cleared before the read so that TakeList can mark a failure. Afterwards, a
// tree with children gets its root selected and Load enabled; otherwise the tree is cleared.
void TReadingModel::ButtonStartClick() {
  if (!HasLink()) return;
  if (NothingToRead()) {
    ClearProgress();
    LinkMessageBox(ll::ErrorListTypeData, lmtError, mbOK);
    return;
  }
  Tree.AddRoot(DeviceName());
  S.TestEnabled = S.ExitEnabled = false;
  S.Buttons.LoadEnabled = false;
  S.Title = ll::ReadingZamerList;
  S.Label = FormatLinkText(ll::LoadDlgCaptionLoading, {"0", "0"});
  S.BarPos = 0;
  Changed();
  if (!TestPribor()) {
    ClearProgress();
    S.TestEnabled = S.ExitEnabled = true;
    Changed();
    return;
  }
  if (OpenPort() != 1) {
    SayInstrumentLost();
    S.TestEnabled = S.ExitEnabled = true;
    Changed();
    return;
  }
  // The identification above cleared nothing; the tree gets its root again only
  // when the second identification failed (it reset the view).
  if (Tree.Empty()) Tree.AddRoot(DeviceName());
  list_failed_ = false;
  ReadZamerList();
  if (!Tree.Empty() && !Tree.Root()->Children.empty()) {
    Tree.Select(Tree.Root());
    S.Buttons.LoadEnabled = true;
  } else {
    ClearProgress();
    S.Buttons.LoadEnabled = S.StopEnabled = S.Buttons.SaveEnabled = false;
    // A list that failed has said why; an empty one is no error.
    if (!list_failed_) LinkMessageBox(ll::ErrorNoZamer, lmtInformation, mbOK);
    Tree.Clear();
  }
  ClearProgress();
  S.TestEnabled = S.ExitEnabled = true;
  ClosePort();
  Changed();
}

// Codes 2 and 0 are reported as a data-read error; any other failing code gets its own text. The
// list-ok label shows for 100 ms before any note. Entries are cleaned before the build so their
// dates and times are within range. A successful empty list clears the tree and still returns 1;
// ButtonStartClick then shows the no-measurements message.
std::int32_t TReadingModel::TakeList(std::int32_t r, std::vector<TLinkListEntry> entries, std::int32_t device_type,
                                     std::int32_t protocol, const std::string& note) {
  if (r != 1) {
    // No half-read list: the tree goes, the message says why.
    list_failed_ = true;
    Tree.Clear();
    ClearProgress();
    LinkMessageBox(LinkErrorText(r == 2 || r == 0 ? leDataRead : r), lmtError, mbOK);
    Changed();
    return r;
  }
  S.Label = ll::LoadDlgLabelListOk;
  Changed();
  LinkDelay(100);
  if (!note.empty()) LinkMessageBox(note, lmtInformation, mbOK);
  if (entries.empty()) {
    Tree.Clear();
    Changed();
    return 1;
  }
  for (TLinkListEntry& e : entries) CleanListEntry(e);
  BuildLinkTree(Tree, device_type, protocol, entries);
  Changed();
  return 1;
}

// The stop flag and the per-reading lists are reset first. For a readable node, the host is
// offered the number of readable nodes from there on and returns the number chosen; 0 cancels and
// any other value but 1 is an error. The count is then redone with the chosen limit. When some
// measurements were already read, Yes reads them again, No skips them, and anything else cancels.
void TReadingModel::BtnLoadClick() {
  LinkStopFlag = false;
  Rejected.clear();
  LeftOut.clear();
  if (NothingToRead()) {
    S.TestEnabled = S.ExitEnabled = true;
    S.Buttons.LoadEnabled = S.StopEnabled = false;
  } else {
    S.TestEnabled = S.ExitEnabled = S.Buttons.LoadEnabled = false;
    S.StopEnabled = true;
  }
  Changed();
  TLinkNode* node = Tree.Selected();
  if (!HasLink() || !node) return ButtonsAfterReading();
  int already = 0, count = 0;
  CountNodes(node, already, -1, count);
  const bool readable = IsReadableKind(node->Kind());
  if (readable) {
    std::int32_t chosen = count;
    // Without a host q is 0, which works as a cancel.
    const std::int32_t q = host_ ? host_->SelectReadCount(SettingsPath(), chosen) : 0;
    if (q == 0) return ButtonsAfterReading();
    if (q != 1) {
      LinkMessageBox(LinkErrorText(q), lmtError, mbOK);
      return ButtonsAfterReading();
    }
    already = count = 0;
    CountNodes(node, already, chosen, count);
  }
  if (count == 0) {
    LinkMessageBox(ll::ErrorNoLinkData, lmtError, mbOK);
    return ButtonsAfterReading();
  }
  bool skip = false;
  if (already > 0) {
    const std::int32_t a =
        LinkMessageBox(FormatLinkText(ll::DataAlreadyRead, {std::to_string(already), std::to_string(count)}),
                       lmtWarning, mbYes | mbNo | mbCancel);
    if (a != mrYes && a != mrNo) return ButtonsAfterReading();
    skip = a == mrNo;
  }
  if (OpenPort() != 1) {
    // The port that read the list no longer opens: a serial instrument gone says so.
    SayInstrumentLost();
    return ButtonsAfterReading();
  }
  S.Title = ll::LoadDlgLabelWiat;
  S.Label = FormatLinkText(ll::LoadDlgCaptionLoading, {"0", "0"});
  S.BarPos = 0;
  Changed();
  const std::uint32_t start = GetTickCount();
  std::string file;
  std::int32_t r = 1;
  try {
    if (readable && node->Parent) {
      int done = 0;
      // Walks from the selected node through its later siblings, trying at most count of them.
      for (int i = node->Index(); i < static_cast<int>(node->Parent->Children.size()) && done < count; ++i) {
        ++done;
        r = ReadNode(node->Parent->Children[static_cast<std::size_t>(i)].get(), file, skip);
        // The first measurement not read, skipped ones too, ends the run.
        if (r != 1) break;
      }
    } else if (readable) {
      r = ReadNode(node, file, skip);
    } else if (IsFolderKind(node->Kind())) {
      r = DownloadFolder(node, file, skip);
    } else {
      r = leFunctionReading;
    }
    // An already-read result from the last node tried is reported as success.
    if (r == leAlreadyRead) r = 1;
    S.Status = TimeLine(ll::ReadingZamerTime, TicksSince(start));
  } catch (...) {
    r = leDataRead;
  }
  ClearProgress();
  ClosePort();
  // A temp-file error shows the file path and a temp-folder error its parent folder. A data-read
  // failure first tries the instrument-lost message, and the plain error text appears only when no
  // port loss was recognized.
  if (r == leCreateTempFile)
    LinkMessageBox(LinkErrorText(r) + "\n" + Utf8ToCp1251(file), lmtError, mbOK);
  else if (r == leCreateTempDir)
    LinkMessageBox(LinkErrorText(r) + "\n" + Utf8ToCp1251(std::filesystem::path(file).parent_path().string()), lmtError,
                   mbOK);
  else if (r != 1 && !(r == leDataRead && SayInstrumentLost()))
    LinkMessageBox(LinkErrorText(r), lmtError, mbOK);
  if (!Rejected.empty()) {
    // Every refusal of the reading in one box; a long one scrolls.
    std::string text = LinkErrorText(leImporter);
    for (const std::string& why : Rejected) text += "\n\n" + why;
    LinkMessageBox(text, lmtError, mbOK);
  }
  if (!LeftOut.empty()) {
    // At most a screenful of names; the count says how many there were.
    std::string text = FormatLinkText(NoteText(TReadingNote::PathsLeftOut), {std::to_string(LeftOut.size())});
    // With 25 names, 20 are listed and a line of dots follows.
    const std::size_t shown = std::min<std::size_t>(LeftOut.size(), 20);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + LeftOut[i];
    if (shown < LeftOut.size()) text += "\n...";
    LinkMessageBox(text, lmtInformation, mbOK);
  }
  ButtonsAfterReading();
}

}  // namespace tarnel
