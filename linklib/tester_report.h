#pragma once
// The cable tester's report: a tester measurement file taken apart into its three
// phase curves, the characteristic values of each phase, and the workbook with the
// curves on sheet "Данные" and the protocol's placeholders filled on "Протокол".
// The tester file comes from the instrument: every size and position in it is
// checked before it is used.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnel {
class TXlsxWorkbook;
}

namespace tarnel::linklib {

// Samples a channel may hold.
constexpr int kTesterRoom = 30000;

struct TTesterPhase {
  std::int16_t Word = 0;  // kept from the channel record, not used
  double Max = -1e10, Min = 1e10;
  std::optional<double> At8, At150, At300, At400;  // values at 8, 150, 300 and 400 s
  std::optional<double> TimeHalf;                  // first time the value reached 0.5
  std::vector<double> Times, Values;
};

struct TTesterSet {
  std::uint32_t Stamp = 0;           // seconds, as the instrument counts them
  std::vector<TTesterPhase> Phases;  // at most three; fewer when the file has fewer channels
};

// The phase values of one channel's curve.
TTesterPhase TesterPhaseOf(std::int16_t word, const std::vector<std::int16_t>& samples, double first_s,
                           double interval_ms, double scale);
// A tester file's bytes; false with the reason (UTF-8) when it is damaged or its
// sizes do not fit.
bool ParseTesterBytes(const std::string& bytes, TTesterSet& set, std::string* why);
// The same from a file, which is deleted once it was parsed.
bool ParseTesterFile(const std::filesystem::path& file, TTesterSet& set, std::string* why);

struct TTesterChoice {
  int Kind = 26;                     // data kind of the measurements: 26 return voltage, 27 absorption current, or 0
  const TTesterSet* Set1 = nullptr;  // the 1 kV list, when used
  const TTesterSet* Set2 = nullptr;  // the 2 kV list, when used
  bool Phase[3] = {true, true, true};
};

// The text of each placeholder ("##UMax1A" ...) for the choice: a number, or "-".
std::optional<double> TesterPlaceholder(const TTesterChoice& c, const std::string& name, int phase);
// The caption of phase 0, 1 or 2 (Windows code page): the link text its check box
// shows, which the phase's chart takes as its title.
const std::string& TesterPhaseCaption(int phase);

// The last sample's time, and the time of the first sample later than `limit` (the
// last when none is), rounded up to a whole second.
double CeilLastTime(const TTesterPhase& ph);
double CeilTimeAfter(const TTesterPhase& ph, double limit);

// Fills the workbook's sheets and puts the charts of the checked phases on
// "Протокол", below what a template holds; true when the ratio columns were written.
bool FillTesterWorkbook(TXlsxWorkbook& book, const TTesterChoice& c, bool from_template = false);

// The template of a data kind beside the host program: the ".xlsx" form of the
// template's name; empty when there is none. `note` says why a binary
// ".xls" template found there is not used (Windows code page).
std::filesystem::path TesterTemplate(const std::filesystem::path& host_dir, int kind, std::string* note);
// The whole report into a new workbook of a unique name in `dir`, named by the link
// texts: 1 and its name, or 0 with the message (Windows code page, as the note);
// nothing is left behind on failure.
int WriteTesterReport(const std::filesystem::path& host_dir, const std::filesystem::path& dir, const TTesterChoice& c,
                      std::filesystem::path* written, std::string* message);

}  // namespace tarnel::linklib
