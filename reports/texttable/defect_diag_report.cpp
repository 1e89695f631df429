/*
 * Builds the defect diagnosis report of one measurement in two renderings from the same steps.
 * DefectDiagContent gathers 866 texts for the preview form: title, header captions and values, the
 * type's scheme lines, the values table with its norm rows, the body of conclusions with the
 * element and point tables, and the parameter lines. QRDefectDiagReport places these in the
 * template's memos. PutDefectDiagText writes the same parts into an 80-column file, with TFileBody
 * in place of TBodyLines, so PutBody and PutValuesTable serve both. Language texts pass through
 * OemLangText, a per-thread cache keyed by group and index.
 */
#include "reports/texttable/defect_diag_report.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "diagnosis/defect_diag.h"
#include "diagnosis/diag_display.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/inifile.h"
#include "platform/text/shortstring.h"
#include "reports/content/report_header.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"
#include "reports/texttable/text_report_file.h"

namespace tarnel {

// Text g/i in code page 866. Each report takes dozens of texts, so each is converted
// once; the cell keeps the text it was converted from and converts again when the
// language's text is another.
const std::string& OemLangText(int group, int index) {
  struct TCell {
    std::string Ansi, Oem;
  };
  constexpr int kIndexes = 128;  // more than any group holds: the texts beyond are empty
  static const std::string kNone;
  // An out-of-range group or index returns one shared empty string and leaves the cache untouched.
  if (group < 0 || group >= kLangGroups || index < 0 || index >= kIndexes) return kNone;
  // Each thread has its own cache, sized once on first use to kLangGroups times 128 cells and
  // never resized afterwards.
  thread_local std::vector<TCell> cells;
  if (cells.empty()) cells.resize(static_cast<std::size_t>(kLangGroups) * kIndexes);
  const std::string& ansi = LangText(group, index);
  TCell& cell = cells[static_cast<std::size_t>(group * kIndexes + index)];
  // Only a text that differs from the stored Windows text is converted again. The returned
  // reference points into the cell, so after a language change a later call for that text alters
  // what it reads.
  if (cell.Ansi != ansi) {
    cell.Ansi = ansi;
    cell.Oem = AnsiToOemStr(ansi);
  }
  return cell.Oem;
}

namespace {

constexpr std::uint8_t kTextWidth = 80;
constexpr std::uint8_t kHalfWidth = 40;

const std::string& Oem(int group, int index) { return OemLangText(group, index); }

// Grade text of defect d at grade g, code page 866.
const std::string& OemGradeText(int d, int g) { return Oem(10, GradeTextIndex(d, g)); }

std::string Value51(Extended v) { return RealToStrFmt(v, 5, 1); }

// --- the values table ------------------------------------------------------------

std::string ValuesRule(char l, char t, char r, int n) {
  // Five rule characters for the caption column, then one plus five per point: n = 3 gives 16
  // between the tee and the right corner.
  return l + std::string(5, box::H) + t + std::string(1 + 5 * static_cast<std::size_t>(n), box::H) + r;
}

void BuildValuesTable(const TZamer& zamer, const TDefectDiagPoints& pts, TDefectDiagContent& c) {
  // The norms row follows: caption 16/11, then each point's norm from index 1. Only the preview
  // shows these rows, because PreviewValuesTable inserts them; the file's table is written without
  // them.
  c.ValuesTable = ZamerValuesTable(zamer, pts.Count);
  const std::string v(1, box::V);
  std::string norms = v + Oem(16, 11) + v;
  for (int p = 1; p <= pts.Count; ++p) norms += Value51(pts.Norm[p]);
  c.NormRows = {norms + " " + v, ValuesRule(box::LeftTee, box::Cross, box::RightTee, pts.Count)};
}

// --- the body: conclusions, tables, comment ----------------------------------------
//
// The body is written through a sink: the preview's lines (TBodyLines) or the text
// file's (TFileBody). A sink takes Add, AddRepeated, AddOem (Windows code page,
// converted), EndLine, Line and CenteredLine (the conclusion heading).

// Blanks(n) written out: n blanks, at most a short string's.
template <class TOut>
void AddBlanks(TOut& out, std::size_t n) {
  out.AddRepeated(std::min(n, kShortStringMax), ' ');
}

template <class TOut>
void AddChar(TOut& out, char c) {
  out.Add(std::string_view(&c, 1));
}

// left, n rule characters, right (Rule).
template <class TOut>
void RuleLine(TOut& out, char left, std::size_t n, char right) {
  AddChar(out, left);
  out.AddRepeated(n, box::H);
  AddChar(out, right);
  out.EndLine();
}

template <class TOut>
void PutElementRows(const TDiagResult& r, const TDefectDiagPoints& pts, std::string_view entry, int e, TOut& out) {
  // The status column: the element's state text from group 9 and its percent, built once and
  // reused for the row width below.
  const std::string status =
      " " + Oem(9, DefectStateIndex(pts, 'M', "", e)) + " " + DefectPercentText(pts, 'M', e) + "%  ";

  // Every distinct line is kept: an element with many points may collect more than
  // a page's worth, and none of its defects is dropped.
  const std::vector<std::string> lines = ElementDefectLines(r, pts, e, [](int d, int g, int p) {
    // A numbered grade keeps the first 37 characters of its text and adds the point number in two
    // places; any other grade gets two blanks after its text.
    const std::string& text = OemGradeText(d, g);
    return NumberedGrade(d, g) ? text.substr(0, 37) + IntToStrWidth(p, 2) : text + "  ";
  });
  constexpr std::size_t kNoLine = 39;  // the blanks of an element without defect lines
  // The width of the first defect line, or 39 blanks when there is none, sizes the filler of a
  // split name.
  const std::size_t first_size = lines.empty() ? kNoLine : lines.front().size();
  const std::string_view v(&box::V, 1);
  // Status, first line and the rule, after the name column.
  auto rest = [&] {
    out.Add(status);
    if (lines.empty())
      AddBlanks(out, kNoLine);
    else
      out.Add(lines.front());
    out.Add(v);
    out.EndLine();
  };

  const TElementEntry el = ParseElementEntry(entry);
  const std::string& name = el.Name;
  const std::string& type_name = el.TypeName;
  out.Add(v);
  out.Add(" ");
  // The stored type names are not blank-padded; padding keeps the right rule in line.
  if (name.empty()) {
    out.AddPadded(type_name, 20);
    rest();
  } else if (const std::string trimmed_type = TrimToWidth(type_name, 0); trimmed_type.size() + name.size() + 1 <= 20) {
    out.Add(TrimToWidth(trimmed_type + " " + name, 20));
    rest();
  } else {
    out.AddPadded(type_name, 20);
    // Blanks as wide as the status and the first line keep this line's right rule under the status
    // line's.
    AddBlanks(out, status.size() + first_size);
    out.Add(v);
    out.EndLine();
    out.Add(v);
    out.Add(" ");
    out.Add(TrimToWidth(name, 20));
    rest();
  }
  // Further defect lines sit under the first, indented past the name and status columns.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    out.Add(v);
    out.Add(" ");
    AddBlanks(out, 20 + status.size());
    out.Add(lines[k]);
    out.Add(v);
    out.EndLine();
  }
}

template <class TOut>
void PutPointRows(const TDiagResult& r, const TDefectDiagPoints& pts, int p, TOut& out) {
  // The point number in two places, then state and percent; later grade rows of the point get
  // blanks of the same width.
  const std::string status = IntToStrWidth(p, 2) + "  " + Oem(9, DefectStateIndex(pts, 'P', "", p)) + " " +
                             DefectPercentText(pts, 'P', p) + "%  ";
  const std::string_view v(&box::V, 1);
  const std::vector<TGrade> grades = PointGrades(r, p);
  // A point without grades still gets one row, with blanks in place of the grade text and the
  // values.
  if (grades.empty()) {
    out.Add(v);
    out.Add(" ");
    out.Add(status);
    AddBlanks(out, Oem(10, 0).size() + 19);
    out.Add(" ");
    out.Add(v);
    out.EndLine();
    return;
  }
  for (std::size_t k = 0; k < grades.size(); ++k) {
    out.Add(v);
    out.Add(" ");
    if (k == 0)
      out.Add(status);
    else
      AddBlanks(out, status.size());
    // The grade text after three blanks, 40 characters in all, then the three values.
    out.Add("   ");
    out.Add(std::string_view(OemGradeText(grades[k].Defect, grades[k].Grade)).substr(0, 37));
    out.Add(" ");
    for (int i = 1; i <= 3; ++i) {
      const Extended x = r.Value(p, grades[k].Defect, i);
      // Values below 0.1 print as five blanks, so the value columns stay aligned.
      if (x < 0.1L)
        out.AddRepeated(5, ' ');
      else
        out.Add(Value51(x));
    }
    out.Add(" ");
    out.Add(v);
    out.EndLine();
  }
}

template <class TOut>
void PutBody(const TDiagResult& r, const TZamer& zamer, const TAgregat& machine, const TDefectDiagPoints& pts,
             TOut& out) {
  const int n = pts.Count;
  out.Line("");
  out.CenteredLine(Oem(9, 40));
  out.Add(Oem(9, 27));
  out.Line(Oem(9, DefectStateIndex(pts, 'A', "full", 0)));
  out.Line("");

  // Heading 9/28 appears once when either block follows. The passport and forecast dates are shown
  // only for the machine's latest measurement.
  const bool latest = IsLatestZamer(zamer, machine);
  const bool coupling = HasCouplingDefect(r, n);
  if (latest || coupling) out.Line(Oem(9, 28));
  if (latest) {
    out.Add("    ");
    out.Add(Oem(9, 29));
    out.Add(DefectPercentText(pts, 'A', 0));
    out.Line("%");
    out.Add("    ");
    out.Add(Oem(9, 30));
    out.AddOem(StoredDateToDisplay(machine.GetPassportDate()));
    out.EndLine();
    out.Add("    ");
    out.Add(Oem(9, 31));
    out.AddOem(StoredDateToDisplay(machine.GetForecastDateText()));
    out.EndLine();
    out.Line("");
  }
  if (coupling) {
    // Each coupling line gives the grade text, then point p and p + 1 with texts 9/32 and 9/33
    // before them.
    for (const TCouplingLine& c : CouplingLines(r, n)) {
      out.Add("    - ");
      out.Add(OemGradeText(c.Defect, c.Grade));
      out.Add(Oem(9, 32));
      out.Add(std::to_string(c.Point));
      out.Add(Oem(9, 33));
      out.Line(std::to_string(c.Point + 1));
    }
    out.Line("");
  }

  const std::string_view v(&box::V, 1);
  out.Line(Oem(9, 34));
  RuleLine(out, box::TopLeft, 72, box::TopRight);
  out.Add(v);
  out.Add(Oem(9, 35));
  out.Line(v);
  RuleLine(out, box::LeftTee, 72, box::RightTee);
  const std::string elements = machine.GetElements();
  // Elements are capped at kMaxElements. Element e is the kElementEntry-wide slice at (e − 1)
  // times kElementEntry, so e = 3 starts at twice kElementEntry. A shorter string makes substr
  // throw std::out_of_range.
  const int element_count = std::min(machine.GetNss()->ElementCount(), kMaxElements);
  for (int e = 1; e <= element_count; ++e)
    PutElementRows(r, pts,
                   std::string_view(elements).substr(static_cast<std::size_t>(e - 1) * kElementEntry, kElementEntry), e,
                   out);
  RuleLine(out, box::BottomLeft, 72, box::BottomRight);
  out.Line("");

  out.Line(Oem(9, 36));
  RuleLine(out, box::TopLeft, 73, box::TopRight);
  out.Add(v);
  out.Add(Oem(9, 37));
  out.Line(v);
  // This rule carries the point table's column captions 9/42 to 9/44 inside it.
  AddChar(out, box::LeftTee);
  out.AddRepeated(60, box::H);
  out.Add(Oem(9, 42));
  out.AddRepeated(4, box::H);
  out.Add(Oem(9, 43));
  out.AddRepeated(4, box::H);
  out.Add(Oem(9, 44));
  out.AddRepeated(2, box::H);
  AddChar(out, box::RightTee);
  out.EndLine();
  for (int p = 1; p <= n; ++p) PutPointRows(r, pts, p, out);
  AddChar(out, box::BottomLeft);
  out.AddRepeated(63, box::H);
  out.Add(Oem(9, 50));
  out.AddRepeated(4, box::H);
  AddChar(out, box::BottomRight);
  out.EndLine();

  const std::string comment = zamer.GetComment();
  // A comment of blanks alone is left out.
  if (!TrimToWidth(comment, 0).empty()) {
    out.Line("");
    out.Add(Oem(9, 38));
    out.Line(comment);
    out.Line("");
  }
}

// The body's lines for the preview, with the place of the conclusion heading.
class TBodyLines {
 public:
  // The referenced index receives the line of the conclusion heading so the preview can centre it,
  // so it must outlive the writer.
  explicit TBodyLines(std::size_t& centered) : centered_(centered) {}
  void Add(std::string_view s) { lines_.Add(s); }
  void AddRepeated(std::size_t n, char c) { lines_.AddRepeated(n, c); }
  void AddOem(std::string_view ansi) { lines_.AddOem(ansi); }
  void AddPadded(std::string_view s, std::uint8_t width) { lines_.AddPadded(s, width); }
  void EndLine() { lines_.EndLine(); }
  void Line(std::string_view s) { lines_.Line(s); }
  void CenteredLine(std::string_view s) {
    // The count before adding is the heading's own index.
    centered_ = lines_.Count();
    lines_.Line(s);
  }
  std::vector<std::string> Take() { return lines_.Take(); }

 private:
  TTextLineList lines_;
  std::size_t& centered_;
};

// The body straight into the text file: each line cut or padded to the width, empty
// lines left empty, the conclusion heading centred.
template <class TOut>
class TFileBody {
 public:
  explicit TFileBody(TOut& out) : out_(out) {}
  void Add(std::string_view s) { out_.Add(s); }
  void AddRepeated(std::size_t n, char c) { out_.AddRepeated(n, c); }
  void AddOem(std::string_view ansi) { out_.AddOem(ansi); }
  void AddPadded(std::string_view s, std::uint8_t width) { out_.AddPadded(s, width); }
  void EndLine() {
    if (!out_.LineEmpty()) out_.PadLine(kTextWidth);
    out_.EndLine();
  }
  void Line(std::string_view s) {
    Add(s);
    EndLine();
  }
  void CenteredLine(std::string_view s) {
    // An empty heading leaves an empty line rather than 80 blanks.
    if (!s.empty()) out_.AddCentered(s, kTextWidth);
    out_.EndLine();
  }

 private:
  TOut& out_;
};

// --- the parameter section ----------------------------------------------------------

void BuildParams(const TZamer& zamer, int n, TDefectDiagContent& c) {
  // Only a measurement with extra data and parameters gets the section; otherwise HasParams is
  // false and the lists stay empty.
  c.HasParams = zamer.HasExtra() && ZamerHasParams(zamer);
  if (!c.HasParams) return;
  c.ParamsHeading = Oem(9, 48);
  for (const TDefectDiagContent::TParamLine& p : DefectParamLines(zamer, n))
    c.Params.push_back({AnsiToOemStr(p.Name), AnsiToOemStr(p.Value), p.CutName});
}

// Stands in when diagnosis finds nothing, so the text file still shows the measurement. The point
// count is stored in one byte.
std::unique_ptr<TDiagResult> NoDefects(const TZamer& zamer, int n) {
  auto r = std::make_unique<TDiagResult>();
  r->PointCount = static_cast<std::uint8_t>(n);
  FillNoDiagnosis(*r, zamer.GetValues(), n);
  return r;
}

}  // namespace

// --- content -------------------------------------------------------------------------

namespace {

// The values table, each line padded to pad when pad is not 0.
template <class TOut>
void PutValuesTable(const TZamer& zamer, int n, TOut& out, std::size_t pad) {
  auto end = [&] {
    if (pad) out.PadLine(pad);
    out.EndLine();
  };
  auto rule = [&](char l, char t, char r) {
    out.Add(std::string_view(&l, 1));
    out.AddRepeated(5, box::H);
    out.Add(std::string_view(&t, 1));
    // Taking the maximum with 0 keeps a negative n from wrapping the repeat count.
    out.AddRepeated(static_cast<std::size_t>(std::max(1 + 5 * n, 0)), box::H);
    out.Add(std::string_view(&r, 1));
    end();
  };
  const std::string_view v(&box::V, 1);
  out.Add(Oem(9, 16));
  end();
  rule(box::TopLeft, box::TopTee, box::TopRight);
  out.Add(v);
  out.Add(Oem(9, 17));
  out.Add(v);
  // Each point number is four wide plus a blank, five per point like the rule and the value cells.
  for (int p = 1; p <= n; ++p) {
    out.Add(IntToStrWidth(p, 4));
    out.Add(" ");
  }
  out.Add(" ");
  out.Add(v);
  end();
  rule(box::LeftTee, box::Cross, box::RightTee);
  const TZamerValues& values = zamer.Section1().Values;
  // Three level rows with captions 9/13 to 9/15, each showing one value per point from section 1.
  for (int k = 1; k <= 3; ++k) {
    out.Add(v);
    out.Add(Oem(9, 12 + k));
    out.Add(v);
    for (int p = 1; p <= n; ++p) out.Add(Value51(MainLevel(values, p, k)));
    out.Add(" ");
    out.Add(v);
    end();
  }
  rule(box::BottomLeft, box::BottomTee, box::BottomRight);
}

}  // namespace

std::vector<std::string> ZamerValuesTable(const TZamer& zamer, int n) {
  TTextLineList t;
  PutValuesTable(zamer, n, t, 0);
  return t.Take();
}

void PutZamerValuesTable(const TZamer& zamer, int n, TTextReportBuffer& out, std::size_t pad) {
  PutValuesTable(zamer, n, out, pad);
}

std::vector<std::string> TDefectDiagContent::PreviewValuesTable() const {
  std::vector<std::string> lines = ValuesTable;
  // The norm rows go in at kNormRowsAt only when the table has at least that many lines; otherwise
  // the table is returned as it is.
  if (lines.size() >= kNormRowsAt) lines.insert(lines.begin() + kNormRowsAt, NormRows.begin(), NormRows.end());
  return lines;
}

namespace {

// The header: captions 9/8 to 9/12 beside the five values, 31/7 alone.
constexpr int kHeaderValues = 5;
// Indexes below five give captions 9/8 to 9/12; index 5 and above give 31/7.
const std::string& HeaderCaption(int i) { return i < kHeaderValues ? Oem(9, 8 + i) : Oem(31, 7); }

// The header's values, Windows-1251.
std::array<std::string, kHeaderValues> HeaderValues(const TAgregat& machine, const TZamer& zamer) {
  const std::vector<std::string> v = MachineHeaderValues(machine);
  // MachineHeaderValues must return at least four values; the fifth is the measurement's date.
  return {v[0], v[1], v[2], v[3], StoredDateToDisplay(zamer.GetDate())};
}

// The scheme's picture lines of the machine type.
constexpr int kFirstSchemeLine = 2, kLastSchemeLine = 7;

}  // namespace

TDefectDiagContent DefectDiagContent(const TDiagResult& result, const TZamer& zamer) {
  const TAgregat& machine = ReportMachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  const TDefectDiagPoints pts = DefectDiagPoints(zamer);

  TDefectDiagContent c;
  c.Title = Oem(9, 7);
  c.Captions.reserve(kHeaderValues + 1);
  for (int i = 0; i <= kHeaderValues; ++i) c.Captions.push_back(HeaderCaption(i));
  for (const std::string& v : HeaderValues(machine, zamer)) c.Values.push_back(AnsiToOemStr(v));
  c.SchemeHeading = Oem(9, 39);
  c.Scheme.reserve(kLastSchemeLine - kFirstSchemeLine + 1);
  for (int i = kFirstSchemeLine; i <= kLastSchemeLine; ++i) c.Scheme.push_back(type.GetScheme(i));
  BuildValuesTable(zamer, pts, c);
  // The body writer stores the heading's line index straight into the content.
  TBodyLines body(c.ConclusionHeadingLine);
  PutBody(result, zamer, machine, pts, body);
  c.Body = body.Take();
  BuildParams(zamer, pts.Count, c);
  return c;
}

namespace {

// The file's lines, into a TTextLineList or straight into a TTextReportBuffer, from
// the same parts as the preview's content.
template <class TOut>
void PutDefectDiagText(const TDiagResult& result, const TZamer& zamer, const TDefectDiagPoints& pts, TOut& out) {
  const TAgregat& machine = ReportMachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  out.Line("Tarnel");
  out.Line("");
  out.AddCentered(Oem(9, 7), kTextWidth);
  out.EndLine();
  out.Line("");
  const std::array<std::string, kHeaderValues> values = HeaderValues(machine, zamer);
  for (int i = 0; i < kHeaderValues; ++i) {
    out.AddPadded(HeaderCaption(i), kHalfWidth);
    out.AddOemPadded(values[static_cast<std::size_t>(i)], kHalfWidth);
    out.EndLine();
  }
  out.AddPadded(HeaderCaption(kHeaderValues), kTextWidth);
  out.EndLine();
  for (int i = 0; i < 3; ++i) out.Line("");

  out.AddCentered(Oem(9, 39), kTextWidth);
  out.EndLine();
  // Short picture lines are padded so that the box stays closed.
  std::string framed;
  // Each line is cut or filled to kSchemeWidth, framed, and centred in 80. The top and bottom pass
  // an empty text filled with rule characters.
  auto centred = [&](char left, std::string_view s, char fill, char right) {
    const std::size_t n = std::min<std::size_t>(s.size(), kSchemeWidth);
    framed.assign(1, left);
    framed.append(s.substr(0, n));
    framed.append(kSchemeWidth - n, fill);
    framed += right;
    out.AddCentered(framed, kTextWidth);
    out.EndLine();
  };
  centred(box::TopLeft, {}, box::H, box::TopRight);
  for (int i = kFirstSchemeLine; i <= kLastSchemeLine; ++i) centred(box::V, type.GetScheme(i), ' ', box::V);
  centred(box::BottomLeft, {}, box::H, box::BottomRight);
  out.Line("");

  // Each table line is padded to 80, and the table has no norm rows here.
  PutValuesTable(zamer, pts.Count, out, kTextWidth);
  TFileBody<TOut> body(out);
  PutBody(result, zamer, machine, pts, body);

  if (zamer.HasExtra() && ZamerHasParams(zamer)) {
    out.AddCentered(Oem(9, 48), kTextWidth);
    out.EndLine();
    out.Line("");
    for (const auto& p : DefectParamLines(zamer, pts.Count)) {
      // A name with CutName set or under 40 characters gets two 40-column halves. A longer one is
      // joined with its value into a single 80-column field.
      if (p.CutName || p.Name.size() < kHalfWidth) {
        // A short name padded to the half and the value after it fill the width as
        // the two halves do.
        out.AddOemPadded(p.Name, kHalfWidth);
        out.AddOemPadded(p.Value, kHalfWidth);
      } else {
        out.AddOemPadded(p.Name + p.Value, kTextWidth);
      }
      out.EndLine();
    }
  }
}

}  // namespace

std::vector<std::string> DefectDiagTextLines(const TDiagResult& result, const TZamer& zamer) {
  TTextLineList out;
  PutDefectDiagText(result, zamer, DefectDiagPoints(zamer), out);
  return out.Take();
}

// --- the two renderings --------------------------------------------------------------

void QRDefectDiagReport(const TDiagResult* result, TZamer* zamer) {
  // Missing input shows nothing, and no form is made.
  if (!result || !zamer) return;
  std::unique_ptr<TDiagQR2> form = CreateReportTemplate<TDiagQR2>();
  // The form is created before any content is built, so a missing template costs no diagnosis
  // formatting.
  if (!form) return;
  const TDefectDiagContent c = DefectDiagContent(*result, *zamer);

  form->QRLabel4->Caption = c.Title;
  form->QRMemo1->Lines = c.Captions;
  form->QRMemo2->Lines = c.Values;
  // An empty line closes the values memo.
  form->QRMemo2->Lines.push_back("");

  form->QRMemo8->Lines = {c.SchemeHeading};
  form->QRMemo8->Lines.insert(form->QRMemo8->Lines.end(), c.Scheme.begin(), c.Scheme.end());
  form->QRMemo4->Lines = c.PreviewValuesTable();
  form->QRMemo4->Lines.insert(form->QRMemo4->Lines.end(), c.Body.begin(), c.Body.end());

  form->QRMemo3->Lines.clear();
  form->QRMemo5->Lines.clear();
  if (c.HasParams) {
    form->QRLabel1->Caption = c.ParamsHeading;
    for (const auto& p : c.Params) {
      form->QRMemo3->Lines.push_back(p.Name);
      form->QRMemo5->Lines.push_back(p.Value);
    }
  } else {
    // Without parameters the summary band gets zero height and no forced page break, so it takes
    // no space.
    form->QRLabel1->Caption.clear();
    form->SummaryBand1->ForceNewPage = false;
    form->SummaryBand1->Height = 0;
  }
  // The preview title is text 9/6 followed by the measurement's date.
  PrepareAndShowReport(std::move(form), LangText(9, 6) + StoredDateToDisplay(zamer->GetDate()));
}

bool TextDefectDiagReport(const std::string& path, TZamer* zamer, TReplaceGroup* group) {
  if (!zamer) return false;
  std::unique_ptr<TDiagResult> result;
  const bool found = DiagnoseZamer(*zamer, result);
  const TDefectDiagPoints pts = DefectDiagPoints(*zamer);
  // A failed or empty diagnosis still gives a report, built from NoDefects' result with the
  // measurement's point count.
  if (!found || !result) result = NoDefects(*zamer, pts.Count);
  // One buffer for report after report: its memory is kept between them.
  thread_local TTextReportBuffer text;
  // The buffer is per thread and must be cleared before each report.
  text.Clear();
  PutDefectDiagText(*result, *zamer, pts, text);
  return WriteTextReportText(path, text.Text(), group);
}

}  // namespace tarnel
