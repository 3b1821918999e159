/*
 * Keeps drawn pictures on disk so that a later call can load the pixels instead of drawing again.
 * cachedPicture() widens the caller's key, tries the kept file, and on a mismatch draws, stores
 * and returns the picture. A file that is absent, damaged or kept under another key counts as no
 * picture, so deleting it costs only a new drawing.
 */
#include "picturecache.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace darvel::artwork {

namespace {
constexpr char magic[] = "Darvel picture 1";

// Everything the picture depends on: the caller's key, the program's file (a new build may
// draw differently) and Qt's version (its text drawing may change with it).
QByteArray fullKey(const QByteArray& key)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return key + '\n' + program.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(program.size()) + '\n'
           + QByteArray::number(program.lastModified().toMSecsSinceEpoch()) + '\n' + qVersion();
}

QImage readKept(const QString& path, const QByteArray& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    QDataStream in(f.readAll());
    QByteArray mark, keptKey, pixels;
    qint32 width = 0, height = 0;
    double dpr = 0;
    quint16 sum = 0;
    in >> mark >> keptKey >> width >> height >> dpr >> sum >> pixels;
    // The sizes are checked before an image is made from them: a 10 × 20 picture must bring
    // exactly 800 bytes, four for each pixel, or the row copies below would read past the data.
    if (in.status() != QDataStream::Ok || mark != QByteArray(magic) || keptKey != key || width <= 0 || height <= 0
        || width > 8192 || height > 8192 || dpr <= 0 || pixels.size() != qsizetype(width) * height * 4
        || qChecksum(pixels) != sum)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * width * 4, size_t(width) * 4);
    image.setDevicePixelRatio(dpr);
    return image;
}

void keep(const QString& path, const QByteArray& key, const QPixmap& picture)
{
    // One fixed format gives four bytes a pixel, as readKept() expects, whatever format the pixmap
    // had.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The order and types here must match the reads in readKept().
    out << QByteArray(magic) << key << qint32(image.width()) << qint32(image.height()) << image.devicePixelRatio()
        << qChecksum(pixels) << pixels;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // QSaveFile puts the new file in place only at commit(), so a failed write leaves the earlier
    // one whole.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size())
        f.commit();
}
} // namespace

QString cachedPicturePath(const QString& name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/pictures/") + name + QStringLiteral(".pixels");
}

QPixmap cachedPicture(const QString& name, const QByteArray& key, const std::function<QPixmap()>& draw)
{
    const QString path = cachedPicturePath(name);
    if (path.isEmpty())
        return draw();
    const QByteArray k = fullKey(key);
    const QImage kept = readKept(path, k);
    if (!kept.isNull())
        return QPixmap::fromImage(kept);
    const QPixmap drawn = draw();
    // A failure to store goes unreported: the drawn picture is returned all the same.
    keep(path, k, drawn);
    return drawn;
}

} // namespace darvel::artwork
