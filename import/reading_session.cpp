/*
 * Implements the TImportMainModel methods that reach the link object and the host: texts and
 * caption, device test and list reading, downloading a node and passing the file to its importer,
 * stop, save, close confirmation, the settings dialog and a dump into a dated folder. Link state
 * comes from the global LinkObj() and LinkParams. Methods that open windows or dialogs through
 * host_ skip that step when there is no host. Changed() follows changes to S or to the refusal
 * list.
 */
#include "import/reading_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "import/link/link_engine.h"
#include "import/link/link_texts.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "import/link_importers.h"
#include "plantdb/lang_texts.h"
#include "plantdb/tree_object.h"
#include "plantdb/ui_host.h"
#include "platform/clock.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel {

namespace ll = linklang;

namespace {

TLink* Link() { return LinkObj(); }

bool TypesHave(int kind) { return LinkTypesHave(LinkParams.Types, kind); }

}  // namespace

void TImportMainModel::SetTexts(const std::string& lng_file) {
  Texts = LoadMainFormTexts(lng_file);
  // Resets the dump target both here and in the link object, with the link's dump index set back
  // to 0.
  DumpFolder = "/";
  if (TLink* l = Link()) {
    l->Dump.SetFolder({});
    l->Dump.SetIndex(0);
  }
  ResetView();
  SetCaption();
  ClearProgress();
}

void TImportMainModel::SetCaption() {
  const TLinkParams& p = LinkParams;
  // The caption is built from the connection settings, with the UTF-8 FlashDir converted to code
  // page 1251.
  S.Caption = ReadingCaption(p.Status, p.ComPort, BaudCodeText(p.BaudCode), p.LptPort, p.IP, Utf8ToCp1251(p.FlashDir));
  Changed();
}

bool TImportMainModel::TestPribor() { return Identify(false); }

std::int32_t TImportMainModel::ReadDeviceInfo(TLink& link) {
  // The busy cursor lasts until the read returns.
  TBusyCursor busy;
  return link.ReadPriborInfo();
}

std::int32_t TImportMainModel::ReadZamerList() {
  TLink* link = Link();
  return link ? ReadListOf(*link, false) : 0;
}

std::int32_t TImportMainModel::DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read) {
  TLink* link = Link();
  if (!link || !node) return leInternal;
  const std::int32_t r = DownloadEntryOf(*link, *node, file_name, skip_read, true);
  // Any result other than 1 from the download is returned unchanged.
  if (r != 1) return r;
  const std::filesystem::path file = file_name;
  const std::int32_t type = link->DeviceInfo.DeviceType();
  const TLinkImportFunc f = ImporterOf(LinkParams.ImportFuncs, type);
  // When no importer is set for the device type, the node is marked read without any import.
  if (!f) {
    TLinkTree::MarkRead(*node);
    return 1;
  }
  std::int32_t imported = 0;
  try {
    imported = f(file.c_str(), type);
  } catch (...) {
    // An importer that throws leaves the node unread.
    return leImporter;
  }
  if (imported != 1) {
    // A refused file is not imported: the node stays unread, the reading goes on and
    // its end names every refusal under the heading of the importers' error, which a
    // file's reason does not say again.
    const std::string& why = LastImportError();
    std::string entry = Utf8ToCp1251(file.filename().string());
    // The entry is the file name, followed on a new line by the reason, unless the reason is empty
    // or repeats the general importer error.
    if (!why.empty() && why != LinkErrorText(leImporter)) entry += "\n" + why;
    Rejected.push_back(entry);
    Changed();
    return 1;
  }
  TLinkTree::MarkRead(*node);
  Changed();
  return 1;
}

// This only sets the shared stop flag and does not wait.
void TImportMainModel::BtnStopClick() { LinkStopFlag = true; }

void TImportMainModel::BtnSaveClick() {
  if (host_) host_->CloseWindow(mrOk);
}

bool TImportMainModel::CloseQuery(std::int32_t modal_result) {
  // An OK result closes without asking. Any other result asks the user and closes only on Yes.
  if (modal_result == mrOk) return true;
  return LinkMessageBox(ll::DialogClose, lmtConfirmation, mbYes | mbNo) == mrYes;
}

void TImportMainModel::InterfaceSetupClick() {
  if (host_ && host_->RunLinkSettings(LinkParams.IniPath) == 1) {
    // The stored settings hold from the next connection on, also when the user
    // keeps the window open.
    ReloadLinkParams(LinkParams);
    // Freeing the port makes the next connection open it with the reloaded settings.
    if (TLink* l = Link()) l->FreePort();
    host_->CloseWindow(mrCancel);
  }
  // The caption is refreshed whether or not the settings dialog stored anything.
  SetCaption();
}

bool TImportMainModel::HasLink() const { return Link() != nullptr; }
// These accessors dereference the link directly, so they need HasLink() to be true.
const TLinkDeviceInfo& TImportMainModel::Device() const { return Link()->DeviceInfo; }
std::string TImportMainModel::DeviceName() const { return Link()->DeviceName(); }
bool TImportMainModel::SaveShown(std::int32_t type) const {
  return OwnImporterOf(LinkParams.ImportFuncs, type) != nullptr;
}
std::int32_t TImportMainModel::OpenPort() { return Link()->OpenPort(); }
void TImportMainModel::ClosePort() { Link()->ClosePort(); }
std::string TImportMainModel::SettingsPath() const { return LinkParams.IniPath; }
// True when LinkParams.Types holds kind 255.
bool TImportMainModel::NothingToRead() const { return TypesHave(255); }
TPortLoss TImportMainModel::PortLoss() const { return Link() ? Link()->PortLoss() : TPortLoss::None; }

std::string TImportMainModel::NoteText(TReadingNote note) const {
  // Texts 23/35.. of the language, in the order of the notes.
  const std::string& t = LangText(23, 35 + static_cast<int>(note));
  return t.empty() ? TReadingModel::NoteText(note) : t;
}

void TImportMainModel::SaveToFileClick() {
  TLink* link = Link();
  if (!link || !host_) return;
  if (LinkParams.Status == lsFolder) {
    // In folder mode, the user must confirm. Yes switches the status to lsUsb before the dump
    // starts.
    if (LinkMessageBox(Texts.DirectorySelected, lmtConfirmation, mbYes | mbCancel) != mrYes) return;
    LinkParams.Status = lsUsb;
  }
  // The save button is disabled for the whole run and re-enabled at the end on every path past
  // this point.
  S.SaveToFileEnabled = false;
  Changed();
  std::string dir;
  bool saved = false;
  if (host_->ChooseDirectory(dir)) {
    const auto now = std::chrono::system_clock::now();
    const std::chrono::year_month_day ymd(std::chrono::floor<std::chrono::days>(now));
    char date[16];
    // The year has four digits, and the month and day are zero-padded to two, so month 3 becomes
    // "03".
    std::snprintf(date, sizeof date, "%4.4d%2.2u%2.2u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const std::filesystem::path folder = std::filesystem::path(dir) / date;
    std::error_code ec;
    ForceLinkDir(folder);
    // ForceLinkDir's result is not checked here; is_directory decides whether to go on.
    bool go = std::filesystem::is_directory(folder, ec);
    if (go && !std::filesystem::is_empty(folder, ec)) {
      const std::string q = FormatLinkText(ll::DumpFolderNotEmpty, {Utf8ToCp1251(folder.string())});
      go = LinkMessageBox(q, lmtConfirmation, mbYes | mbNo) == mrYes;
    }
    if (go) {
      // On Yes, every entry of the folder is removed recursively, with errors absorbed by ec.
      for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
      DumpFolder = folder.string() + "/";
      link->Dump.SetFolder(folder);
      try {
        BtnTestClick();
        // The list is read only when Types is not exactly the single byte '\xFF' and the tree has
        // nodes, starting from the root.
        if (LinkParams.Types != "\xFF" && !Tree.Empty()) {
          Tree.Select(Tree.Root());
          BtnLoadClick();
        }
      } catch (...) {
      }
      // Exceptions from the test or read are absorbed above, so the dump target is always cleared
      // and the save still counts as done.
      link->Dump.SetFolder({});
      saved = true;
    }
  }
  if (saved) LinkMessageBox(Texts.FlashSaved + "\n" + Utf8ToCp1251(DumpFolder), lmtInformation, mbOK);
  S.SaveToFileEnabled = true;
  Changed();
}

}  // namespace tarnel
