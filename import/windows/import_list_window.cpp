/*
 * Shows import records one per line in an MDI child that can be dragged from, and offers
 * TQtImportServices, which hands each import request to its dialog function and creates these
 * lists. TZLForm owns its collector. The line texts come separately, and Record(line) takes the
 * record at the same index, so lines and records must match in count and order. When a drag
 * starts, the form registers itself with SetDragSourceForm, so the drop side can ask it through
 * TImportList for the selected lines and records. Each form also takes a slot in MDIHeightDeltas
 * at its creation-order index on its first resize and gives it back when destroyed.
 */
#include "import/windows/import_list_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QResizeEvent>

#include "import/drasso_quenby.h"
#include "import/link/windows/link_dialogs.h"
#include "import/link_importers.h"
#include "import/link_run.h"
#include "import/windows/belvar_dialog.h"
#include "import/windows/collector_dialog.h"
#include "plantdb/lang_texts.h"

namespace tarnel {

TImportListBox::TImportListBox(TZLForm* form, QWidget* parent) : QListWidget(parent), form_(form) {
  // Ctrl and Shift select several lines, and the list can only be dragged from, never dropped on.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  QFont f = font();
  // An 18 px font on uniform rows of 24 px, set per item in the form's constructor.
  f.setPixelSize(18);
  setFont(f);
  setUniformItemSizes(true);
}

void TImportListBox::startDrag(Qt::DropActions actions) {
  // Registered before the base class starts the drag, so the drop target can reach this form
  // during it.
  SetDragSourceForm(form_);
  QListWidget::startDrag(actions);
}

TZLForm::TZLForm(std::unique_ptr<TImportCollector> collector, const std::vector<std::string>& lines, QWidget* parent)
    : QMdiSubWindow(parent), import_form_(std::move(collector)) {
  setObjectName(QStringLiteral("ZLForm"));
  // Closing frees the form, and with it the collector it owns.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(80, 80);
  IZLB = new TImportListBox(this, this);
  IZLB->setObjectName(QStringLiteral("IZLB"));
  setWidget(IZLB);
  setWindowTitle(LinkQ(LangText(17, 87)));
  for (const std::string& l : lines) {
    auto* item = new QListWidgetItem(LinkQ(l), IZLB);
    item->setSizeHint(QSize(0, 24));
  }
}

TZLForm::~TZLForm() {
  // A form removes only a slot it inserted itself, at its current creation-order index.
  if (slot_taken_) {
    const int i = ChildIndex();
    if (i >= 0 && i < static_cast<int>(MDIHeightDeltas.size())) MDIHeightDeltas.erase(MDIHeightDeltas.begin() + i);
  }
}

int TZLForm::ChildIndex() const {
  QMdiArea* area = mdiArea();
  // -1 while the form is not in an MDI area.
  return area ? static_cast<int>(area->subWindowList(QMdiArea::CreationOrder).indexOf(const_cast<TZLForm*>(this))) : -1;
}

void TZLForm::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  // The area is known only after addSubWindow, which follows the constructor, so the slot is taken
  // on the first resize instead. The index is limited to the vector's size: index 3 with two
  // entries appends at 2. Without an area the chance is dropped for good.
  if (slot_pending_) {
    const int i = ChildIndex();
    if (i >= 0) {
      MDIHeightDeltas.insert(
          MDIHeightDeltas.begin() + std::min<std::size_t>(static_cast<std::size_t>(i), MDIHeightDeltas.size()), 0);
      slot_taken_ = true;
    }
    slot_pending_ = false;
  }
  // Only for a normal-state child and a main window other than the form itself.
  if (!isMinimized() && !isMaximized())
    if (QWidget* main = mdiArea() ? mdiArea()->window() : nullptr; main && main != this) {
      // The frame's resize handler applies what is pending for its children.
      QResizeEvent ev(main->size(), main->size());
      QCoreApplication::sendEvent(main, &ev);
    }
}

void TZLForm::closeEvent(QCloseEvent* e) {
  // A maximized child is restored before closing so the area is not left in maximized mode.
  if (isMaximized()) showNormal();
  QMdiSubWindow::closeEvent(e);
}

// Accepting the event shows no menu and keeps it from reaching the parent.
void TZLForm::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

int TZLForm::LineCount() const { return IZLB->count(); }

std::vector<int> TZLForm::SelectedLines() const {
  std::vector<int> out;
  for (int i = 0; i < IZLB->count(); ++i)
    if (IZLB->item(i)->isSelected()) out.push_back(i);
  return out;
}

const TImportRecord& TZLForm::Record(int line) const {
  // at() throws std::out_of_range for a line with no record.
  return import_form_->Records.at(static_cast<std::size_t>(line));
}

void TZLForm::DeselectLine(int line) {
  // An out-of-range line has no item and is ignored.
  if (QListWidgetItem* item = IZLB->item(line)) item->setSelected(false);
}

std::unique_ptr<TImportCollector> TQtImportServices::CreateCollector() { return std::make_unique<TImportCollector>(); }

int TQtImportServices::ImportFromLinkDevices(const std::string& dir, TImportCollector& collector) {
  return tarnel::ImportFromLinkDevices(dir, collector);
}

bool TQtImportServices::ShowCollector(TImportCollector& collector) {
  // The active window may be null, in which case the dialog has no parent.
  return tarnel::ShowCollector(collector, QApplication::activeWindow());
}

bool TQtImportServices::ImportFromDrassoQuenby(TImportCollector& collector) {
  return tarnel::ImportFromDrassoQuenby(collector);
}

bool TQtImportServices::ImportFromBelvar(const std::string& dir, TImportCollector& collector) {
  return tarnel::ImportFromBelvar(dir, collector, QApplication::activeWindow());
}

QWidget* TQtImportServices::CreateImportList(QWidget* mdi_area, std::unique_ptr<TImportCollector> collector,
                                             const std::vector<std::string>& lines) {
  auto* form = new TZLForm(std::move(collector), lines);
  // The icon is set only when the program has given one.
  if (!WindowIcon.isNull()) form->setWindowIcon(WindowIcon);
  // When mdi_area is not a QMdiArea, the form is shown without being added to one.
  if (auto* area = qobject_cast<QMdiArea*>(mdi_area)) area->addSubWindow(form);
  form->show();
  return form;
}

}  // namespace tarnel
