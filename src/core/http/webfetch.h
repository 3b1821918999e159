#pragma once

#include "failure.h"
#include "httpclient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace darvel::http {

// Fetches small resources of the update host (the version file, the signature) with the
// same client as the download: the system proxy is honoured, interim 1xx answers are
// skipped, redirects are followed only to https addresses, failures are named in Persian,
// and the whole fetch has one deadline, however slowly the server sends. While it waits the
// thread's events run, and abort() ends it at once.
class WebFetch final : public QObject {
    Q_OBJECT
public:
    explicit WebFetch(QObject* parent = nullptr);
    ~WebFetch() override;

    struct Answer {
        int status = 0;  // 0 when there was no answer
        QByteArray body; // the whole body, also of an error status
        QString error;   // why there is no whole answer, in Persian; empty when there is one
        Failure failure;
        bool aborted = false;
        bool security = false; // the certificate or a redirect to a non-https address was refused
    };
    // An answer longer than maxBytes, cut short of its Content-Length, or not over by
    // deadlineMs is a failure.
    Answer get(const QUrl& url, qint64 maxBytes, int deadlineMs);
    // Ends a running get; it returns with aborted set.
    void abort();
    bool isRunning() const { return m_running; }

    static constexpr int maxRedirects = 5;

private:
    HttpClient m_client;
    bool m_aborted = false;
    bool m_running = false;
};

} // namespace darvel::http
