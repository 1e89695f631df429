#pragma once
// Helpers of the report tests: Windows-1251 and code page 866 text from UTF-8, a
// scripted user interface, and a host that catches the reports sent to the preview.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/ui_host.h"
#include "platform/text/codepage.h"
#include "reports/texttable/report_preview.h"
#include "reports/word/word_session.h"

class QApplication;

namespace tarnel::test {

inline std::string Ansi(const char* utf8) { return Utf8ToCp1251(utf8); }
inline std::string Oem(const char* utf8) { return Utf8ToCp866(utf8); }

struct TShown {
  std::string Text;
  std::uint8_t Kind;
  std::uint16_t Buttons;
  std::int32_t HelpContext;
  std::int32_t AutoClose = 0;
};

class TRecordingHost : public TUiHost {
 public:
  TRecordingHost() { UiHost() = this; }
  ~TRecordingHost() override { UiHost() = nullptr; }
  std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help,
                          std::int32_t auto_close) override {
    shown.push_back({text, kind, buttons, help, auto_close});
    return answer;
  }
  void BusyCursor(bool on) override {
    busy += on ? 1 : -1;
    max_busy = std::max(max_busy, busy);
  }
  std::int32_t answer = mrOk;
  std::vector<TShown> shown;
  int busy = 0;
  int max_busy = 0;
};

class TCatchPreview : public TReportPreviewHost {
 public:
  TCatchPreview() { ReportPreviewHost() = this; }
  ~TCatchPreview() override { ReportPreviewHost() = nullptr; }
  void ShowReportPreview(std::unique_ptr<TQRPrinter> p, std::unique_ptr<TQRTemplate> f) override {
    printer = std::move(p);
    form = std::move(f);
  }
  std::unique_ptr<TQRPrinter> printer;
  std::unique_ptr<TQRTemplate> form;
};

// A desktop for the Word reports: a reports folder of the test's own, an opener that
// may be missing or fail, and the documents it was asked to open.
class TWordDesk : public TWordReportHost {
 public:
  explicit TWordDesk(std::filesystem::path folder) : folder_(std::move(folder)) { WordReportHost() = this; }
  ~TWordDesk() override { WordReportHost() = nullptr; }
  void ShowSplash(const std::string& text) override {
    splash_text = text;
    ++splashes;
  }
  void FreeSplash() override { --splashes; }
  std::filesystem::path ReportsFolder() override { return folder_; }
  // Without an opener false at once; TARNEL_WORD_LOOK_DIR set: a copy of every
  // document handed to it goes there, for looking at by hand.
  bool OpenDocument(const std::filesystem::path& path) override;
  bool OpenFolder(const std::filesystem::path& folder) override {
    folders.push_back(folder);
    return folder_opens;
  }
  // The files in the folder.
  std::vector<std::filesystem::path> Files() const;
  // The only document written, read back whole; empty when there is none.
  std::string OnlyDocument() const;

  bool has_opener = true;
  bool opens = true;
  bool folder_opens = true;
  int splashes = 0;
  std::string splash_text;
  std::vector<std::filesystem::path> opened;
  std::vector<std::filesystem::path> folders;

 private:
  std::filesystem::path folder_;
};

// The one application object of the test program, made on first use and never
// destroyed: Qt's devices must not go down with the static objects at exit.
QApplication& ReportTestApp();

// The lines of a report file (code page 866, CR LF) in UTF-8, without their ends;
// whole tells whether the last line had its CR LF too.
std::vector<std::string> ReportFileLines(const std::filesystem::path& path, bool* whole = nullptr);

// A table of rows, lines of box drawing with Cyrillic cells, rows numbered from 1.
std::vector<std::string> SampleTableLines(int rows);

}  // namespace tarnel::test
