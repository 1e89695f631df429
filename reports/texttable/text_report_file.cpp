#include "text_report_file.h"

#include <algorithm>

#include "files/file_io.h"

namespace tarnel {

void TTextReportBuffer::AddPadded(std::string_view s, std::uint8_t width) {
  const std::size_t n = std::min<std::size_t>(s.size(), width);
  text_.append(s.data(), n);
  text_.append(width - n, ' ');
}

void TTextReportBuffer::AddCentered(std::string_view s, std::uint8_t width) {
  if (s.size() >= width) {
    text_.append(s.data(), width);
    return;
  }
  const std::size_t d = width - s.size();
  text_.append(d / 2, ' ');
  text_ += s;
  text_.append(d - d / 2, ' ');
}

bool WriteTextReportFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  text.reserve(size);
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return WriteTextReportText(path, text);
}

bool WriteTextReportText(const std::string& path, std::string_view text) {
  // Written beside and renamed over the old report: a full disk keeps the old one.
  return ReplaceFile(path, text);
}

}  // namespace tarnel
