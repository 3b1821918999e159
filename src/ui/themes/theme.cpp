/*
 * Turns a theme number into a style sheet set on a window, or into a small picture of that theme.
 * ApplyTheme passes its text through themeNumber, skinFileName and loadSkin, while swatch starts
 * from a number and takes its colours from a line inside the same skin text. Failure travels as an
 * empty value (0, an empty string, an empty list, a null icon), so a bad number ends as a plain
 * window or no picture.
 */
#include "theme.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>

namespace darvel::themes {

int themeNumber(const QString& text)
{
    bool ok = false;
    // Read as a double, so "7.0" gives 7 while "7.5" fails the floor test below.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty() || std::floor(v) != v || v < 1 || v > 11)
        return 0;
    return int(v);
}

QString skinFileName(int number, bool updateWindow)
{
    static const char* const files[] = {"chizh.skn",    "Green.skn",   "galaxy.skn",     "_temp.skn",
                                        "B-Studio.skn", "Mac.skn",     "O-Universe.skn", "metallic.skn",
                                        "Paper.skn",    "winaqua.skn", "office2007.skn"};
    // Keeps number - 1 inside the array: 1 is index 0 and 11 is index 10.
    if (number < 1 || number > 11)
        return QString();
    if (number == 7 && updateWindow)
        return QStringLiteral("Comander.skn");
    return QString::fromLatin1(files[number - 1]);
}

QString loadSkin(const QString& fileName)
{
    for (const QString& path : {QDir::current().filePath(fileName), QStringLiteral(":/skins/") + fileName}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            // A skin file of another format (such as a database kept under a skin's name)
            // is not a style sheet; fall back to the built-in copy.
            if (data.contains('\0'))
                continue;
            return QString::fromUtf8(data);
        }
    }
    return QString();
}

void ApplyTheme(QWidget* window, const QString& themeText, bool updateWindow)
{
    const QString file = skinFileName(themeNumber(themeText), updateWindow);
    const QString sheet = file.isEmpty() ? QString() : loadSkin(file);
    window->setProperty("skin", sheet.isEmpty() ? QString() : file);
    // Setting the same sheet again would restyle every control for nothing.
    if (window->styleSheet() != sheet)
        window->setStyleSheet(sheet);
}

QList<QColor> swatchColours(int number)
{
    const QString file = skinFileName(number);
    if (file.isEmpty())
        return {};
    // The group holds the colours with their leading blanks, so "swatch: #112233 #445566 #778899"
    // splits into three names.
    static const QRegularExpression line(QStringLiteral(R"(/\* swatch:((?:\s+#[0-9a-fA-F]{6})+)\s*\*/)"));
    const QRegularExpressionMatch m = line.match(loadSkin(file));
    QList<QColor> colours;
    if (m.hasMatch())
        for (const QString& name : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            colours << QColor(name);
    return colours;
}

QIcon swatch(int number, const QSize& size)
{
    const QList<QColor> c = swatchColours(number);
    if (c.size() < 3)
        return QIcon();
    // Twice the pixels at a ratio of 2 keeps the drawing in units of size: 20 by 20 is painted on
    // 40 by 40 pixels.
    QPixmap picture(size * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps the 1-wide outline, centred on this edge, inside the picture.
    const QRectF whole = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(whole, 3, 3);
    // the window's ground, a button on it, and a band of the heading colour along the foot
    p.fillPath(outline, c[0]);
    p.setClipPath(outline);
    const qreal w = whole.width(), h = whole.height();
    p.setPen(Qt::NoPen);
    p.setBrush(c[1]);
    p.drawRoundedRect(QRectF(whole.left() + w * 0.18, whole.top() + h * 0.2, w * 0.64, h * 0.38), 2, 2);
    p.fillRect(QRectF(whole.left(), whole.bottom() - h * 0.28, w, h * 0.28), c[2]);
    // The clip runs along the outline's centre and would cut off the outer half of the pen.
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.end();
    return QIcon(picture);
}

} // namespace darvel::themes
