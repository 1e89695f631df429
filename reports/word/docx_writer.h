#pragma once
// A TWordDocument as an Office Open XML word-processing file (.docx): the main
// document, one page header and one page footer, styles, settings and the package
// parts, zipped with libzip. Lengths become twentieths of a point, font sizes half
// points; the page set-up, the proofing switch, table borders, widths, merges,
// shading, heading rows and row breaks go where Word reads them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xlsx/zip_package.h"  // reading a package back
#include "reports/word/word_document.h"

namespace tarnel {

// The XML of one part, well formed and UTF-8.
std::string DocumentXml(const TWordDocument& doc);
std::string StoryXml(const TWordStory& story, std::string_view root);  // "w:hdr" or "w:ftr"
std::string SettingsXml(const TWordDocument& doc);

// The whole package as bytes; std::runtime_error when libzip fails.
std::string DocxBytes(const TWordDocument& doc);
// Written in full or not at all (a temporary file renamed into place); false on failure.
bool SaveDocx(const TWordDocument& doc, const std::filesystem::path& path);

}  // namespace tarnel
