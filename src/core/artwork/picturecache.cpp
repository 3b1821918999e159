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

#include <cstring>

namespace darvel::artwork {

namespace {
constexpr char magic[] = "Darvel picture 2";

// Catches a kept picture damaged on disk. It reads the pixels eight bytes at a time: a CRC-16,
// one byte at a time, took longer than all the rest of reading the main window's pictures.
quint64 pixelSum(const QByteArray& pixels)
{
    quint64 h = 14695981039346656037ULL;
    const char* p = pixels.constData();
    const qsizetype n = pixels.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ULL;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ quint8(p[i])) * 1099511628211ULL;
    return h;
}

// Everything the picture depends on: the caller's key, the program's file (a new build may
// draw differently) and Qt's version (its text drawing may change with it).
QByteArray fullKey(const QByteArray& key)
{
    // The running program's file, looked at once: every picture of the run is drawn by it.
    static const QByteArray program = [] {
        const QFileInfo file(QCoreApplication::applicationFilePath());
        return file.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(file.size()) + '\n'
               + QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + '\n' + qVersion();
    }();
    return key + '\n' + program;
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
    quint64 sum = 0;
    in >> mark >> keptKey >> width >> height >> dpr >> sum >> pixels;
    if (in.status() != QDataStream::Ok || mark != QByteArray(magic) || keptKey != key || width <= 0 || height <= 0
        || width > 8192 || height > 8192 || dpr <= 0 || pixels.size() != qsizetype(width) * height * 4
        || pixelSum(pixels) != sum)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * width * 4, size_t(width) * 4);
    image.setDevicePixelRatio(dpr);
    return image;
}

void keep(const QString& path, const QByteArray& key, const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << QByteArray(magic) << key << qint32(image.width()) << qint32(image.height()) << image.devicePixelRatio()
        << pixelSum(pixels) << pixels;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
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
    QImage kept = readKept(path, k);
    if (!kept.isNull())
        return QPixmap::fromImage(std::move(kept));
    const QPixmap drawn = draw();
    keep(path, k, drawn);
    return drawn;
}

} // namespace darvel::artwork
