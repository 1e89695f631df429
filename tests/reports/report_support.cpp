/*
 * Implements the report-test helpers that need more than a header: reading a code page 866 report
 * file back as UTF-8 lines, building a sample box-drawn table, and the Word desk's document opener
 * and folder listing.
 */
#include "tests/reports/report_support.h"

#include <cstdlib>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "reports/texttable/report_template.h"

namespace tarnel::test {

std::vector<std::string> ReportFileLines(const std::filesystem::path& path, bool* whole) {
  std::vector<std::string> lines;
  const auto text = ReadWholeFile(path);
  // A file that can't be read gives no lines and leaves *whole as it was.
  if (!text) return lines;
  std::size_t start = 0;
  // Only text followed by CR LF becomes a line. For example, "a\r\nb" gives {"a"} with whole
  // false, "a\r\n" gives {"a"} with whole true, and an empty file gives no lines with whole true.
  for (std::size_t pos; (pos = text->find("\r\n", start)) != std::string::npos; start = pos + 2)
    lines.push_back(Cp866ToUtf8(text->substr(start, pos - start)));
  if (whole) *whole = start == text->size();
  return lines;
}

std::vector<std::string> SampleTableLines(int rows) {
  using namespace box;
  auto rule = [](char l, char m, char r) {
    return std::string(1, l) + std::string(8, H) + m + std::string(30, H) + m + std::string(10, H) + r;
  };
  std::vector<std::string> out;
  out.push_back(rule(TopLeft, TopTee, TopRight));
  // Cells are padded in Windows-1251 before conversion, so the widths 8, 30 and 10 count
  // characters and each line is 52 characters wide.
  out.push_back(V + AnsiToOemStr(PadRight(Ansi(" №"), 8)) + V + AnsiToOemStr(PadRight(Ansi(" Агрегат"), 30)) + V +
                AnsiToOemStr(PadRight(Ansi(" V, мм/с"), 10)) + V);
  out.push_back(rule(LeftTee, Cross, RightTee));
  for (int i = 1; i <= rows; ++i) {
    const std::string num = std::to_string(i);
    const std::string cell = Ansi(" Насос питательный ") + num;
    // Row 12, for example, gets the value " 2,5".
    const std::string value = " " + std::to_string(i % 10) + "," + std::to_string(i % 7);
    // The whole row through the conversion: the vertical rules survive it.
    out.push_back(AnsiToOemStr(std::string(1, V) + PadRight(" " + num, 8) + V + PadRight(cell, 30) + V +
                               PadRight(value, 10) + V));
  }
  out.push_back(rule(BottomLeft, BottomTee, BottomRight));
  return out;
}

bool TWordDesk::OpenDocument(const std::filesystem::path& path) {
  if (!has_opener) return false;
  // The path is recorded before the copy, and a failed folder creation or copy leaves the result
  // unchanged; it is still opens.
  opened.push_back(path);
  if (const char* look = std::getenv("TARNEL_WORD_LOOK_DIR")) {
    std::error_code ec;
    std::filesystem::create_directories(look, ec);
    std::filesystem::copy_file(path, std::filesystem::path(look) / path.filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  return opens;
}

std::vector<std::filesystem::path> TWordDesk::Files() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  if (!std::filesystem::exists(folder_, ec)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) out.push_back(e.path());
  return out;
}

std::string TWordDesk::OnlyDocument() const {
  const auto files = Files();
  // Zero files or more than one give an empty string, as does a file that can't be read.
  if (files.size() != 1) return {};
  return ReadWholeFile(files.front()).value_or("");
}

}  // namespace tarnel::test
