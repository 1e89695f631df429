#pragma once
// Conversions between the Windows code page 1251 (texts in memory), the DOS code
// page 866 (plant files, reference tables, text reports) and UTF-8 (widgets).
//
// AnsiToOemChar/OemToAnsiChar reproduce Windows' CharToOemBuff/OemToCharBuff on a
// Russian system byte for byte, best-fit replacements included (for example the
// 866 box-drawing bytes become '-', '+', '|'-like 1251 bytes, and 1251 letters
// that 866 lacks become '?').
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnel {

std::uint8_t AnsiToOemChar(std::uint8_t c);
std::uint8_t OemToAnsiChar(std::uint8_t c);

// Whole-text forms of CharToOemBuff/OemToCharBuff; the result has the input's length.
std::string AnsiToOem(std::string_view s);
std::string OemToAnsi(std::string_view s);
// In-place forms for large buffers.
void AnsiToOemBuff(char* p, std::size_t n);

// Unicode of one byte; 1251's unassigned 0x98 maps to U+0098 as Windows does.
char32_t Cp1251ToUnicode(std::uint8_t c);
// 866 as the OEM "Terminal" font shows it: box drawing and all.
char32_t Cp866ToUnicode(std::uint8_t c);

std::string Cp1251ToUtf8(std::string_view s);
// One code point appended to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t code_point);
std::string Cp866ToUtf8(std::string_view s);
// Characters that 1251 cannot hold become '?'; malformed UTF-8 bytes too.
std::string Utf8ToCp1251(std::string_view s);
std::string Utf8ToCp866(std::string_view s);

}  // namespace tarnel
