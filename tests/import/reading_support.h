#pragma once
// The reading road against the test instrument: a private folder with its LINK.INI
// pointing at the instrument over a pseudo-terminal, TCP on 127.0.0.1 or a folder of
// saved replies; a scripted link message box and a scripted reading window.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/link/link_ui.h"
#include "import/link_run.h"
#include "import/reading_session.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/instrument.h"

namespace tarnel::test {

enum class TRoad { Pty, Tcp, Folder };
const char* RoadName(TRoad r);

class TScriptedLinkUi final : public TLinkUi {
 public:
  std::int32_t MessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) override;
  void ProcessMessages() override;
  std::vector<std::string> shown;     // UTF-8
  std::vector<std::int32_t> answers;  // used in turn; then 6 (Yes)
  int stop_after = 0;                 // the stop button after so many event-loop turns
  std::function<void()> on_turn;      // every event-loop turn, when set
};

// The window: runs the script on the model when shown, then answers its result.
class TScriptedReading final : public TReadingHost {
 public:
  std::int32_t SelectReadCount(const std::string&, std::int32_t& count) override;
  bool ChooseDirectory(std::string& dir) override;
  std::int32_t RunLinkSettings(const std::string& ini) override { return settings ? settings(ini) : 0; }
  // The settings dialog; none: cancelled.
  std::function<std::int32_t(const std::string& ini)> settings;
  void CloseWindow(std::int32_t result) override { closed = result; }
  std::int32_t select_answer = 1;
  std::int32_t select_count = -1;  // -1: as offered
  std::string directory;
  std::int32_t closed = 0;
};

// Identifies, reads the list and reads every measurement below the root, then
// closes with OK: what a user does with "connect", "read" and "save".
void ReadEverything(TImportMainModel& m);

class TReadingRig {
  TTempDir temp_{"reading"};  // first, so that it goes last

 public:
  TReadingRig();
  ~TReadingRig();
  // The instrument the description gives: type 120, protocol 107, a folder with two
  // measurements of kind 22 (files of the type) and one outside it.
  void FillInstrument();
  // LINK.INI of the road, with repeat_count tries of an exchange; false with a
  // failure when the front end did not start.
  bool Start(TRoad road, const std::filesystem::path& dump = {});
  int repeat_count = 1;
  // The instrument's front end goes away (a pseudo-terminal hangs up).
  void StopInstrument();
  // The window factory runs the script (ReadEverything by default).
  std::function<void(TImportMainModel&)> script = ReadEverything;
  TScriptedReading reading;
  TScriptedLinkUi ui;
  instrument::TInstrument inst;
  std::filesystem::path dir, ini, work;

 private:
  std::unique_ptr<instrument::TPtyServer> pty_;
  std::unique_ptr<instrument::TTcpServer> tcp_;
};

int FileCount(const std::filesystem::path& d);

}  // namespace tarnel::test
