// The query dialogs of the tree window.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "plantdb/machine_dialogs.h"
#include "tests/workspace/workspace_support.h"

namespace tarnel::test {
namespace {

// Fixture that runs the workspace start after the base setup, so each test below finds its
// language texts and its date format in place.
class TreeDialogsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Start();  // Russian dates: dd.mm.yyyy
  }
};

// The plant dialog opens empty whatever text it is given, and OK waits for a visible character. A
// plant name keeps all 60 characters set, while a new workshop name keeps 39 of 45 typed. The
// rename dialog starts on the name passed in, with OK already on.
TEST_F(TreeDialogsTest, NameQueryNeedsAVisibleNameAndLimitsWorkshopNames) {
  TTQDialog plant(nqNewZavod, "ignored");
  EXPECT_TRUE(plant.Edit()->text().isEmpty());
  EXPECT_FALSE(plant.OkButton()->isEnabled());
  // Three spaces alone leave OK off, so whitespace does not count as a visible name.
  QTest::keyClicks(plant.Edit(), "   ");
  EXPECT_FALSE(plant.OkButton()->isEnabled());
  QTest::keyClicks(plant.Edit(), "x");
  EXPECT_TRUE(plant.OkButton()->isEnabled());
  // Set directly rather than typed; Result still gives back all 60 characters, so a plant name is
  // not held to the 39 that bind the workshop name below.
  plant.Edit()->setText(QString(60, QLatin1Char('a')));
  EXPECT_EQ(plant.Result().size(), 60u);
  EXPECT_EQ(plant.windowTitle(), AnsiToQString(LangText(7, 0)));

  TTQDialog shop(nqNewZeh, "");
  // All 45 keystrokes reach the edit, yet Result gives back 39.
  QTest::keyClicks(shop.Edit(), QString(45, QLatin1Char('b')));
  EXPECT_EQ(shop.Result().size(), 39u);

  TTQDialog rename(nqRenameZeh, "Shop");
  EXPECT_EQ(rename.Result(), "Shop");
  EXPECT_TRUE(rename.OkButton()->isEnabled());
}

// OK on a plant's name with a sign no plant name may hold, of dots only, or too long for
// a directory name (255 bytes in UTF-8, where a Cyrillic letter takes two), says so and leaves the
// dialog open on the name as typed; a workshop's name and a plant's without such a
// fault are taken.
TEST_F(TreeDialogsTest, APlantNameThatCannotNameADirectoryIsToldAndStaysTyped) {
  // Builds the message expected for a forbidden sign: the language text, then the sign in double
  // quotes and a full stop, so ":" gives the text followed by "\":\".".
  const auto sign = [](const char* s) { return LangText(1, 26) + "\"" + s + "\"."; };
  std::string too_long = LangText(3, 44);
  // The length message carries a %d placeholder, filled here with the limit 255 so the text
  // compares as the dialog shows it.
  if (const std::size_t at = too_long.find("%d"); at != std::string::npos) too_long.replace(at, 2, "255");
  const std::string dots = LangText(0, 4);
  // U+044F takes two bytes in UTF-8, so 128 of them make 256 bytes, one over the limit, and 127
  // make 254, within it.
  const QChar ya(0x044F);
  // One OK press per case: Mode picks plant or workshop checks, Typed is what the edit holds, and
  // Told is the single message expected.
  struct Case {
    int Mode;
    QString Typed;
    std::optional<std::string> Told;  // nothing: taken
  } cases[] = {
      {nqNewZavod, "Works:2", sign(":")},
      {nqNewZavod, "C:\\Base", sign(":")},
      {nqNewZavod, "Works\\2", sign("\\")},
      {nqNewZavod, "A/B", sign("/")},
      {nqRenameZavod, "Works:2", sign(":")},
      {nqRenameZavod, "\\", sign("\\")},
      {nqNewZavod, QString(260, QLatin1Char('a')), too_long},
      {nqRenameZavod, QString(260, QLatin1Char('a')), too_long},
      {nqNewZavod, QString(128, ya), too_long},
      {nqRenameZavod, QString(128, ya), too_long},
      {nqNewZavod, "Works 2", {}},
      {nqNewZavod, QString(255, QLatin1Char('a')), {}},
      {nqRenameZavod, QString(127, ya), {}},
      {nqNewZavod, "  " + QString(127, ya) + "  ", {}},
      {nqNewZeh, "Shop:2", {}},
      {nqRenameZeh, "Shop\\2", {}},
      {nqNewZavod, ".", dots},
      {nqNewZavod, "..", dots},
      {nqRenameZavod, "...", dots},
      {nqNewZavod, " .. ", dots},
      {nqNewZavod, "..a", {}},
      {nqRenameZavod, ". .", {}},
      {nqNewZeh, "..", {}},
  };
  // Each case gets a fresh dialog and a cleared message log, so the one message counted belongs to
  // that case alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    host_.shown.clear();
    // The initial "Works" is overwritten before OK and only gives the rename modes a starting
    // text.
    TTQDialog d(c.Mode, "Works");
    // Shown so that isVisible can tell whether OK closed it.
    d.show();
    d.Edit()->setText(c.Typed);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    // Taken names are accepted with nothing shown. This holds for workshop names with ':' or '\\',
    // and for 127 Cyrillic letters padded with spaces, which the padding does not push over the
    // limit.
    if (!c.Told) {
      EXPECT_EQ(d.result(), QDialog::Accepted);
      EXPECT_TRUE(host_.shown.empty());
      continue;
    }
    // A refused name keeps the dialog open and unaccepted, with the edit still holding the typed
    // text, spaces and full length included.
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Edit()->text(), c.Typed);
    // ASSERT so that shown[0] is never read when no message came.
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, *c.Told);
    EXPECT_EQ(host_.shown[0].HelpContext, 39);
  }
}

// The To edit opens on today. Both edits cleared still let OK through and give 0 for no limit, and
// a day absent from its month turns OK off.
TEST_F(TreeDialogsTest, DateRangeTakesEmptyEditsAsNoLimitAndRefusesImpossibleDates) {
  TDDForm d;
  EXPECT_EQ(DateEditText(d.ToEdit()), TodayDisplay());
  EXPECT_TRUE(d.OkButton()->isEnabled());
  d.FromEdit()->clear();
  d.ToEdit()->clear();
  EXPECT_TRUE(IsEmptyDateText(DateEditText(d.FromEdit())));
  EXPECT_TRUE(d.OkButton()->isEnabled());
  // accept() is called directly, so From and To are read as acceptance sets them.
  d.accept();
  EXPECT_EQ(d.From(), 0);
  EXPECT_EQ(d.To(), 0);

  TDDForm e;
  // February 2024 has 29 days, so 31.02 is refused while 29.02 of this leap year is taken.
  SetDateEditText(e.FromEdit(), "31.02.2024");
  EXPECT_FALSE(e.OkButton()->isEnabled());
  SetDateEditText(e.FromEdit(), "29.02.2024");
  EXPECT_TRUE(e.OkButton()->isEnabled());
  e.accept();
  // The typed day-month-year date yields the same value as the stored key 20240229 parsed.
  EXPECT_EQ(e.From(), ParseDateKey("20240229"));
}

TEST_F(TreeDialogsTest, DateLimitLeftEmptyGivesNoLimit) {
  // Left as the dialog opens it, the edit still lets OK through and gives a limit of 0, no limit.
  TDQForm d(true, "caption");
  EXPECT_TRUE(d.OkButton()->isEnabled());
  d.accept();
  EXPECT_EQ(d.Limit(), 0);
  TDQForm e(false, "caption");
  SetDateEditText(e.Edit(), "15.06.2024");
  EXPECT_TRUE(e.OkButton()->isEnabled());
  e.accept();
  EXPECT_EQ(e.Limit(), ParseDateKey("20240615"));
  // Day 45 exists in no month, so OK goes off again after a good date.
  SetDateEditText(e.Edit(), "45.06.2024");
  EXPECT_FALSE(e.OkButton()->isEnabled());
}

// One plant, one workshop, one machine and one repair with service "Mech" give the services list
// one line. The report button waits for a selected line and reports into a document, not a
// message.
TEST_F(TreeDialogsTest, RepairServicesReportNeedsASelectedLine) {
  UseOwnDocumentsFolder();
  Root()->Select();
  // The scripted dialogs answer the name question with "Works", so AddZavod makes the plant
  // without a real dialog.
  dialogs_.names = {"Works"};
  Child()->AddZavod(nullptr);
  TZavod* z = GlobalBase->GetZavod(0);
  z->BuildChildren();
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  // NewAgregat takes its passport from the machine dialogs, here scripted to give a pump P-1.
  MachineDialogs() = &machine_dialogs_;
  machine_dialogs_.add_data = Passport("Pump", "P-1");
  zeh->NewAgregat();
  TAgregat* a = zeh->GetAgregat(0);
  auto r = Remont(a, "20240101");
  r->SetService("Mech");
  a->AddRemont(std::move(r));
  TVRSForm d(*z);
  ASSERT_EQ(d.List()->count(), 1);
  EXPECT_FALSE(d.ReportButton()->isEnabled());
  // The click lands on the centre of row 0's rectangle in viewport coordinates, as a user's click
  // would.
  d.List()->setCurrentRow(0);
  QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, {}, d.List()->visualItemRect(d.List()->item(0)).center());
  EXPECT_TRUE(d.ReportButton()->isEnabled());
  EXPECT_TRUE(host_.shown.empty());  // a single click reports only in web style
  d.ReportButton()->click();
  EXPECT_TRUE(host_.shown.empty());
  // The report is written as one entry in WordDocuments.
  EXPECT_EQ(WordDocuments().size(), 1u);
}

}  // namespace
}  // namespace tarnel::test
