/*
 * Shows the parameter graphs of a machine's measurements in a modal dialog. The dialog only lays
 * out widgets; every command goes to the TParamGraphModel built with the form, and Sync then
 * copies the model's graph lines and button states back into the widgets. Each chart sits in a
 * TGraphPanel inside a scroll area, and the model draws through the TQtGraphChart adapter that
 * NewGraphPanel returns. Panels are tiled by ArrangePanels, resized by dragging their border and
 * zoomed by a click on a chart title. Parameters are dragged from the tree onto graph lines, and
 * the drop offsets are measured in the graph list's font. The chart size and the window placement
 * are kept in one ini section, and syncing_ stops the list signals from reaching the model while
 * the form itself changes the lists.
 */
#include "workspace/windows/param_graph_window.h"
#include "workspace/program_state.h"
#include "workspace/windows/tree_clicks.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "plantdb/agregat.h"
#include "plantdb/date_key.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "widgets/chart.h"
#include "workspace/windows/window_placement.h"

namespace tarnel {
namespace {

// The one ini section for both the stored chart size and the window placement.
constexpr const char* kSection = "Parameters";
// The role that holds the address of the TParamTreeNode behind a tree item. That address points
// into tree_nodes_, so the vector must not be replaced or grown while the items exist.
constexpr int kNodeRole = Qt::UserRole + 1;

QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

// Opens the ini file in the program directory again on each call; reads and writes are not shared
// between calls.
TIniFile MainIni() { return TIniFile(std::filesystem::path(ProgramDir) / kIniFileName); }

// The label formatter passed to date axes, in the language's short date format.
QString DateText(double day) { return AnsiToQString(FormatDateValue(day, LangShortDateFormat)); }

// Draws a graph's picture on a chart of the chart layer.
class TQtGraphChart : public TGraphChart {
 public:
  explicit TQtGraphChart(TChart* chart) : chart_(chart) {}
  // Replaces every series on each call. A series is blue only when asked for; any other colour
  // shows as dark green.
  void ShowPicture(const TGraphPicture& p) override {
    chart_->RemoveAllSeries();
    chart_->SetTitle(AnsiToQString(p.Title));
    chart_->SetAxisTitle(TChartAxis::Bottom, AnsiToQString(p.BottomTitle));
    chart_->SetAxisTitle(TChartAxis::Left, AnsiToQString(p.LeftTitle));
    bool x_dates = false, y_dates = false;
    for (const TGraphSeries& s : p.Series) {
      const int k = chart_->AddLineSeries(s.Color == TSeriesColor::Blue ? QColor(Qt::blue) : QColor(Qt::darkGreen));
      chart_->SetLineVisible(k, s.Line);
      if (s.Crosses) chart_->SetPointStyle(k, TPointStyle::DiagCross, 3);
      // Only as many points as the shorter of X and Y are added; with 5 X values and 3 Y values,
      // the series gets 3 points.
      for (std::size_t i = 0; i < s.X.size() && i < s.Y.size(); ++i) chart_->AddPoint(k, s.X[i], s.Y[i]);
      x_dates = x_dates || s.XDates;
      y_dates = y_dates || s.YDates;
    }
    // An axis shows dates if any series asks for it, so one series with XDates turns the whole
    // bottom axis into dates.
    chart_->SetAxisDateValues(TChartAxis::Bottom, x_dates, DateText);
    chart_->SetAxisDateValues(TChartAxis::Left, y_dates, DateText);
    chart_->Redraw();
  }
  void Repaint() override { chart_->Repaint(); }

 private:
  TChart* chart_;
};

}  // namespace

// A graph's panel: a bevelled frame around its chart; its own border takes the
// presses that resize the panels.
class TGraphPanel : public QFrame {
 public:
  // The panel shows the size-all cursor while its chart shows the arrow, so the resize cursor
  // appears only on the frame and the 4-pixel margin.
  TGraphPanel(TBFTPGForm* form, QWidget* parent) : QFrame(parent), form_(form) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setCursor(Qt::SizeAllCursor);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    chart_ = new TChart(this);
    chart_->setCursor(Qt::ArrowCursor);
    l->addWidget(chart_);
    adapter_ = std::make_unique<TQtGraphChart>(chart_);
  }
  TChart* Chart() const { return chart_; }
  TGraphChart* Adapter() const { return adapter_.get(); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Global positions are passed so that drag deltas stay correct while the panel resizes under
    // the cursor.
    if (e->button() == Qt::LeftButton) form_->PanelPressed(this, e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Passes whether the left button is still held, so PanelMoved can end a drag whose release it
    // never saw.
    form_->PanelMoved(this, e->globalPosition().toPoint(), (e->buttons() & Qt::LeftButton) != 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->PanelReleased(this);
  }

 private:
  TBFTPGForm* form_;
  TChart* chart_;
  std::unique_ptr<TQtGraphChart> adapter_;
};

// Build must come before SetCaptions and ReadPlacement, which touch its widgets. The model is
// opened only after the widgets exist, so its measurement lines, tree and buttons can be shown at
// once.
TBFTPGForm::TBFTPGForm(TMachine* machine, std::vector<TZamer*> zamers, int mode, QWidget* parent)
    : QDialog(parent), model_(*this) {
  setObjectName(QStringLiteral("TBFTPGForm"));
  setSizeGripEnabled(true);
  setMinimumSize(600, 305);
  Build();
  SetCaptions();
  ReadPlacement();
  model_.Open(machine, std::move(zamers), mode);
  for (const std::string& line : model_.MeasurementLines()) zamer_list_->addItem(AnsiToQString(line));
  FillTree();
  model_.UpdateButtons();
  Sync();
}

TBFTPGForm::~TBFTPGForm() = default;

void TBFTPGForm::Build() {
  auto* grid = new QGridLayout(this);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBox1"));
  box_ = new QWidget;
  scroll_->setWidget(box_);
  // The box is not resized with the view; ArrangePanels gives it the bounds of the panels, so the
  // scroll area can scroll over them.
  scroll_->setWidgetResizable(false);
  // Resizes of the viewport reach eventFilter, which tiles the panels again to the new width.
  scroll_->viewport()->installEventFilter(this);
  grid->addWidget(scroll_, 0, 0);

  auto* right = new QVBoxLayout;
  // Each button runs its model handler through Run, so Sync follows every command.
  auto button = [this](QGroupBox* g, const char* name, void (TParamGraphModel::*h)()) {
    auto* b = new QPushButton(g);
    b->setObjectName(QLatin1String(name));
    g->layout()->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, h] { Run(h); });
    return b;
  };
  auto group = [this, right](const char* name) {
    auto* g = new QGroupBox(this);
    g->setObjectName(QLatin1String(name));
    new QVBoxLayout(g);
    right->addWidget(g);
    return g;
  };
  graphics_group_ = group("GraphicsGroup");
  make_ = button(graphics_group_, "MakeBtn", &TParamGraphModel::MakeBtnClick);
  print_ = button(graphics_group_, "PrintBtn", &TParamGraphModel::PrintBtnClick);
  formir_group_ = group("FormirGroup");
  add_ = button(formir_group_, "AddBtn", &TParamGraphModel::AddBtnClick);
  kpd_ = button(formir_group_, "KPDBtn", &TParamGraphModel::KPDBtnClick);
  del_ = button(formir_group_, "DelBtn", &TParamGraphModel::DelBtnClick);
  shablon_group_ = group("ShablonGroup");
  load_ = button(shablon_group_, "LoadBtn", &TParamGraphModel::LoadBtnClick);
  save_ = button(shablon_group_, "SaveBtn", &TParamGraphModel::SaveBtnClick);
  del_sh_ = button(shablon_group_, "DelShBtn", &TParamGraphModel::DelShBtnClick);
  right->addStretch(1);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("CloseBtn"));
  // Close accepts the dialog; done() then stores the placement.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(close_);
  grid->addLayout(right, 0, 1, 2, 1);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  auto* row = new QHBoxLayout(panel1);
  row->setContentsMargins(0, 0, 0, 0);
  // Puts a label over a list in one column. The stretches 3, 4 and 6 share the row between the
  // graph list, the measurements and the tree.
  auto column = [row, panel1](QLabel*& label, QWidget* list, int stretch) {
    auto* c = new QVBoxLayout;
    label = new QLabel(panel1);
    c->addWidget(label);
    c->addWidget(list);
    row->addLayout(c, stretch);
  };
  graph_list_ = new QListWidget(panel1);
  graph_list_->setObjectName(QStringLiteral("ListBox2"));
  // Drops are handled in eventFilter on the viewport, not by the list's own drop code, so the
  // list's drop indicator is switched off.
  graph_list_->setAcceptDrops(true);
  graph_list_->viewport()->setAcceptDrops(true);
  graph_list_->setDropIndicatorShown(false);
  graph_list_->viewport()->installEventFilter(this);
  // A monospaced font. Drop offsets are measured with its metrics, so changing the font moves
  // where a drop lands within a line.
  QFont mono = graph_list_->font();
  mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
  graph_list_->setFont(mono);
  zamer_list_ = new QListWidget(panel1);
  zamer_list_->setObjectName(QStringLiteral("ListBox1"));
  tree_ = new QTreeWidget(panel1);
  tree_->setObjectName(QStringLiteral("TV"));
  tree_->setHeaderHidden(true);
  tree_->setDragEnabled(true);
  tree_->setDragDropMode(QAbstractItemView::DragOnly);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  TTreeClicks::TActions clicks;
  clicks.Build = false;
  clicks.HotTrack = [] { return InWebStyle; };  // as the plant tree's
  new TTreeClicks(tree_, nullptr, std::move(clicks));
  // The tree takes the widest share, its roots and their nodes whole at the default
  // size; a longer leaf is scrolled to, never cut.
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree_->setTextElideMode(Qt::ElideNone);
  column(label1_, graph_list_, 3);
  column(label2_, zamer_list_, 4);
  column(label3_, tree_, 6);
  // The lists keep a fixed height; row stretch 0 gives all extra height to the charts.
  panel1->setFixedHeight(170);
  grid->addWidget(panel1, 1, 0);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 1);

  connect(graph_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Ignores row changes made by Sync, so setting the current row does not feed back into the
    // model.
    if (syncing_) return;
    model_.SelectLine(row);
    Sync();
  });
  connect(zamer_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (syncing_) return;
    // A measurement click does not call Sync; the model's answer arrives through
    // SelectMeasurementLine or later commands.
    model_.MeasurementClicked(row);
  });
}

void TBFTPGForm::SetCaptions() {
  setWindowTitle(Txt(20, 0));
  label1_->setText(Txt(20, 1));
  label2_->setText(Txt(20, 2));
  label3_->setText(Txt(20, 3));
  graphics_group_->setTitle(Txt(20, 4));
  make_->setText(Txt(20, 5));
  print_->setText(Txt(20, 6));
  formir_group_->setTitle(Txt(20, 7));
  add_->setText(Txt(20, 8));
  kpd_->setText(Txt(20, 9));
  del_->setText(Txt(20, 10));
  shablon_group_->setTitle(Txt(20, 11));
  load_->setText(Txt(20, 12));
  save_->setText(Txt(20, 13));
  del_sh_->setText(Txt(20, 14));
  close_->setText(Txt(2, 0));
  SetHelpContext(this, 21);
}

void TBFTPGForm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // On a screen 480 pixels high the window starts at its top, as the foundation window does.
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    if (const QScreen* s = screen(); s && s->geometry().height() == 480) move(x(), 0);
}

void TBFTPGForm::FillTree() {
  // tree_nodes_ keeps the nodes alive for the item data pointers. The lambda is a std::function so
  // that it can call itself for the children.
  tree_nodes_ = model_.ParamTree();
  std::function<void(const TParamTreeNode&, QTreeWidgetItem*)> add = [&](const TParamTreeNode& n,
                                                                         QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, AnsiToQString(n.Text));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&n)));
    // Only parameters are dragged.
    if (!n.Children.empty()) item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    for (const TParamTreeNode& c : n.Children) add(c, item);
  };
  for (const TParamTreeNode& r : tree_nodes_) add(r, nullptr);
}

void TBFTPGForm::Run(void (TParamGraphModel::*handler)()) {
  (model_.*handler)();
  Sync();
}

// Trims surplus rows from the end, rewrites only the texts that changed and appends any missing
// rows. With 5 rows and 3 model lines, rows 4 and 5 are deleted and rows 1 to 3 are compared.
void TBFTPGForm::Sync() {
  // The guard covers setCurrentRow below, whose signal would otherwise call SelectLine again.
  syncing_ = true;
  const auto& lines = model_.Lines();
  while (graph_list_->count() > static_cast<int>(lines.size())) delete graph_list_->takeItem(graph_list_->count() - 1);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const QString t = AnsiToQString(lines[static_cast<std::size_t>(i)]);
    if (i < graph_list_->count()) {
      if (graph_list_->item(i)->text() != t) graph_list_->item(i)->setText(t);
    } else {
      graph_list_->addItem(t);
    }
  }
  graph_list_->setCurrentRow(model_.SelectedLine());
  const TParamGraphButtons& b = model_.Buttons();
  load_->setEnabled(b.Load);
  del_sh_->setEnabled(b.DelSh);
  add_->setEnabled(b.Add);
  save_->setEnabled(b.Save);
  make_->setEnabled(b.Make);
  print_->setEnabled(b.Print);
  del_->setEnabled(b.Del);
  syncing_ = false;
}

// Returns nullptr for an index out of range rather than failing.
QWidget* TBFTPGForm::Panel(int i) const {
  return i >= 0 && i < static_cast<int>(panels_.size()) ? panels_[static_cast<std::size_t>(i)] : nullptr;
}

// Looks a button up by the object name set in Build, such as "MakeBtn".
QPushButton* TBFTPGForm::Button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }

int TBFTPGForm::PanelIndex(const TGraphPanel* p) const {
  const auto it = std::find(panels_.begin(), panels_.end(), p);
  // Returns -1 for a panel no longer in panels_, for example one already deleted.
  return it == panels_.end() ? -1 : static_cast<int>(it - panels_.begin());
}

QSize TBFTPGForm::StoredChartSize() const {
  const TIniFile ini = MainIni();
  // Defaults to 400 by 300, with each side at least 50; a stored width of 20 reads back as 50.
  return {std::max(ReadScreenValue(ini, kSection, "ChartWidth", 400), 50),
          std::max(ReadScreenValue(ini, kSection, "ChartHeight", 300), 50)};
}

void TBFTPGForm::StoreChartSize(int w, int h) {
  TIniFile ini = MainIni();
  ini.WriteInteger(kSection, "ChartWidth", w);
  ini.WriteInteger(kSection, "ChartHeight", h);
}

TGraphChart* TBFTPGForm::NewGraphPanel() {
  auto* p = new TGraphPanel(this, box_);
  // A new panel takes the first panel's size so that all panels match; only the first panel takes
  // the stored size.
  p->resize(panels_.empty() ? StoredChartSize() : panels_.front()->size());
  TChart* chart = p->Chart();
  chart->SetTitleStyle({palette().color(QPalette::Active, QPalette::Highlight),
                        palette().color(QPalette::Active, QPalette::HighlightedText),
                        palette().color(QPalette::Active, QPalette::Highlight), true, 1});
  // Each callback looks up the panel's index again when it runs, because deletions shift the
  // indexes. A title hit toggles the zoom.
  chart->MouseDown = [this, p](TChart& c, Qt::MouseButton, const QPoint& pos) {
    if (c.TitleHit(pos)) ChartTitleClicked(PanelIndex(p));
  };
  chart->ClickSeries = [this, p](TChart& c, int series, int index, const QPoint& pos) {
    const int i = PanelIndex(p);
    if (i < 0 || i >= model_.GraphCount()) return;
    // Hands the model a way to get the pixel x of point k of series 0, to compare with the click.
    model_.Graph(i).ChartClickSeries(series, index, pos.x(), [&c](int k) { return c.XToPixel(c.XValue(0, k)); });
  };
  chart->AfterDraw = [this, p](TChart& c, QPainter& painter) {
    const int i = PanelIndex(p);
    if (i < 0 || i >= model_.GraphCount()) return;
    const TChartMapping m = c.Mapping();
    // The model returns its crosshair in data values for the shown axis ranges; it is drawn in red
    // across the plot area.
    const TCrosshair h = model_.Graph(i).ChartAfterDraw({m.Bottom.Min, m.Bottom.Max}, {m.Left.Min, m.Left.Max});
    painter.setPen(QPen(Qt::red));
    if (h.Horizontal) {
      const double y = m.Left.ToPixel(h.Y);
      painter.drawLine(QPointF(m.Bottom.PixelMin, y), QPointF(m.Bottom.PixelMax, y));
    }
    if (h.Vertical) {
      const double x = m.Bottom.ToPixel(h.X);
      painter.drawLine(QPointF(x, m.Left.PixelMax), QPointF(x, m.Left.PixelMin));
    }
  };
  // A panel added during a zoom stays hidden, so the zoomed chart remains alone.
  p->setVisible(!zoomed_);
  panels_.push_back(p);
  return p->Adapter();
}

void TBFTPGForm::DeleteGraphPanel(int index) {
  // The index is not checked. drag_panel_ is cleared so that later mouse moves do not touch the
  // deleted panel, and no rearranging is done here.
  TGraphPanel* p = panels_[static_cast<std::size_t>(index)];
  panels_.erase(panels_.begin() + index);
  if (drag_panel_ == p) drag_panel_ = nullptr;
  delete p;
}

void TBFTPGForm::ArrangePanels() {
  // With no panels the box shrinks to nothing. While zoomed the layout is left untouched, and the
  // zoomed panel is not refitted to a new viewport size.
  if (panels_.empty()) {
    box_->resize(0, 0);
    return;
  }
  if (zoomed_) return;
  const QSize s = panels_.front()->size();
  const int width = scroll_->viewport()->width();
  const auto places = ArrangeGraphPanels(static_cast<int>(panels_.size()), s.width(), s.height(), width);
  QRect all;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i]->move(places[i].Left, places[i].Top);
    all |= panels_[i]->geometry();
  }
  // QRect right and bottom are inclusive: a panel at 0,0 of 400 by 300 gives right 399, so the box
  // is 400 wide.
  box_->resize(std::max(all.right() + 1, 1), std::max(all.bottom() + 1, 1));
  scroll_->ensureWidgetVisible(panels_.front(), 0, 0);
}

void TBFTPGForm::SelectMeasurementLine(int index) {
  // The guard keeps this selection from calling the model's MeasurementClicked.
  syncing_ = true;
  zamer_list_->setCurrentRow(index);
  syncing_ = false;
}

QString TBFTPGForm::TemplateFilter() {
  // Offers the .das templates first, then all files.
  return AnsiToQString(FileFilterEntry(LangText(20, 19), "*.das") + ";;" + FileFilterEntry(LangText(20, 20), "*"));
}

std::optional<std::filesystem::path> TBFTPGForm::OpenTemplateDialog(const std::string& title) {
  // A FileDialog hook, when set, replaces the Qt dialog; false asks to open, true to save.
  // Cancelling gives nullopt.
  if (FileDialog) return FileDialog(false, title);
  const QString f =
      QFileDialog::getOpenFileName(this, AnsiToQString(title), QString::fromStdString(ProgramDir), TemplateFilter());
  if (f.isEmpty()) return std::nullopt;
  return std::filesystem::path(f.toStdString());
}

std::optional<std::filesystem::path> TBFTPGForm::SaveTemplateDialog(const std::string& title) {
  if (FileDialog) return FileDialog(true, title);
  QFileDialog d(this, AnsiToQString(title), QString::fromStdString(ProgramDir), TemplateFilter());
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix(QStringLiteral("das"));
  // The overwrite question is the view's own.
  d.setOption(QFileDialog::DontConfirmOverwrite);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(d.selectedFiles().front().toStdString());
}

void TBFTPGForm::ChartTitleClicked(int i) {
  if (i < 0 || i >= static_cast<int>(panels_.size())) return;
  // Zooming in stores the panel's size and then fills the viewport with that panel alone. Zooming
  // out gives every panel the stored size back and tiles them again.
  zoomed_ = !zoomed_;
  if (zoomed_) {
    TGraphPanel* p = panels_[static_cast<std::size_t>(i)];
    StoreChartSize(p->width(), p->height());
    for (TGraphPanel* o : panels_) o->setVisible(o == p);
    p->setGeometry(0, 0, scroll_->viewport()->width(), scroll_->viewport()->height());
    box_->resize(scroll_->viewport()->size());
    return;
  }
  const QSize s = StoredChartSize();
  for (TGraphPanel* o : panels_) {
    o->resize(s);
    o->show();
  }
  ArrangePanels();
}

void TBFTPGForm::PanelPressed(TGraphPanel* panel, const QPoint& global) {
  // Border presses are ignored while zoomed, so the zoomed panel cannot be resized.
  if (zoomed_) return;
  drag_panel_ = panel;
  drag_from_ = global;
}

void TBFTPGForm::PanelMoved(TGraphPanel* panel, const QPoint& global, bool left_held) {
  (void)panel;
  if (!drag_panel_) return;
  if (!left_held) {
    drag_panel_ = nullptr;
    return;
  }
  // Each move adds the delta since the last event. A press at 100,100 followed by a move to 110,95
  // adds 10 to the width and takes 5 from the height, if PanelSideMayChange allows. Sides stay at
  // least 1, and the size is stored at once.
  const QPoint d = global - drag_from_;
  drag_from_ = global;
  QSize s = drag_panel_->size();
  if (PanelSideMayChange(s.width(), d.x(), scroll_->viewport()->width())) s.setWidth(std::max(s.width() + d.x(), 1));
  if (PanelSideMayChange(s.height(), d.y(), scroll_->viewport()->height()))
    s.setHeight(std::max(s.height() + d.y(), 1));
  drag_panel_->resize(s);
  StoreChartSize(s.width(), s.height());
}

void TBFTPGForm::PanelReleased(TGraphPanel* panel) {
  (void)panel;
  if (!drag_panel_) return;
  // On release every other panel takes the dragged panel's size, and then all are tiled again.
  for (TGraphPanel* o : panels_)
    if (o != drag_panel_) o->resize(drag_panel_->size());
  drag_panel_ = nullptr;
  ArrangePanels();
}

const TParamTreeNode* TBFTPGForm::SelectedTreeNode() const {
  // The drop uses the tree's current item as the dragged parameter.
  const QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return nullptr;
  return reinterpret_cast<const TParamTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

int TBFTPGForm::TextStart(int line) const {
  const QListWidgetItem* item = graph_list_->item(line);
  // The text starts 3 pixels into the item's rectangle; a line with no item, such as -1, gives 0.
  return item ? graph_list_->visualItemRect(item).left() + 3 : 0;
}

bool TBFTPGForm::DropOnLine(int line, int x) {
  const QFontMetrics fm(graph_list_->font());
  const TTextWidth width = [&fm](const std::string& s) { return fm.horizontalAdvance(AnsiToQString(s)); };
  const TParamTreeNode* node = SelectedTreeNode();
  // The drop position is made relative to the start of the line's text, in pixels of the list
  // font.
  const int at = x - TextStart(line);
  if (!model_.CanDrop(line, at, width, node)) return false;
  // The node is dereferenced only after the model has accepted it; the line receives the
  // parameter's short name.
  model_.Drop(line, at, width, node->ShortName);
  Sync();
  return true;
}

bool TBFTPGForm::eventFilter(QObject* watched, QEvent* e) {
  // The resize is passed on after tiling, so the viewport still handles it.
  if (watched == scroll_->viewport() && e->type() == QEvent::Resize) {
    ArrangePanels();
    return false;
  }
  // Drag events on the graph list are always consumed, so the list's own drag handling never runs;
  // only drags from tree_ can be accepted.
  if (watched != graph_list_->viewport()) return QDialog::eventFilter(watched, e);
  auto line_at = [this](const QPoint& p) {
    const QListWidgetItem* item = graph_list_->itemAt(p);
    return item ? graph_list_->row(item) : -1;
  };
  switch (e->type()) {
    case QEvent::DragEnter: {
      auto* d = static_cast<QDragEnterEvent*>(e);
      if (d->source() == tree_) d->acceptProposedAction();
      return true;
    }
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(e);
      const QPoint p = d->position().toPoint();
      const int line = line_at(p);
      const QFontMetrics fm(graph_list_->font());
      const TTextWidth width = [&fm](const std::string& s) { return fm.horizontalAdvance(AnsiToQString(s)); };
      // Asked again at each position, so the cursor shows whether a drop would be accepted there.
      if (d->source() == tree_ && model_.CanDrop(line, p.x() - TextStart(line), width, SelectedTreeNode()))
        d->acceptProposedAction();
      else
        d->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      const QPoint p = d->position().toPoint();
      if (d->source() == tree_ && DropOnLine(line_at(p), p.x())) d->acceptProposedAction();
      return true;
    }
    default:
      return QDialog::eventFilter(watched, e);
  }
}

void TBFTPGForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  ArrangePanels();
}

void TBFTPGForm::ReadPlacement() {
  const TIniFile ini = MainIni();
  const TWindowPlacement p = tarnel::ReadPlacement(ini, kSection);
  // With no valid stored placement the window starts at 729 by 527.
  if (!p.Valid()) resize(729, 527);
  PlaceFromStore(*this, placement_, p, false);
}

void TBFTPGForm::SavePlacement() {
  TIniFile ini = MainIni();
  tarnel::WritePlacement(ini, kSection, PlacementOf(*this, placement_));
}

// Every close path, accept or reject, passes through done, so the placement is always stored.
void TBFTPGForm::done(int r) {
  SavePlacement();
  QDialog::done(r);
}

void ShowParamGraphs(TAgregat& machine, std::vector<TZamer*> zamers, int mode, QWidget* parent) {
  // Runs modally; without a parent, the active window is used.
  TBFTPGForm form(&machine, std::move(zamers), mode, parent ? parent : QApplication::activeWindow());
  form.exec();
}

}  // namespace tarnel
