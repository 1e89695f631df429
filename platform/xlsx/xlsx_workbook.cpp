/*
 * TXlsxWorkbook keeps a workbook package in memory as an ordered list of named parts with their
 * bytes. The XML parts it edits are kept parsed as pugixml documents: content types, workbook,
 * workbook relationships, styles and each sheet. Bytes() writes those parsed documents over the
 * stored bytes of their parts and zips every part in list order. Load fills the list from a zip,
 * finds the workbook through the package relationship, reads shared strings and styles, and
 * indexes each sheet's rows. Reset gives a minimal workbook with no sheets; every failed Load
 * returns to it. New sheets, styles, drawings and charts become new parts, each with a
 * content-type override and a relationship.
 */
#include "platform/xlsx/xlsx_workbook.h"

#include <chrono>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/files/file_io.h"
#include "platform/xlsx/zip_package.h"

namespace tarnel {

namespace {

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kSheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kStylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kSheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr const char* kChartType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
constexpr const char* kDrawingContent = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr const char* kChartContent = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr const char* kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr const char* kDrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
// English Metric Units per point: 914400 per inch divided by 72 points per inch.
constexpr double kEmuPerPoint = 12700;
constexpr const char* kStylesContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Defaults for .rels and .xml plus the workbook override; AddPart appends one Override for each
// part it adds.
const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(</Types>)";
const char* const kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="xl/workbook.xml"/></Relationships>)";
// An empty sheets list, which AddSheet fills.
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets/></workbook>)";
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
// cellXfs holds a single default entry at index 0, so the first date style DateStyle appends gets
// index 1.
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(</styleSheet>)";

// Raw format with no indent, so no whitespace is added between elements.
std::string Serialize(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

// True when pugixml reports a successful parse of the whole text.
bool Parse(pugi::xml_document& doc, const std::string& text) {
  return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
}

// The column of a reference such as "AB12"; 0 without letters.
int ColumnOf(const char* ref) {
  // Bijective base 26 over capital letters: "AB12" gives A = 1, then 1 * 26 + 2 = 28. It stops at
  // the first non-capital, so row digits are ignored and lower case yields 0.
  int col = 0;
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref) col = col * 26 + (*ref - 'A' + 1);
  return col;
}

// A part's name from a relationship target, relative to the folder of `from`.
std::string ResolvePart(const std::string& from, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  const std::size_t slash = from.rfind('/');
  std::string base = slash == std::string::npos ? std::string() : from.substr(0, slash + 1);
  std::string t = target;
  while (t.rfind("../", 0) == 0) {
    t.erase(0, 3);
    const std::size_t up = base.size() > 1 ? base.rfind('/', base.size() - 2) : std::string::npos;
    base = up == std::string::npos ? std::string() : base.substr(0, up + 1);
  }
  return base + t;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a name without a folder gives
// "_rels/name.rels".
std::string RelsOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  return dir + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// The text a cell shows, for the three string kinds only: a shared string by index, an inline
// string, or a formula's string result. Numbers, booleans and other cells give "", so FindText
// matches no number. A shared index outside the table also gives "".
std::string CellText(const pugi::xml_node& c, const std::vector<std::string>& shared) {
  const std::string t = c.attribute("t").value();
  if (t == "s") {
    const long i = std::strtol(c.child("v").text().get(), nullptr, 10);
    return i >= 0 && static_cast<std::size_t>(i) < shared.size() ? shared[static_cast<std::size_t>(i)] : std::string();
  }
  if (t == "inlineStr") {
    std::string s;
    // Rich inline text is the concatenation of every t element below is, in document order.
    for (const pugi::xpath_node& n : c.child("is").select_nodes(".//*[local-name()='t']")) s += n.node().text().get();
    return s;
  }
  if (t == "str") return c.child("v").text().get();
  return {};
}

// The prefix bound to a namespace on the element, "" for none (or the default).
std::string PrefixOf(const pugi::xml_node& root, const char* ns) {
  for (const pugi::xml_attribute& a : root.attributes()) {
    const std::string name = a.name();
    if (name.rfind("xmlns:", 0) == 0 && std::string(a.value()) == ns) return name.substr(6);
  }
  return {};
}

// A relationship of a new id in the list; its id.
std::string AddRelationship(pugi::xml_document& rels, const char* type, const std::string& target) {
  pugi::xml_node list = rels.child("Relationships");
  if (!list) {
    list = rels.append_child("Relationships");
    list.append_attribute("xmlns") = kPackageRelNs;
  }
  std::string id;
  for (int n = 1;; ++n) {
    id = "rId" + std::to_string(n);
    if (!list.find_child_by_attribute("Relationship", "Id", id.c_str())) break;
  }
  pugi::xml_node r = list.append_child("Relationship");
  r.append_attribute("Id") = id.c_str();
  r.append_attribute("Type") = type;
  r.append_attribute("Target") = target.c_str();
  return id;
}

// "'Sheet'!$A$1:$A$9"
std::string RangeFormula(const std::string& sheet, int col, int first, int last) {
  std::string quoted;
  for (char c : sheet) quoted += c == '\'' ? "''" : std::string(1, c);
  std::string letters = TXlsxWorkbook::CellName(1, col);
  letters.pop_back();
  return "'" + quoted + "'!$" + letters + "$" + std::to_string(first) + ":$" + letters + "$" + std::to_string(last);
}

// The chart part of the description; sheet names by their index.
std::string ChartXml(const TXlsxChart& chart, const std::vector<std::string>& sheet_names) {
  pugi::xml_document doc;
  pugi::xml_node space = doc.append_child("c:chartSpace");
  space.append_attribute("xmlns:c") = kChartNs;
  space.append_attribute("xmlns:a") = kDrawingMainNs;
  space.append_attribute("xmlns:r") = kRelNs;
  auto val = [](pugi::xml_node n, const char* name, const auto& v) {
    pugi::xml_node c = n.append_child(name);
    c.append_attribute("val") = v;
    return c;
  };
  // Rich text of one run in a font and size.
  auto rich = [](pugi::xml_node tx, const std::string& text, const std::string& font, double points) {
    pugi::xml_node r = tx.append_child("c:rich");
    r.append_child("a:bodyPr");
    pugi::xml_node p = r.append_child("a:p");
    pugi::xml_node def = p.append_child("a:pPr").append_child("a:defRPr");
    // DrawingML sizes are in hundredths of a point: 10.5 points becomes 1050.
    def.append_attribute("sz") = static_cast<int>(points * 100);
    def.append_child("a:latin").append_attribute("typeface") = font.c_str();
    pugi::xml_node run = p.append_child("a:r");
    pugi::xml_node rpr = run.append_child("a:rPr");
    rpr.append_attribute("sz") = static_cast<int>(points * 100);
    rpr.append_child("a:latin").append_attribute("typeface") = font.c_str();
    run.append_child("a:t").text() = text.c_str();
  };
  auto title = [&](pugi::xml_node n, const std::string& text, const std::string& font, double points) {
    pugi::xml_node t = n.append_child("c:title");
    rich(t.append_child("c:tx"), text, font, points);
    val(t, "c:overlay", 0);
  };
  auto fill = [](pugi::xml_node n, const char* rgb) {
    n.append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = rgb;
  };
  val(space, "c:roundedCorners", 0);
  pugi::xml_node c = space.append_child("c:chart");
  if (!chart.Title.empty()) title(c, chart.Title, chart.TitleFont, chart.TitlePoints);
  // Without a title, the automatic title is marked as deleted, so no title is shown.
  val(c, "c:autoTitleDeleted", chart.Title.empty() ? 1 : 0);
  pugi::xml_node plot = c.append_child("c:plotArea");
  plot.append_child("c:layout");
  pugi::xml_node scatter = plot.append_child("c:scatterChart");
  val(scatter, "c:scatterStyle", "smoothMarker");
  val(scatter, "c:varyColors", 0);
  // Cycled by i % 4, so the fifth series takes the first colour again.
  static const char* const kColours[] = {"1F4E9A", "C0392B", "2E8B57", "8E44AD"};
  for (std::size_t i = 0; i < chart.Series.size(); ++i) {
    const TXlsxSeries& sr = chart.Series[i];
    const std::string& sheet =
        sr.Sheet >= 0 && static_cast<std::size_t>(sr.Sheet) < sheet_names.size() ? sheet_names[sr.Sheet] : "";
    pugi::xml_node ser = scatter.append_child("c:ser");
    val(ser, "c:idx", static_cast<int>(i));
    val(ser, "c:order", static_cast<int>(i));
    ser.append_child("c:tx").append_child("c:v").text() = sr.Name.c_str();
    pugi::xml_node ln = ser.append_child("c:spPr").append_child("a:ln");
    // Line width in EMU: 19050 / 12700 = 1.5 points.
    ln.append_attribute("w") = 19050;
    fill(ln, kColours[i % 4]);
    val(ser.append_child("c:marker"), "c:symbol", "none");
    ser.append_child("c:xVal").append_child("c:numRef").append_child("c:f").text() =
        RangeFormula(sheet, sr.XCol, sr.FirstRow, sr.LastRow).c_str();
    ser.append_child("c:yVal").append_child("c:numRef").append_child("c:f").text() =
        RangeFormula(sheet, sr.YCol, sr.FirstRow, sr.LastRow).c_str();
    val(ser, "c:smooth", 1);
  }
  // The two ids the axes below take; each axis's crossAx names the other one.
  val(scatter, "c:axId", 500001);
  val(scatter, "c:axId", 500002);
  auto axis = [&](bool x) {
    pugi::xml_node ax = plot.append_child("c:valAx");
    val(ax, "c:axId", x ? 500001 : 500002);
    pugi::xml_node scaling = ax.append_child("c:scaling");
    val(scaling, "c:orientation", "minMax");
    // Only the x axis takes fixed bounds, and each bound only when set; the y axis scales itself.
    if (x && chart.XMax) val(scaling, "c:max", *chart.XMax);
    if (x && chart.XMin) val(scaling, "c:min", *chart.XMin);
    val(ax, "c:delete", 0);
    val(ax, "c:axPos", x ? "b" : "l");
    // Grey thin continuous gridlines.
    pugi::xml_node grid = ax.append_child("c:majorGridlines").append_child("c:spPr").append_child("a:ln");
    grid.append_attribute("w") = 12700;
    fill(grid, "808080");
    val(grid, "a:prstDash", "solid");
    const std::string& text = x ? chart.XTitle : chart.YTitle;
    // Axis titles use the chart title's font at a fixed 10 points.
    if (!text.empty()) title(ax, text, chart.TitleFont, 10);
    pugi::xml_node fmt = ax.append_child("c:numFmt");
    fmt.append_attribute("formatCode") = "General";
    fmt.append_attribute("sourceLinked") = 1;
    val(ax, "c:majorTickMark", "out");
    val(ax, "c:minorTickMark", "none");
    val(ax, "c:tickLblPos", "low");
    val(ax, "c:crossAx", x ? 500002 : 500001);
    val(ax, "c:crosses", "autoZero");
    val(ax, "c:crossBetween", "midCat");
  };
  axis(true);
  axis(false);
  pugi::xml_node area = plot.append_child("c:spPr");
  fill(area, "FFFFFF");
  area.append_child("a:ln").append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = "000000";
  // A legend on the right, not overlapping the plot, with its font size taken from LegendPoints.
  if (chart.Legend) {
    pugi::xml_node legend = c.append_child("c:legend");
    val(legend, "c:legendPos", "r");
    val(legend, "c:overlay", 0);
    pugi::xml_node tx = legend.append_child("c:txPr");
    tx.append_child("a:bodyPr");
    tx.append_child("a:lstStyle");
    tx.append_child("a:p").append_child("a:pPr").append_child("a:defRPr").append_attribute("sz") =
        static_cast<int>(chart.LegendPoints * 100);
  }
  val(c, "c:plotVisOnly", 1);
  return Serialize(doc);
}

// Elements a worksheet holds after its drawing, in their order.
bool FollowsDrawing(const std::string& local) {
  static const char* const kAfter[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF",  "picture", "oleObjects",
                                       "controls",      "webPublishItems", "tableParts", "extLst"};
  for (const char* a : kAfter)
    if (local == a) return true;
  return false;
}

// "x:drawing" becomes "drawing"; a name without a prefix is returned as it is.
std::string LocalName(const pugi::xml_node& n) {
  const std::string name = n.name();
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

struct TXlsxWorkbook::TImpl {
  // rows maps each row number to its row element. IndexSheet and Cell keep it in step with
  // sheetData, and its sorted order tells Cell where a new row goes.
  struct TSheet {
    std::string name, part;
    pugi::xml_document doc;
    pugi::xml_node data;
    std::map<int, pugi::xml_node> rows;
  };
  // The package's parts in their order; the XML ones below are written anew.
  std::vector<std::pair<std::string, std::string>> parts;
  // Load replaces these with the paths the package names. styles_part stays empty until a styles
  // part is read or made, and Bytes matches parts against these names.
  std::string workbook_part = "xl/workbook.xml", rels_part = "xl/_rels/workbook.xml.rels", styles_part;
  pugi::xml_document types, workbook, rels, styles;
  std::vector<std::string> shared;
  std::vector<std::unique_ptr<TSheet>> sheets;
  // Index of the date entry in cellXfs; -1 until DateStyle makes one.
  int date_style = -1;

  // The four fixed texts become both the stored parts and the parsed documents, which gives a
  // package with no sheets and no styles.
  void Reset() {
    parts = {{"[Content_Types].xml", kContentTypes},
             {"_rels/.rels", kPackageRels},
             {"xl/workbook.xml", kWorkbook},
             {"xl/_rels/workbook.xml.rels", kWorkbookRels}};
    workbook_part = "xl/workbook.xml";
    rels_part = "xl/_rels/workbook.xml.rels";
    Parse(types, kContentTypes);
    Parse(workbook, kWorkbook);
    Parse(rels, kWorkbookRels);
    styles_part.clear();
    styles.reset();
    shared.clear();
    sheets.clear();
    date_style = -1;
  }

  // Linear search by exact name; null when absent.
  const std::string* Part(const std::string& name) const {
    for (const auto& [n, bytes] : parts)
      if (n == name) return &bytes;
    return nullptr;
  }

  // Rows and cells get their references written out, so that they can be found.
  static void IndexSheet(TSheet& s) {
    s.rows.clear();
    int row = 0;
    for (pugi::xml_node r = s.data.child("row"); r; r = r.next_sibling("row")) {
      row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
      if (!r.attribute("r")) r.append_attribute("r") = row;
      s.rows[row] = r;
      int col = 0;
      for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c")) {
        col = c.attribute("r") ? ColumnOf(c.attribute("r").value()) : col + 1;
        if (!c.attribute("r")) c.append_attribute("r") = CellName(row, col).c_str();
      }
    }
  }

  // The lowest rIdN not yet used in the workbook's relationships.
  std::string NewRelId() const {
    int n = 1;
    for (;;) {
      const std::string id = "rId" + std::to_string(n++);
      if (!rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id.c_str())) return id;
    }
  }

  // The prefix the workbook root binds to the relationships namespace, used to read and write each
  // sheet entry's id attribute.
  std::string RelPrefix() const {
    for (const pugi::xml_attribute& a : workbook.document_element().attributes()) {
      const std::string name = a.name();
      if (name.rfind("xmlns:", 0) == 0 && std::string(a.value()) == kRelNs) return name.substr(6);
    }
    return {};
  }

  std::string* MutablePart(const std::string& name) {
    for (auto& [n, bytes] : parts)
      if (n == name) return &bytes;
    return nullptr;
  }

  // A part name of the pattern with the first free number.
  std::string FreePart(const std::string& folder, const std::string& stem) const {
    for (int k = 1;; ++k) {
      const std::string name = folder + stem + std::to_string(k) + ".xml";
      if (!Part(name)) return name;
    }
  }

  // A relationships part, read or empty.
  void ReadRels(const std::string& name, pugi::xml_document& doc) const {
    const std::string* p = Part(name);
    if (!p || !Parse(doc, *p)) {
      doc.reset();
      doc.append_child("Relationships").append_attribute("xmlns") = kPackageRelNs;
    }
  }

  // An existing part keeps its place in the list; a new one goes at the end.
  void WritePart(const std::string& name, std::string bytes) {
    if (std::string* p = MutablePart(name))
      *p = std::move(bytes);
    else
      parts.emplace_back(name, std::move(bytes));
  }

  // The sheet's drawing part, made and linked when the sheet has none.
  std::string DrawingOf(TSheet& s) {
    const std::string rels_name = RelsOf(s.part);
    pugi::xml_document rels_doc;
    ReadRels(rels_name, rels_doc);
    for (pugi::xml_node r : rels_doc.child("Relationships").children("Relationship"))
      if (std::string(r.attribute("Type").value()) == kDrawingType) {
        const std::string part = ResolvePart(s.part, r.attribute("Target").value());
        if (Part(part)) return part;
      }
    const std::string part = FreePart("xl/drawings/", "drawing");
    AddPart(part, kDrawingContent);
    WritePart(part, std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") +
                        "<xdr:wsDr xmlns:xdr=\"" + kDrawingNs + "\" xmlns:a=\"" + kDrawingMainNs + "\"/>");
    // Written relative to the sheet's folder; for a sheet in xl/worksheets/, ResolvePart turns it
    // back into the part name.
    const std::string id = AddRelationship(rels_doc, kDrawingType, "../drawings/" + part.substr(part.rfind('/') + 1));
    WritePart(rels_name, Serialize(rels_doc));
    pugi::xml_node root = s.doc.document_element();
    // Uses the sheet root's own prefix for the relationships namespace; when there is none, it
    // declares "r".
    std::string prefix = PrefixOf(root, kRelNs);
    if (prefix.empty()) {
      prefix = "r";
      root.append_attribute("xmlns:r") = kRelNs;
    }
    // Keeps the drawing element in the spreadsheet namespace when the sheet uses a prefix for it;
    // a default namespace gives the plain name.
    const std::string main_prefix = PrefixOf(root, kMainNs);
    const std::string name = main_prefix.empty() ? "drawing" : main_prefix + ":drawing";
    pugi::xml_node at;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
      if (FollowsDrawing(LocalName(n))) {
        at = n;
        break;
      }
    pugi::xml_node drawing = at ? root.insert_child_before(name.c_str(), at) : root.append_child(name.c_str());
    drawing.append_attribute((prefix + ":id").c_str()) = id.c_str();
    return part;
  }

  // The part starts with empty bytes. Its content is written later by the caller, or by Bytes for
  // parsed parts such as sheets and styles. The override's PartName takes a leading slash.
  void AddPart(const std::string& name, const char* content_type) {
    parts.emplace_back(name, std::string());
    pugi::xml_node o = types.child("Types").append_child("Override");
    o.append_attribute("PartName") = ("/" + name).c_str();
    o.append_attribute("ContentType") = content_type;
  }

  // Takes the first free sheetN.xml part, a new relationship id, and a sheetId one above the
  // largest present: with sheetIds 1 and 3, the new sheet gets 4. Returns the new sheet's index.
  int AddSheet(const std::string& name) {
    int k = 1;
    while (Part("xl/worksheets/sheet" + std::to_string(k) + ".xml")) ++k;
    const std::string part = "xl/worksheets/sheet" + std::to_string(k) + ".xml";
    AddPart(part, kSheetContent);
    const std::string id = NewRelId();
    pugi::xml_node rel = rels.child("Relationships").append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = kSheetType;
    rel.append_attribute("Target") = ("worksheets/sheet" + std::to_string(k) + ".xml").c_str();
    std::string prefix = RelPrefix();
    if (prefix.empty()) {
      prefix = "r";
      workbook.document_element().append_attribute("xmlns:r") = kRelNs;
    }
    pugi::xml_node list = workbook.document_element().child("sheets");
    // A missing sheets list is made as the workbook root's first child.
    if (!list) list = workbook.document_element().prepend_child("sheets");
    int sheet_id = 0;
    for (pugi::xml_node s = list.child("sheet"); s; s = s.next_sibling("sheet"))
      sheet_id = std::max(sheet_id, s.attribute("sheetId").as_int());
    pugi::xml_node entry = list.append_child("sheet");
    entry.append_attribute("name") = name.c_str();
    entry.append_attribute("sheetId") = sheet_id + 1;
    entry.append_attribute((prefix + ":id").c_str()) = id.c_str();
    auto s = std::make_unique<TSheet>();
    s->name = name;
    s->part = part;
    pugi::xml_node root = s->doc.append_child("worksheet");
    root.append_attribute("xmlns") = kMainNs;
    // The new sheet declares the main namespace as default, so DrawingOf finds no main prefix and
    // names its element plain "drawing".
    root.append_attribute("xmlns:r") = kRelNs;
    s->data = root.append_child("sheetData");
    sheets.push_back(std::move(s));
    return static_cast<int>(sheets.size()) - 1;
  }

  // Made at most once per loaded or reset workbook. When no styles part exists, one is made from
  // kStyles and linked with a target relative to xl/. The new xf's index is the number of xf
  // entries after appending, minus one: with kStyles, the count becomes 2 and the date style is 1.
  int DateStyle() {
    if (date_style >= 0) return date_style;
    if (styles_part.empty()) {
      styles_part = "xl/styles.xml";
      Parse(styles, kStyles);
      AddPart(styles_part, kStylesContent);
      pugi::xml_node rel = rels.child("Relationships").append_child("Relationship");
      rel.append_attribute("Id") = NewRelId().c_str();
      rel.append_attribute("Type") = kStylesType;
      rel.append_attribute("Target") = "styles.xml";
    }
    pugi::xml_node sheet = styles.document_element();
    pugi::xml_node xfs = sheet.child("cellXfs");
    if (!xfs) xfs = sheet.append_child("cellXfs");
    pugi::xml_node xf = xfs.append_child("xf");
    xf.append_attribute("numFmtId") = 14;  // the built-in short date
    xf.append_attribute("fontId") = 0;
    xf.append_attribute("fillId") = 0;
    xf.append_attribute("borderId") = 0;
    xf.append_attribute("xfId") = 0;
    xf.append_attribute("applyNumberFormat") = 1;
    int count = 0;
    for (pugi::xml_node n = xfs.child("xf"); n; n = n.next_sibling("xf")) ++count;
    if (!xfs.attribute("count")) xfs.append_attribute("count");
    xfs.attribute("count") = count;
    date_style = count - 1;
    return date_style;
  }

  // The sheet index must be valid, since at() throws otherwise. A missing row is inserted before
  // the next higher row found by upper_bound, so row 5 goes before an existing row 7. A missing
  // cell is inserted before the first cell of a higher column, comparing each cell's r.
  pugi::xml_node Cell(int sheet, int row, int col) {
    TSheet& s = *sheets.at(static_cast<std::size_t>(sheet));
    pugi::xml_node r;
    if (auto it = s.rows.find(row); it != s.rows.end()) {
      r = it->second;
    } else {
      auto next = s.rows.upper_bound(row);
      r = next == s.rows.end() ? s.data.append_child("row") : s.data.insert_child_before("row", next->second);
      r.append_attribute("r") = row;
      s.rows[row] = r;
    }
    const std::string ref = CellName(row, col);
    for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c")) {
      const int at = ColumnOf(c.attribute("r").value());
      if (at == col) return c;
      if (at > col) {
        pugi::xml_node n = r.insert_child_before("c", c);
        n.append_attribute("r") = ref.c_str();
        return n;
      }
    }
    pugi::xml_node n = r.append_child("c");
    n.append_attribute("r") = ref.c_str();
    return n;
  }

  // The cell emptied of its value; its style stays.
  pugi::xml_node Emptied(int sheet, int row, int col) {
    pugi::xml_node c = Cell(sheet, row, col);
    c.remove_attribute("t");
    while (c.first_child()) c.remove_child(c.first_child());
    return c;
  }
};

// Starts as the minimal workbook with no sheets.
TXlsxWorkbook::TXlsxWorkbook() : d_(std::make_unique<TImpl>()) { d_->Reset(); }
TXlsxWorkbook::~TXlsxWorkbook() = default;

// Every zip entry becomes a part, kept in zip order. Any of these fails and resets the workbook,
// with the reason in error: a damaged entry, an empty package, a missing or unparseable
// content-types, workbook or relationships part, or a sheet without sheetData.
bool TXlsxWorkbook::Load(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    d_->Reset();
    if (error) *error = why;
    return false;
  };
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return fail("cannot be read");
  TImpl& d = *d_;
  d.parts.clear();
  for (const std::string& name : ZipEntryNames(*bytes)) {
    std::string why;
    std::optional<std::string> part = ZipEntry(*bytes, name, &why);
    if (!part) return fail("damaged part " + name + ": " + why);
    d.parts.emplace_back(name, std::move(*part));
  }
  if (d.parts.empty()) return fail("no workbook package");
  pugi::xml_document package_rels;
  if (const std::string* p = d.Part("_rels/.rels"); p && Parse(package_rels, *p))
    for (pugi::xml_node r : package_rels.child("Relationships").children("Relationship"))
      if (std::string(r.attribute("Type").value()).ends_with("/officeDocument"))
        d.workbook_part = ResolvePart("", r.attribute("Target").value());
  d.rels_part = RelsOf(d.workbook_part);
  const std::string* types = d.Part("[Content_Types].xml");
  const std::string* workbook = d.Part(d.workbook_part);
  const std::string* rels = d.Part(d.rels_part);
  if (!types || !workbook || !rels || !Parse(d.types, *types) || !Parse(d.workbook, *workbook) || !Parse(d.rels, *rels))
    return fail("no workbook in the package");
  d.sheets.clear();
  d.shared.clear();
  d.styles_part.clear();
  d.date_style = -1;
  // Relationship id to part name, used below to find each sheet's part.
  std::map<std::string, std::string> targets;
  for (pugi::xml_node r : d.rels.child("Relationships").children("Relationship")) {
    const std::string type = r.attribute("Type").value();
    const std::string part = ResolvePart(d.workbook_part, r.attribute("Target").value());
    targets[r.attribute("Id").value()] = part;
    if (type.ends_with("/sharedStrings")) {
      pugi::xml_document sst;
      if (const std::string* p = d.Part(part); p && Parse(sst, *p))
        for (pugi::xml_node si : sst.document_element().children("si")) {
          std::string s;
          // A rich shared string concatenates all its t elements into one text.
          for (const pugi::xpath_node& t : si.select_nodes(".//*[local-name()='t']")) s += t.node().text().get();
          d.shared.push_back(s);
        }
    } else if (type.ends_with("/styles")) {
      if (const std::string* p = d.Part(part); p && Parse(d.styles, *p)) d.styles_part = part;
    }
  }
  const std::string prefix = d.RelPrefix();
  for (pugi::xml_node s : d.workbook.document_element().child("sheets").children("sheet")) {
    auto sheet = std::make_unique<TImpl::TSheet>();
    sheet->name = s.attribute("name").value();
    // An id absent from the relationships maps to "", which names no part and fails as a damaged
    // sheet.
    sheet->part = targets[s.attribute((prefix + ":id").c_str()).value()];
    const std::string* p = d.Part(sheet->part);
    if (!p || !Parse(sheet->doc, *p)) return fail("damaged sheet " + sheet->name);
    sheet->data = sheet->doc.document_element().child("sheetData");
    if (!sheet->data) return fail("sheet " + sheet->name + " has no cells that can be filled");
    TImpl::IndexSheet(*sheet);
    d.sheets.push_back(std::move(sheet));
  }
  return true;
}

// Exact byte comparison of names; -1 when none matches.
int TXlsxWorkbook::FindSheet(const std::string& name) const {
  for (std::size_t i = 0; i < d_->sheets.size(); ++i)
    if (d_->sheets[i]->name == name) return static_cast<int>(i);
  return -1;
}

// An existing sheet of that name is reused; otherwise a new one is added at the end.
int TXlsxWorkbook::Sheet(const std::string& name) {
  const int i = FindSheet(name);
  return i >= 0 ? i : d_->AddSheet(name);
}

std::vector<std::string> TXlsxWorkbook::SheetNames() const {
  std::vector<std::string> names;
  for (const auto& s : d_->sheets) names.push_back(s->name);
  return names;
}

void TXlsxWorkbook::SetNumber(int sheet, int row, int col, double value) {
  // Written as a number value with no type attribute.
  d_->Emptied(sheet, row, col).append_child("v").text().set(value);
}

// Stored as an inline string, not in the shared table; xml:space="preserve" keeps leading and
// trailing blanks.
void TXlsxWorkbook::SetText(int sheet, int row, int col, const std::string& utf8) {
  pugi::xml_node c = d_->Emptied(sheet, row, col);
  c.append_attribute("t") = "inlineStr";
  pugi::xml_node t = c.append_child("is").append_child("t");
  t.append_attribute("xml:space") = "preserve";
  t.text() = utf8.c_str();
}

void TXlsxWorkbook::SetDate(int sheet, int row, int col, double day_number) {
  // Made before the cell is touched; the cell's style is then set to the date style, replacing any
  // style it had.
  const int style = d_->DateStyle();
  pugi::xml_node c = d_->Emptied(sheet, row, col);
  if (!c.attribute("s")) c.append_attribute("s");
  c.attribute("s") = style;
  c.append_child("v").text().set(day_number);
}

// Results come in row order, then in cell order within a row. Only cells whose string text equals
// the given text exactly are returned.
std::vector<std::pair<int, int>> TXlsxWorkbook::FindText(int sheet, const std::string& utf8) const {
  std::vector<std::pair<int, int>> found;
  const TImpl::TSheet& s = *d_->sheets.at(static_cast<std::size_t>(sheet));
  for (const auto& [row, r] : s.rows)
    for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c"))
      if (CellText(c, d_->shared) == utf8) found.emplace_back(row, ColumnOf(c.attribute("r").value()));
  return found;
}

void TXlsxWorkbook::SetPrintArea(int sheet, const std::string& range) {
  pugi::xml_node root = d_->workbook.document_element();
  pugi::xml_node names = root.child("definedNames");
  // A missing definedNames list is placed right after sheets.
  if (!names) names = root.insert_child_after("definedNames", root.child("sheets"));
  const std::string index = std::to_string(sheet);
  // Drops any earlier print area of the same sheet, so the sheet keeps a single print area.
  for (pugi::xml_node n = names.child("definedName"); n;) {
    pugi::xml_node next = n.next_sibling("definedName");
    if (std::string(n.attribute("name").value()) == "_xlnm.Print_Area" && index == n.attribute("localSheetId").value())
      names.remove_child(n);
    n = next;
  }
  std::string quoted;
  for (char c : d_->sheets.at(static_cast<std::size_t>(sheet))->name) quoted += c == '\'' ? "''" : std::string(1, c);
  pugi::xml_node n = names.append_child("definedName");
  n.append_attribute("name") = "_xlnm.Print_Area";
  n.append_attribute("localSheetId") = sheet;
  // The range follows the quoted sheet name as given, for example "'Report'!$A$1:$F$40".
  n.text() = ("'" + quoted + "'!" + range).c_str();
}

// The order of steps matters: the drawing is found or made first, then the chart part, then the
// drawing's relationship to the chart, whose id the anchor below refers to. Series sheet indexes
// are resolved against the current sheet names.
void TXlsxWorkbook::AddScatterChart(int sheet, const TXlsxChart& chart) {
  TImpl& d = *d_;
  TImpl::TSheet& s = *d.sheets.at(static_cast<std::size_t>(sheet));
  const std::string drawing_part = d.DrawingOf(s);

  const std::string chart_part = d.FreePart("xl/charts/", "chart");
  d.AddPart(chart_part, kChartContent);
  d.WritePart(chart_part, ChartXml(chart, SheetNames()));

  const std::string rels_name = RelsOf(drawing_part);
  pugi::xml_document rels;
  d.ReadRels(rels_name, rels);
  const std::string id = AddRelationship(rels, kChartType, "../charts/" + chart_part.substr(chart_part.rfind('/') + 1));
  d.WritePart(rels_name, Serialize(rels));

  pugi::xml_document doc;
  // A drawing that cannot be parsed or has no root is started afresh.
  if (!Parse(doc, *d.Part(drawing_part)) || !doc.document_element()) {
    doc.reset();
    pugi::xml_node r = doc.append_child("xdr:wsDr");
    r.append_attribute("xmlns:xdr") = kDrawingNs;
  }
  pugi::xml_node root = doc.document_element();
  const std::string root_name = root.name();
  const std::size_t colon = root_name.find(':');
  // The root's prefix with its colon, for example "xdr:", so the anchor's children stay in the
  // drawing's namespace.
  const std::string x = colon == std::string::npos ? std::string() : root_name.substr(0, colon + 1);
  // Drawing objects are numbered across the drawing.
  int object_id = 1;
  // One above the highest cNvPr id present: ids 2 and 5 give 6, and a drawing with none gives 1.
  for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='cNvPr']"))
    object_id = std::max(object_id, n.node().attribute("id").as_int() + 1);
  pugi::xml_node anchor = root.append_child((x + "absoluteAnchor").c_str());
  anchor.append_attribute("xmlns:a") = kDrawingMainNs;
  pugi::xml_node pos = anchor.append_child((x + "pos").c_str());
  // Points to EMU: a Left of 72 points gives 914400.
  pos.append_attribute("x") = static_cast<long long>(chart.Left * kEmuPerPoint);
  pos.append_attribute("y") = static_cast<long long>(chart.Top * kEmuPerPoint);
  pugi::xml_node ext = anchor.append_child((x + "ext").c_str());
  ext.append_attribute("cx") = static_cast<long long>(chart.Width * kEmuPerPoint);
  ext.append_attribute("cy") = static_cast<long long>(chart.Height * kEmuPerPoint);
  pugi::xml_node frame = anchor.append_child((x + "graphicFrame").c_str());
  frame.append_attribute("macro") = "";
  pugi::xml_node nv = frame.append_child((x + "nvGraphicFramePr").c_str());
  pugi::xml_node cnv = nv.append_child((x + "cNvPr").c_str());
  cnv.append_attribute("id") = object_id;
  cnv.append_attribute("name") = ("Chart " + std::to_string(object_id)).c_str();
  nv.append_child((x + "cNvGraphicFramePr").c_str());
  pugi::xml_node xfrm = frame.append_child((x + "xfrm").c_str());
  // Zero offset and extent; the absoluteAnchor's pos and ext place and size the chart.
  for (const char* part : {"a:off", "a:ext"}) {
    pugi::xml_node n = xfrm.append_child(part);
    n.append_attribute(std::string(part) == "a:off" ? "x" : "cx") = 0;
    n.append_attribute(std::string(part) == "a:off" ? "y" : "cy") = 0;
  }
  pugi::xml_node data = frame.append_child("a:graphic").append_child("a:graphicData");
  data.append_attribute("uri") = kChartNs;
  pugi::xml_node ref = data.append_child("c:chart");
  ref.append_attribute("xmlns:c") = kChartNs;
  ref.append_attribute("xmlns:r") = kRelNs;
  ref.append_attribute("r:id") = id.c_str();
  anchor.append_child((x + "clientData").c_str());
  d.WritePart(drawing_part, Serialize(doc));
}

// Parts that are kept parsed are written from their documents; all others keep their stored bytes.
// Sheets are matched by part name, and the part order is kept. Exceptions propagate to the caller.
std::string TXlsxWorkbook::Bytes() const {
  const TImpl& d = *d_;
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, bytes] : d.parts) {
    std::string written = bytes;
    if (name == "[Content_Types].xml")
      written = Serialize(d.types);
    else if (name == d.workbook_part)
      written = Serialize(d.workbook);
    else if (name == d.rels_part)
      written = Serialize(d.rels);
    else if (name == d.styles_part)
      written = Serialize(d.styles);
    for (const auto& s : d.sheets)
      if (s->part == name) written = Serialize(s->doc);
    out.emplace_back(name, std::move(written));
  }
  return ZipPackage(out);
}

// False when building the package throws; otherwise the result of ReplaceFile.
bool TXlsxWorkbook::Save(const std::filesystem::path& path) const {
  std::string bytes;
  try {
    bytes = Bytes();
  } catch (const std::exception&) {
    return false;
  }
  return ReplaceFile(path, bytes);
}

// Bijective base 26 for the letters: column 28 gives 27 % 26 = 1, so 'B', then (27) / 26 = 1, so
// 'A', making "AB". Column 26 gives "Z". CellName(12, 28) is "AB12".
std::string TXlsxWorkbook::CellName(int row, int col) {
  std::string letters;
  for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

// Days since 1899-12-30 plus the time as a fraction of a day. 1900-03-01 is 2 + 31 + 28 = 61, and
// noon adds 0.5.
double TXlsxWorkbook::DayNumber(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days d = sys_days(std::chrono::year(year) / month / day);
  const sys_days epoch = sys_days(std::chrono::year(1899) / December / 30);
  return static_cast<double>((d - epoch).count()) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace tarnel
