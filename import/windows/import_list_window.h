#pragma once
// The import list: an MDI child with one line per import record, several lines
// selectable, dragged onto the plant tree; it keeps the collector it shows and frees
// it with itself. And the import services the tree window calls.
#include <QIcon>
#include <QListWidget>
#include <QMdiSubWindow>
#include <memory>

#include "import/import_services.h"

namespace tarnel {

class TZLForm;

class TImportListBox : public QListWidget {
 public:
  TImportListBox(TZLForm* form, QWidget* parent);

 protected:
  void startDrag(Qt::DropActions actions) override;

 private:
  TZLForm* form_;
};

class TZLForm : public QMdiSubWindow, public TImportList {
 public:
  TZLForm(std::unique_ptr<TImportCollector> collector, const std::vector<std::string>& lines,
          QWidget* parent = nullptr);
  ~TZLForm() override;

  TImportListBox* IZLB;

  // TImportList
  int LineCount() const override;
  std::vector<int> SelectedLines() const override;
  const TImportRecord& Record(int line) const override;
  void DeselectLine(int line) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  int ChildIndex() const;
  std::unique_ptr<TImportCollector> import_form_;
  bool slot_pending_ = true;
  bool slot_taken_ = false;
};

class TQtImportServices : public TImportServices {
 public:
  std::unique_ptr<TImportCollector> CreateCollector() override;
  bool Offers(int tag) const override { return tag >= 0 && tag <= 4 && tag != 1; }
  bool ShowCollector(TImportCollector& collector) override;
  bool ImportFromDrassoQuenby(TImportCollector& collector) override;
  int ImportFromLinkDevices(const std::string& dir, TImportCollector& collector) override;
  bool ImportFromBelvar(const std::string& dir, TImportCollector& collector) override;
  QWidget* CreateImportList(QWidget* mdi_area, std::unique_ptr<TImportCollector> collector,
                            const std::vector<std::string>& lines) override;

  // The program's icon, which the import lists show.
  QIcon WindowIcon;
};

}  // namespace tarnel
