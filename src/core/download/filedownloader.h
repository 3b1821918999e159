#pragma once

#include "eventpacer.h"
#include "httpclient.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace darvel::download {

class FileHash;

// Downloads one resource into a file with one GET (following redirects to https), reporting
// through four signals, and deletes what it wrote after any failure or cancel. DownloadFile returns when the
// download has ended; meanwhile the thread's pending events keep running, so a window's
// cancel button works during the call.
class FileDownloader final : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject* parent = nullptr);

    void Cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }
    bool DownloadFile(const QString& strURL, const QString& strDestination, const QString& UserName = QString(),
                      const QString& Password = QString());

    // The room left on the drive that holds a folder; replaceable for tests.
    using FreeSpace = std::function<qint64(const QString& folder)>;
    void setFreeSpace(FreeSpace probe) { m_freeSpace = std::move(probe); }
    void setTimeout(int milliseconds) { m_client.setTimeout(milliseconds); }
    // Told of every part written to the file, so that it hashes the file as it grows; null for none.
    void setDigest(FileHash* digest) { m_digest = digest; }

    // The body is read in parts of up to this many bytes, each followed by a progress event.
    static constexpr qint64 partBytes = 256 * 1024;
    // Redirects to https addresses followed, at most.
    static constexpr int maxRedirects = 5;

signals:
    void DownloadErrors(const QString& strError);
    void DownloadEvents(const QString& strEvent);
    void DowloadComplete();
    void DownloadProgress(const QString& intPercent);

private:
    // The stages of a download. Each stage that refuses raises its own error; the common
    // exit then decides what the call returns and what becomes of the file.
    bool receiveHead(const QString& url, const QString& userName, const QString& password);
    std::optional<qint64> announcedLength();
    bool roomFor(const QString& destination, qint64 length);
    qint64 transfer(const QString& destination, qint64 length);
    bool finish(const QString& destination, std::optional<qint64> length, qint64 received);

    http::HttpClient m_client;
    bool m_cancel = false;
    FreeSpace m_freeSpace;
    FileHash* m_digest = nullptr;
    base::EventPacer m_events; // pending events run between parts, paced
};

// The local file name a download address leads to: the last path segment when it holds
// a point, else empty; empty for anything but an http:// or https:// address.
QString GetFileName(const QString& url);

} // namespace darvel::download
