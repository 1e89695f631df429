// The columns of the Word lists where workshop and machine names hold long words:
// each list's widths as the document has them, against the widths of the words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "plantdb/text_helpers.h"
#include "reports/content/deadlines.h"
#include "reports/content/machine_list.h"
#include "reports/content/machine_states.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_text_width.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// One plant for each set of names: its workshop, and one machine with a measurement
// and a repair.
struct TNames {
  const char* Label;
  const char* Workshop;
  const char* Machine;
};
const TNames kNames[] = {
    {"short", "Насосная", "Насос"},
    {"machine of 19 capitals", "Насосная", "ТУРБОКОМПРЕССОРНЫЙА"},
    {"workshop of 20 capitals, machine of 19", "ЭЛЕКТРОГИДРОАГРЕГАТЫ", "ТУРБОКОМПРЕССОРНЫЙА"},
    {"workshop of 36 letters", "Турбокомпрессорныйцехглавногокорпуса", "Насос"},
    {"Latin capitals", "Pumping station", "HIGHPRESSURECOMPRES"},
    {"workshop of 39 capitals, machine of 19", "ТУРБОКОМПРЕССОРНЫЙЦЕХГЛАВНОГОКОРПУСАТЭЦ", "ТУРБОКОМПРЕССОРНЫЙА"},
};

// The lines a word takes in a cell of the room, broken where the word processor
// breaks it: at the letter that would pass the cell's end.
int LinesOfWord(const std::string& cp1251, double room_cm) {
  int lines = 1;
  double line = 0;
  for (char ch : cp1251) {
    const double letter = TimesTextWidth(std::string(1, ch), 10) / kPointsPerCm;
    if (line > 0 && line + letter > room_cm) {
      ++lines;
      line = 0;
    }
    line += letter;
  }
  return lines;
}

std::string Base() {
  std::string d = "today 20250601\n";
  int n = 1;
  for (const TNames& names : kNames) {
    d += "plant Завод " + std::to_string(n) + "\nshop " + names.Workshop + "\n";
    d += std::string("machine 001 | type 003 | group 100 | name ") + names.Machine + " | index Т-" + std::to_string(n) +
         " | classes 555 | kinds KKK | elements E Двигатель\n";
    d += "  remont 20250201 | service РМЦ | text Подшипники\n";
    d += "  zamer 20250301\n    v 5.4 0 0 / 1 0 0 / 1 0 0\n";
    ++n;
  }
  return d;
}

// How a names column of a list stands for one set of names: every column as it was,
// the word whole, or broken once (on two lines).
enum class TFit { AsItWas, Whole, Once };

struct TList {
  const char* Name;
  std::function<void(TWordApp&, TZavod&)> Build;
  std::vector<double> PartCm;
  double SpacingCm;
  // The names each names column holds: 'w' the workshop, 'm' the machine.
  std::string NameColumns;
};

class WordListColumns : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(Base());
  }
};

TEST_F(WordListColumns, LongWordsTakeTheRoomTheListCanGive) {
  const TDateValue today = ParseDateKey("20250601");
  auto all = [](TZavod& z) { return z.GetAllAgregats(); };
  auto shop = [](TZavod& z) { return z.GetZeh(0)->GetAgregatList(); };
  const std::vector<TList> lists = {
      {"machine states, plant",
       [&](TWordApp& w, TZavod& z) { BuildWordMachineStates(w, SelectMachineStates(1, all(z), false, 0, 0, 0)); },
       {2.69, 3.80, 1.70, 1.00, 1.50, 6.35},
       0.1,
       "wm"},
      {"machine states, workshop",
       [&](TWordApp& w, TZavod& z) { BuildWordMachineStates(w, SelectMachineStates(1, shop(z), true, 0, 0, 0)); },
       {3.80, 1.70, 1.00, 1.50, 6.35},
       0.1,
       "m"},
      {"measurement deadlines, plant",
       [&](TWordApp& w, TZavod& z) { BuildWordDeadlines(w, SelectDeadlines(all(z), false, false, 0, today)); },
       {5.3, 5.3, 3.15, 3.15},
       0.38,
       "wm"},
      {"repair deadlines, workshop",
       [&](TWordApp& w, TZavod& z) { BuildWordDeadlines(w, SelectDeadlines(shop(z), true, true, 0, today)); },
       {4.59, 4.59, 2.75, 2.75, 2.2},
       0.38,
       "m"},
      {"repair services",
       [&](TWordApp& w, TZavod& z) { BuildWordRepairServices(w, Ansi("РМЦ"), z); },
       {4.44, 4.0, 3.0, 2.68, 2.68},
       0.38,
       "wm"},
      {"machine list, plant",
       [&](TWordApp& w, TZavod& z) { BuildWordMachineList(w, SelectMachineList(all(z), false, 0, 0)); },
       {4.2, 1.68, 1.68, 1.47, 1.19, 1.25, 1.53, 2.0, 2.0},
       0.38,
       "m"},
  };
  using F = TFit;
  // Per set of names, per list: how each names column stands.
  const std::vector<std::vector<std::vector<TFit>>> want = {
      {{F::AsItWas}, {F::AsItWas}, {F::AsItWas}, {F::AsItWas}, {F::AsItWas}, {F::AsItWas}},
      {{F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Once}},
      // The machine stands whole where the workshop cannot; it is not left without room.
      {{F::Once, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Once}},
      {{F::Once, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Whole}},
      {{F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Whole}, {F::Whole, F::Whole}, {F::Once}},
      // The workshop's longer part, 20 letters, on a line: the machine is then broken once.
      {{F::Once, F::Once}, {F::Whole}, {F::Once, F::Whole}, {F::Whole}, {F::Once, F::Whole}, {F::Once}},
  };
  const double text_width = TWordPageSetup{}.TextWidth() / kPointsPerCm;
  for (std::size_t n = 0; n < std::size(kNames); ++n) {
    TZavod* found = nullptr;
    for (int i = 0; i < base_->ZavodCount(); ++i)
      if (U8(base_->GetZavod(i)->GetName()) == "Завод " + std::to_string(n + 1)) found = base_->GetZavod(i);
    ASSERT_NE(found, nullptr);
    TZavod& zavod = *found;
    ASSERT_EQ(U8(zavod.GetZeh(0)->GetName()), kNames[n].Workshop);
    for (std::size_t l = 0; l < lists.size(); ++l) {
      const TList& list = lists[l];
      SCOPED_TRACE(std::string(kNames[n].Label) + ", " + list.Name);
      list.Build(Open(), zavod);
      // With TARNEL_WORD_LOOK_DIR set, kept there to be rendered and looked at.
      if (const char* look = std::getenv("TARNEL_WORD_LOOK_DIR"))
        std::filesystem::copy_file(
            app_->SavedPath,
            std::filesystem::path(look) / ("list_" + std::to_string(n) + "_" + std::to_string(l) + ".docx"),
            std::filesystem::copy_options::overwrite_existing);
      ASSERT_FALSE(Tables().empty());
      const TWordTable& t = *Tables()[0];
      std::vector<double> cm;
      for (double g : t.GridWidths()) cm.push_back(g / kPointsPerCm);
      ASSERT_EQ(cm.size(), list.PartCm.size());
      const std::vector<TFit>& fits = want[n][l];
      if (fits.front() == F::AsItWas) {
        for (std::size_t c = 0; c < cm.size(); ++c) EXPECT_DOUBLE_EQ(t.GridWidths()[c], Cm(list.PartCm[c])) << c;
        continue;
      }
      double total = 0, part_total = 0;
      for (std::size_t c = 0; c < cm.size(); ++c) {
        total += cm[c];
        part_total += list.PartCm[c];
      }
      // On the page: no wider than the list was or than the text width.
      EXPECT_LE(total, std::max(part_total, text_width) + 1e-6);
      for (std::size_t c = 0; c < cm.size(); ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        const double room = cm[c] - list.SpacingCm;
        if (c < list.NameColumns.size()) {
          const char* name = list.NameColumns[c] == 'w' ? kNames[n].Workshop : kNames[n].Machine;
          const double word = WidestWord({Ansi(name)}, 10) / kPointsPerCm;
          if (fits[c] == F::Whole) {
            EXPECT_GE(room, word);
          } else {
            EXPECT_LT(room, word);
            EXPECT_EQ(LinesOfWord(Ansi(name), room), 2);
          }
          continue;
        }
        // A column that gave room still takes the widest word of its own cells whole.
        double own = 0;
        for (int row = 1; row <= t.RowCount(); ++row) {
          if (t.CellCount(row) != static_cast<int>(cm.size())) continue;
          own =
              std::max(own, WidestWord({Utf8ToCp1251(t.Cell(row, static_cast<int>(c) + 1).Text())}, 10) / kPointsPerCm);
        }
        EXPECT_GE(room + 1e-6, std::min(own, list.PartCm[c] - list.SpacingCm));
      }
      // Every row has the head row's widths.
      for (int row = 2; row <= t.RowCount(); ++row) {
        if (t.CellCount(row) == static_cast<int>(cm.size())) {
          EXPECT_DOUBLE_EQ(t.Cell(row, 1).Width, t.GridWidths()[0]) << row;
        }
      }
    }
  }
}

TEST(ListColumnFit, RoomGoesToTheNearestWholeWordsFirst) {
  // Texts of measured widths: "Ш" is 2066/2048 em, 10 pt at size 10.
  const double sh = TimesTextWidth("\xD8", 10) / kPointsPerCm;
  auto word = [](int n) { return std::string(static_cast<std::size_t>(n), '\xD8'); };
  struct TCase {
    const char* Name;
    std::vector<TListColumn> Columns;
    double TextWidthCm;
    std::vector<double> WantCm;
  };
  const double need10 = 10 * sh + 0.1 + 0.05;  // ten letters whole, margins and slack
  const TCase cases[] = {
      {"every word fits: as it was",
       {{need10, {word(10)}, TColumnFit::Grows}, {3.0, {word(1)}, TColumnFit::Gives}},
       1.0,
       {need10, 3.0}},
      {"from the text width left free first",
       {{2.0, {word(10)}, TColumnFit::Grows}, {3.0, {word(1)}, TColumnFit::Gives}},
       5.0 + need10,
       {need10, 3.0}},
      {"then from the column that gives, down to its least width",
       {{2.0, {word(10)}, TColumnFit::Grows}, {6.0, {word(1)}, TColumnFit::Gives, 5.0}, {1.0, {word(1)}}},
       1.0,
       {3.0, 5.0, 1.0}},
      {"a giving column keeps its own widest word",
       {{2.0, {word(10)}, TColumnFit::Grows}, {6.0, {word(12)}, TColumnFit::Gives}},
       1.0,
       {2.0 + 6.0 - (12 * sh + 0.15), 12 * sh + 0.15}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<double> got = FitListColumns(c.Columns, 0.1, c.TextWidthCm);
    ASSERT_EQ(got.size(), c.WantCm.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.WantCm[i], 1e-9) << i;
  }
  // Two columns lack 1 and 3 cm, 2 cm to give: the nearer stands whole, the other gets
  // the rest, past what breaks its word once.
  const double w20 = 20 * sh, w10 = 10 * sh;
  const std::vector<TListColumn> two = {{w10 + 0.15 - 1.0, {word(10)}, TColumnFit::Grows},
                                        {w20 + 0.15 - 3.0, {word(20)}, TColumnFit::Grows},
                                        {4.0, {word(1)}, TColumnFit::Gives, 2.0}};
  const std::vector<double> got = FitListColumns(two, 0.1, 0);
  EXPECT_NEAR(got[0], w10 + 0.15, 1e-9);
  EXPECT_NEAR(got[1], w20 + 0.15 - 2.0, 1e-9);
  EXPECT_GE(got[1] - 0.1, w20 / 2);
  EXPECT_NEAR(got[2], 2.0, 1e-9);
  // A word of 39 letters breaks once where a line holds 20 of them, not the half:
  // that comes before the 10 letters standing whole, which get the rest.
  const double half39 = 19.5 * sh + 0.15;
  const std::vector<TListColumn> odd = {{2.0, {word(39)}, TColumnFit::Grows},
                                        {need10 - 1.0, {word(10)}, TColumnFit::Grows},
                                        {8.0, {word(1)}, TColumnFit::Gives, 8.0 - (half39 - 2.0 + 1.0)}};
  const std::vector<double> once = FitListColumns(odd, 0.1, 0);
  EXPECT_NEAR(once[0], 20 * sh + 0.15, 1e-9);
  EXPECT_NEAR(once[1], need10 - 0.5 * sh, 1e-9);
  EXPECT_NEAR(once[2], 8.0 - (half39 - 2.0 + 1.0), 1e-9);
}

}  // namespace
}  // namespace tarnel::test
