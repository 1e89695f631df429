/*
 * Measures how wide Windows-1251 text stands in Times New Roman from per-character advance tables,
 * and uses those widths to size list columns. TimesTextWidth sums the advances and scales them by
 * the font size. WidestWord and WidestWordBrokenOnce apply it to every blank-separated word
 * through WidestOverWords. FitListColumns compares each growing column's widest word with its
 * width, then hands out the page's free width and what the giving columns can spare.
 */
#include "reports/word/word_text_width.h"

#include <algorithm>
#include <numeric>

#include "reports/word/word_document.h"

namespace tarnel {

namespace {

// Room past the sum of the advance widths, for the word processor's rounding.
constexpr double kWordSlackCm = 0.05;
// The body font of the lists.
constexpr double kListFontSize = 10;

// Advance widths of Times New Roman regular in 1/2048 em, for the Windows-1251
// characters 0x20 to 0xFF.
constexpr int kTimesAdvance[224] = {
    512,  682,  836,  1024, 1024, 1706, 1593, 369,  682,  682,  1024, 1155, 512,  682,  512,  569,  1024, 1024, 1024,
    1024, 1024, 1024, 1024, 1024, 1024, 1024, 569,  569,  1155, 1155, 1155, 909,  1886, 1479, 1366, 1366, 1479, 1251,
    1139, 1479, 1479, 682,  797,  1479, 1251, 1821, 1479, 1479, 1139, 1479, 1366, 1139, 1251, 1479, 1479, 1933, 1479,
    1479, 1251, 682,  569,  682,  961,  1024, 682,  909,  1024, 909,  1024, 909,  682,  1024, 1024, 569,  569,  1024,
    569,  1593, 1024, 1024, 1024, 1024, 682,  797,  569,  1024, 1024, 1479, 1024, 1024, 909,  983,  410,  983,  1108,
    748,  1540, 1184, 682,  840,  909,  2048, 1024, 1024, 1024, 2048, 1786, 682,  1786, 1366, 1518, 1479, 989,  682,
    682,  909,  909,  717,  1024, 2048, 748,  2007, 1489, 682,  1481, 995,  1024, 1096, 512,  1450, 1024, 797,  1024,
    922,  410,  1024, 1251, 1556, 1352, 1024, 1155, 682,  1556, 682,  819,  1124, 682,  569,  719,  1180, 928,  512,
    909,  1954, 879,  1024, 569,  1139, 797,  569,  1479, 1176, 1366, 1184, 1397, 1251, 1835, 1026, 1479, 1479, 1366,
    1389, 1821, 1479, 1479, 1479, 1139, 1366, 1251, 1450, 1618, 1479, 1479, 1331, 2066, 2066, 1446, 1786, 1176, 1352,
    2105, 1366, 909,  1042, 967,  840,  1042, 909,  1415, 809,  1096, 1096, 995,  1022, 1296, 1096, 1024, 1096, 1024,
    909,  895,  1024, 1327, 1024, 1096, 1030, 1577, 1577, 1059, 1376, 934,  879,  1530, 942,
};

// The same of Times New Roman bold.
constexpr int kTimesBoldAdvance[224] = {
    512,  682,  1137, 1024, 1024, 2048, 1706, 569,  682,  682,  1024, 1167, 512,  682,  512,  569,  1024, 1024, 1024,
    1024, 1024, 1024, 1024, 1024, 1024, 1024, 682,  682,  1167, 1167, 1167, 1024, 1905, 1479, 1366, 1479, 1479, 1366,
    1251, 1593, 1593, 797,  1024, 1593, 1366, 1933, 1479, 1593, 1251, 1593, 1479, 1139, 1366, 1479, 1479, 2048, 1479,
    1479, 1366, 682,  569,  682,  1190, 1024, 682,  1024, 1139, 909,  1139, 909,  682,  1024, 1139, 569,  682,  1139,
    569,  1706, 1139, 1024, 1139, 1139, 909,  797,  682,  1139, 1024, 1479, 1024, 1024, 909,  807,  451,  807,  1065,
    748,  1638, 1303, 682,  930,  1024, 2048, 1024, 1024, 1024, 2048, 2054, 682,  2052, 1485, 1638, 1593, 1100, 682,
    682,  1024, 1024, 717,  1024, 2048, 0,    2048, 1597, 682,  1632, 1180, 1139, 1180, 512,  1503, 1024, 1024, 1024,
    1065, 451,  1024, 1366, 1530, 1389, 1024, 1167, 682,  1530, 797,  819,  1124, 797,  569,  797,  1180, 1106, 512,
    909,  2058, 885,  1024, 682,  1139, 797,  569,  1479, 1354, 1366, 1303, 1409, 1366, 2025, 1081, 1593, 1593, 1485,
    1526, 1933, 1593, 1593, 1593, 1251, 1479, 1366, 1503, 1759, 1479, 1593, 1503, 2249, 2249, 1567, 2011, 1354, 1389,
    2306, 1479, 1024, 1024, 1106, 930,  1036, 909,  1485, 823,  1180, 1180, 1180, 1149, 1395, 1180, 1024, 1180, 1139,
    909,  1006, 1024, 1417, 1024, 1180, 1155, 1729, 1729, 1194, 1599, 1083, 885,  1565, 1108,
};

}  // namespace

double TimesTextWidth(std::string_view cp1251, double size, bool bold) {
  // Both tables are indexed by byte minus 0x20.
  const int* advance = bold ? kTimesBoldAdvance : kTimesAdvance;
  int units = 0;
  for (char ch : cp1251) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes below 0x20, such as line ends and tabs, add no width.
    if (c >= 0x20) units += advance[c - 0x20];
  }
  // Units are 1/2048 em, so an advance of 1024 at size 10 gives 5 points.
  return units * size / 2048.0;
}

namespace {

// The greatest of `width` over the words (runs without blanks or line ends) of the texts.
template <class Width>
double WidestOverWords(const std::vector<std::string>& texts, Width width) {
  double widest = 0;
  for (const std::string& t : texts) {
    std::size_t i = 0;
    // Blanks, line ends and tabs separate words; runs of them yield no empty words.
    while ((i = t.find_first_not_of(" \r\n\t", i)) != std::string::npos) {
      // The last word has no separator after it, so end is clamped to the text's length.
      const std::size_t end = std::min(t.find_first_of(" \r\n\t", i), t.size());
      widest = std::max(widest, width(std::string_view(t).substr(i, end - i)));
      i = end;
    }
  }
  return widest;
}

}  // namespace

double WidestWord(const std::vector<std::string>& texts, double size) {
  return WidestOverWords(texts, [&](std::string_view word) { return TimesTextWidth(word, size); });
}

double WidestWordBrokenOnce(const std::vector<std::string>& texts, double size) {
  return WidestOverWords(texts, [&](std::string_view word) {
    const double whole = TimesTextWidth(word, size);
    double least = whole;
    double first = 0;
    // Tries each break between letters, adding the width of the first part one letter at a time; a
    // word of one letter skips the loop and stays whole. With letter widths 3, 5 and 4, the breaks
    // give max(3, 9) = 9 and max(8, 4) = 8, so the result is 8.
    for (std::size_t k = 1; k < word.size(); ++k) {
      first += TimesTextWidth(word.substr(k - 1, 1), size);
      least = std::min(least, std::max(first, whole - first));
    }
    return least;
  });
}

std::vector<double> FitListColumns(const std::vector<TListColumn>& columns, double spacing_cm, double text_width_cm) {
  const std::size_t n = columns.size();
  std::vector<double> widths(n), need(n), lack_once(n), lack_whole(n), gives(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TListColumn& c = columns[i];
    widths[i] = c.WidthCm;
    const double word = WidestWord(c.Texts, kListFontSize) / kPointsPerCm;
    // What a column needs for its widest word: the word in cm plus both cell margins and the
    // slack. For a 2.0 cm word and spacing 0.38, that is 2.43 cm.
    need[i] = word + spacing_cm + kWordSlackCm;
    // Only a growing column narrower than its need lacks room.
    if (c.Fit == TColumnFit::Grows && need[i] > c.WidthCm) {
      // The line that a word breaks on holds the longer part whole, or the rest
      // breaks again.
      const double once = WidestWordBrokenOnce(c.Texts, kListFontSize) / kPointsPerCm + spacing_cm + kWordSlackCm;
      // What the column lacks to break each word only once.
      lack_once[i] = std::max(0.0, once - c.WidthCm);
      // The rest up to its whole widest word. For a width of 2.0, a once-broken need of 1.3 and a
      // need of 2.43, lack_once is 0 and lack_whole is 0.43.
      lack_whole[i] = need[i] - std::max(c.WidthCm, once);
    } else if (c.Fit == TColumnFit::Gives) {
      // A giving column can spare only what lies above both its widest word and LeastCm, never
      // less than 0.
      gives[i] = std::max(0.0, c.WidthCm - std::max(need[i], c.LeastCm));
    }
  }
  auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
  // No column lacks room, so the widths stay as the report laid them out.
  if (sum(lack_once) + sum(lack_whole) <= 0) return widths;

  // Free width is never negative, even when the table is already wider than the text width.
  const double free = std::max(0.0, text_width_cm - sum(widths));
  double room = free + sum(gives);
  const double room_at_start = room;
  // First what breaks each word only once, shared in proportion to what each lacks.
  const double wanted = sum(lack_once);
  if (wanted > 0) {
    const double given = std::min(room, wanted);
    // When the room is short, each column gets the same fraction of its lack.
    for (std::size_t i = 0; i < n; ++i) widths[i] += lack_once[i] * given / wanted;
    room -= given;
  }
  // Then whole words, the nearest first: as many as the room takes stand whole.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Smallest lack first, with ties in column order, so the most columns show their words whole; a
  // column that lacks nothing gets 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lack_whole[a] < lack_whole[b]; });
  for (std::size_t i : order) {
    const double given = std::min(room, lack_whole[i]);
    widths[i] += given;
    room -= given;
  }
  const double taken = room_at_start - room;
  // What the free width does not cover, the giving columns give in proportion to
  // what each can.
  const double from_givers = std::max(0.0, taken - free);
  const double can = sum(gives);
  if (can > 0)
    for (std::size_t i = 0; i < n; ++i) widths[i] -= gives[i] * from_givers / can;
  return widths;
}

}  // namespace tarnel
