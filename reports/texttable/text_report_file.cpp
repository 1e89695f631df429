#include "text_report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace tarnel
