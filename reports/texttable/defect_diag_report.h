#pragma once
// The defect diagnosis protocol of one measurement as a text table: built once as
// code-page-866 lines, shown in the report preview or written to a text file. Its
// content is reports/content/defect_diag.h.
#include <array>
#include <string>
#include <vector>

#include "reports/content/defect_diag.h"
#include "reports/texttable/text_report_file.h"

namespace tarnel {

// The heading and the table of the main-section values of points 1..points (without
// the norm rows), code page 866; the batch mode's values files show the same table.
std::vector<std::string> ZamerValuesTable(const TZamer& zamer, int points);
// The same table written into a report's text, each line padded to pad (0: as it is).
void PutZamerValuesTable(const TZamer& zamer, int points, TTextReportBuffer& out, std::size_t pad);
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
  using TParamLine = TDefectParamLine;
  std::vector<TParamLine> Params;

  // The values table as the preview shows it.
  std::vector<std::string> PreviewValuesTable() const;
};

// TReportDataError (a std::exception) when stored data cannot be read.
TDefectDiagContent DefectDiagContent(const TDiagResult& result, const TZamer& zamer);
// The lines of the text file, without line ends.
std::vector<std::string> DefectDiagTextLines(const TDiagResult& result, const TZamer& zamer);

// Fills the defect diagnosis template and hands it to the preview; the result stays
// the caller's.
void QRDefectDiagReport(const TDiagResult* result, TZamer* zamer);
// Diagnoses the measurement and writes the protocol (path native, not cut), or its
// temporary into the group; false when the file could not be written.
bool TextDefectDiagReport(const std::string& path, TZamer* zamer, TReplaceGroup* group = nullptr);

}  // namespace tarnel
