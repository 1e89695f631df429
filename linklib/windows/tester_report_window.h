#pragma once
// The window of the cable tester's report: the instrument's measurement list
// twice (the 1 kV and the 2 kV measurement), the phases to report, and the button
// that downloads both measurements, takes them apart and writes the workbook,
// which the desktop's spreadsheet program then opens.
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {
class TLinkTree;
class TLinkTreeView;
struct TLinkNode;
}  // namespace tarnel

namespace tarnel::linklib {

// Downloads one node of the reading window's tree into a file of the work folder:
// the link result code (1 success) and the file's name. The report clears
// LinkParams.Import for its downloads; the file is meant for the report only and
// must not be handed to an importer.
using TTesterDownload = std::function<std::int32_t(TLinkNode& node, std::string& file_name)>;

class TFormVornTecterReport final : public QDialog {
 public:
  TFormVornTecterReport(TLinkTree& tree, TTesterDownload download, QWidget* parent = nullptr);
  ~TFormVornTecterReport() override;

  // Downloads and takes apart the chosen measurements and writes the workbook.
  void BuildReportClick();
  // The node of a list's current item (list 1 or 2), or null.
  TLinkNode* SelectedNode(int list) const;
  // The item of a node in a list.
  QTreeWidgetItem* ItemOf(int list, const TLinkNode* node) const;

  QGroupBox *GroupList1, *GroupList2, *GroupFaza;
  QTreeWidget *Tree1, *Tree2;
  QCheckBox *List1, *List2, *BoxFazaA, *BoxFazaB, *BoxFazaC;
  QPushButton* BuildReport;

 private:
  // Every control of Tag 1.
  void EnableControls(bool on);
  TTesterDownload download_;
  std::unique_ptr<TLinkTreeView> view1_, view2_;
};

// Creates the window over the tree's nodes, selects the first node of each list,
// shows it modally and frees it. The port is the link object's (LinkObj()).
void OpenTesterReport(TLinkTree& tree, const TTesterDownload& download, QWidget* parent = nullptr);

// Where the report's workbook goes and how it is opened; the desktop's opener
// (platform/windows/desktop_opener.h) by default.
// Tests put their own in place, so that nothing is launched.
struct TTesterSheetHost {
  // The folder of the templates: the host program's.
  std::function<std::filesystem::path()> TemplatesFolder;
  // The folder the workbook is written into.
  std::function<std::filesystem::path()> ReportsFolder;
  // Hands the written workbook to the program for workbooks; false when it cannot
  // (no opener, no such program, or it did not start).
  std::function<bool(const std::filesystem::path&)> Open;
  // Shows the folder of a workbook that no program took; false when it cannot.
  std::function<bool(const std::filesystem::path&)> OpenFolder;
};
// The default host when `host` is empty.
void SetTesterSheetHost(TTesterSheetHost host);
TTesterSheetHost& TesterSheetHost();

}  // namespace tarnel::linklib
