#pragma once
// Small text, number and date-text helpers shared by the whole program. Texts are
// Windows-1251 bytes and never grow beyond the 255 characters of a counted string;
// date texts are "YYYYMMDD".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

// The program directory, without a trailing separator (InitProgramDir).
extern std::string ProgramDir;
// The firm-information text handed to the About box; empty in this program.
extern std::string FirmInfoText;
void InitProgramDir();

std::string TrimToWidth(std::string_view s, std::uint8_t width);
// flags: 1 leading blanks (never the last character), 2 trailing blanks.
std::string TrimBlanks(std::string_view s, std::uint8_t flags);
std::string TrimTrailBlanks(std::string_view s);
std::string TrimBothBlanks(std::string_view s);
std::string Blanks(std::int32_t n);
std::string FillCharStr(std::int32_t n, char c);
std::string StrOfChar(std::uint8_t n, char c);
std::string PadRight(std::string_view s, std::uint8_t width);
std::string CenterInWidth(std::string_view s, std::uint8_t width);
std::string RepeatStr(std::string_view s, std::int32_t n);
std::string TailAfterChar(std::string_view s, char c);
std::int32_t PosOfNthChar(std::string_view s, char c, std::int32_t n);

// One decimal, halves to the even tenth, the locale's separator, right-aligned in width.
std::string RealToStr1(std::uint8_t width, Extended x);
// The value as a 48-bit real, in fixed point with that many decimals, right-aligned.
std::string RealToStrFmt(Extended value, std::int32_t width, std::int32_t decimals);
std::string IntToStrWidth(std::int32_t n, std::int32_t width);
// "." and "," both count as the decimal separator; unreadable text is 0.
Extended TextToReal(std::string_view s);
// The same, but none for text that is no number (empty text is still 0).
std::optional<Extended> TryTextToReal(std::string_view s);

// Date-text arithmetic with the calendar of the plant files: every year divisible
// by 4 is a leap year. A text that is no valid date ("20041345", letters, blanks)
// comes back unchanged from the day arithmetic and lies 0 days from any other date.
bool IsValidDateStr(std::string_view d);
std::string DateStrAddDays(std::string_view d, std::int16_t n);
std::string DateStrSubDays(std::string_view d, std::int16_t n);
std::int32_t DateStrDaysBetween(std::string_view a, std::string_view b);
// year byte 96..99 means 19yy, any other value 20(yy mod 100).
std::string DMYToDateStr(std::uint8_t day, std::uint8_t month, std::uint8_t year);

// Vibration norm in mm/s of a norm-class digit, as a 48-bit real.
Extended NormClassLimit(char norm_class);
// 0 no state letter in the first n characters, 1 good, 2 acceptable, 3 bad.
std::int32_t WorstStateMark(std::string_view oem, std::int32_t n);
// State letters written in the Windows code page become those of code page 866.
void StateLettersToOem(TMachineRec& r);

// Windows code page to 866; the byte 0xB3 (the table's vertical line, put into
// Windows-code-page report texts) is kept as it is.
std::string AnsiToOemStr(std::string_view s);
// The same appended to out, for texts built in one buffer.
void AppendAnsiToOem(std::string& out, std::string_view s);
std::string OemToAnsiStr(std::string_view s);

// One entry of a file dialog's filter, "text (pattern)". The dialogs take the pattern
// from the parentheses that end the text, so those a language text ends with already
// give way to the pattern: it is named once.
std::string FileFilterEntry(std::string_view text, std::string_view pattern);

// The caret column that the measurement view carries between its edit fields:
// sel_start and sel_length of the field, line_start the text position of its line.
std::int32_t MemoCaretColumn(std::int32_t sel_start, std::int32_t sel_length, std::int32_t line_start);
void ResetMemoColumn();

}  // namespace tarnel
