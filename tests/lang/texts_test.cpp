// Checks the Russian and English text files of the language libraries: every cell
// once and in order, each text fits its cell and converts to Windows-1251, the texts
// the program uses are there, and the report texts have the widths the text-table
// reports line up on.
#include "plantdb/lang_texts.h"
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {
namespace {

using Key = std::pair<int, int>;

struct Entry {
  Key key;
  std::string text;       // Windows-1251 bytes, raw \xHH bytes included
  std::vector<bool> raw;  // per byte: written as \xHH
  int line = 0;
};

struct TextFile {
  std::vector<Entry> entries;
  std::vector<std::string> errors;
  const Entry* Find(int g, int i) const {
    for (const Entry& e : entries)
      if (e.key == Key{g, i}) return &e;
    return nullptr;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The generator's format: "G/I<TAB>text", '#' comments and empty lines ignored.
TextFile ReadTextFile(const std::string& name) {
  TextFile f;
  std::ifstream in(std::string(TARNEL_LANG_TEXTS_DIR) + "/" + name, std::ios::binary);
  if (!in) {
    f.errors.push_back("cannot open " + name);
    return f;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = name + ":" + std::to_string(n);
    const auto tab = line.find('\t');
    const auto slash = line.find('/');
    int g = -1, i = -1;
    if (tab != std::string::npos && slash < tab && slash > 0) {
      const std::string gs = line.substr(0, slash), is = line.substr(slash + 1, tab - slash - 1);
      auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
      };
      if (digits(gs) && digits(is)) g = std::stoi(gs), i = std::stoi(is);
    }
    if (g < 0) {
      f.errors.push_back(where + ": no G/I and tab");
      continue;
    }
    // Unescape; plain runs convert from UTF-8, \xHH bytes pass through as they are.
    std::string out, run;
    std::vector<bool> raw;
    auto flush = [&] {
      const std::string conv = Utf8ToCp1251(run);
      if (std::count(conv.begin(), conv.end(), '?') != std::count(run.begin(), run.end(), '?'))
        f.errors.push_back(where + ": character outside Windows-1251");
      out += conv;
      raw.resize(out.size(), false);
      run.clear();
    };
    const std::string src = line.substr(tab + 1);
    for (std::size_t k = 0; k < src.size(); ++k) {
      if (src[k] != '\\') {
        run += src[k];
        continue;
      }
      const char e = k + 1 < src.size() ? src[k + 1] : '\0';
      if (e == '\\' || e == 't' || e == 'n') {
        run += e == '\\' ? '\\' : e == 't' ? '\t' : '\n';
        ++k;
      } else if (e == 'x' && k + 3 < src.size() && HexDigit(src[k + 2]) >= 0 && HexDigit(src[k + 3]) >= 0) {
        flush();
        out += static_cast<char>(HexDigit(src[k + 2]) * 16 + HexDigit(src[k + 3]));
        raw.push_back(true);
        k += 3;
      } else {
        f.errors.push_back(where + ": bad escape");
        ++k;
      }
    }
    flush();
    f.entries.push_back({{g, i}, out, raw, n});
  }
  return f;
}

int CellsIn(int g) { return LangGroupCount(g) + (g == 33 ? kBatchHelpLines : 0); }

class LangTextFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    file_ = ReadTextFile(GetParam());
    for (const std::string& e : file_.errors) ADD_FAILURE() << e;
    ASSERT_FALSE(file_.entries.empty());
  }
  const std::string& Text(int g, int i) const {
    static const std::string none;
    const Entry* e = file_.Find(g, i);
    return e ? e->text : none;
  }
  // The bytes of g/i that were written as \xHH.
  std::string RawBytes(int g, int i) const {
    std::string r;
    if (const Entry* e = file_.Find(g, i))
      for (std::size_t k = 0; k < e->text.size(); ++k)
        if (e->raw[k]) r += e->text[k];
    return r;
  }
  TextFile file_;
};

TEST_P(LangTextFiles, HoldEveryCellOnceInOrder) {
  std::vector<Key> want;
  for (int g = 0; g < kLangGroups; ++g)
    for (int i = 0; i < CellsIn(g); ++i) want.push_back({g, i});
  ASSERT_EQ(file_.entries.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    ASSERT_EQ(file_.entries[k].key, want[k]) << "line " << file_.entries[k].line;
}

TEST_P(LangTextFiles, TextsFitTheirCells) {
  for (const Entry& e : file_.entries)
    EXPECT_LE(static_cast<int>(e.text.size()), LangTextCapacity(e.key.first, e.key.second))
        << e.key.first << "/" << e.key.second;
}

// Cells that no part of the program reads; all others must hold a text.
// 25/4 stays empty: the custom dialog kind shows the application's title.
const std::set<Key> kUnused = {{1, 26}, {1, 37}, {1, 40}, {1, 42}, {1, 57}, {25, 4}};

TEST_P(LangTextFiles, UsedTextsAreNotEmpty) {
  for (int g = 0; g < kLangGroups; ++g)
    for (int i = 0; i < LangGroupCount(g); ++i) {
      const bool unused = kUnused.count({g, i}) || (g == 23 && i >= 26);
      if (!unused) {
        EXPECT_FALSE(Text(g, i).empty()) << g << "/" << i;
      }
    }
  // The batch help shows 33/4 lines, each ending with its line break.
  const std::string& count = Text(33, 4);
  ASSERT_FALSE(count.empty());
  ASSERT_TRUE(std::all_of(count.begin(), count.end(), [](unsigned char c) { return std::isdigit(c); }));
  const int n = std::stoi(count);
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 50);
  for (int k = 1; k <= n; ++k) {
    const std::string& l = Text(33, 4 + k);
    ASSERT_FALSE(l.empty()) << "help line " << k;
    EXPECT_EQ(l.back(), '\n') << "help line " << k;
  }
}

struct Width {
  int g, from, to, width;
};

// Widths the text-table reports line up on (the writers neither pad nor cut these).
const Width kWidths[] = {
    {5, 20, 25, 84},  {5, 26, 26, 62},  {5, 28, 29, 9},   {5, 30, 32, 10},   // passport point table
    {8, 17, 34, 80},  {8, 39, 46, 82},                                       // repair deadlines, services
    {9, 13, 15, 5},   {9, 17, 17, 5},   {16, 11, 11, 5},                     // values table, first column
    {9, 19, 19, 4},   {9, 21, 21, 4},   {9, 23, 23, 4},                      // short verdicts
    {9, 35, 35, 72},  {9, 37, 37, 73},  {9, 42, 44, 1},   {9, 50, 50, 6},    // element and point tables
    {10, 0, 59, 37},                                                         // grade texts
    {14, 4, 6, 5},    {14, 7, 7, 4},    {14, 8, 10, 5},                      // repair quality values table
    {15, 14, 16, 5},                                                         // foundation values table
    {17, 55, 59, 70}, {17, 60, 63, 40}, {17, 64, 66, 15}, {17, 67, 67, 20},  // assessment tables
    {17, 74, 85, 72},                                                        // measurement deadlines
    {20, 61, 63, 1},                                                         // direction suffixes
    {23, 6, 15, 75},  {23, 16, 25, 86},                                      // machine states tables
    {32, 12, 21, 80}, {32, 31, 32, 75}, {32, 33, 34, 86},                    // machine list, mode 0 heads
};

TEST_P(LangTextFiles, ReportTextsHaveTheirWidths) {
  for (const Width& w : kWidths)
    for (int i = w.from; i <= w.to; ++i) EXPECT_EQ(static_cast<int>(Text(w.g, i).size()), w.width) << w.g << "/" << i;
  // The states table puts "(nn)" over the last character of a grade text.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(Text(10, i).back(), ' ') << "10/" << i;
  for (int i = 22; i <= 24; ++i) EXPECT_LE(Text(32, i).size(), 6u) << "32/" << i;
  // The passport's Word table reads its head cells as the fields between the bars.
  EXPECT_EQ(std::count(Text(5, 21).begin(), Text(5, 21).end(), '\xB3'), 3);
  EXPECT_EQ(std::count(Text(5, 23).begin(), Text(5, 23).end(), '\xB3'), 7);
  // Parameter short names start with these letters; they must tell the kinds apart.
  const std::set<char> first = {Text(20, 21)[0], Text(20, 66)[0], Text(20, 67)[0]};
  EXPECT_EQ(first.size(), 3u);
}

struct Field {
  int from, to;  // 1-based character positions
};

struct RowTemplate {
  int g, i;
  std::vector<Field> fields;
};

// The report writers overwrite these positions of the row templates; they must be
// blanks of the template, not its bars.
const RowTemplate kRowTemplates[] = {
    {8, 44, {{3, 22}, {26, 45}, {48, 57}, {64, 66}, {78, 80}}},
    {32, 20, {{2, 20}, {22, 26}, {28, 35}, {37, 42}, {44, 47}, {49, 52}, {54, 59}, {61, 69}, {71, 79}}},
    {23, 14, {{2, 11}, {14, 21}, {26, 27}, {29, 33}, {35, 74}}},
    {23, 24, {{2, 14}, {16, 25}, {27, 34}, {37, 38}, {40, 44}, {46, 85}}},
};

TEST_P(LangTextFiles, RowTemplatesLeaveTheirFieldsBlank) {
  for (const RowTemplate& t : kRowTemplates) {
    const std::string& s = Text(t.g, t.i);
    for (const Field& f : t.fields) {
      ASSERT_LE(f.to, static_cast<int>(s.size())) << t.g << "/" << t.i;
      for (int p = f.from; p <= f.to; ++p) EXPECT_EQ(s[p - 1], ' ') << t.g << "/" << t.i << " at " << p;
    }
  }
}

bool IsBoxByte(unsigned char c) {
  static const std::string box = "\xB3\xC4\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9";
  return box.find(static_cast<char>(c)) != std::string::npos;
}

// Lines used as stored hold only box bytes and blanks; lines that pass through the
// 1251 -> 866 conversion may carry only the vertical bar, which it keeps.
TEST_P(LangTextFiles, TableLinesCarryBoxBytesTheWayTheyArePlaced) {
  const std::vector<Key> stored = {{5, 20},  {5, 22},  {5, 24},  {5, 25},  {5, 26},  {8, 17},  {8, 24},  {8, 25},
                                   {8, 26},  {8, 33},  {8, 34},  {8, 39},  {8, 43},  {8, 45},  {17, 55}, {17, 57},
                                   {17, 58}, {17, 59}, {17, 60}, {17, 62}, {17, 63}, {17, 74}, {17, 78}, {17, 79},
                                   {17, 80}, {17, 84}, {17, 85}, {23, 6},  {23, 13}, {23, 14}, {23, 15}, {23, 16},
                                   {23, 23}, {23, 24}, {23, 25}, {32, 12}, {32, 14}, {32, 19}, {32, 21}};
  for (const Key& k : stored) {
    const std::string& t = Text(k.first, k.second);
    const std::string raw = RawBytes(k.first, k.second);
    EXPECT_EQ(static_cast<std::size_t>(std::count(t.begin(), t.end(), ' ')) + raw.size(), t.size())
        << k.first << "/" << k.second;
    for (unsigned char c : raw) EXPECT_TRUE(IsBoxByte(c)) << k.first << "/" << k.second;
  }
  std::vector<Key> converted = {{5, 21},  {5, 23},  {8, 40},  {8, 41},  {8, 42}, {8, 44}, {8, 46},
                                {17, 56}, {17, 61}, {32, 13}, {32, 20}, {9, 35}, {9, 37}};
  for (int i : {18, 19, 20, 21, 22, 23, 27, 28, 29, 30, 31, 32}) converted.push_back({8, i});
  for (int i = 75; i <= 77; ++i) converted.push_back({17, i}), converted.push_back({17, i + 6});
  for (int i = 7; i <= 12; ++i) converted.push_back({23, i}), converted.push_back({23, i + 10});
  for (int i = 15; i <= 18; ++i) converted.push_back({32, i});
  for (int i = 31; i <= 34; ++i) converted.push_back({32, i});
  for (const Key& k : converted) {
    const std::string raw = RawBytes(k.first, k.second);
    for (unsigned char c : raw) EXPECT_EQ(c, 0xB3) << k.first << "/" << k.second;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LangTextFiles, ::testing::Values("russian.txt", "english.txt"),
                         [](const auto& info) { return std::string(info.param).substr(0, 7); });

}  // namespace
}  // namespace tarnel
