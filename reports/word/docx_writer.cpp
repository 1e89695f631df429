/*
 * Turns a TWordDocument into the bytes of a WordprocessingML (.docx) package and saves them. The
 * document body, header and footer are each a story of paragraphs and tables, and they are written
 * through the same Blocks, Paragraph and Table helpers. Every part is built as a pugixml tree and
 * saved as raw UTF-8. DocxBytes then gathers the parts under fixed names, which must match the
 * content-type overrides and the relationship targets in the constant strings. SaveDocx is the
 * entry point that turns any exception thrown while the package is built into a false result.
 */
#include "reports/word/docx_writer.h"

#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/files/file_io.h"
#include "platform/xlsx/zip_package.h"

namespace tarnel {

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Word measures these lengths in twentieths of a point. For example, 10.5 pt becomes 210, and the
// value is rounded to the nearest whole twip.
std::string Twips(double points) { return std::to_string(std::lround(points * 20.0)); }
std::string HalfPoints(double points) { return std::to_string(std::max(1L, std::lround(points * 2.0))); }

std::string ToString(const pugi::xml_document& x) {
  std::ostringstream out;
  x.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

// Each part that goes through here starts with a standalone UTF-8 declaration, and its root
// element declares the w: and r: prefixes that all the element and attribute names below depend
// on.
pugi::xml_node Root(pugi::xml_document& x, const char* name) {
  auto decl = x.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  pugi::xml_node root = x.append_child(name);
  root.append_attribute("xmlns:w") = kW;
  root.append_attribute("xmlns:r") = kR;
  return root;
}

void Val(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).append_attribute("w:val") = value.c_str();
}

// The same font name is set for all four script slots (ASCII, high ANSI, complex and East Asian),
// so text in any script uses it. Bold and size are each also written in their complex-script form.
void RunProps(pugi::xml_node parent, const TWordFont& f) {
  pugi::xml_node rpr = parent.append_child("w:rPr");
  pugi::xml_node fonts = rpr.append_child("w:rFonts");
  for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"}) fonts.append_attribute(a) = f.Name.c_str();
  if (f.Bold) {
    rpr.append_child("w:b");
    rpr.append_child("w:bCs");
  }
  Val(rpr, "w:sz", HalfPoints(f.Size));
  Val(rpr, "w:szCs", HalfPoints(f.Size));
  if (f.Underline) Val(rpr, "w:u", "single");
}

// Any alignment other than Center or Right, including Left and any alignment that is not listed,
// is written as left.
const char* AlignName(TWordAlign a) {
  switch (a) {
    case TWordAlign::Center:
      return "center";
    case TWordAlign::Right:
      return "right";
    default:
      return "left";
  }
}

void TextRun(pugi::xml_node parent, const std::string& text, const TWordFont& font) {
  pugi::xml_node r = parent.append_child("w:r");
  RunProps(r, font);
  pugi::xml_node t = r.append_child("w:t");
  // Preserve keeps leading, trailing and repeated spaces in the text. Without it the leading and
  // trailing ones would be stripped.
  t.append_attribute("xml:space") = "preserve";
  t.text() = text.c_str();
}

void Paragraph(pugi::xml_node parent, const TWordParagraph& p) {
  pugi::xml_node xp = parent.append_child("w:p");
  pugi::xml_node ppr = xp.append_child("w:pPr");
  if (p.KeepWithNext) ppr.append_child("w:keepNext");
  // A negative SpaceBefore or SpaceAfter means the value is not set, and then no attribute is
  // written for it. The whole spacing element is left out when nothing needs it, so the style
  // defaults apply.
  if (p.SpaceBefore >= 0 || p.SpaceAfter >= 0 || p.SingleLine) {
    pugi::xml_node sp = ppr.append_child("w:spacing");
    if (p.SpaceBefore >= 0) {
      sp.append_attribute("w:before") = Twips(p.SpaceBefore).c_str();
      // Autospacing is switched off explicitly so that the exact twips value is used.
      sp.append_attribute("w:beforeAutospacing") = "0";
    }
    if (p.SpaceAfter >= 0) {
      sp.append_attribute("w:after") = Twips(p.SpaceAfter).c_str();
      sp.append_attribute("w:afterAutospacing") = "0";
    }
    if (p.SingleLine) {
      // A line of 240 with the auto rule means single line spacing.
      sp.append_attribute("w:line") = "240";
      sp.append_attribute("w:lineRule") = "auto";
    }
  }
  Val(ppr, "w:jc", AlignName(p.Align));
  // These run properties belong to the paragraph mark itself, so the mark is sized and styled by
  // MarkFont and not by the runs.
  RunProps(ppr, p.MarkFont);
  for (const TWordRun& run : p.Runs) {
    if (!run.PageNumber) {
      TextRun(xp, run.Text, run.Font);
      continue;
    }
    // A page-number run becomes a simple PAGE field. Its own text is only what the field shows
    // until Word updates it.
    pugi::xml_node field = xp.append_child("w:fldSimple");
    field.append_attribute("w:instr") = " PAGE ";
    TextRun(field, run.Text, run.Font);
  }
}

void Borders(pugi::xml_node tblpr, bool on) {
  pugi::xml_node b = tblpr.append_child("w:tblBorders");
  // Every outer edge and both inside lines are set: all six become single thin lines, or all six
  // are explicitly nil so that no table style adds borders.
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
    pugi::xml_node e = b.append_child(side);
    e.append_attribute("w:val") = on ? "single" : "nil";
    if (on) {
      e.append_attribute("w:sz") = "4";
      e.append_attribute("w:space") = "0";
      e.append_attribute("w:color") = "auto";
    }
  }
}

void Table(pugi::xml_node parent, const TWordTable& t) {
  pugi::xml_node tbl = parent.append_child("w:tbl");
  pugi::xml_node pr = tbl.append_child("w:tblPr");
  pugi::xml_node w = pr.append_child("w:tblW");
  // A width of 0 with the auto type lets the columns decide the table's width.
  w.append_attribute("w:w") = "0";
  w.append_attribute("w:type") = "auto";
  if (t.LeftIndent != 0) {
    pugi::xml_node ind = pr.append_child("w:tblInd");
    ind.append_attribute("w:w") = Twips(t.LeftIndent).c_str();
    ind.append_attribute("w:type") = "dxa";
  }
  Borders(pr, t.Borders);
  // Fixed layout makes Word keep the grid and cell widths given here instead of refitting them to
  // the content.
  pr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
  // Word's space between columns is the left and the right margin of a cell together.
  const double margin = t.ColumnSpacing >= 0 ? t.ColumnSpacing / 2 : Cm(0.19);
  pugi::xml_node mar = pr.append_child("w:tblCellMar");
  for (const char* side : {"w:left", "w:right"}) {
    pugi::xml_node m = mar.append_child(side);
    m.append_attribute("w:w") = Twips(margin).c_str();
    m.append_attribute("w:type") = "dxa";
  }
  pugi::xml_node grid = tbl.append_child("w:tblGrid");
  // The grid columns must cover the cell widths below, since GridSpan counts columns of this grid.
  for (double g : t.GridWidths()) grid.append_child("w:gridCol").append_attribute("w:w") = Twips(g).c_str();

  for (const TWordRow& row : t.Rows) {
    pugi::xml_node tr = tbl.append_child("w:tr");
    // A trPr element is written only when one of its two flags is set. HeadingRow makes Word
    // repeat the row at the top of each page the table runs onto.
    if (row.CantSplit || row.HeadingRow) {
      pugi::xml_node trpr = tr.append_child("w:trPr");
      if (row.CantSplit) trpr.append_child("w:cantSplit");
      if (row.HeadingRow) trpr.append_child("w:tblHeader");
    }
    for (const TWordCell& c : row.Cells) {
      pugi::xml_node tc = tr.append_child("w:tc");
      pugi::xml_node tcpr = tc.append_child("w:tcPr");
      pugi::xml_node tcw = tcpr.append_child("w:tcW");
      tcw.append_attribute("w:w") = Twips(c.Width).c_str();
      tcw.append_attribute("w:type") = "dxa";
      if (c.GridSpan > 1) Val(tcpr, "w:gridSpan", std::to_string(c.GridSpan));
      // Restart opens a vertical merge, and a bare vMerge element continues the one in the cell
      // above. A cell with neither stands on its own.
      if (c.VMerge == TWordVMerge::Restart) Val(tcpr, "w:vMerge", "restart");
      if (c.VMerge == TWordVMerge::Continue) tcpr.append_child("w:vMerge");
      if (c.Shaded) {
        pugi::xml_node shd = tcpr.append_child("w:shd");
        shd.append_attribute("w:val") = "pct12";
        shd.append_attribute("w:color") = "auto";
        shd.append_attribute("w:fill") = "auto";
      }
      // Top is the default, so it is never written; every other value is written either as bottom
      // or as center.
      if (c.VAlign != TWordVAlign::Top) Val(tcpr, "w:vAlign", c.VAlign == TWordVAlign::Bottom ? "bottom" : "center");
      // This writes no empty paragraph, so a cell whose Paragraphs list is empty produces a tc
      // with no paragraph inside it.
      for (const TWordParagraph& p : c.Paragraphs) Paragraph(tc, p);
    }
  }
}

// The blocks keep their order. A block that is not a paragraph is taken as an owned table and
// dereferenced.
void Blocks(pugi::xml_node parent, const TWordStory& story) {
  for (const TWordBlock& b : story.Blocks) {
    if (const auto* p = std::get_if<TWordParagraph>(&b))
      Paragraph(parent, *p);
    else
      Table(parent, *std::get<std::unique_ptr<TWordTable>>(b));
  }
}

void SectionProps(pugi::xml_node body, const TWordPageSetup& page) {
  pugi::xml_node s = body.append_child("w:sectPr");
  // These ids must match the Id values in kDocumentRels; that is how the header and footer parts
  // are tied to this section.
  pugi::xml_node h = s.append_child("w:headerReference");
  h.append_attribute("w:type") = "default";
  h.append_attribute("r:id") = "rIdHeader1";
  pugi::xml_node f = s.append_child("w:footerReference");
  f.append_attribute("w:type") = "default";
  f.append_attribute("r:id") = "rIdFooter1";
  pugi::xml_node sz = s.append_child("w:pgSz");
  // Width and Height are taken in portrait terms and swapped for landscape. For example, 595 by
  // 842 pt in landscape gives w 16840 and h 11900 with the orient attribute.
  sz.append_attribute("w:w") = Twips(page.Portrait ? page.Width : page.Height).c_str();
  sz.append_attribute("w:h") = Twips(page.Portrait ? page.Height : page.Width).c_str();
  if (!page.Portrait) sz.append_attribute("w:orient") = "landscape";
  pugi::xml_node m = s.append_child("w:pgMar");
  m.append_attribute("w:top") = Twips(page.Top).c_str();
  m.append_attribute("w:right") = Twips(page.Right).c_str();
  m.append_attribute("w:bottom") = Twips(page.Bottom).c_str();
  m.append_attribute("w:left") = Twips(page.Left).c_str();
  m.append_attribute("w:header") = Twips(page.HeaderDistance).c_str();
  m.append_attribute("w:footer") = Twips(page.FooterDistance).c_str();
  m.append_attribute("w:gutter") = Twips(page.Gutter).c_str();
  Val(s, "w:vAlign", "top");
}

std::string StylesXml() {
  pugi::xml_document x;
  pugi::xml_node root = Root(x, "w:styles");
  pugi::xml_node defaults = root.append_child("w:docDefaults");
  // A default-constructed TWordFont supplies the document's default run properties.
  TWordFont normal;
  RunProps(defaults.append_child("w:rPrDefault"), normal);
  // By default there is no space before or after a paragraph and the line spacing is single, so
  // only paragraphs that set their own spacing differ.
  pugi::xml_node sp = defaults.append_child("w:pPrDefault").append_child("w:pPr").append_child("w:spacing");
  sp.append_attribute("w:before") = "0";
  sp.append_attribute("w:after") = "0";
  sp.append_attribute("w:line") = "240";
  sp.append_attribute("w:lineRule") = "auto";
  pugi::xml_node style = root.append_child("w:style");
  style.append_attribute("w:type") = "paragraph";
  style.append_attribute("w:default") = "1";
  style.append_attribute("w:styleId") = "Normal";
  Val(style, "w:name", "Normal");
  return ToString(x);
}

const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
    R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
    R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(</Types>)";

const char* kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(</Relationships>)";

const char* kDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rIdSettings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
    R"(<Relationship Id="rIdHeader1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
    R"(<Relationship Id="rIdFooter1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
    R"(</Relationships>)";

// This declaration has no standalone attribute, unlike the ones Root writes. The title is the
// document's Title, and the creator is always the same fixed string.
std::string CoreXml(const TWordDocument& doc) {
  pugi::xml_document x;
  auto decl = x.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = x.append_child("cp:coreProperties");
  root.append_attribute("xmlns:cp") = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
  root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
  root.append_child("dc:title").text() = doc.Title.c_str();
  root.append_child("dc:creator").text() = "Tarnel";
  return ToString(x);
}

}  // namespace

std::string DocumentXml(const TWordDocument& doc) {
  pugi::xml_document x;
  // The blocks come first and the section properties last, because the body's sectPr has to be its
  // final child.
  pugi::xml_node body = Root(x, "w:document").append_child("w:body");
  Blocks(body, doc.Body);
  SectionProps(body, doc.Page);
  return ToString(x);
}

std::string StoryXml(const TWordStory& story, std::string_view root) {
  pugi::xml_document x;
  // The root element is either w:hdr or w:ftr. The string copy gives Root the null-terminated name
  // it needs.
  Blocks(Root(x, std::string(root).c_str()), story);
  return ToString(x);
}

std::string SettingsXml(const TWordDocument& doc) {
  pugi::xml_document x;
  pugi::xml_node root = Root(x, "w:settings");
  // ProofingOff only hides Word's spelling and grammar marks in this document.
  if (doc.ProofingOff) {
    root.append_child("w:hideSpellingErrors");
    root.append_child("w:hideGrammaticalErrors");
  }
  Val(root, "w:defaultTabStop", "708");
  return ToString(x);
}

std::string DocxBytes(const TWordDocument& doc) {
  // The first element of each pair is the part's path inside the package. These paths must match
  // the PartName overrides and the relationship Targets in the constants above.
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kPackageRels},
      {"docProps/core.xml", CoreXml(doc)},
      {"word/_rels/document.xml.rels", kDocumentRels},
      {"word/document.xml", DocumentXml(doc)},
      {"word/styles.xml", StylesXml()},
      {"word/settings.xml", SettingsXml(doc)},
      {"word/header1.xml", StoryXml(doc.Header, "w:hdr")},
      {"word/footer1.xml", StoryXml(doc.Footer, "w:ftr")},
  };
  return ZipPackage(parts);
}

// Any std::exception thrown while the package is built gives false before the file is touched.
// Otherwise the result is ReplaceFile's.
bool SaveDocx(const TWordDocument& doc, const std::filesystem::path& path) {
  std::string bytes;
  try {
    bytes = DocxBytes(doc);
  } catch (const std::exception&) {
    return false;
  }
  return ReplaceFile(path, bytes);
}

}  // namespace tarnel
