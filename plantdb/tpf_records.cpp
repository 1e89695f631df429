/*
 * Builds and converts the byte images of the plant-file records. The size table gives each file
 * signature's record length per file kind. UpgradeTpfRecord widens an older record to the current
 * layout after reading, and DowngradeTpfRecord cuts a current one back; both move the machine's
 * workshop name between its 10- and 39-character forms. The New* functions start records with the
 * values a new machine, measurement section or repair needs.
 */
#include "plantdb/tpf_records.h"

#include <algorithm>

namespace tarnel {
namespace {

// A text of blanks only, or an empty one, becomes empty.
std::string TrimBoth(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string TMachineRec::TechIndex() const { return TrimBoth(TechIndex1.Get() + TechIndex2.Get()); }

void TMachineRec::SetTechIndex(std::string_view oem) {
  // Characters 1..10 go to the first part and 11..19 to the second; anything past the 19th is
  // dropped, and a text of 10 characters or fewer gives the second part an empty text.
  const std::string_view head = oem.substr(0, std::min<std::size_t>(oem.size(), 10));
  const std::string_view tail = oem.size() > 10 ? oem.substr(10, 9) : std::string_view();
  TechIndex1.SetPadded(head);
  TechIndex2.SetPadded(tail);
}

int TMachineRec::PointPercent(int point) const {
  if (point < 1 || point > kMaxPoints) return 0;
  const std::string all = PointPercents.Get();
  // Point p's entry starts at character 3(p-1): point 2 reads characters 3..5.
  const std::size_t at = static_cast<std::size_t>(point - 1) * 3;
  // A short or unfilled PointPercents gives 0 for the points it does not reach.
  if (at >= all.size()) return 0;
  int v = 0;
  bool digits = false;
  for (char c : all.substr(at, 3)) {
    // Leading blanks are skipped, but a blank after a digit, like any other non-digit, makes the
    // whole entry 0: "  7" gives 7, " 1 " gives 0, and "   " gives 0.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    digits = true;
  }
  return v;
}

std::size_t TpfRecSize(std::string_view signature, TTpfKind kind) {
  static constexpr std::size_t kSizes[4][6] = {
      {410, 293, 293, 355, 48, 24},
      {414, 293, 293, 355, 48, 24},
      {443, 438, 438, 355, 48, 24},
      {798, 465, 465, 365, 48, 24},
  };
  std::size_t row = 3;
  for (std::size_t i = 0; i < kTpfSignatures.size(); ++i)
    if (signature == kTpfSignatures[i]) row = i;
  // The kind's value 1..6 picks the column: "A201" machines give 414, "A101" measurements 293.
  return kSizes[row][static_cast<int>(kind) - 1];
}

bool IsKnownSignature(std::string_view signature) {
  return std::find(kTpfSignatures.begin(), kTpfSignatures.end(), signature) != kTpfSignatures.end();
}

namespace {

int SignatureRow(std::string_view signature) {
  for (std::size_t i = 0; i < kTpfSignatures.size(); ++i)
    if (signature == kTpfSignatures[i]) return static_cast<int>(i);
  return -1;
}

// Growing fills with zero bytes; shrinking cuts the tail.
void Resize(std::string& record, std::size_t size) { record.resize(size, '\0'); }

// "A201" machine record to "A202": the workshop name grows from 10 to 39 characters.
void WidenZehName(std::string& r) {
  // The name field is a length byte at 5 and characters 6..15. Resizing first makes sure the 398
  // bytes from 16 on exist. The result is 5 + 1 + 39 + 398 = 443 bytes, the "A202" size.
  Resize(r, 414);
  const std::size_t len = std::min<std::size_t>(static_cast<std::uint8_t>(r[5]), 10);
  std::string name = TrimBoth(r.substr(6, len));
  name.resize(39, ' ');
  std::string out = r.substr(0, 5);
  // The length byte is always 39, so the trimmed name is stored with blanks up to the full width.
  out += static_cast<char>(39);
  out += name;
  out += r.substr(16, 398);
  r = std::move(out);
}

// "A202" machine record to "A201": the workshop name cut back to 10 characters.
void NarrowZehName(std::string& r) {
  Resize(r, 443);
  const std::size_t len = std::min<std::size_t>(static_cast<std::uint8_t>(r[5]), 39);
  std::string name = TrimBoth(r.substr(6, len)).substr(0, 10);
  std::string field(11, '\0');
  field[0] = static_cast<char>(name.size());
  name.resize(10, ' ');
  field.replace(1, 10, name);
  // 5 + 11 + 398 = 414 bytes, the "A201" size; name bytes 16..44 are dropped.
  r = r.substr(0, 5) + field + r.substr(45, 398);
}

}  // namespace

void UpgradeTpfRecord(TTpfKind kind, std::string_view signature, std::string& record) {
  const int row = SignatureRow(signature);
  // Row 3 is "A222", already current.
  if (row < 0 || row == 3) return;
  switch (kind) {
    case TTpfKind::Machines:
      // "A101" machine records are 410 bytes; four zero bytes bring them to the 414 of "A201", so
      // both older layouts share the widening step.
      if (row == 0) Resize(record, 414);
      if (row <= 1) WidenZehName(record);
      // From 443 bytes up to 798, zero-filled: TechIndex2 and everything after it read as zero
      // bytes.
      Resize(record, sizeof(TMachineRec));
      break;
    case TTpfKind::Measurements:
    case TTpfKind::Archive:
      // Older sections are 293 or 438 bytes. Zero bytes fill up to 465, so an "A101" or "A201"
      // section gets HasParams 0, and any older one gets a zero Density and FlowUnit.
      if (row <= 1) Resize(record, 438);
      Resize(record, sizeof(TZamerRec));
      break;
    case TTpfKind::Repairs:
      // Repairs grow from 355 to 365 bytes; the added bytes are the trailing unused ones.
      Resize(record, sizeof(TRemontRec));
      break;
    // Group and element tables have the same sizes under every signature.
    default:
      break;
  }
}

void DowngradeTpfRecord(TTpfKind kind, std::string_view signature, std::string& record) {
  const int row = SignatureRow(signature);
  if (row < 0 || row == 3 || kind > TTpfKind::Repairs) return;
  if (kind == TTpfKind::Machines && row <= 1) {
    // The current record first becomes the 443-byte "A202" image, which NarrowZehName turns into
    // 414 bytes. The final resize leaves "A201" at 414 and cuts "A101" to 410.
    Resize(record, 443);
    NarrowZehName(record);
  }
  Resize(record, TpfRecSize(signature, kind));
}

TMachineRec NewMachineRec(const TNewMachineValues& v) {
  TMachineRec r;
  for (TDateField* d : {&r.StartDate, &r.Reserved240, &r.FirstZamerDate, &r.PrevZamerDate, &r.LastZamerDate,
                        &r.Reserved293, &r.ReturnDate, &r.WindowStart, &r.ForecastDate, &r.Reserved419})
    d->Set(kBlankDate);
  r.CurZamerCount.Set(0);
  r.AllZamerCount.Set(0);
  r.NextZamerDate.Set(v.NextZamerDate);
  // All 14 points start in the good state, and each point's percent below is 100.
  r.States.Set(std::string(kMaxPoints, static_cast<char>(kStateGood)));
  r.WorkDays.Set(0);
  r.WorkDaysSinceReturn.Set(0);
  r.WorkPercent.Set(100);
  r.PointPercents.Set("100100100100100100100100100100100100100100");
  r.PeriodRatio = ExtendedToReal48(1.0L);
  r.Reserved428.Set("    ");
  r.Key.Set(v.Key);
  r.ZehName.SetPadded(v.ZehNameOem);
  r.GroupCode.Set(v.GroupCode);
  r.TypeKey.Set(v.TypeKey);
  r.ModelA = v.ModelA;
  r.ModelB = v.ModelB;
  r.ModelC = v.ModelC;
  r.NominalPeriod.Set(v.NominalPeriod);
  return r;
}

TZamerRec NewZamerRec(std::string_view key, std::string_view date, std::int16_t on_percent, bool with_foundation,
                      bool with_excess) {
  TZamerRec r;
  r.Key.Set(key);
  r.Date.Set(date);
  // Both flags give '"', only foundation ' ', only excess '!', neither 'N'; HasFoundationSection
  // and HasExcessSection read these back.
  const char marker = with_foundation && with_excess ? kMarkerBoth
                      : with_foundation              ? kMarkerSecond
                      : with_excess                  ? kMarkerThird
                                                     : kMarkerNoMore;
  r.Marker.Set(std::string(1, marker));
  r.OnPercent.Set(on_percent);
  return r;
}

TZamerRec NewZamerSection(const TZamerRec& main, char marker) {
  TZamerRec r;
  // Only key and date are carried over; values and comment stay those of a default record.
  r.Key = main.Key;
  r.Date = main.Date;
  r.Marker.Set(std::string(1, marker));
  return r;
}

TRemontRec NewRemontRec(const TMachineRec& machine, std::string_view date, std::string_view service_oem) {
  TRemontRec r;
  r.Key.Set(machine.Key.Get());
  r.Date.Set(date);
  // A longer service loses everything after its 10th character.
  r.Service.Set(service_oem.substr(0, std::min<std::size_t>(service_oem.size(), 10)));
  r.WorkPercent = machine.WorkPercent;
  r.PointPercents = machine.PointPercents;
  r.WorkDays = machine.WorkDays;
  // Both day counters take the machine's WorkDays.
  r.WorkDays2 = machine.WorkDays;
  r.ModelA = machine.ModelA;
  r.ModelB = machine.ModelB;
  r.ModelC = machine.ModelC;
  r.Quality.Set("    ");
  return r;
}

void SetRemontText(TRemontRec& r, std::string_view joined_lines) { r.Text.Set(joined_lines); }

}  // namespace tarnel
