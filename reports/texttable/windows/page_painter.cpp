/*
 * Turns prepared report pages into drawing on any Qt paint device, with one world unit equal to
 * one point. ReportPageFont scales each template font so that it measures in points whatever the
 * device's density, and gives the monospaced ones an exact column width. PaintReportPage places
 * the text runs on that column grid and draws the frames. PaintPages scales the painter by device
 * dots per point on every page. PrintReport drives it for a printer through the print engine, and
 * SaveReportPdf for a PDF built in memory before it is written.
 */
#include "reports/texttable/windows/page_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "plantdb/windows/terminal_font.h"
#include "platform/files/file_io.h"
#include "reports/texttable/windows/print_engine.h"

namespace tarnel {

QFont ReportPageFont(TPageFont font, const QPaintDevice* device) {
  const bool mono = font == TPageFont::Body || font == TPageFont::BodyBold;
  QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
  if (mono) {
    f.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    f.setFixedPitch(true);
  }
  f.setKerning(false);
  // One world unit is one point whatever the device's density.
  const double dpi = device ? device->logicalDpiY() : 72.0;
  // Example: at 600 dpi a size of 10 becomes 1.2 points, which the device draws 10 world units
  // tall, and the painter's 600/72 scale turns that into 10 true points.
  f.setPointSizeF(PageFontSize(font) * 72.0 / dpi);
  f.setBold(font == TPageFont::BodyBold || font == TPageFont::Title);
  f.setItalic(font == TPageFont::PageNumber);
  if (mono) {
    // The column grid of the layout: every character cell exactly kBodyCharWidth wide.
    const QFontMetricsF fm(f, device);
    // The difference to the cell width is added to every glyph. Since all glyphs of a fixed-pitch
    // font share the advance of 'M', each one then advances exactly one cell, so Column times
    // kBodyCharWidth lines up with the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, kBodyCharWidth - fm.horizontalAdvance(QLatin1Char('M')));
  }
  return f;
}

namespace {
QColor FontColor(TPageFont font) {
  switch (font) {
    case TPageFont::ProductTitle:
      return QColor(0x80, 0x00, 0x80);
    case TPageFont::PageNumber:
      return QColor(0x00, 0x00, 0xFF);
    default:
      return Qt::black;
  }
}
}  // namespace

void PaintReportPage(QPainter& painter, const TReportPage& page, const TPageSetup& setup) {
  const QPaintDevice* device = painter.device();
  QFont fonts[kPageFontCount];
  double ascent[kPageFontCount];
  // Every template font and its ascent are built once per page, not once per run.
  for (int i = 0; i < kPageFontCount; ++i) {
    fonts[i] = ReportPageFont(static_cast<TPageFont>(i), device);
    ascent[i] = QFontMetricsF(fonts[i], device).ascent();
  }
  const double left = setup.Left();
  const double width = setup.PrintableWidth();
  for (const TPageLine& line : page.Lines) {
    for (const TPageRun& run : line.Runs) {
      const int fi = static_cast<int>(run.Font);
      painter.setFont(fonts[fi]);
      painter.setPen(FontColor(run.Font));
      const QString text = OemToQString(run.Text);
      // drawText takes a baseline point, so the line's top is moved down by the font's ascent.
      const double base = line.Top + ascent[fi];
      double x = left + run.Column * kBodyCharWidth;
      // Centred and right-aligned runs ignore Column and use the printable width instead: a run
      // 100 points wide, centred in 500, starts 200 points in from the left margin.
      if (run.Align != TPageAlign::Left) {
        const double w = QFontMetricsF(fonts[fi], device).horizontalAdvance(text);
        x = run.Align == TPageAlign::Center ? left + (width - w) / 2 : left + width - w;
      }
      painter.drawText(QPointF(x, base), text);
    }
  }
  painter.setPen(QPen(Qt::black, 0.75));
  painter.setBrush(Qt::NoBrush);
  // Each frame is drawn 2 points outside its cells on the left and right and 1 point above and
  // below, so its lines stay clear of the text.
  for (const TPageFrame& f : page.Frames)
    painter.drawRect(
        QRectF(left + f.Column * kBodyCharWidth - 2, f.Top - 1, f.Width * kBodyCharWidth + 4, f.Height + 2));
}

namespace {

// Pages first..last, copies times over, each on a page of its own.
void PaintPages(QPainter& painter, QPagedPaintDevice& device, const TQRPrinter& report, int first, int last,
                int copies) {
  const double scale = device.logicalDpiX() / 72.0;
  bool started = false;
  for (int c = 0; c < copies; ++c)
    for (int i = first; i <= last; ++i) {
      // The device already holds a first page, so a new page starts before every page but the
      // first. Copies repeat the whole range: pages 1 to n, then 1 to n again.
      if (started) device.newPage();
      started = true;
      painter.resetTransform();
      // The transform is reset on each page so the scale never compounds; at 600 dpi one point
      // becomes 8.33 device dots.
      painter.scale(scale, scale);
      // Page numbers are 1-based, and Pages is indexed from 0.
      PaintReportPage(painter, report.Pages[i - 1], report.Page);
    }
}

QPageSize ReportPaper(const TQRPrinter& report) {
  // A custom size in millimetres taken from the setup, rather than a named paper size.
  return QPageSize(QSizeF(report.Page.PaperWidthMm, report.Page.PaperHeightMm), QPageSize::Millimeter);
}

}  // namespace

bool PrintReport(const TQRPrinter& report, QPrinter& printer) {
  TPrintEngine* engine = ProgramPrintEngine();
  if (!engine) return false;
  const int count = report.PageCount();
  // With 5 pages, FirstPage 0 becomes 1 and FirstPage 7 becomes 5. LastPage 0 or less means the
  // last page, and anything past 5 is cut to 5.
  const int first = std::clamp(report.FirstPage, 1, std::max(1, count));
  const int last = report.LastPage > 0 ? std::min(report.LastPage, count) : count;
  TPrintJob job;
  job.Paper = ReportPaper(report);
  job.Landscape = report.Landscape;
  job.Title = AnsiToQString(report.Title).toStdString();
  job.Copies = std::max(1, report.Copies);
  // The engine tells the callback how many copies it must paint itself.
  return engine->Print(printer, job, [&](QPagedPaintDevice& device, int copies) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    PaintPages(painter, device, report, first, last, copies);
    return painter.end();
  });
}

bool SaveReportPdf(const TQRPrinter& report, const std::filesystem::path& path) {
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    // The writer lives in its own block, so it is gone before the buffer's bytes are read.
    QPdfWriter writer(&pdf);
    writer.setTitle(AnsiToQString(report.Title));
    writer.setCreator(QStringLiteral("Tarnel"));
    // At 600 dots per inch, PaintPages scales by 600/72.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(
        ReportPaper(report), report.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    PaintPages(painter, writer, report, 1, report.PageCount(), 1);
    if (!painter.end()) return false;
  }
  // Written whole or not at all: an older file of the name stays until the new one is complete.
  return ReplaceFile(path, std::string_view(pdf.data().constData(), static_cast<std::size_t>(pdf.data().size())));
}

}  // namespace tarnel
