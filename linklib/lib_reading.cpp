/*
 * Adapts the shared reading-window logic to the library: TReadingModel runs the buttons,
 * identification and downloads, and this class supplies the held link object, LinkParams as the
 * settings record, trace lines and the importer chosen by device type. LinkParams.Import is shared
 * state: identification clears it, DeviceIdentified and DownloadNode set it, and SaveShown reports
 * it. FormCreate points the settings path and work folder at the host's directory before any
 * reading.
 */
#include "linklib/lib_reading.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "import/link/link_engine.h"
#include "import/link/link_params.h"
#include "import/link/link_texts.h"
#include "import/link/link_trace.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/lib_params.h"
#include "platform/dialog_codes.h"
#include "platform/files/program_dir.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel::linklib {

namespace ll = linklang;

namespace {

// This is null while no link object is held; the methods below that return a default check it.
TLink* Link() { return LinkObj(); }

bool TypesHave(int kind) { return LinkTypesHave(LinkParams.Types, kind); }

}  // namespace

void TLibReadingModel::FormCreate(const std::string& lng_file) {
  // Beside the host program, where its user finds it after a hang.
  PointTraceLog(ProgramFileDirectory());
  ResetView();
  // The importer is cleared first so none from an earlier window survives into this one.
  LinkParams.Import = nullptr;
  LinkTrace("LinkParams.Import:=nil 1");
  LinkParams.ImportFuncs.fill(nullptr);
  LinkParams.IniPath = ShortStr(ProgramDirSlash() + "LINK.INI");
  LinkParams.WorkDir = ShortStr(ProgramDirSlash());
  Texts = LoadMainFormTexts(lng_file, "Установки связи");
  SetCaption();
  ClearProgress();
}

void TLibReadingModel::SetCaption() {
  const TLinkParams& p = LinkParams;
  // LibBaudCodeText shows code 0 as "AUTO" rather than a rate.
  S.Caption = ReadingCaption(p.Status, p.ComPort, LibBaudCodeText(p.BaudCode), p.LptPort, p.IP, std::string());
  Changed();
}

std::int32_t TLibReadingModel::DeviceType() const { return Link() ? Link()->DeviceInfo.DeviceType() : 0; }

bool TLibReadingModel::TestPribor() {
  LinkTrace("TestPribor ");
  // The importer is cleared before identifying, so a failed identification leaves none and
  // SaveShown turns false.
  LinkParams.Import = nullptr;
  LinkTrace("LinkParams.Import:=nil 3");
  return Identify(true);
}

void TLibReadingModel::DeviceIdentified(TLink& link) {
  const std::int32_t type = link.DeviceInfo.DeviceType();
  // The trace marks a type without an importer of its own; ImporterOf may still pick the entry of
  // type 5.
  if (!OwnImporterOf(LinkParams.ImportFuncs, type)) LinkTrace("LinkParams.Import==nil 2 " + std::to_string(type));
  LinkParams.Import = ImporterOf(LinkParams.ImportFuncs, type);
}

void TLibReadingModel::BtnTestClick() {
  LinkTrace("Btn Link ");
  TReadingModel::BtnTestClick();
}

void TLibReadingModel::ButtonStartClick() {
  LinkTrace("Btn Start ");
  TReadingModel::ButtonStartClick();
}

std::int32_t TLibReadingModel::ReadZamerList() {
  TLink* link = Link();
  if (!link) return 0;
  // The hook is set only for this read and removed afterwards, so nodes added by other paths are
  // not traced.
  Tree.OnAdd = [](const TLinkNode& n) { LinkTrace("Add " + n.Text + " " + std::to_string(n.Entry.NumberLow())); };
  const std::int32_t r = ReadListOf(*link, true);
  Tree.OnAdd = nullptr;
  return r;
}

void TLibReadingModel::BtnLoadClick() {
  LinkTrace("Btn ReadData ");
  TReadingModel::BtnLoadClick();
  LinkTrace("Btn ReadData End ");
}

void TLibReadingModel::BtnStopClick() {
  // The global flag is raised before the link is told, so it is set even when no link object is
  // held.
  LinkStopFlag = true;
  LinkTrace("BtnStop");
  if (TLink* l = Link()) l->Stop();
}

void TLibReadingModel::BtnSaveClick() {
  LinkTrace("Btn Save");
  if (host_) host_->CloseWindow(mrOk);
}

bool TLibReadingModel::CloseQuery(std::int32_t modal_result) {
  // BtnSaveClick closes with mrOk, so that path closes without a question.
  if (modal_result == mrOk) return true;
  // Without a display nobody can answer: the window may close.
  if (!LinkUi()) return true;
  return LinkMessageBox(ll::DialogClose, lmtInformation, mbYes | mbNo) == mrYes;
}

void TLibReadingModel::InterfaceSetupClick() {
  if (host_ && host_->RunLinkSettings(LinkParams.IniPath) == 1) {
    // The stored settings hold from the next connection on, also when the user
    // keeps the window open.
    ReloadLinkParams();
    // Closing the port makes the next OpenPort use the reloaded settings.
    if (TLink* l = Link()) l->ClosePort();
    host_->CloseWindow(mrCancel);
    SetCaption();
    return;
  }
  SetCaption();
}

std::int32_t TLibReadingModel::DownloadNode(TLinkNode* node, std::string& file_name, bool skip_read, bool import) {
  TLink* link = Link();
  if (!link || !node) return leInternal;
  const std::int32_t type = link->DeviceInfo.DeviceType();
  // The port of a reading is open and stays so; a single download (the tester
  // report) opens its own.
  const std::int32_t r = DownloadEntryOf(*link, *node, file_name, skip_read, false);
  if (r != 1) return r;
  // The path is taken after DownloadEntryOf, which receives file_name by non-const reference.
  const std::filesystem::path file = file_name;
  TLinkTree::MarkRead(*node);
  Changed();
  if (!import) return 1;
  try {
    LinkParams.Import = ImporterOf(LinkParams.ImportFuncs, type);
    if (LinkParams.Import) {
      LinkTrace("DownloadCurrentNode LinkParams.Import");
      // The importer's result is not used: a finished import and a missing importer both answer 1,
      // and only a thrown exception becomes leImporter.
      LinkParams.Import(file.c_str(), type);
    } else {
      LinkTrace("DownloadCurrentNode LinkParams.Import==nil");
    }
  } catch (...) {
    LinkTrace("DownloadCurrentNode ErrorProcessingData");
    return leImporter;
  }
  LinkTrace("DownloadCurrentNode Ok");
  return 1;
}

bool TLibReadingModel::HasLink() const { return Link() != nullptr; }
const TLinkDeviceInfo& TLibReadingModel::Device() const { return Link()->DeviceInfo; }
std::string TLibReadingModel::DeviceName() const { return Link()->DeviceName(); }
// The device type is ignored; only a chosen importer matters.
bool TLibReadingModel::SaveShown(std::int32_t) const { return LinkParams.Import != nullptr; }
std::int32_t TLibReadingModel::OpenPort() { return Link()->OpenPort(); }
void TLibReadingModel::ClosePort() { Link()->ClosePort(); }
std::string TLibReadingModel::SettingsPath() const { return LinkParams.IniPath; }
bool TLibReadingModel::NothingToRead() const { return TypesHave(255); }
TPortLoss TLibReadingModel::PortLoss() const { return Link() ? Link()->PortLoss() : TPortLoss::None; }

}  // namespace tarnel::linklib
