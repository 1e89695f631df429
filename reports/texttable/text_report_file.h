#pragma once
// The plain-text report files of the batch mode: code-page-866 lines ended by CR LF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class TReplaceGroup;

// A report's text built in one buffer, each line ended by CR LF as it is finished.
// Clear keeps the buffer's memory, so that one buffer serves report after report.
class TTextReportBuffer {
 public:
  void Clear() {
    text_.clear();
    line_start_ = 0;
  }
  // Appends to the line being built.
  void Add(std::string_view s) { text_ += s; }
  // n times c.
  void AddRepeated(std::size_t n, char c) { text_.append(n, c); }
  // s in the Windows code page, converted as AnsiToOemStr does.
  void AddOem(std::string_view ansi);
  // s cut or blank-padded to width (PadRight).
  void AddPadded(std::string_view s, std::uint8_t width);
  // The same of a Windows-code-page text, converted.
  void AddOemPadded(std::string_view ansi, std::uint8_t width);
  // s centred in width, cut to it when longer (CenterInWidth).
  void AddCentered(std::string_view s, std::uint8_t width);
  // The line being built cut or blank-padded to width, as PadRight does.
  void PadLine(std::size_t width);
  void EndLine() {
    text_ += "\r\n";
    line_start_ = text_.size();
  }
  void Line(std::string_view s) {
    Add(s);
    EndLine();
  }
  bool LineEmpty() const { return text_.size() == line_start_; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::size_t line_start_ = 0;
};

// The same lines gathered one string each, for those who take them apart (the
// preview, tests).
class TTextLineList {
 public:
  void Add(std::string_view s) { line_ += s; }
  void AddRepeated(std::size_t n, char c) { line_.append(n, c); }
  void AddOem(std::string_view ansi);
  void AddPadded(std::string_view s, std::uint8_t width);
  void AddOemPadded(std::string_view ansi, std::uint8_t width);
  void AddCentered(std::string_view s, std::uint8_t width);
  void PadLine(std::size_t width) { line_.resize(width, ' '); }
  void EndLine() {
    lines_.push_back(std::move(line_));
    line_.clear();
  }
  void Line(std::string_view s) {
    Add(s);
    EndLine();
  }
  bool LineEmpty() const { return line_.empty(); }
  // The lines ended so far.
  std::size_t Count() const { return lines_.size(); }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
  std::string line_;
};

// Creates or replaces the file (a native path, no length limit) with the lines, whole:
// written to a temporary beside it, synced and renamed over it. False, with the old
// file as it was and errno telling why, when that fails or the path names something
// other than a regular file.
bool WriteTextReportFile(const std::string& path, const std::vector<std::string>& lines);
// The same with the text already built, its lines ended. Given a group, only the
// temporary is written here: the report takes its name when the group commits.
bool WriteTextReportText(const std::string& path, std::string_view text, TReplaceGroup* group = nullptr);

}  // namespace tarnel
