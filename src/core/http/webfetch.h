#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace darvel::http {

// Fetches small resources of the update host (the version file, the signature) through
// Qt's network stack: the system proxy is honoured, redirects are followed only to https
// addresses, TLS failures are named, and the whole fetch has one deadline, however slowly
// the server sends. While it waits the thread's events run, and abort() ends it at once.
class WebFetch final : public QObject {
    Q_OBJECT
public:
    explicit WebFetch(QObject* parent = nullptr);
    ~WebFetch() override;

    struct Answer {
        int status = 0;  // 0 when there was no answer
        QByteArray body; // the whole body, also of an error status
        QString error;   // why there is no whole answer; empty when there is one
        bool aborted = false;
        bool security = false; // the certificate or a redirect to a non-https address was refused
    };
    // An answer longer than maxBytes, cut short of its Content-Length, or not over by
    // deadlineMs is a failure.
    Answer get(const QUrl& url, qint64 maxBytes, int deadlineMs);
    // Ends a running get; it returns with aborted set.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

private:
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_aborted = false;
};

} // namespace darvel::http
