#pragma once
// Paints the printed test's layout on a Qt device that prints pages: a PDF writer or a printer. The
// layout decides everything; this only turns its units into the device's and draws.

#include <QByteArray>
#include <QPagedPaintDevice>

#include <string>

#include "document/fonts.h"
#include "document/model.h"
#include "document/result.h"
#include "printing/print_layout.h"

namespace kvizor::printing {

// The device the printed sheet is measured on: 96 dots to the inch whatever the screen, so that the same
// test lays out the same on every machine and in the command-line tool.
const QPaintDevice& MeasuringDevice();

// Lays the test out with the glyph metrics of the fonts the pages are painted in.
Result<PrintLayout> LayOutWithQtFonts(const TestDocument& doc, const FontCatalog& fonts, bool answerKey);

// Paints every page, starting a new device page for each after the first. The device's page must be
// A4 with no margins (its full page): the layout keeps its own margins.
void PaintLayout(const PrintLayout& layout, QPagedPaintDevice& device);

// The whole PDF file of a layout. `titleCp1251` becomes the document's title.
QByteArray PdfBytes(const PrintLayout& layout, const std::string& titleCp1251);

// Lays the test out and writes it as a PDF at `pathUtf8`, replacing the file whole or leaving it as it was.
Status WriteTestPdf(const TestDocument& doc, const FontCatalog& fonts, bool answerKey, const std::string& pathUtf8);

}  // namespace kvizor::printing
