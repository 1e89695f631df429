/*
 * Prepares a private reading environment for the tests: the rig points the global link message box
 * and the reading-window factory at scripted objects, and Start writes a LINK.INI for one road
 * after starting that road's server. The factory's window runs the rig's script on the model when
 * shown and answers whatever the script closed it with, or cancel. The destructor clears the
 * globals and destroys every link object before the servers go, and the temporary folder goes
 * last.
 */
#include "tests/import/reading_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "import/link/link_engine.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "import/link_run.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "tests/support/link_rig.h"
#include "tests/support/msm_fixtures.h"

namespace tarnel::test {

using namespace instrument;

const char* RoadName(TRoad r) {
  switch (r) {
    case TRoad::Pty:
      return "Pty";
    case TRoad::Tcp:
      return "Tcp";
    case TRoad::Folder:
      return "Folder";
  }
  return "?";
}

std::int32_t TScriptedLinkUi::MessageBox(const std::string& text, std::uint8_t, std::uint16_t) {
  shown.push_back(Cp1251ToUtf8(text));
  // Once the scripted answers run out, every further box is answered Yes.
  if (answers.empty()) return mrYes;
  const std::int32_t a = answers.front();
  answers.erase(answers.begin());
  return a;
}

void TScriptedLinkUi::ProcessMessages() {
  if (on_turn) on_turn();
  // Counts down once per event-loop turn: with 4, the fourth turn raises LinkStopFlag; 0 never
  // stops.
  if (stop_after > 0 && --stop_after == 0) LinkStopFlag = true;
}

std::int32_t TScriptedReading::SelectReadCount(const std::string&, std::int32_t& count) {
  // The count is overwritten only for answer 1 with a count set; -1 keeps the offered count.
  if (select_answer == 1 && select_count >= 0) count = select_count;
  return select_answer;
}

bool TScriptedReading::ChooseDirectory(std::string& dir) {
  dir = directory;
  // An empty directory reports the choice as cancelled.
  return !directory.empty();
}

void ReadEverything(TImportMainModel& m) {
  m.BtnTestClick();
  // An empty tree after identification leaves nothing to load or save.
  if (m.Tree.Empty()) return;
  m.SelectNode(m.Tree.Root());
  m.BtnLoadClick();
  m.BtnSaveClick();
}

namespace {

class TScriptWindow final : public TReadingWindow {
 public:
  TScriptWindow(TReadingRig& rig, TImportMainModel& m) : rig_(rig), m_(m) { m.SetHost(&rig.reading); }
  std::int32_t ShowModal() override {
    // Reset so that a result from an earlier showing is not reported again; still 0 after the
    // script means cancel.
    rig_.reading.closed = 0;
    rig_.script(m_);
    return rig_.reading.closed ? rig_.reading.closed : mrCancel;
  }

 private:
  TReadingRig& rig_;
  TImportMainModel& m_;
};

}  // namespace

TReadingRig::TReadingRig() {
  dir = temp_.Path();
  ini = dir / "LINK.INI";
  work = dir / "temp";
  LinkStopFlag = false;
  LinkUi() = &ui;
  // The factory captures this rig, so every reading must end before the rig does; the destructor
  // clears it first.
  ReadingWindows() = [this](TImportMainModel& m) { return std::make_unique<TScriptWindow>(*this, m); };
}

TReadingRig::~TReadingRig() {
  ReadingWindows() = nullptr;
  LinkUi() = nullptr;
  while (LinkObj()) DestroyLinkObj();
  pty_.reset();
  tcp_.reset();
  LinkStopFlag = false;
}

void TReadingRig::FillInstrument() {
  inst.device.device_type = 120;
  inst.device.link_version = 107;
  inst.block_payload = 57;
  TMsmValues a;
  a.number = 31;
  TMsmValues b;
  b.number = 32;
  b.day = 5;
  b.values = {{6, 4.5f}};
  TMsmValues c;
  c.number = 40;
  c.year = 2020;
  c.month = 12;
  c.day = 31;
  auto bytes = [](const TBytes& v) { return std::vector<std::uint8_t>(v.begin(), v.end()); };
  // Each payload is the file MerloSFile builds from its values; entry 2 carries none.
  inst.AddEntry(MakeEntry(40, 255, 40, 22, "", 2020, 12, 31, 23, 59, 58), bytes(MerloSFile(c)));
  inst.AddEntry(MakeEntry(2, 255, 2, 9, "Line A", 2021, 3, 4, 0, 0, 0), {});
  inst.AddEntry(MakeEntry(31, 255, 31, 22, "", 2021, 3, 4, 5, 6, 7), bytes(MerloSFile(a)));
  inst.AddEntry(MakeEntry(32, 255, 32, 22, "", 2021, 3, 5, 5, 6, 8), bytes(MerloSFile(b)));
}

bool TReadingRig::Start(TRoad road, const std::filesystem::path& dump) {
  std::string error;
  // repeat_count is written here, so it must be set before Start.
  std::string text = "[Parameters]\r\nRepeatCount=" + std::to_string(repeat_count) + "\r\n[Main]\r\n";
  switch (road) {
    case TRoad::Pty:
      pty_ = std::make_unique<TPtyServer>(inst);
      // A server that fails to start breaks out to the failure report with its error; the folder
      // road cannot fail.
      if (!pty_->Start(&error)) break;
      text += "Status=0\r\nComPort=1\r\nBaudRate=0\r\n[ComPorts]\r\nCOM1=" + pty_->DevicePath() + "\r\n";
      ReplaceFile(ini, text);
      return true;
    case TRoad::Tcp:
      tcp_ = std::make_unique<TTcpServer>(inst);
      // Port 0 lets the server choose; the chosen port goes into the file.
      if (!tcp_->Start(0, &error)) break;
      text += "Status=3\r\nIP=127.0.0.1\r\nEthernetPort=" + std::to_string(tcp_->Port()) + "\r\n";
      ReplaceFile(ini, text);
      return true;
    case TRoad::Folder:
      text += "Status=4\r\nFlashDir=" + dump.string() + "\r\n";
      ReplaceFile(ini, text);
      return true;
  }
  ADD_FAILURE() << RoadName(road) << ": " << error;
  return false;
}

void TReadingRig::StopInstrument() {
  pty_.reset();
  tcp_.reset();
}

int FileCount(const std::filesystem::path& d) { return TLinkRig::FileCount(d); }

}  // namespace tarnel::test
