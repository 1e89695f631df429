#pragma once
// The defect diagnosis protocol of one measurement as a text table: built once as
// code-page-866 lines, shown in the report preview or written to a text file.
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/real48.h"
#include "reports/texttable/text_report_file.h"
#include "plantdb/tpf_records.h"

namespace tarnel {

class TAgregat;
class TZamer;
struct TDiagResult;
struct TDefectDiagPoints;

// Element entry e (1-based) of a machine: its type code, the element table's name of
// that type and the element's own name, trimmed; code page 866 as stored.
struct TElementEntry {
  char Code = ' ';
  std::string TypeName;
  std::string Name;
};
TElementEntry ParseElementEntry(std::string_view entry);
TElementEntry ElementEntryOf(const TAgregat& machine, int e);

// 1: reported for a coupling pair, 2: for the point's element, 3: for the point; 0
// for defects 14 and 15.
int DefectCategory(int d);
// The element lines of these grades name their point.
bool NumberedGrade(int d, int g);
// The language text (Windows-1251) of defect d at grade g, and its index in group 10.
int GradeTextIndex(int d, int g);
const std::string& GradeText(int d, int g);
// A defect graded at a point.
struct TGrade {
  int Defect, Grade;
};
// The point's own defects (category 3) that are graded, in defect order.
std::vector<TGrade> PointGrades(const TDiagResult& result, int point);
// The lines of element e's defects (category 2) over its points in point order, each
// distinct line once; line(defect, grade, point) writes a line.
std::vector<std::string> ElementDefectLines(const TDiagResult& result, const TDefectDiagPoints& points, int e,
                                            const std::function<std::string(int, int, int)>& line);
// The measurement is the machine's latest.
bool IsLatestZamer(const TZamer& zamer, const TAgregat& machine);
// A coupling defect between points Point and Point + 1.
struct TCouplingLine {
  int Defect, Grade, Point;
};
std::vector<TCouplingLine> CouplingLines(const TDiagResult& result, int points);
// Any coupling defect graded at any point: the conclusions get their heading and a
// blank line even when no pair is reported.
bool HasCouplingDefect(const TDiagResult& result, int points);

// Stored data the protocol cannot read (a point percent that is no number).
class TReportDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-point figures of the measurement, points 1..Count.
struct TDefectDiagPoints {
  int Count = 0;
  std::array<Extended, kMaxPoints + 1> Peak{};  // largest of V, P, O
  std::array<Extended, kMaxPoints + 1> Norm{};
  std::array<int, kMaxPoints + 1> Element{};  // 0 when the point map has no digit
  std::array<int, kMaxPoints + 1> Percent{};  // the machine's point percents
};
// TReportDataError when a point percent is not a whole number.
TDefectDiagPoints DefectDiagPoints(const TZamer& zamer);

// Verdict (Windows-1251) of the machine (kind 'A', index 0), an element ('M') or a
// point ('P') by its worst ratio of peak to norm; mode "full" gives the long form.
std::string DefectStateText(const TDefectDiagPoints& points, char kind, std::string_view mode, int index);
// The percent right-aligned in three characters; the machine's and an element's
// never exceed 100, a point's is its own.
std::string DefectPercentText(const TDefectDiagPoints& points, char kind, int index);
// Any value of the parameter block not zero, or a unit choice of the flow.
bool ZamerHasParams(const TZamer& zamer);

// The heading and the table of the main-section values of points 1..points (without
// the norm rows), code page 866; the batch mode's values files show the same table.
std::vector<std::string> ZamerValuesTable(const TZamer& zamer, int points);
// The same table written into a report's text, each line padded to pad (0: as it is).
void PutZamerValuesTable(const TZamer& zamer, int points, TTextReportBuffer& out, std::size_t pad);
void PutZamerValuesTable(const TZamer& zamer, int points, TTextLineList& out, std::size_t pad);
// Language text g/i in code page 866, converted once a text (again when the
// language's text changes).
const std::string& OemLangText(int group, int index);

// Everything the protocol shows, in code page 866.
struct TDefectDiagContent {
  std::string Title;
  std::vector<std::string> Captions;  // six header captions, the last without a value
  std::vector<std::string> Values;    // five header values
  std::string SchemeHeading;
  std::vector<std::string> Scheme;               // six picture lines, as stored
  std::vector<std::string> ValuesTable;          // heading and table, without the norm rows
  std::vector<std::string> NormRows;             // the norm row and its rule, for the preview
  static constexpr std::size_t kNormRowsAt = 4;  // after heading, top rule, numbers, rule
  std::vector<std::string> Body;                 // conclusions, tables and comment
  std::size_t ConclusionHeadingLine = 1;         // the body line that the text file centres
  bool HasParams = false;
  std::string ParamsHeading;
  struct TParamLine {
    std::string Name, Value;
    bool CutName = true;  // otherwise the name is only padded and the whole line cut
  };
  std::vector<TParamLine> Params;

  // The values table as the preview shows it.
  std::vector<std::string> PreviewValuesTable() const;
};

// The parameter lines, Windows-1251, in their order.
std::vector<TDefectDiagContent::TParamLine> DefectParamLines(const TZamer& zamer, int points);

// TReportDataError (a std::exception) when stored data cannot be read.
TDefectDiagContent DefectDiagContent(const TDiagResult& result, const TZamer& zamer);
// The lines of the text file, without line ends.
std::vector<std::string> DefectDiagTextLines(const TDiagResult& result, const TZamer& zamer);

// Fills the defect diagnosis template and hands it to the preview; the result stays
// the caller's.
void QRDefectDiagReport(const TDiagResult* result, TZamer* zamer);
// Diagnoses the measurement and writes the protocol (path native, not cut); false
// when the file could not be written.
bool TextDefectDiagReport(const std::string& path, TZamer* zamer);

}  // namespace tarnel
