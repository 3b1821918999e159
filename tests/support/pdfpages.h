#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

// A report's PDF as a reader's tools see it: the words pdftotext finds and the page pdftoppm
// draws, placed in twips of the layout (width × height twips on the A4 page every report uses).

struct PdfWord {
    QString text; // in its compatibility forms: the letters themselves
    QRectF box;   // in twips of the layout
};
// The words of one page (counted from 1).
QList<PdfWord> pdfWords(const QString& pdf, int page, int width, int height);

// One page drawn at the given resolution, in shades of grey or, with mono, in black and white
// as a printer without colour would print it; the picture's pixels map to twips with twipsToPixels.
QImage pdfPageImage(const QString& pdf, int page, int dpi, bool mono = false);
QRect twipsToPixels(const QRectF& twips, int width, int height, int dpi);
