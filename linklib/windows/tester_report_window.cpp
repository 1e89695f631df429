/*
 * Runs the tester report dialog: two lists showing the reading window's nodes, three phase boxes
 * and a build button. A build downloads the selected node of each checked list through the
 * caller's download function while the link port is held open. It then parses each file into a
 * tester set and writes a workbook through the sheet host. The host's four functions give the
 * templates and reports folders and open a file or a folder. g_host starts with desktop defaults,
 * and SetTesterSheetHost replaces it.
 */
#include "linklib/windows/tester_report_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "import/link/link_texts.h"
#include "import/link/link_tree.h"
#include "import/link/link_ui.h"
#include "import/link/reading_model.h"
#include "import/link/windows/link_dialogs.h"
#include "import/link/windows/reading_view.h"
#include "linklib/lib_link.h"
#include "linklib/lib_params.h"
#include "linklib/tester_report.h"
#include "platform/dialog_codes.h"
#include "platform/files/program_dir.h"
#include "platform/text/codepage.h"
#include "platform/windows/desktop_opener.h"

namespace tarnel::linklib {

namespace {

namespace ll = linklang;

// Every failed check and step of a build ends in an error box with an OK button.
void Say(const std::string& text_1251) { LinkMessageBox(text_1251, lmtError, mbOK); }

constexpr const char* kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Templates come from the program's folder and reports go to the desktop documents folder;
// workbooks are opened by their spreadsheet content type.
TTesterSheetHost DesktopSheetHost() {
  TTesterSheetHost h;
  h.TemplatesFolder = [] { return ProgramFileDirectory(); };
  h.ReportsFolder = [] { return DesktopDocumentsFolder(); };
  h.Open = [](const std::filesystem::path& file) { return DesktopOpenDocument(file, kXlsxType); };
  h.OpenFolder = [](const std::filesystem::path& folder) { return DesktopOpenFolder(folder); };
  return h;
}

TTesterSheetHost g_host = DesktopSheetHost();

// A list's check of its selected entry: its data kind, or -1 when it cannot be
// reported.
int ReportKind(const TLinkNode* node) {
  if (!node) return -1;
  const int kind = node->Kind();
  // Only kinds 0, 26 and 27 are accepted; any other kind, like a missing node, gives -1.
  return kind == 0 || kind == 26 || kind == 27 ? kind : -1;
}

}  // namespace

// Functions left empty are filled from the desktop defaults, so users of TesterSheetHost can call
// all four without checking.
void SetTesterSheetHost(TTesterSheetHost host) {
  const TTesterSheetHost d = DesktopSheetHost();
  if (!host.TemplatesFolder) host.TemplatesFolder = d.TemplatesFolder;
  if (!host.ReportsFolder) host.ReportsFolder = d.ReportsFolder;
  if (!host.Open) host.Open = d.Open;
  if (!host.OpenFolder) host.OpenFolder = d.OpenFolder;
  g_host = std::move(host);
}

TTesterSheetHost& TesterSheetHost() { return g_host; }

TFormVornTecterReport::TFormVornTecterReport(TLinkTree& tree, TTesterDownload download, QWidget* parent)
    : QDialog(parent), download_(std::move(download)) {
  setObjectName(QStringLiteral("FormVornTecterReport"));
  setWindowTitle(LinkQ(ll::TesterCaption));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont f = font();
  // Segoe UI comes first, with the current family as the fallback.
  f.setFamilies({QStringLiteral("Segoe UI"), f.family()});
  f.setPixelSize(14);
  setFont(f);

  // Each list is a group holding a checkbox above a tree that takes the spare height.
  auto list_box = [&](QGroupBox*& group, QCheckBox*& check, QTreeWidget*& view, const QString& text) {
    group = new QGroupBox(this);
    check = new QCheckBox(text, group);
    view = new QTreeWidget(group);
    view->setHeaderHidden(true);
    view->setColumnCount(1);
    auto* l = new QVBoxLayout(group);
    l->addWidget(check);
    l->addWidget(view, 1);
  };
  list_box(GroupList1, List1, Tree1, LinkQ(ll::TesterList1));
  list_box(GroupList2, List2, Tree2, LinkQ(ll::TesterList2));

  GroupFaza = new QGroupBox(LinkQ(ll::TesterPhases), this);
  BoxFazaA = new QCheckBox(LinkQ(TesterPhaseCaption(0)), GroupFaza);
  BoxFazaB = new QCheckBox(LinkQ(TesterPhaseCaption(1)), GroupFaza);
  BoxFazaC = new QCheckBox(LinkQ(TesterPhaseCaption(2)), GroupFaza);
  auto* phases = new QHBoxLayout(GroupFaza);
  for (QCheckBox* b : {BoxFazaA, BoxFazaB, BoxFazaC}) phases->addWidget(b);
  phases->addStretch(1);

  BuildReport = new QPushButton(LinkQ(ll::TesterBuild), this);
  BuildReport->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  BuildReport->setMinimumHeight(40);

  auto* lists = new QHBoxLayout;
  lists->addWidget(GroupList1);
  lists->addWidget(GroupList2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(GroupFaza, 1);
  bottom->addWidget(BuildReport, 0, Qt::AlignBottom);
  auto* main = new QVBoxLayout(this);
  main->addLayout(lists, 1);
  main->addLayout(bottom);

  // All five boxes start checked. Tag 1 marks the widgets that EnableControls switches during a
  // build.
  for (QCheckBox* b : {List1, List2, BoxFazaA, BoxFazaB, BoxFazaC}) b->setChecked(true);
  for (QWidget* w :
       std::initializer_list<QWidget*>{Tree1, Tree2, List1, List2, BoxFazaA, BoxFazaB, BoxFazaC, BuildReport})
    w->setProperty("Tag", 1);
  // Qt scales to the screen's pixel density itself.
  setFixedSize(864, 636);

  // The reading window's nodes, the first selected.
  view1_ = std::make_unique<TLinkTreeView>(Tree1);
  view2_ = std::make_unique<TLinkTreeView>(Tree2);
  // Both views show the same tree, each with its first top-level item made current.
  for (const auto& [view, widget] : {std::pair{view1_.get(), Tree1}, std::pair{view2_.get(), Tree2}}) {
    view->Show(tree);
    widget->setCurrentItem(widget->topLevelItem(0));
  }
  connect(BuildReport, &QPushButton::clicked, this, [this] { BuildReportClick(); });
}

TFormVornTecterReport::~TFormVornTecterReport() = default;

// 1 picks the first list; any other number picks the second.
TLinkNode* TFormVornTecterReport::SelectedNode(int list) const {
  return list == 1 ? view1_->NodeOf(Tree1->currentItem()) : view2_->NodeOf(Tree2->currentItem());
}

QTreeWidgetItem* TFormVornTecterReport::ItemOf(int list, const TLinkNode* node) const {
  return (list == 1 ? view1_ : view2_)->ItemOf(node);
}

// findChildren searches recursively, so the widgets inside the group boxes are found too.
void TFormVornTecterReport::EnableControls(bool on) {
  for (QWidget* w : findChildren<QWidget*>())
    if (w->property("Tag").toInt() == 1) w->setEnabled(on);
}

void TFormVornTecterReport::BuildReportClick() {
  TTesterChoice choice;
  choice.Phase[0] = BoxFazaA->isChecked();
  choice.Phase[1] = BoxFazaB->isChecked();
  choice.Phase[2] = BoxFazaC->isChecked();
  const bool use1 = List1->isChecked(), use2 = List2->isChecked();
  TLinkNode* node1 = SelectedNode(1);
  TLinkNode* node2 = SelectedNode(2);
  const TLinkImportFunc saved = LinkParams.Import;
  LinkParams.Import = nullptr;  // the downloads only write files
  EnableControls(false);
  bool port_opened = false;
  // The destructor runs on every return below, including each Say. It puts Import back, closes the
  // port only if this build still holds it open, and enables the controls again.
  struct TFinally {
    std::function<void()> f;
    ~TFinally() { f(); }
  } restore{[&] {
    LinkParams.Import = saved;
    if (port_opened && LinkObj()) LinkObj()->ClosePort();
    EnableControls(true);
  }};

  const int kind1 = ReportKind(node1), kind2 = ReportKind(node2);
  // Checks go in order: a list must be checked, two checked lists must hold the same kind, and
  // each checked list must be reportable. For example, with both lists checked and kinds 26 and
  // 27, the kinds-differ message wins.
  if (!use1 && !use2) return Say(ll::TesterNoList);
  if (use1 && use2 && node1 && node2 && node1->Kind() != node2->Kind()) return Say(ll::TesterKindsDiffer);
  if (use1 && kind1 < 0) return Say(ll::TesterBadList1);
  if (use2 && kind2 < 0) return Say(ll::TesterBadList2);

  TLink* link = LinkObj();
  // The port must answer 1 to count as opened.
  if (!link || link->OpenPort() != 1) return Say(ll::TesterNoLink);
  port_opened = true;

  TTesterSet sets[2];
  for (int list = 0; list < 2; ++list) {
    if (!(list == 0 ? use1 : use2)) continue;
    std::string file;
    // A download function that is empty counts as a failed download with -1; only 1 passes.
    const std::int32_t r = download_ ? download_(*(list == 0 ? node1 : node2), file) : -1;
    if (r != 1) return Say(list == 0 ? ll::TesterReadList1 : ll::TesterReadList2);
    std::string why;
    // The parser's reason is inserted into the list's parse-error text.
    if (!ParseTesterFile(file, sets[list], &why))
      return Say(FormatLinkText(list == 0 ? ll::TesterParseList1 : ll::TesterParseList2, {why}));
  }
  // The port is closed before the workbook is written, and the flag is cleared so the restore step
  // does not close it again.
  link->ClosePort();
  port_opened = false;
  // The kind comes from list 1 when it is checked and otherwise from list 2; the earlier check
  // keeps the two equal when both are used.
  choice.Kind = use1 ? kind1 : kind2;
  choice.Set1 = use1 ? &sets[0] : nullptr;
  choice.Set2 = use2 ? &sets[1] : nullptr;

  TTesterSheetHost& host = TesterSheetHost();
  const std::filesystem::path folder = host.ReportsFolder();
  std::error_code ec;
  // The error_code form does not throw; a folder that cannot be made shows up as a failure of
  // WriteTesterReport.
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path written;
  std::string message;
  // Any result other than 1 shows the writer's message as an error, and a non-empty message after
  // success is shown as information.
  if (WriteTesterReport(host.TemplatesFolder(), folder, choice, &written, &message) != 1) return Say(message);
  if (!message.empty()) LinkMessageBox(message, lmtInformation, mbOK);
  // A workbook no program takes stays written: where it is, and its folder on request;
  // a folder that does not open either is said.
  if (host.Open(written) || LinkMessageBox(FormatLinkText(ll::TesterNotOpened, {Utf8ToCp1251(written.string())}),
                                           lmtConfirmation, mbYes | mbNo) != mrYes)
    return;
  const std::string where = Utf8ToCp1251(written.parent_path().string());
  if (!host.OpenFolder(written.parent_path())) Say(FormatLinkText(ll::TesterFolderNotOpened, {where}));
}

void OpenTesterReport(TLinkTree& tree, const TTesterDownload& download, QWidget* parent) {
  // Without a parent the active window is used; the form lives on the stack until exec returns.
  TFormVornTecterReport form(tree, download, parent ? parent : QApplication::activeWindow());
  form.exec();
}

}  // namespace tarnel::linklib
