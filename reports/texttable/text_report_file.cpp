/*
 * Builds fixed-width report text and writes it to disk. Four padding helpers cut or blank-fill a
 * piece to a column width. TTextReportBuffer applies them to one whole text, and TTextLineList
 * applies them to the line it is building. WriteTextReportFile joins the finished lines with CR LF
 * and hands the text to WriteTextReportText, which goes through a replace group or replaces the
 * file directly.
 */
#include "reports/texttable/text_report_file.h"

#include <algorithm>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"

namespace tarnel {

namespace {

// Keeps at most width bytes and blank-fills the rest: "hello" in width 8 gives "hello" and three
// blanks, and in width 3 gives "hel".
void AppendPadded(std::string& out, std::string_view s, std::uint8_t width) {
  const std::size_t n = std::min<std::size_t>(s.size(), width);
  out.append(s.data(), n);
  out.append(width - n, ' ');
}

// The cut counts bytes of the Windows-code-page text before conversion, and the blanks are added
// after it.
void AppendOemPadded(std::string& out, std::string_view ansi, std::uint8_t width) {
  const std::size_t n = std::min<std::size_t>(ansi.size(), width);
  AppendAnsiToOem(out, ansi.substr(0, n));
  out.append(width - n, ' ');
}

// A text as long as the width or longer is cut to it. Otherwise the odd blank goes right: "abc" in
// width 10 leaves 7 blanks, 3 before and 4 after.
void AppendCentered(std::string& out, std::string_view s, std::uint8_t width) {
  if (s.size() >= width) {
    out.append(s.data(), width);
    return;
  }
  const std::size_t d = width - s.size();
  out.append(d / 2, ' ');
  out += s;
  out.append(d - d / 2, ' ');
}

}  // namespace

void TTextReportBuffer::AddOem(std::string_view ansi) { AppendAnsiToOem(text_, ansi); }
void TTextReportBuffer::AddPadded(std::string_view s, std::uint8_t width) { AppendPadded(text_, s, width); }
void TTextReportBuffer::AddOemPadded(std::string_view ansi, std::uint8_t width) { AppendOemPadded(text_, ansi, width); }
void TTextReportBuffer::AddCentered(std::string_view s, std::uint8_t width) { AppendCentered(text_, s, width); }
// line_start_ marks where the current line begins in the whole text, so only that line is cut or
// padded and earlier lines stay as they are.
void TTextReportBuffer::PadLine(std::size_t width) { text_.resize(line_start_ + width, ' '); }

void TTextLineList::AddOem(std::string_view ansi) { AppendAnsiToOem(line_, ansi); }
void TTextLineList::AddPadded(std::string_view s, std::uint8_t width) { AppendPadded(line_, s, width); }
void TTextLineList::AddOemPadded(std::string_view ansi, std::uint8_t width) { AppendOemPadded(line_, ansi, width); }
void TTextLineList::AddCentered(std::string_view s, std::uint8_t width) { AppendCentered(line_, s, width); }

bool WriteTextReportFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  std::size_t size = 0;
  // Each line plus two bytes for CR LF, so the text is allocated once.
  for (const auto& l : lines) size += l.size() + 2;
  text.reserve(size);
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return WriteTextReportText(path, text);
}

bool WriteTextReportText(const std::string& path, std::string_view text, TReplaceGroup* group) {
  // Written beside and renamed over the old report: a full disk keeps the old one.
  return group ? group->Add(path, text) : ReplaceFile(path, text);
}

}  // namespace tarnel
