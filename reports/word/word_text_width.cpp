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

}  // namespace

double TimesTextWidth(std::string_view cp1251, double size) {
  int units = 0;
  for (char ch : cp1251) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20) units += kTimesAdvance[c - 0x20];
  }
  return units * size / 2048.0;
}

double WidestWord(const std::vector<std::string>& texts, double size) {
  double widest = 0;
  for (const std::string& t : texts) {
    std::size_t i = 0;
    while ((i = t.find_first_not_of(" \r\n\t", i)) != std::string::npos) {
      const std::size_t end = std::min(t.find_first_of(" \r\n\t", i), t.size());
      widest = std::max(widest, TimesTextWidth(std::string_view(t).substr(i, end - i), size));
      i = end;
    }
  }
  return widest;
}

std::vector<double> FitListColumns(const std::vector<TListColumn>& columns, double spacing_cm, double text_width_cm) {
  const std::size_t n = columns.size();
  std::vector<double> widths(n), need(n), lack_once(n), lack_whole(n), gives(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TListColumn& c = columns[i];
    widths[i] = c.WidthCm;
    const double word = WidestWord(c.Texts, kListFontSize) / kPointsPerCm;
    need[i] = word + spacing_cm + kWordSlackCm;
    if (c.Fit == TColumnFit::Grows && need[i] > c.WidthCm) {
      // Half the word on each of two lines breaks it once.
      const double once = word / 2 + spacing_cm + kWordSlackCm;
      lack_once[i] = std::max(0.0, once - c.WidthCm);
      lack_whole[i] = need[i] - std::max(c.WidthCm, once);
    } else if (c.Fit == TColumnFit::Gives) {
      gives[i] = std::max(0.0, c.WidthCm - std::max(need[i], c.LeastCm));
    }
  }
  auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
  if (sum(lack_once) + sum(lack_whole) <= 0) return widths;

  const double free = std::max(0.0, text_width_cm - sum(widths));
  double room = free + sum(gives);
  const double room_at_start = room;
  // First what breaks each word only once, shared in proportion to what each lacks.
  const double wanted = sum(lack_once);
  if (wanted > 0) {
    const double given = std::min(room, wanted);
    for (std::size_t i = 0; i < n; ++i) widths[i] += lack_once[i] * given / wanted;
    room -= given;
  }
  // Then whole words, the nearest first: as many as the room takes stand whole.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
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
