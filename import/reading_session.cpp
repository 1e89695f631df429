#include "reading_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "clock.h"
#include "files/inifile.h"
#include "link_engine.h"
#include "link_importers.h"
#include "link_texts.h"
#include "link_ui.h"
#include "link_util.h"
#include "text/codepage.h"
#include "text/shortstring.h"
#include "tree_object.h"
#include "ui_host.h"

namespace tarnel {

namespace ll = linklang;

std::string FormatLinkText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (next < args.size()) out += args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string ElapsedText(std::uint32_t ms) {
  const std::uint32_t s = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

TMainFormTexts LoadMainFormTexts(const std::string& lng_file) {
  TMainFormTexts t;
  const std::string cr = "\r";
  struct Row {
    std::string* text;
    const char* key;
    std::string builtin;
  };
  const Row rows[] = {
      {&t.ItemExit, "ItemExit", "Выход"},
      {&t.ItemInterfaceSetup, "ItemInterfaceSetup", "Настройки связи"},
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
  };
  const TIniFile ini(lng_file);
  for (const Row& r : rows) {
    *r.text = Utf8ToCp1251(r.builtin);
    if (!lng_file.empty()) *r.text = ShortStr(ini.ReadString("MainForm", r.key, *r.text));
  }
  return t;
}

namespace {

TLink* Link() { return LinkObj(); }

std::string VersionText(std::int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%1d.%2.2d", v / 100, v % 100);
  return buf;
}

std::string KbText(std::int32_t bytes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f Kb", bytes / 1024.0);
  return buf;
}

bool HasCode(std::int32_t t, std::initializer_list<std::int32_t> codes) {
  for (std::int32_t c : codes)
    if (c == t) return true;
  return false;
}

bool TypesHave(int kind) {
  for (int k : ParseLinkTypes(LinkParams.Types))
    if (k == kind) return true;
  return false;
}

// The folders of kinds 4 and 9 from the child of the root down to the node's parent.
std::vector<TLinkListEntry> FoldersOf(const TLinkNode* node) {
  std::vector<TLinkListEntry> out;
  for (const TLinkNode* p = node->Parent; p && p->Parent; p = p->Parent) out.insert(out.begin(), p->Entry);
  return out;
}

}  // namespace

void TImportMainModel::Changed() {
  if (host_) host_->Changed();
}

void TImportMainModel::ClearProgress() {
  S.Title.clear();
  S.Label.clear();
  S.BarPos = 0;
  Changed();
}

void TImportMainModel::ResetView() {
  S.MemoCaptions.clear();
  S.MemoValues.assign(6, std::string());
  Tree.Clear();
  S.Status.clear();
  Changed();
}

void TImportMainModel::SetTexts(const std::string& lng_file) {
  Texts = LoadMainFormTexts(lng_file);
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
  switch (p.Status) {
    case lsCom: {
      const std::string port = p.ComPort >= 1 && p.ComPort <= 4 ? "COM" + std::to_string(p.ComPort) : std::string();
      S.Caption = FormatLinkText(ll::MainCaptionCom, {port, BaudCodeText(p.BaudCode)});
      break;
    }
    case lsLpt: {
      const std::string port = p.LptPort >= 1 && p.LptPort <= 4 ? "LPT" + std::to_string(p.LptPort) : std::string();
      S.Caption = FormatLinkText(ll::MainCaptionLpt, {port});
      break;
    }
    case lsUsb:
      S.Caption = ll::MainCaptionUSB;
      break;
    case lsEthernet:
      S.Caption = ll::MainCaption + " (" + p.IP + ")";
      break;
    default:
      S.Caption = ll::MainCaption + " (" + Utf8ToCp1251(p.FlashDir) + ")";
      break;
  }
  Changed();
}

bool TImportMainModel::TestPribor() {
  TLink* link = Link();
  if (!link) return false;
  const std::uint8_t baud = LinkParams.BaudCode;
  std::int32_t r;
  {
    TBusyCursor busy;
    r = link->ReadPriborInfo();
  }
  bool ok = r == 1;
  if (ok) {
    const std::int32_t type = link->DeviceInfo.DeviceType();
    S.MemoCaptions = {ll::PriborName};
    S.MemoValues = {link->DeviceName()};
    if (HasCode(type, {10, 11, 12, 30, 50, 51, 60, 61, 71, 100, 110, 111, 120, 160, 170, 180, 190, 200, 210, 220, 230,
                       240, 243}) &&
        link->DeviceInfo.Serial() != 0) {
      S.MemoCaptions.push_back(ll::PriborSerial);
      S.MemoValues.push_back(link->SerialText());
    }
    S.MemoCaptions.push_back(ll::PriborProgVersion);
    S.MemoValues.push_back(VersionText(link->DeviceInfo.ProgVersion()));
    S.MemoCaptions.push_back(ll::PriborLinkVersion);
    S.MemoValues.push_back(VersionText(link->DeviceInfo.LinkVersion()));
    S.MemoCaptions.push_back(ll::PriborFlash);
    S.MemoValues.push_back(KbText(link->FlashSize()));
    if (HasCode(type, {10, 50, 51, 60, 61, 100})) {
      S.MemoCaptions.push_back(ll::PriborEeprom);
      S.MemoValues.push_back(KbText(link->EepromSize()));
    }
    LinkParams.Types = link->ReadPriborTypes(type);
  } else {
    ResetView();
    LinkParams.Types = "\xFF";
    LinkParams.BaudCode = baud;
    ClearProgress();
    const std::uint8_t st = LinkParams.Status;
    if (r == leInitPort)
      LinkMessageBox(st == lsCom ? ll::ErrorOpenComPort : st == lsLpt ? ll::ErrorOpenLptPort : ll::ErrorOpenUSBPort,
                     lmtError, mbOK);
    else if (r == leSearchPribor)
      LinkMessageBox(st == lsCom ? ll::LinkErrorComPort : st == lsLpt ? ll::LinkErrorLptPort : ll::LinkErrorUSBPort,
                     lmtInformation, mbOK);
    else
      LinkMessageBox(LinkErrorText(r), lmtError, mbOK);
  }
  SetCaption();
  return ok;
}

void TImportMainModel::BtnTestClick() {
  LinkStopFlag = false;
  ResetView();
  S.TestEnabled = S.ExitEnabled = false;
  S.Buttons.SaveEnabled = S.Buttons.LoadEnabled = false;
  S.Buttons.SaveVisible = false;
  S.StopEnabled = true;
  S.Label = ll::LoadDlgCaptionSearch;
  Changed();
  const bool ok = TestPribor();
  LinkDelay(100);
  if (ok) {
    TLink* link = Link();
    S.Title.clear();
    const std::int32_t v = link->DeviceInfo.LinkVersion();
    if (v > 202 || v < 106) {
      ClearProgress();
      LinkMessageBox(FormatLinkText(v > 202 ? ll::ErrorVersionUp : ll::ErrorVersionDown, {VersionText(v)}),
                     lmtInformation, mbOK);
    } else {
      const std::int32_t type = link->DeviceInfo.DeviceType();
      if (type >= 0 && type <= 255 && LinkParams.ImportFuncs[static_cast<std::size_t>(type)])
        S.Buttons.SaveVisible = true;
      const std::uint32_t start = GetTickCount();
      ButtonStartClick();
      S.Status = Utf8ToCp1251("Время считывания списка - ") + ElapsedText(TicksSince(start));
    }
    const std::int32_t type = link->DeviceInfo.DeviceType();
    if ((type == 70 || type == 40) && link->DeviceInfo.ProgVersion() < 110) {
      ClearProgress();
      LinkMessageBox(Utf8ToCp1251("Обнаружена устаревшая версия программного обеспечения прибора. Рекомендуется "
                                  "обновить её: новую версию можно загрузить с сайта изготовителя "
                                  "http://www.vorn-instruments.example/firmware"),
                     lmtInformation, mbOK);
    }
  }
  ClearProgress();
  S.TestEnabled = S.ExitEnabled = true;
  S.StopEnabled = false;
  Changed();
  LinkProcessMessages();
}

void TImportMainModel::ButtonStartClick() {
  TLink* link = Link();
  if (!link) return;
  if (TypesHave(255)) {
    ClearProgress();
    LinkMessageBox(ll::ErrorListTypeData, lmtError, mbOK);
    return;
  }
  Tree.AddRoot(link->DeviceName());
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
  if (link->OpenPort() != 1) {
    S.TestEnabled = S.ExitEnabled = true;
    Changed();
    return;
  }
  // The identification above cleared nothing; the tree gets its root again only
  // when the second identification failed (it reset the view).
  if (Tree.Empty()) Tree.AddRoot(link->DeviceName());
  ReadZamerList();
  if (!Tree.Empty() && !Tree.Root()->Children.empty()) {
    Tree.Select(Tree.Root());
    S.Buttons.LoadEnabled = true;
  } else {
    ClearProgress();
    S.Buttons.LoadEnabled = S.StopEnabled = S.Buttons.SaveEnabled = false;
    if (!Tree.Empty()) LinkMessageBox(ll::ErrorNoZamer, lmtInformation, mbOK);
    Tree.Clear();
  }
  ClearProgress();
  S.TestEnabled = S.ExitEnabled = true;
  link->ClosePort();
  Changed();
}

std::int32_t TImportMainModel::ReadZamerList() {
  TLink* link = Link();
  if (!link) return 0;
  const std::int32_t type = link->DeviceInfo.DeviceType();
  if (!HasListSupport(type)) {
    LinkMessageBox(ll::ReadingZamerListNo, lmtInformation, mbOK);
    return 0;
  }
  link->Progress = [this](int index, int count) {
    S.BarMin = 0;
    S.BarMax = count;
    S.BarPos = index;
    S.Title = ll::ReadingZamerList;
    S.Label = FormatLinkText(ll::LoadDlgCaptionLoading, {std::to_string(index), std::to_string(count)});
    Changed();
  };
  const std::int32_t r = link->ReadZamerList();
  link->Progress = nullptr;
  if (r != 1) {
    // No half-read list: the tree goes, the message says why.
    link->ListCount = 0;
    Tree.Clear();
    ClearProgress();
    LinkMessageBox(LinkErrorText(r == 2 || r == 0 ? leDataRead : r), lmtError, mbOK);
    Changed();
    return r;
  }
  S.Label = ll::LoadDlgLabelListOk;
  Changed();
  LinkDelay(100);
  if (link->ListCount <= 0) {
    Tree.Clear();
    Changed();
    return 1;
  }
  std::vector<TLinkListEntry> entries(link->List.begin(), link->List.begin() + link->ListCount);
  for (TLinkListEntry& e : entries) CleanListEntry(e);
  BuildLinkTree(Tree, type, link->DeviceInfo.LinkVersion(), entries);
  Changed();
  return 1;
}

void TImportMainModel::CountNodes(TLinkNode* node, int& already_read, int limit, int& count) const {
  if (!node) return;
  if (node->Kind() == 8 || node->Kind() == 9 || node->Kind() == 4) {
    for (auto& c : node->Children) {
      if (IsReadableKind(c->Kind())) {
        ++count;
        if (c->Read) ++already_read;
      } else if (c->Kind() == 9 || c->Kind() == 4) {
        CountNodes(c.get(), already_read, -1, count);
      }
    }
  } else if (IsReadableKind(node->Kind()) && node->Parent) {
    for (int i = node->Index(); i < static_cast<int>(node->Parent->Children.size()); ++i) {
      const TLinkNode* s = node->Parent->Children[static_cast<std::size_t>(i)].get();
      ++count;
      if (s->Read) ++already_read;
      if (limit >= 0 && count >= limit) break;
    }
  } else if (IsReadableKind(node->Kind())) {
    ++count;
    if (node->Read) ++already_read;
  }
}

std::int32_t TImportMainModel::DownloadCurrentNode(TLinkNode* node, std::string& file_name, bool skip_read) {
  TLink* link = Link();
  if (!link || !node) return leInternal;
  if (skip_read && node->Read) return leAlreadyRead;
  std::filesystem::path file;
  link->Progress = [this](int index, int count) {
    S.BarMin = 0;
    S.BarMax = count;
    S.BarPos = index;
    S.Label = FormatLinkText(ll::LoadDlgCaptionLoading, {std::to_string(index), std::to_string(count)});
    Changed();
  };
  std::int32_t r = link->DownloadEntry(FoldersOf(node), node->Entry, &file);
  link->Progress = nullptr;
  file_name = file.string();
  if (LinkStopFlag || r == leStop) return leStoppedByUser;
  if (r == leCreateTempDir || r == leCreateTempFile || r == leFunctionReading) return r;
  if (r != 1) return leDataRead;
  const std::int32_t type = link->DeviceInfo.DeviceType();
  TLinkImportFunc f = type >= 0 && type <= 255 ? LinkParams.ImportFuncs[static_cast<std::size_t>(type)] : nullptr;
  if (!f) f = LinkParams.ImportFuncs[5];
  if (!f) {
    TLinkTree::MarkRead(*node);
    return 1;
  }
  std::int32_t imported = 0;
  try {
    imported = f(file.c_str(), type);
  } catch (...) {
    return leImporter;
  }
  if (imported != 1) {
    // A refused file is no reading: the node stays unread, the others go on.
    Rejected.push_back(LastImportError().empty() ? Utf8ToCp1251(file.filename().string()) : LastImportError());
    return leImporter;
  }
  TLinkTree::MarkRead(*node);
  Changed();
  return 1;
}

std::int32_t TImportMainModel::DownloadFolder(TLinkNode* node, std::string& file_name, bool skip_read) {
  if (!node || !IsFolderKind(node->Kind())) return leFunctionReading;
  for (auto& c : node->Children) {
    std::int32_t r = 1;
    if (IsReadableKind(c->Kind()))
      r = DownloadCurrentNode(c.get(), file_name, skip_read);
    else if (c->Kind() == 9 || c->Kind() == 4)
      r = DownloadFolder(c.get(), file_name, skip_read);
    if (r != 1 && r != leAlreadyRead && r != leImporter) return r;
  }
  return 1;
}

void TImportMainModel::ButtonsAfterReading() {
  S.TestEnabled = S.ExitEnabled = true;
  S.Buttons.LoadEnabled = false;
  S.StopEnabled = false;
  Tree.UpdateButtons(S.Buttons);
  ClearProgress();
}

void TImportMainModel::BtnLoadClick() {
  TLink* link = Link();
  LinkStopFlag = false;
  Rejected.clear();
  if (TypesHave(255)) {
    S.TestEnabled = S.ExitEnabled = true;
    S.Buttons.LoadEnabled = S.StopEnabled = false;
  } else {
    S.TestEnabled = S.ExitEnabled = S.Buttons.LoadEnabled = false;
    S.StopEnabled = true;
  }
  Changed();
  TLinkNode* node = Tree.Selected();
  if (!link || !node) return ButtonsAfterReading();
  int already = 0, count = 0;
  CountNodes(node, already, -1, count);
  const bool readable = IsReadableKind(node->Kind());
  if (readable) {
    std::int32_t chosen = count;
    const std::int32_t q = host_ ? host_->SelectReadCount(LinkParams.IniPath, chosen) : 0;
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
    const std::int32_t a = LinkMessageBox(
        FormatLinkText(ll::DataAlreadyRead, {std::to_string(already), std::to_string(count)}), lmtWarning,
        mbYes | mbNo | mbCancel);
    if (a != mrYes && a != mrNo) return ButtonsAfterReading();
    skip = a == mrNo;
  }
  if (link->OpenPort() != 1) return ButtonsAfterReading();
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
      for (int i = node->Index(); i < static_cast<int>(node->Parent->Children.size()) && done < count; ++i) {
        ++done;
        r = DownloadCurrentNode(node->Parent->Children[static_cast<std::size_t>(i)].get(), file, skip);
        // A skipped or refused measurement does not end the reading of the others.
        if (r == leAlreadyRead || r == leImporter) r = 1;
        if (r != 1) break;
      }
    } else if (readable) {
      r = DownloadCurrentNode(node, file, skip);
    } else if (IsFolderKind(node->Kind())) {
      r = DownloadFolder(node, file, skip);
    } else {
      r = leFunctionReading;
    }
    if (r == leAlreadyRead || r == leImporter) r = 1;
    S.Status = ll::ReadingZamerTime + ElapsedText(TicksSince(start));
  } catch (...) {
    r = leDataRead;
  }
  ClearProgress();
  link->ClosePort();
  if (r == leCreateTempFile)
    LinkMessageBox(LinkErrorText(r) + "\n" + Utf8ToCp1251(file), lmtError, mbOK);
  else if (r == leCreateTempDir)
    LinkMessageBox(LinkErrorText(r) + "\n" + Utf8ToCp1251(std::filesystem::path(file).parent_path().string()),
                   lmtError, mbOK);
  else if (r != 1)
    LinkMessageBox(LinkErrorText(r), lmtError, mbOK);
  if (!Rejected.empty()) {
    std::string text = LinkErrorText(leImporter);
    for (const std::string& why : Rejected) text += "\n\n" + why;
    LinkMessageBox(text, lmtError, mbOK);
  }
  ButtonsAfterReading();
}

void TImportMainModel::BtnStopClick() { LinkStopFlag = true; }

void TImportMainModel::BtnSaveClick() {
  if (host_) host_->CloseWindow(mrOk);
}

bool TImportMainModel::CloseQuery(std::int32_t modal_result) {
  if (modal_result == mrOk) return true;
  return LinkMessageBox(ll::DialogClose, lmtConfirmation, mbYes | mbNo) == mrYes;
}

void TImportMainModel::InterfaceSetupClick() {
  if (host_ && host_->RunLinkSettings(LinkParams.IniPath) == 1) {
    if (TLink* l = Link()) l->FreePort();
    // The settings as stored are those of the next session.
    host_->CloseWindow(mrCancel);
  }
  SetCaption();
}

bool TImportMainModel::SelectNode(TLinkNode* node) {
  if (!Tree.Select(node)) return false;
  Tree.UpdateButtons(S.Buttons);
  Changed();
  return true;
}

void TImportMainModel::SaveToFileClick() {
  TLink* link = Link();
  if (!link || !host_) return;
  if (LinkParams.Status == lsFolder) {
    if (LinkMessageBox(Texts.DirectorySelected, lmtConfirmation, mbYes | mbCancel) != mrYes) return;
    LinkParams.Status = lsUsb;
  }
  S.SaveToFileEnabled = false;
  Changed();
  std::string dir;
  bool saved = false;
  if (host_->ChooseDirectory(dir)) {
    const auto now = std::chrono::system_clock::now();
    const std::chrono::year_month_day ymd(std::chrono::floor<std::chrono::days>(now));
    char date[16];
    std::snprintf(date, sizeof date, "%4.4d%2.2u%2.2u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const std::filesystem::path folder = std::filesystem::path(dir) / date;
    std::error_code ec;
    ForceLinkDir(folder);
    bool go = std::filesystem::is_directory(folder, ec);
    if (go && !std::filesystem::is_empty(folder, ec)) {
      const std::string q = FormatLinkText(
          Utf8ToCp1251("Каталог %s уже содержит файлы. Удалить их и сохранить данные заново?"),
          {Utf8ToCp1251(folder.string())});
      go = LinkMessageBox(q, lmtConfirmation, mbYes | mbNo) == mrYes;
    }
    if (go) {
      for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
      DumpFolder = folder.string() + "/";
      link->Dump.SetFolder(folder);
      try {
        BtnTestClick();
        if (LinkParams.Types != "\xFF" && !Tree.Empty()) {
          Tree.Select(Tree.Root());
          BtnLoadClick();
        }
      } catch (...) {
      }
      link->Dump.SetFolder({});
      saved = true;
    }
  }
  if (saved) LinkMessageBox(Texts.FlashSaved + "\n" + Utf8ToCp1251(DumpFolder), lmtInformation, mbOK);
  S.SaveToFileEnabled = true;
  Changed();
}

}  // namespace tarnel
