#pragma once

#include <QList>
#include <QSslError>
#include <QString>

namespace darvel::http {

// Why a request got no whole answer. The kind decides what the user reads; the detail is
// Qt's own English text, for the log only.
struct Failure {
    enum class Kind {
        None,
        HostNotFound,
        Refused,
        Timeout,
        Tls,         // the certificate or the handshake was refused
        Redirect,    // sent on to an address that is not https
        HeadTooLong, // a response head longer than any web server sends
        TooLong,     // a body longer than the limit
        Cut,         // the body ended before its announced length
        Closed,      // the server closed the connection without an answer
        Proxy,
        Unsupported, // not an http or https address
        Other,
    };
    Kind kind = Kind::None;
    QString host;               // the server asked
    QString target;             // Redirect: where it was sent on to
    int seconds = 0;            // Timeout: how long was waited
    QList<QSslError> sslErrors; // Tls: the certificate's faults, when there were any
    QString detail;

    bool isFailure() const { return kind != Kind::None; }
    // The certificate or a redirect was refused: not a missing connection, but a server
    // that could not be trusted.
    bool isSecurity() const { return kind == Kind::Tls || kind == Kind::Redirect; }
};

// The failure as one Persian sentence for the user, with the server's name isolated.
QString persianReason(const Failure& failure);

} // namespace darvel::http
