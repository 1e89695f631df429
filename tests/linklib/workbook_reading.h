#pragma once
// Reading a written workbook back: a sheet's XML by the sheet's name and a cell's
// value.
#include <pugixml.hpp>
#include <string>

namespace tarnel::test {

pugi::xml_document SheetXml(const std::string& package, const std::string& name);
// A cell's number or inline text, "" when it is empty.
std::string Cell(const pugi::xml_document& sheet, const std::string& ref);

}  // namespace tarnel::test
