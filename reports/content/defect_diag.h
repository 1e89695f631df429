#pragma once
// What the defect diagnosis of one measurement reports, read by both writers: the
// machine's elements, the defect categories and grade texts, the per-point figures
// and verdicts, and the measured parameters (Windows-1251 unless said).
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plantdb/tpf_records.h"
#include "platform/real48.h"
#include "reports/content/report_header.h"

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

// The index in group 9 of the verdict of the machine (kind 'A', index 0), an element
// ('M') or a point ('P') by its worst ratio of peak to norm; mode "full" gives the
// long form.
int DefectStateIndex(const TDefectDiagPoints& points, char kind, std::string_view mode, int index);
// Verdict (Windows-1251) of the machine (kind 'A', index 0), an element ('M') or a
// point ('P') by its worst ratio of peak to norm; mode "full" gives the long form.
std::string DefectStateText(const TDefectDiagPoints& points, char kind, std::string_view mode, int index);
// The percent right-aligned in three characters; the machine's and an element's
// never exceed 100, a point's is its own.
std::string DefectPercentText(const TDefectDiagPoints& points, char kind, int index);
// Any value of the parameter block not zero, or a unit choice of the flow.
bool ZamerHasParams(const TZamer& zamer);
// A line of the measured parameters.
struct TDefectParamLine {
  std::string Name, Value;
  bool CutName = true;  // otherwise the name is only padded and the whole line cut
};
// The parameter lines, Windows-1251, in their order.
std::vector<TDefectParamLine> DefectParamLines(const TZamer& zamer, int points);

}  // namespace tarnel
