/*
 * Shows a modal dialog to pick the Belvar database file, then reads the trains of that file into
 * an import collector. The last file name and the dialog's position are kept in Tarnel.ini in the
 * program folder. The constructor loads the stored name into g_file_name and the edit. The
 * download button stores a changed name and accepts, after which ImportFromBelvar calls
 * ReadTrains. ReadTrains works from g_file_name, not the edit: it opens the file through
 * OpenBelvarSqlite and shows a row counter while the rows are read.
 */
#include "import/windows/belvar_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "import/belvar_import.h"
#include "import/link/windows/link_dialogs.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"

namespace tarnel {

namespace {

// Every key of this dialog lives in this one section of Tarnel.ini.
constexpr const char* kSection = "Parameters";

// The last file for this run, as the setting holds it.
std::string g_file_name;

// Each call opens the ini file again, so reads and writes go straight to the file in the program
// folder.
TIniFile MainIni() { return TIniFile(std::filesystem::path(ProgramDir) / "Tarnel.ini"); }

// A Windows-style path of the setting as a path here: ".\x" is relative to the
// working directory.
std::string LocalPath(std::string p) {
  // Only backslashes change, so ".\belvar.db" becomes "./belvar.db", which is then resolved
  // against the working directory.
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// "Text (*.a;*.b)|*.a;*.b" as the file dialog's filter.
QString QtFilter(const std::string& delphi) {
  // Keeps the part before the first bar, so "Text (*.a;*.b)|*.a;*.b" becomes "Text (*.a;*.b)",
  // from whose parentheses Qt takes the patterns; a string without a bar is used whole.
  const std::string::size_type bar = delphi.find('|');
  return LinkQ(bar == std::string::npos ? delphi : delphi.substr(0, bar));
}

}  // namespace

std::string BelvarFileName() {
  // An .sdf file (the old default, ".\\belvar.sdf") is never read: it is not proposed.
  std::string v = MainIni().ReadString(kSection, "BelvarFileName", "");
  // A missing key reads as empty, and an .sdf name is turned into empty too.
  return IsSdfFile(v) ? std::string() : v;
}

TImportTarnelFormBelvar::TImportTarnelFormBelvar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImportTarnelFormBelvar"));
  setWindowTitle(LinkQ(LangText(22, 21)));
  FilenameEditDB = new QLineEdit(this);
  FilenameEditDB->setObjectName(QStringLiteral("FilenameEditDB"));
  FilenameEditDB->setReadOnly(true);  // chosen with the browse button only
  FilenameEditDB->setMinimumWidth(360);
  BrowseBtn = new QToolButton(this);
  BrowseBtn->setText(QStringLiteral("..."));
  BrowseBtn->setFixedWidth(24);
  BitBtnDownload = new QPushButton(LinkQ(LangText(22, 22)), this);
  BitBtnDownload->setDefault(true);
  BitBtnCancel = new QPushButton(LinkQ(LangText(2, 1)), this);
  ReadsLabel = new QLabel(LinkQ(LangText(1, 40)), this);
  ReadsLabel->setWordWrap(true);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(FilenameEditDB, 1);
  file_row->addWidget(BrowseBtn);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnDownload);
  buttons->addWidget(BitBtnCancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(ReadsLabel);
  v->addLayout(file_row);
  v->addLayout(buttons);
  connect(BrowseBtn, &QToolButton::clicked, this, [this] { Browse(); });
  connect(BitBtnDownload, &QPushButton::clicked, this, [this] { BitBtnDownloadClick(); });
  // Cancel makes exec() return Rejected, so ImportFromBelvar reads nothing.
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Nothing to load before a file is chosen.
  connect(FilenameEditDB, &QLineEdit::textChanged, this,
          [this](const QString& t) { BitBtnDownload->setEnabled(!t.trimmed().isEmpty()); });

  const TIniFile ini = MainIni();
  const int left = ini.ReadInteger(kSection, "BelvarLeft", -1), top = ini.ReadInteger(kSection, "BelvarTop", -1);
  // -1 marks "no saved position"; the window is moved only when both coordinates are saved and
  // neither is negative.
  if (left >= 0 && top >= 0) move(left, top);
  // Read again for each dialog, so a name stored by an earlier dialog of this run is proposed.
  g_file_name = BelvarFileName();
  FilenameEditDB->setText(LinkQ(g_file_name));
  // Needed for the empty case: setText("") on an already empty edit emits no textChanged, so the
  // handler above would not disable the button.
  BitBtnDownload->setEnabled(!g_file_name.empty());
}

// Runs on every destruction, whether the dialog was accepted or cancelled, so the next dialog
// opens at the same place.
TImportTarnelFormBelvar::~TImportTarnelFormBelvar() {
  TIniFile ini = MainIni();
  ini.WriteInteger(kSection, "BelvarLeft", x());
  ini.WriteInteger(kSection, "BelvarTop", y());
}

void TImportTarnelFormBelvar::Browse() {
  // The stored name is in cp1251 with Windows separators; the file dialog needs it as UTF-8 with
  // forward slashes.
  const QString start = QString::fromStdString(Cp1251ToUtf8(LocalPath(g_file_name)));
  const QString f = QFileDialog::getOpenFileName(this, windowTitle(), start, QtFilter(LangText(22, 23)));
  if (!f.isEmpty()) FilenameEditDB->setText(f);
}

void TImportTarnelFormBelvar::BitBtnDownloadClick() {
  // Converted back to cp1251 so it compares with the stored name in the same encoding.
  const std::string name = Utf8ToCp1251(FilenameEditDB->text().toStdString());
  // The ini file is written only when the name really changed.
  if (name != g_file_name) {
    g_file_name = name;
    TIniFile ini = MainIni();
    ini.WriteString(kSection, "BelvarFileName", name);  // a failing write is of no harm
  }
  accept();
}

bool TImportTarnelFormBelvar::ReadTrains(TImportCollector& collector) {
  // Shows the file being read, which is g_file_name as set by BitBtnDownloadClick.
  FilenameEditDB->setText(LinkQ(g_file_name));
  const std::string path = LocalPath(g_file_name);
  if (IsSdfFile(path)) {
    LangMessageDlg(LangText(22, 20), mtError, mbOK, 0);
    return false;
  }
  std::string error;
  // On failure this returns null; the message below names the file and does not show the error
  // text.
  std::unique_ptr<TBelvarRowSource> rows = OpenBelvarSqlite(path, error);
  if (!rows) {
    LangMessageDlg(LangText(22, 24) + g_file_name + " !\n" + LangText(22, 25), mtError, mbOK, 0);
    return false;
  }
  // UiHost() may be null, so every use of it is guarded.
  if (UiHost()) UiHost()->BusyCursor(true);
  // A long read shows how many rows it has read and keeps the program alive.
  std::unique_ptr<QProgressDialog> shown;
  // The callback receives the number of rows read so far. The progress dialog is created on its
  // first call, so a read that never calls it shows nothing.
  const TBelvarResult r = tarnel::ReadTrains(*rows, collector, [&](std::int64_t read) {
    if (!shown) {
      // A 0..0 range makes the bar a busy indicator, since the total is unknown.
      shown = std::make_unique<QProgressDialog>(QString(), QString(), 0, 0, parentWidget());
      shown->setWindowTitle(windowTitle());
      shown->setCancelButton(nullptr);
      shown->setMinimumDuration(0);
      shown->show();
    }
    shown->setLabelText(QString::number(read));
    // Lets the program repaint and handle input between rows.
    if (UiHost()) UiHost()->ProcessMessages();
  });
  // The counter is closed before the busy cursor is dropped.
  shown.reset();
  if (UiHost()) UiHost()->BusyCursor(false);
  // A failed read only warns, and the result is still true.
  if (r.Failed) LangMessageDlg(LangText(1, 73) + "\n" + BelvarStopText(r), mtWarning, mbOK, 0);
  return true;
}

bool ImportFromBelvar(const std::string&, TImportCollector& collector, QWidget* parent) {
  try {
    TImportTarnelFormBelvar dlg(parent);
    // A cancelled dialog means nothing was read.
    if (dlg.exec() != QDialog::Accepted) return false;
    const std::size_t before = collector.Records.size();
    dlg.ReadTrains(collector);
    // The result of ReadTrains is not used: an unopenable file simply adds no records, so the
    // result is whether the record count grew.
    return collector.Records.size() > before;
  } catch (...) {
    // Any exception gives false, even if some records were already added.
    return false;
  }
}

}  // namespace tarnel
