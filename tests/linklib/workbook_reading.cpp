/*
 * Reads a sheet and its cells back out of a written workbook package, for tests. SheetXml finds
 * the sheet by name through the workbook list and its relationships. Cell then queries that
 * document.
 */
#include "tests/linklib/workbook_reading.h"

#include "platform/xlsx/zip_package.h"

namespace tarnel::test {

pugi::xml_document SheetXml(const std::string& package, const std::string& name) {
  pugi::xml_document wb, rels, sheet;
  wb.load_string(ZipEntry(package, "xl/workbook.xml").value_or("").c_str());
  rels.load_string(ZipEntry(package, "xl/_rels/workbook.xml.rels").value_or("").c_str());
  const std::string id = wb.child("workbook")
                             .child("sheets")
                             .find_child_by_attribute("sheet", "name", name.c_str())
                             .attribute("r:id")
                             .value();
  const std::string target =
      rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id.c_str()).attribute("Target").value();
  // A sheet name or relationship that is not found leaves `target` empty, so this loads nothing
  // and returns an empty document.
  sheet.load_string(ZipEntry(package, "xl/" + target).value_or("").c_str());
  return sheet;
}

std::string Cell(const pugi::xml_document& sheet, const std::string& ref) {
  const pugi::xpath_node n = sheet.select_node(("//c[@r='" + ref + "']").c_str());
  if (!n) return "";
  // Only inline strings are read from is/t; every other cell gives the text of its v child as
  // written.
  if (std::string(n.node().attribute("t").value()) == "inlineStr") return n.node().child("is").child("t").text().get();
  return n.node().child("v").text().get();
}

}  // namespace tarnel::test
