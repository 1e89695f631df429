/*
 * Reads a tester measurement file into up to three phase curves and turns them into an .xlsx
 * report. ParseTesterBytes follows a header, a chain of link records and one channel record per
 * phase. It checks each record's checksum and every offset before reading samples, and
 * TesterPhaseOf turns each channel's samples into times, scaled values and the values picked at
 * fixed times. FillTesterWorkbook writes the curves to "Данные", replaces the "##" placeholders on
 * "Протокол" through TesterPlaceholder and adds the charts. WriteTesterReport loads the kind's
 * template when there is one, fills it and saves it under a name not yet taken; the sets a
 * TTesterChoice points at are only read.
 */
#include "linklib/tester_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

#include "import/link/link_protocol.h"
#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "import/link/reading_model.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "platform/xlsx/xlsx_workbook.h"

namespace tarnel::linklib {

namespace {

// Byte sizes of the header, of each link record and of each channel record; RecordAt hands out no
// record that would run past the end of the bytes.
constexpr std::size_t kHeaderSize = 30, kLinkSize = 14, kRecordSize = 190;

// Builds the 8 bytes at p into a 64-bit pattern with p[7] as the highest byte, then copies the
// bits into a double, so the result does not depend on the host's byte order.
double Le64f(const std::uint8_t* p) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | p[i];
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// GetLe32's value taken as signed, so offsets and counts with the top bit set come out negative
// and are refused by the callers' sign checks.
std::int32_t Le32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLe32(p)); }

// The record of `size` bytes at `pos`, when it lies in the file and its checksum holds.
const std::uint8_t* RecordAt(const std::string& bytes, std::int64_t pos, std::size_t size, std::size_t sum) {
  // pos comes from a signed field of the file; the sum is done in 64 bits, so pos + size cannot
  // wrap before the comparison.
  if (pos < 0 || static_cast<std::uint64_t>(pos) + size > bytes.size()) return nullptr;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos;
  std::vector<std::uint8_t> copy(p, p + size);  // the check works on a record it may change
  return VerifyCheckSum(copy.data(), size, sum) ? p : nullptr;
}

// Tolerance for the fixed read-out times: with samples 200 ms apart from 0 s, t = 7.8 misses 8 and
// t = 8.0 is taken.
bool Near(double t, double at) { return std::fabs(t - at) <= 0.1; }

}  // namespace

// Sample k gets time first_s + k·interval_ms/1000 and value samples[k]·scale; with first_s 0 and
// interval_ms 500, k = 16 gives t = 8.0, so that sample's value becomes At8.
TTesterPhase TesterPhaseOf(std::int16_t word, const std::vector<std::int16_t>& samples, double first_s,
                           double interval_ms, double scale) {
  TTesterPhase ph;
  ph.Word = word;
  ph.Times.reserve(samples.size());
  ph.Values.reserve(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const double v = samples[k] * scale;
    const double t = first_s + interval_ms / 1000.0 * static_cast<double>(k);
    ph.Times.push_back(t);
    ph.Values.push_back(v);
    // Max and Min start at -1e10 and 1e10, so with no samples they keep those values and both
    // lists stay empty.
    ph.Max = std::max(ph.Max, v);
    ph.Min = std::min(ph.Min, v);
    // Each fixed-time value is set once: the earliest sample within 0.1 s wins, and a value of 0
    // still counts as found because the test is on presence, not on the number.
    if (!ph.At8 && Near(t, 8)) ph.At8 = v;
    if (!ph.At150 && Near(t, 150)) ph.At150 = v;
    if (!ph.At300 && Near(t, 300)) ph.At300 = v;
    if (!ph.At400 && Near(t, 400)) ph.At400 = v;
    // The time of the first scaled value at or above 0.5; a curve that never gets there leaves it
    // empty, and the placeholders that use it then show "-".
    if (!ph.TimeHalf && v >= 0.5) ph.TimeHalf = t;
  }
  return ph;
}

bool ParseTesterBytes(const std::string& bytes, TTesterSet& set, std::string* why) {
  namespace ll = linklang;
  auto fail = [&](const std::string& text, std::vector<std::string> args = {}) {
    if (why) *why = FormatLinkText(text, args);
    return false;
  };
  // Cleared first, so after a failure part way set holds only the phases of the channels before
  // the bad one.
  set = TTesterSet{};
  // Header fields as read here: stamp at offset 8, channel count at 20, position of the first link
  // record at 24.
  const std::uint8_t* head = RecordAt(bytes, 0, kHeaderSize, 28);
  if (!head) return fail(ll::TesterBadHead);
  set.Stamp = GetLe32(head + 8);
  const std::int32_t channels = Le32(head + 20);
  if (channels < 0) return fail(ll::TesterBadChannels);
  // Only the three phases are reported: further channels are not read.
  std::int64_t link_pos = Le32(head + 24);
  // Channels are a chain: each link record gives its channel record's position at +4 and the next
  // link's position at +8, read at the end of the pass.
  for (std::int32_t ch = 0; ch < std::min<std::int32_t>(channels, 3); ++ch) {
    const std::uint8_t* link = RecordAt(bytes, link_pos, kLinkSize, 12);
    if (!link) return fail(ll::TesterBadLink, {std::to_string(ch + 1)});
    const std::uint8_t* rec = RecordAt(bytes, Le32(link + 4), kRecordSize, 188);
    if (!rec) return fail(ll::TesterBadRecord, {std::to_string(ch + 1)});
    // Channel record fields: sample count at 4, the samples' offset at 156 and byte size at 160,
    // the kept word at 2, first time at 8, interval at 16, scale at 136.
    const std::int32_t n = Le32(rec + 4);
    const std::int32_t at = Le32(rec + 156), size = Le32(rec + 160);
    // With n capped at 30000, 2·n stays far inside 32 bits for the size comparison below; a
    // negative count is refused too.
    if (n < 0 || n > kTesterRoom)
      return fail(ll::TesterTooManySamples, {std::to_string(ch + 1), std::to_string(n), std::to_string(kTesterRoom)});
    // Samples are 16-bit, so n samples need exactly 2·n bytes; any other size is refused before
    // reading.
    if (size != 2 * n) return fail(ll::TesterSamplesSize, {std::to_string(ch + 1)});
    // Checked in 64 bits so at + size cannot wrap; with this, every GetLe16 below reads inside the
    // bytes.
    if (at < 0 || static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(size) > bytes.size())
      return fail(ll::TesterSamplesOutside, {std::to_string(ch + 1)});
    std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
      samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(
          GetLe16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at + 2 * static_cast<std::int64_t>(k)));
    set.Phases.push_back(TesterPhaseOf(static_cast<std::int16_t>(GetLe16(rec + 2)), samples, Le64f(rec + 8),
                                       Le64f(rec + 16), Le64f(rec + 136)));
    // The next link's position is only checked on the next pass, and is not read at all after the
    // last channel taken.
    link_pos = Le32(link + 8);
  }
  return true;
}

bool ParseTesterFile(const std::filesystem::path& file, TTesterSet& set, std::string* why) {
  const std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) {
    if (why) *why = linklang::TesterUnreadable;
    return false;
  }
  // The file is only removed after a successful parse; a damaged file stays where it is.
  if (!ParseTesterBytes(*bytes, set, why)) return false;
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing; the parse still counts as done.
  std::filesystem::remove(file, ec);
  return true;
}

namespace {

// Null when the set is missing or holds no phase p, which every caller treats as "no value" rather
// than as an error.
const TTesterPhase* PhaseOf(const TTesterSet* s, int p) {
  return s && p >= 0 && p < static_cast<int>(s->Phases.size()) ? &s->Phases[static_cast<std::size_t>(p)] : nullptr;
}

// The peak magnitude, whichever sign it has: Max 3 and Min -5 give 5.
double Peak(const TTesterPhase& ph) { return std::max(std::fabs(ph.Max), std::fabs(ph.Min)); }

std::optional<double> Abs(const std::optional<double>& v) {
  return v ? std::optional<double>(std::fabs(*v)) : std::nullopt;
}

}  // namespace

std::optional<double> TesterPlaceholder(const TTesterChoice& c, const std::string& name, int phase) {
  if (phase < 0 || phase > 2 || !c.Phase[phase]) return std::nullopt;
  const TTesterPhase* one = PhaseOf(c.Set1, phase);
  const TTesterPhase* two = PhaseOf(c.Set2, phase);
  const bool current = c.Kind == 27, voltage = c.Kind == 26;
  // Any character other than '1' selects Set2.
  auto of_set = [&](char set) { return set == '1' ? one : two; };
  if (name == "##UMax1" || name == "##UMax2") {
    const TTesterPhase* ph = of_set(name.back());
    return ph ? std::optional<double>(Peak(*ph)) : std::nullopt;
  }
  if (name == "##S1" || name == "##S2") {
    const TTesterPhase* ph = of_set(name.back());
    return ph ? Abs(ph->At8) : std::nullopt;
  }
  if (current && (name == "##T1" || name == "##T2")) {
    const TTesterPhase* ph = of_set(name.back());
    return ph ? Abs(ph->TimeHalf) : std::nullopt;
  }
  if (current && name.size() == 5 && name.rfind("##A", 0) == 0) {
    const TTesterPhase* ph = of_set(name[4]);
    if (!ph) return std::nullopt;
    switch (name[3]) {
      case '1':
        return Abs(ph->At150);
      case '2':
        return Abs(ph->At300);
      case '3':
        return Abs(ph->At400);
      default:
        return std::nullopt;
    }
  }
  if (voltage && name == "##U2U1" && one && two) {
    // A first-set peak below 1e-6 counts as zero and gives no value instead of a division.
    if (Peak(*one) < 1e-6) return std::nullopt;
    return Peak(*two) / Peak(*one);
  }
  if (voltage && name == "##S2S1" && one && two) {
    // Here the signed 8 s values are divided, while the single-set placeholders report magnitudes.
    if (!one->At8 || !two->At8 || std::fabs(*one->At8) < 1e-6) return std::nullopt;
    return *two->At8 / *one->At8;
  }
  return std::nullopt;
}

const std::string& TesterPhaseCaption(int phase) {
  const std::string* const captions[] = {&linklang::TesterPhaseA, &linklang::TesterPhaseB, &linklang::TesterPhaseC};
  return *captions[phase];
}

// An empty curve gives 0; a last time of 12.3 s gives 13.
double CeilLastTime(const TTesterPhase& ph) { return ph.Times.empty() ? 0 : std::ceil(ph.Times.back()); }

// Times are scanned in stored order; with limit 60 and samples at 59.5 and 60.5 the result is 61.
double CeilTimeAfter(const TTesterPhase& ph, double limit) {
  for (double t : ph.Times)
    if (t > limit) return std::ceil(t);
  return CeilLastTime(ph);
}

namespace {

// The charts of the phases on "Протокол": the curves of both sets, and the ratio of
// the return voltages when it was written.
void AddTesterCharts(TXlsxWorkbook& book, const TTesterChoice& c, bool from_template, bool ratio) {
  const int data = book.Sheet("Данные"), protocol = book.Sheet("Протокол");
  const char* const y_title = c.Kind == 26 ? "Возвратное напряжение, В" : "Ток абсорбции, нА";
  // With a template the charts start below what it already holds; each chart is 250 high plus a
  // 5-point gap, hence the step of 255.
  double top = from_template ? 821 : 1;
  for (int p = 0; p < 3; ++p) {
    if (!c.Phase[p]) continue;
    const TTesterPhase *one = PhaseOf(c.Set1, p), *two = PhaseOf(c.Set2, p);
    // When Set1 is chosen, its phase alone decides whether the chart is drawn; Set2 then only adds
    // a second curve.
    const TTesterPhase* first = c.Set1 ? one : two;
    if (!first) continue;
    TXlsxChart chart;
    chart.Left = 1;
    chart.Top = top;
    chart.Width = 494;
    chart.Height = 250;
    chart.Title = Cp1251ToUtf8(TesterPhaseCaption(p));
    chart.TitleFont = "Segoe UI";
    chart.XTitle = "Время, сек";
    chart.YTitle = y_title;
    chart.XMin = 0;
    chart.XMax = CeilLastTime(*first);
    auto series = [&](const TTesterPhase& ph, int set, const char* name) {
      // Same column rule as FillTesterWorkbook: phase 0 uses columns 1 and 3 for sets 1 and 2,
      // phase 1 uses 5 and 7, phase 2 uses 9 and 11, with the values one column to the right.
      const int col = 4 * (p + 1) - 3 + 2 * set;
      // At least one row, so an empty curve still gives a range.
      chart.Series.push_back({name, data, 1, std::max<int>(1, static_cast<int>(ph.Times.size())), col, col + 1});
    };
    series(*first, c.Set1 ? 0 : 1, c.Set1 ? "1 кВ" : "2 кВ");
    if (c.Set1 && two) {
      series(*two, 1, "2 кВ");
      chart.Legend = true;
    }
    book.AddScatterChart(protocol, chart);
    top += 255;
  }
  if (!ratio) return;
  // With a template the ratio charts go to a fixed place; without one they follow the phase
  // charts.
  if (from_template) top = 1626;
  static const char* const kLetters[] = {"А", "B", "C"};
  for (int p = 0; p < 3; ++p) {
    const TTesterPhase *one = PhaseOf(c.Set1, p), *two = PhaseOf(c.Set2, p);
    if (!c.Phase[p] || !one || !two) continue;
    // Rows of the ratio columns, which FillTesterWorkbook wrote for the shorter curve's length.
    const int n = static_cast<int>(std::min(one->Times.size(), two->Times.size()));
    const std::string phase = std::string("Фаза ") + kLetters[p] + "(L1)";
    for (int half = 0; half < 2; ++half) {
      TXlsxChart chart;
      // Two half-width charts per phase side by side: the left one ends at the first whole second
      // after 60 s, the right one spans the shorter curve.
      chart.Left = half == 0 ? 1 : 249;
      chart.Top = top;
      chart.Width = 247;
      chart.Height = 250;
      chart.Title = half == 0 ? phase + " за 1 минуту" : phase;
      chart.TitleFont = "Segoe UI";
      chart.XTitle = "сек";
      chart.YTitle = "Отношение U2/U1";
      chart.XMin = 0;
      chart.XMax = half == 0 ? std::min(CeilTimeAfter(*one, 60), CeilTimeAfter(*two, 60))
                             : std::min(CeilLastTime(*one), CeilLastTime(*two));
      // Ratio columns: phase 0 uses 13 and 14, phase 1 15 and 16, phase 2 17 and 18.
      chart.Series.push_back({"U2/U1", data, 1, std::max(1, n), 2 * (p + 1) + 11, 2 * (p + 1) + 12});
      book.AddScatterChart(protocol, chart);
    }
    top += 255;
  }
}

}  // namespace

bool FillTesterWorkbook(TXlsxWorkbook& book, const TTesterChoice& c, bool from_template) {
  const int data = book.Sheet("Данные");
  for (int p = 0; p < 3; ++p) {
    for (int set = 0; set < 2; ++set) {
      const TTesterPhase* ph = PhaseOf(set == 0 ? c.Set1 : c.Set2, p);
      if (!ph) continue;
      // Sample k goes to row k+1, its time in col and its value in col + 1.
      const int col = 4 * (p + 1) - 3 + 2 * set;
      for (std::size_t k = 0; k < ph->Times.size(); ++k) {
        book.SetNumber(data, static_cast<int>(k) + 1, col, ph->Times[k]);
        book.SetNumber(data, static_cast<int>(k) + 1, col + 1, ph->Values[k]);
      }
    }
  }
  // The ratio of the two curves; one value of the first too small for a divisor
  // leaves out all the ratio columns.
  bool ratio = c.Kind == 26 && c.Set1 && c.Set2;
  // Only the shared length of the two curves is tested; samples past the shorter one play no part.
  for (int p = 0; ratio && p < 3; ++p) {
    const TTesterPhase *one = PhaseOf(c.Set1, p), *two = PhaseOf(c.Set2, p);
    if (!one || !two) continue;
    const std::size_t n = std::min(one->Values.size(), two->Values.size());
    for (std::size_t k = 0; k < n && ratio; ++k) ratio = std::fabs(one->Values[k]) >= 1e-6;
  }
  for (int p = 0; ratio && p < 3; ++p) {
    const TTesterPhase *one = PhaseOf(c.Set1, p), *two = PhaseOf(c.Set2, p);
    if (!one || !two) continue;
    const std::size_t n = std::min(one->Values.size(), two->Values.size());
    for (std::size_t k = 0; k < n; ++k) {
      // The ratio's x values are the second set's times.
      book.SetNumber(data, static_cast<int>(k) + 1, 2 * (p + 1) + 11, two->Times[k]);
      book.SetNumber(data, static_cast<int>(k) + 1, 2 * (p + 1) + 12, two->Values[k] / one->Values[k]);
    }
  }

  const int protocol = book.Sheet("Протокол");
  std::uint32_t stamp = 0;
  if (c.Set1) stamp = c.Set1->Stamp;
  // The later of the two stamps dates the protocol; with one set chosen its own stamp is used.
  if (c.Set2) stamp = c.Set1 ? std::max(stamp, c.Set2->Stamp) : c.Set2->Stamp;
  const TLinkDateTime date = DecodeLinkSeconds(stamp);
  // Every cell holding "##DATE" gets the day number of that date, without the time.
  for (const auto& [row, col] : book.FindText(protocol, "##DATE"))
    book.SetDate(protocol, row, col, TXlsxWorkbook::DayNumber(date.year, date.month, date.day));
  static const char* const kNames[] = {"##UMax1", "##UMax2", "##S1",  "##S2",  "##T1",  "##T2",   "##A11",
                                       "##A12",   "##A21",   "##A22", "##A31", "##A32", "##U2U1", "##S2S1"};
  static const char kLetters[] = {'A', 'B', 'C'};
  for (const char* name : kNames)
    for (int p = 0; p < 3; ++p)
      for (const auto& [row, col] : book.FindText(protocol, std::string(name) + kLetters[p])) {
        if (const std::optional<double> v = TesterPlaceholder(c, name, p))
          book.SetNumber(protocol, row, col, *v);
        else
          book.SetText(protocol, row, col, "-");
      }
  AddTesterCharts(book, c, from_template, ratio);
  // The longer print area takes in the ratio charts below the phase charts.
  book.SetPrintArea(protocol, ratio ? "$A$1:$T$151" : "$A$1:$T$101");
  return ratio;
}

std::filesystem::path TesterTemplate(const std::filesystem::path& host_dir, int kind, std::string* note) {
  std::string base;
  if (kind == 26)
    base = "Шаблон (Возвратное напряжение)";
  else if (kind == 27)
    base = "Шаблон (Ток абсорбции)";
  else
    return {};
  std::error_code ec;
  const std::filesystem::path xlsx = host_dir / (base + ".xlsx");
  // The ".xlsx" form is used; a ".xls" of the same name is never loaded, only reported through
  // note.
  if (std::filesystem::is_regular_file(xlsx, ec)) return xlsx;
  if (note && std::filesystem::is_regular_file(host_dir / (base + ".xls"), ec)) {
    // The note is built in the Windows code page, so the name is converted before formatting.
    const std::string name = Utf8ToCp1251(base);
    *note = FormatLinkText(linklang::TesterXlsNotFilled, {name, name});
  }
  return {};
}

int WriteTesterReport(const std::filesystem::path& host_dir, const std::filesystem::path& dir, const TTesterChoice& c,
                      std::filesystem::path* written, std::string* message) {
  std::string note;
  TXlsxWorkbook book;
  const std::filesystem::path templ = TesterTemplate(host_dir, c.Kind, &note);
  std::string error;
  if (!templ.empty() && !book.Load(templ, &error)) {
    if (message)
      *message = FormatLinkText(linklang::TesterTemplateUnreadable,
                                {Utf8ToCp1251(templ.filename().string()), Utf8ToCp1251(error)});
    return 0;
  }
  // An empty templ means a fresh workbook, whose charts then start at the top of the sheet.
  FillTesterWorkbook(book, c, !templ.empty());
  // A name of its own: an earlier report stays as it is.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  // Local time to the second; two reports within one second are told apart by the counter below.
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
  std::filesystem::path file;
  std::error_code ec;
  // The name is one file's name, whatever the text of the link texts holds.
  std::string stem = Cp1251ToUtf8(FormatLinkText(linklang::TesterFileName, {stamp}));
  // A '/' from the formatted text would otherwise name a subfolder.
  std::replace(stem.begin(), stem.end(), '/', '_');
  // Tries "name.xlsx", then "name (1).xlsx", "name (2).xlsx" and on until one is free; an error
  // from exists counts as free.
  for (int n = 0;; ++n) {
    file = dir / (stem + (n ? " (" + std::to_string(n) + ")" : "") + ".xlsx");
    if (!std::filesystem::exists(file, ec)) break;
  }
  if (!book.Save(file)) {
    if (message) *message = FormatLinkText(linklang::TesterNotWritten, {Utf8ToCp1251(file.string())});
    return 0;
  }
  if (written) *written = file;
  // On success the message is the template note, empty when there was none.
  if (message) *message = note;
  return 1;
}

}  // namespace tarnel::linklib
