#include "filedownloader.h"

#include "filehash.h"
#include "privatefile.h"
#include "safewrite.h"
#include "textnumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace darvel::download {

namespace {

// The start of a failure named in Persian.
QString downloadFailed()
{
    return QStringLiteral("فایل نصب دانلود نشد: ");
}

// Rounds halves to even, as the percentages and the length are rounded.
qint64 roundHalfEven(double value)
{
    return qint64(std::nearbyint(value));
}

qint64 storageFreeSpace(const QString& folder)
{
    QString existing = folder;
    while (!existing.isEmpty() && !QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    return base::freeSpace(existing);
}

} // namespace

FileDownloader::FileDownloader(QObject* parent) : QObject(parent), m_client(this), m_freeSpace(storageFreeSpace) {}

bool FileDownloader::DownloadFile(const QString& strURL, const QString& strDestination, const QString& UserName,
                                  const QString& Password)
{
    m_cancel = false;
    std::optional<qint64> length;
    qint64 received = 0;
    if (receiveHead(strURL, UserName, Password))
        length = announcedLength();
    // A length of 0 is a whole download already: nothing is written.
    if (length && *length > 0 && roomFor(strDestination, *length))
        received = transfer(strDestination, *length);
    return finish(strDestination, length, received);
}

// Sends the request and waits for the head, following redirects to https addresses; false
// when the call was cancelled meanwhile or the status refuses the download.
bool FileDownloader::receiveHead(const QString& url, const QString& userName, const QString& password)
{
    emit DownloadEvents(QStringLiteral("Getting file information"));
    m_events.restart();
    m_events();
    QUrl address(url);
    QByteArray head;
    for (int hops = 0;; ++hops) {
        m_client.start(address, QByteArrayLiteral("Range: bytes=0-\r\n"), userName, password);
        while (m_client.isExecuting()) {
            m_client.pump();
            if (m_cancel)
                return false;
        }
        head = m_client.headText();
        const QByteArray status = head.mid(9, 3);
        if (!http::isRedirect(status.toInt()) || hops >= maxRedirects)
            break;
        const QUrl target = address.resolved(QUrl::fromEncoded(m_client.header("Location")));
        if (target.scheme() != QLatin1String("https")) {
            // Only an address whose answer cannot be changed on the way is followed.
            http::Failure refused;
            refused.kind = http::Failure::Kind::Redirect;
            refused.host = address.host();
            refused.target = target.toDisplayString();
            emit DownloadErrors(downloadFailed() + http::persianReason(refused));
            m_cancel = true;
            return false;
        }
        address = target;
    }
    const QByteArray status = head.mid(9, 3);
    if (status == "200" || status == "206")
        return true;
    QString message;
    const http::Failure failure = m_client.failure();
    if (status == "204") {
        message = QStringLiteral("Nothing to download!");
    } else if (status == "401") {
        message = QStringLiteral("Authorization failed!");
    } else if (status == "404") {
        message = QStringLiteral("The file, \"") + url + QStringLiteral("\" was not found!");
    } else if (head.size() == 11 && head.endsWith("\r\n")) {
        message = QStringLiteral("Cannot establish connection.");
    } else if (head.isEmpty() && failure.isFailure() && failure.kind != http::Failure::Kind::Closed) {
        // No answer at all, for a reason the connection gave: the reason is named.
        message = downloadFailed() + http::persianReason(failure);
    } else {
        const int cr = head.indexOf('\r');
        QString shown = cr >= 0 ? QString::fromLatin1(head.left(cr + 1)) : QString();
        if (shown.isEmpty())
            shown = QStringLiteral("<nothing>");
        message = QStringLiteral("The server returned the following response:\r\r") + shown;
    }
    emit DownloadErrors(message);
    m_cancel = true;
    return false;
}

// The length the head announces, rounded; none when it is missing or out of range.
std::optional<qint64> FileDownloader::announcedLength()
{
    const QByteArray length = m_client.header("Content-Length");
    const double value = base::leadingNumber(QString::fromLatin1(length));
    if (length.trimmed().isEmpty()) {
        // Without a length a cut-off transfer could not be told from a whole one.
        emit DownloadErrors(QStringLiteral("The server did not send the length of the file."));
        m_cancel = true;
        return std::nullopt;
    }
    if (value > double(std::numeric_limits<qint32>::max()) || value < 0) {
        emit DownloadErrors(QStringLiteral("Error: Overflow occurred."));
        return std::nullopt;
    }
    return roundHalfEven(value);
}

// A refusal for want of room does not set the cancel flag: the exit reports it as a reset.
bool FileDownloader::roomFor(const QString& destination, qint64 length)
{
    const qint64 free = m_freeSpace ? m_freeSpace(QFileInfo(destination).absolutePath()) : -1;
    if (free >= 0 && free < length) {
        emit DownloadErrors(QStringLiteral("There is not enough free space on disk for this file."));
        return false;
    }
    return true;
}

// Writes the body into the destination, part by part; the bytes received and written.
qint64 FileDownloader::transfer(const QString& destination, qint64 length)
{
    m_events();
    qint64 received = 0;
    QFile file(destination);
    auto writeFailure = [&](int number, const QString& description) {
        file.close();
        emit DownloadErrors(QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description));
        m_cancel = true;
    };
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        writeFailure(int(QFileDevice::OpenError), QStringLiteral("the folder %1 cannot be created").arg(folder));
        return received;
    }
    // The parts are large, so no buffer of Qt's is needed; the file is its owner's alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) || !base::makeOwnerOnly(file)) {
        writeFailure(int(file.error()), file.errorString());
        return received;
    }
    for (;;) {
        const QByteArray part = m_client.readPart(partBytes, [this] { return m_cancel; });
        if (!part.isEmpty() && file.write(part) != part.size()) {
            writeFailure(int(file.error()), file.errorString());
            break;
        }
        if (m_cancel)
            break;
        received += part.size();
        if (m_digest)
            m_digest->written(received);
        emit DownloadProgress(QString::number(roundHalfEven(double(received) / double(length) * 100.0)));
        m_events();
        if (part.isEmpty())
            break;
    }
    if (file.isOpen() && !file.flush())
        writeFailure(int(file.error()), file.errorString());
    file.close();
    return received;
}

// The common exit. A call that ended before the length was known has neither completed
// nor written anything: it reports no success, and an older file stays as it was.
bool FileDownloader::finish(const QString& destination, std::optional<qint64> length, qint64 received)
{
    bool result = false;
    if (!length) {
        result = false;
    } else if (received == *length) {
        if (!m_cancel)
            emit DowloadComplete();
        result = true;
    } else {
        const bool exists = QFileInfo::exists(destination);
        if (!exists)
            m_cancel = true;
        else if (!m_cancel)
            emit DownloadErrors(QStringLiteral("The connection with the server was reset."));
        if (exists)
            QFile::remove(destination);
    }
    m_client.cancel();
    return result;
}

QString GetFileName(const QString& url)
{
    if (url.size() < 2 || url == QLatin1String("http://") || url == QLatin1String("https://")
        || !(url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))))
        return QString();
    const int slash = url.lastIndexOf(QLatin1Char('/'), url.size() - 2);
    const QString candidate = url.mid(slash + 1);
    if (candidate.size() < 2 || candidate.lastIndexOf(QLatin1Char('.'), candidate.size() - 2) < 0)
        return QString();
    return candidate;
}

} // namespace darvel::download
