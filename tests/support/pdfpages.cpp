/*
 * Reads a PDF through pdftotext and pdftoppm and converts between three units: points in the file,
 * twips of the layout and pixels of a picture. Both directions share one margin and one scale, so
 * a word's box from pdfWords can be turned into the matching area of a picture from pdfPageImage.
 */
#include "pdfpages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// The page margin of every report, in points, and the scale from twips to points.
constexpr double margin = 8 / 25.4 * 72;
// The smaller ratio makes the whole layout fit: 10000 × 10000 twips gives min(0.055, 0.080), so
// the width decides. Both sizes must be above zero.
double pointsPerTwip(int width, int height)
{
    const double a4Width = 210 / 25.4 * 72, a4Height = 297 / 25.4 * 72;
    return qMin((a4Width - 2 * margin) / width, (a4Height - 2 * margin) / height);
}
} // namespace

QList<PdfWord> pdfWords(const QString& pdf, int page, int width, int height)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const double scale = pointsPerTwip(width, height);
    QList<PdfWord> words;
    const QRegularExpression word(
        "<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">([^<]*)</word>");
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        // Takes off the margin before scaling, the reverse of twipsToPixels.
        auto twips = [&](int i) { return (match.captured(i).toDouble() - margin) / scale; };
        words << PdfWord{match.captured(5).normalized(QString::NormalizationForm_KC),
                         QRectF(QPointF(twips(1), twips(2)), QPointF(twips(3), twips(4)))};
    }
    return words;
}

QImage pdfPageImage(const QString& pdf, int page, int dpi, bool mono)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath("page");
    QProcess p;
    p.start("pdftoppm", {mono ? "-mono" : "-gray", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                         QString::number(page), "-singlefile", pdf, stem});
    p.waitForFinished(30000);
    // The extension follows the mode, and the picture is loaded before the temporary folder goes.
    return QImage(stem + (mono ? ".pbm" : ".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

QRect twipsToPixels(const QRectF& twips, int width, int height, int dpi)
{
    const double perPoint = dpi / 72.0, scale = pointsPerTwip(width, height);
    // At 300 dpi, twip 0 lies at 22.68 points × 300 / 72 = 94.5 pixels; toAlignedRect then rounds
    // outwards, to 94 for a left edge.
    auto at = [&](double t) { return (margin + t * scale) * perPoint; };
    return QRectF(QPointF(at(twips.left()), at(twips.top())), QPointF(at(twips.right()), at(twips.bottom())))
        .toAlignedRect();
}
