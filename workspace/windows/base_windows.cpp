/*
 * Builds the dialogs for clearing the bases, choosing the language and showing the about box, plus
 * the functions that run them. TClearingForm gathers its widgets into a TClearingInput after every
 * edit and lets ClearingInputOk decide whether OK is enabled. Once it is accepted,
 * RunClearingBases hands CheckedPlants and Options to ClearBasesAfterQuestion, and the form
 * restores and stores its window placement in the ini section "CompressionWnd". TLangForm lists
 * the language libraries of a directory and closes only once the choice has been written to the
 * ini file. TAbout lays out two blocks of TLinkLabel that open their addresses through OpenLink,
 * and a close button whose Ctrl+Alt+F12 opens TAb1.
 */
#include "workspace/windows/base_windows.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zavod.h"
#include "platform/files/inifile.h"
#include "workspace/main_settings.h"
#include "workspace/window_services.h"
#include "workspace/windows/tree_dialogs.h"

namespace tarnel {
namespace {

// Every caption in these dialogs goes through here: text item i of language group g, converted
// from the program's 8-bit encoding.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

// Both the placement of the clearing form and the language choice are stored in this file in the
// program directory.
std::filesystem::path IniPath() { return std::filesystem::path(ProgramDir) / kIniFileName; }

constexpr const char* kClearingSection = "CompressionWnd";

// Check box, label, edit, closing label: the edit 4 pixels after its label, the
// closing label 4 pixels after the edit.
QHBoxLayout* OptionRow(QCheckBox* box, const QString& label, QWidget* edit, const QString& closing) {
  // The spacing of 4 gives both 4-pixel gaps, and the trailing stretch keeps the row packed to the
  // left when the dialog is widened.
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  row->addWidget(box);
  row->addWidget(new QLabel(label));
  row->addWidget(edit);
  row->addWidget(new QLabel(closing));
  row->addStretch();
  return row;
}

}  // namespace

// --- clearing -----------------------------------------------------------------------

TClearingForm::TClearingForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TClearingForm"));
  setWindowTitle(Txt(30, 0));
  SetHelpContext(this, 76);
  setMinimumSize(650, 600);
  auto* layout = new QVBoxLayout(this);
  auto* options = new QGroupBox(Txt(30, 1), this);
  auto* ol = new QVBoxLayout(options);
  // The pairing does not follow the numbering: box3_ goes with date2_ (measurements by date),
  // box4_ with spin_ (by count), and box2_ with date1_ (repairs), as the rows below and Input()
  // show.
  box3_ = new QCheckBox(options);
  box4_ = new QCheckBox(options);
  box2_ = new QCheckBox(options);
  date2_ = NewDateEdit(options);
  date1_ = NewDateEdit(options);
  spin_ = new QSpinBox(options);
  spin_->setRange(0, 99999);
  spin_->setValue(6);
  ol->addLayout(OptionRow(box3_, Txt(30, 2), date2_, Txt(30, 3)));
  ol->addLayout(OptionRow(box4_, Txt(30, 4), spin_, Txt(30, 5)));
  ol->addLayout(OptionRow(box2_, Txt(30, 6), date1_, Txt(30, 7)));
  // Both limit dates start two years back.
  const std::string two_years = YearsAgoDisplay(2);
  SetDateEditText(date1_, two_years);
  SetDateEditText(date2_, two_years);
  layout->addWidget(options);

  auto* plants = new QGroupBox(Txt(30, 8), this);
  auto* pl = new QVBoxLayout(plants);
  all_ = new QRadioButton(Txt(30, 9), plants);
  chosen_ = new QRadioButton(Txt(30, 10), plants);
  // "All plants" starts checked, so the list starts disabled; only the "chosen" button enables it,
  // through the toggle handler below.
  all_->setChecked(true);
  list_ = new QListWidget(plants);
  list_->setEnabled(false);
  pl->addWidget(all_);
  pl->addWidget(chosen_);
  pl->addWidget(list_, 1);
  layout->addWidget(plants, 1);
  ok_ = AddOkCancelButtons(this, layout);
  // The constructor does not call CheckInput, so OK stays disabled until the first change to an
  // option, date, count, list or button.
  ok_->setEnabled(false);

  // Without a global base the list stays empty. Row i of the list is always plants_[i], and
  // CheckedPlants indexes on that.
  if (GlobalBase) plants_ = ClearingPlantList(*GlobalBase);
  for (TZavod* z : plants_) {
    auto* item = new QListWidgetItem(AnsiToQString(z->GetName()), list_);
    // Checkable items make itemChanged fire on each tick, and that signal runs CheckInput.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }

  for (QCheckBox* b : {box2_, box3_, box4_}) connect(b, &QCheckBox::toggled, this, [this] { CheckInput(); });
  // The dates are checked on every edit, not only with the next check mark.
  for (QLineEdit* e : {date1_, date2_}) connect(e, &QLineEdit::textChanged, this, [this] { CheckInput(); });
  connect(spin_, &QSpinBox::valueChanged, this, [this] { CheckInput(); });
  connect(list_, &QListWidget::itemChanged, this, [this] { CheckInput(); });
  for (QRadioButton* r : {all_, chosen_})
    connect(r, &QRadioButton::toggled, this, [this] {
      list_->setEnabled(chosen_->isChecked());
      CheckInput();
    });
  // A stored placement is used only when it is valid, and its size is raised to at least the
  // 650×600 minimum; for example, a stored 500×700 becomes 650×700.
  const TWindowPlacement p = ReadPlacement(TIniFile(IniPath()), kClearingSection);
  if (p.Valid())
    PlaceFromStore(*this, placement_, {p.Left, p.Top, std::max(p.Width, 650), std::max(p.Height, 600)}, true);
}

TClearingForm::~TClearingForm() {
  // The placement is written back each time the form is destroyed, whether it was accepted or
  // cancelled.
  TIniFile ini(IniPath());
  WritePlacement(ini, kClearingSection, PlacementOf(*this, placement_));
}

TClearingInput TClearingForm::Input() const {
  TClearingInput in;
  in.AllPlants = all_->isChecked();
  // Each checked row adds its bool as 0 or 1, so CheckedPlants here is a count, not a list.
  for (int i = 0; i < list_->count(); ++i) in.CheckedPlants += list_->item(i)->checkState() == Qt::Checked;
  in.ZamersByDate = box3_->isChecked();
  in.ZamersByCount = box4_->isChecked();
  in.Remonts = box2_->isChecked();
  // Here the dates are only judged as valid or not; Options() converts them.
  in.ZamerDateValid = IsValidDisplayDate(DateEditText(date2_));
  in.RemontDateValid = IsValidDisplayDate(DateEditText(date1_));
  in.Count = spin_->value();
  return in;
}

void TClearingForm::CheckInput() { ok_->setEnabled(ClearingInputOk(Input())); }

// The check runs again and a failed check keeps the dialog open, so an accept that does not come
// from an enabled OK button cannot skip it.
void TClearingForm::accept() {
  CheckInput();
  if (!ok_->isEnabled()) return;
  // With "all plants" every row is ticked, so the list shows the full choice; CheckedPlants
  // already returns every plant in that case.
  if (all_->isChecked())
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
  QDialog::accept();
}

std::vector<TZavod*> TClearingForm::CheckedPlants() const {
  std::vector<TZavod*> checked;
  for (int i = 0; i < list_->count(); ++i)
    if (all_->isChecked() || list_->item(i)->checkState() == Qt::Checked)
      checked.push_back(plants_[static_cast<std::size_t>(i)]);
  return checked;
}

TClearingOptions TClearingForm::Options() const {
  TClearingOptions o;
  o.ZamersByDate = box3_->isChecked();
  o.ZamersByCount = box4_->isChecked();
  o.Remonts = box2_->isChecked();
  // The conversion assumes CheckInput has passed, so both texts are valid display dates.
  o.ZamerLimit = DisplayTextToDate(DateEditText(date2_));
  o.RemontLimit = DisplayTextToDate(DateEditText(date1_));
  o.KeepCount = spin_->value();
  return o;
}

void RunClearingBases(QWidget* parent) {
  // Without a global base nothing happens, and a cancelled dialog leaves the bases untouched.
  if (!GlobalBase) return;
  TClearingForm form(parent);
  if (form.exec() != QDialog::Accepted) return;
  ClearBasesAfterQuestion(form.CheckedPlants(), form.Options(), GlobalBase->GetView());
}

// --- language -----------------------------------------------------------------------

TLangForm::TLangForm(const std::filesystem::path& dir, const std::filesystem::path& ini_path, QWidget* parent)
    : QDialog(parent), ini_path_(ini_path) {
  setObjectName(QStringLiteral("TLangForm"));
  setWindowTitle(Txt(26, 0));
  auto* layout = new QVBoxLayout(this);
  auto* label1 = new QLabel(Txt(26, 1), this);
  auto* label2 = new QLabel(Txt(26, 2), this);
  auto* label3 = new QLabel(Txt(26, 3), this);
  label3->setWordWrap(true);
  layout->addWidget(label1);
  // Without the second text the third and the list move up into its place.
  if (!LangText(26, 2).empty())
    layout->addWidget(label2);
  else
    label2->hide();
  layout->addWidget(label3);
  list_ = new QListWidget(this);
  layout->addWidget(list_, 1);
  ok_ = AddOkCancelButtons(this, layout);
  ok_->setEnabled(false);
  // Row i of the list stands for languages_[i]; accept() relies on that to pick the file.
  languages_ = FindLanguageLibraries(dir);
  for (const auto& l : languages_) list_->addItem(AnsiToQString(l.Name));
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
  // A double-click acts as OK, but only while OK is enabled, so it too ends in accept().
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (ok_->isEnabled()) ok_->click();
  });
  list_->installEventFilter(this);
  // The size is fixed at least at 360×300, and widened so that the first label plus 26 pixels
  // fits; a label 400 wide gives 426.
  setFixedSize(sizeHint().expandedTo(QSize(std::max(360, label1->sizeHint().width() + 8 + 18), 300)));
}

bool TLangForm::eventFilter(QObject* watched, QEvent* e) {
  // Besides selection changes, OK is re-evaluated after keys, loss of focus and mouse releases on
  // the list; the event is always passed on.
  if (watched == list_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
                           e->type() == QEvent::FocusOut || e->type() == QEvent::MouseButtonRelease))
    UpdateOk();
  return QDialog::eventFilter(watched, e);
}

// OK needs both a current row and a non-empty selection.
void TLangForm::UpdateOk() { ok_->setEnabled(list_->currentRow() >= 0 && !list_->selectedItems().isEmpty()); }

void TLangForm::accept() {
  const int row = list_->currentRow();
  // A row outside the library list closes nothing.
  if (row < 0 || row >= static_cast<int>(languages_.size())) return;
  // A choice that could not be stored would not be there at the next start: say so and
  // stay open.
  if (!WriteLanguageChoice(ini_path_, languages_[static_cast<std::size_t>(row)].File)) {
    LangMessageDlg(LangText(1, 69), mtError, mbOK, 0);
    return;
  }
  QDialog::accept();
}

void ShowLanguageDialog(QWidget* parent) {
  TLangForm form(ProgramDir, IniPath(), parent);
  form.exec();
}

// --- about --------------------------------------------------------------------------

void OpenLink(const QString& url) {
  // An installed opener gets the address in QUrl's normalised text form; otherwise the desktop
  // handler takes it.
  if (const TUrlOpener& open = LinkOpener())
    open(QUrl(url).toString().toStdString());
  else
    QDesktopServices::openUrl(QUrl(url));  // nothing comes back when the desktop cannot open it
}

TLinkLabel::TLinkLabel(QString url, QWidget* parent) : QLabel(parent), url_(std::move(url)) {
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  // Link text is drawn dark blue.
  p.setColor(QPalette::WindowText, QColor(0, 0, 160));
  setPalette(p);
}

void TLinkLabel::enterEvent(QEnterEvent* e) {
  // The label underlines itself on entry and drops the underline on leaving; the base handlers
  // still run.
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QLabel::enterEvent(e);
}

void TLinkLabel::leaveEvent(QEvent* e) {
  QFont f = font();
  f.setUnderline(false);
  setFont(f);
  QLabel::leaveEvent(e);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  // A link opens only when the left button is released inside the label, so dragging off the label
  // cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) OpenLink(url_);
  QLabel::mouseReleaseEvent(e);
}

namespace {

QString WebUrl(const std::string& text) {
  const QString t = AnsiToQString(TrimBlanks(text, 3));
  return t.contains(QStringLiteral("://")) ? t : QStringLiteral("http://") + t;
}

QString MailUrl(const std::string& address) {
  // The mail link carries a fixed subject.
  return QStringLiteral("mailto:") + AnsiToQString(TrimBlanks(address, 3)) + QStringLiteral("?subject=Tarnel");
}

QPixmap FirmPicture(const QString& letters, QColor colour) {
  // A 96-pixel transparent square holding a filled, rounded 88-pixel square inset by 4, with the
  // letters centred in bold white.
  QPixmap pm(96, 96);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(4, 4, 88, 88), 16, 16);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(26);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, letters);
  return pm;
}

}  // namespace

// The firm-information argument is ignored, and the dialog has a fixed 700×412 size.
TAbout::TAbout(const std::string&, QWidget* parent) : QDialog(parent) {
  // The firm-information text is empty in this program and not shown.
  setObjectName(QStringLiteral("TAbout"));
  setWindowTitle(Txt(21, 0));
  SetHelpContext(this, 1);
  setFixedSize(700, 412);

  // The embossed title: shadow, highlight and face in one place.
  QFont title_font = font();
  title_font.setPointSize(36);
  title_font.setBold(true);
  const struct {
    int dx, dy;
    QColor colour;
  } layers[] = {{3, 3, QColor(90, 90, 90)}, {-1, -1, QColor(255, 255, 255)}, {0, 0, QColor(128, 0, 128)}};
  // The layers are created in array order and later sibling labels paint over earlier ones. The
  // grey shadow at +3,+3 goes first and the face at 0,0 last, so the white at −1,−1 shows only as
  // an edge.
  for (const auto& l : layers) {
    auto* t = new QLabel(QStringLiteral("Tarnel"), this);
    t->setFont(title_font);
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, l.colour);
    t->setPalette(p);
    t->setGeometry(250 + l.dx, 12 + l.dy, 260, 64);
  }

  // Items 12 and 5 of group 21 give the web addresses of the first and second block.
  const std::string maker_web = LangText(21, 12), firm_web = LangText(21, 5);
  // The picture, the heading and the web line of a block all open the same web address, and the
  // mail line opens a mailto of its own text. For the block at 84 with three lines, the lines sit
  // at 112, 132 and 152, y ends at 172, the mail line is at 176 and the web line at 196.
  auto add_block = [&](int top, const QPixmap& picture, const QString& web, int heading, std::vector<int> lines,
                       int mail, int web_text) {
    auto* pic = new TLinkLabel(web, this);
    pic->setPixmap(picture);
    const int left = 14, width = 460;
    pic->setGeometry(left, top, 96, 96);
    auto* head = new TLinkLabel(web, this);
    QFont hf = head->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 2);
    head->setFont(hf);
    head->setText(Txt(21, heading));
    head->setGeometry(left + 106, top, width, 26);
    int y = top + 28;
    for (const int i : lines) {
      auto* l = new QLabel(Txt(21, i), this);
      l->setGeometry(left + 106, y, width, 20);
      y += 20;
    }
    auto* m = new TLinkLabel(MailUrl(LangText(21, mail)), this);
    m->setText(Txt(21, mail));
    m->setGeometry(left + 106, y + 4, width, 20);
    auto* w = new TLinkLabel(web, this);
    w->setText(Txt(21, web_text));
    w->setGeometry(left + 106, y + 24, width, 20);
    // Four labels per block, eight in all, are what Links() returns.
    links_.insert(links_.end(), {pic, head, m, w});
  };
  add_block(84, FirmPicture(QStringLiteral("T"), QColor(128, 0, 128)), WebUrl(maker_web), 7, {8, 9, 10}, 11, 12);
  add_block(250, FirmPicture(QStringLiteral("Q"), QColor(0, 90, 140)), WebUrl(firm_web), 2, {3, 4}, 6, 5);

  close_ = new QPushButton(Txt(2, 0), this);
  close_->setDefault(true);
  // The button sits 110 pixels from the right edge and 44 from the bottom.
  close_->setGeometry(700 - 110, 412 - 44, 96, 30);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  close_->installEventFilter(this);
}

bool TAbout::eventFilter(QObject* watched, QEvent* e) {
  if (watched == close_ && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Only Control and Alt are tested; Shift is masked in but not checked, so Ctrl+Alt+Shift+F12
    // opens the dialog too.
    const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (k->key() == Qt::Key_F12 && mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier)) {
      TAb1 authors(this);
      authors.exec();
      // The key is consumed, so the close button never sees it.
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Fixed pairs of labels in a grid, OK at the right of the last row, and the size fixed to the
// layout's hint.
TAb1::TAb1(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAb1"));
  setWindowTitle(QStringLiteral("About the authors"));
  auto* layout = new QGridLayout(this);
  const char* rows[][2] = {{"Scientific directors:", "A. Example, B. Sample"},
                           {"Programers:", "C. Placeholder, D. Fictional"},
                           {"Date of last correction:", "15.12.2026"}};
  int r = 0;
  for (const auto& row : rows) {
    layout->addWidget(new QLabel(QString::fromLatin1(row[0]), this), r, 0);
    layout->addWidget(new QLabel(QString::fromLatin1(row[1]), this), r, 1);
    ++r;
  }
  auto* ok = new QPushButton(Txt(2, 2), this);
  ok->setDefault(true);
  layout->addWidget(ok, r, 1, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(sizeHint());
}

void ShowAboutBox(QWidget* parent) {
  TAbout about(FirmInfoText, parent);
  about.exec();
}

}  // namespace tarnel
