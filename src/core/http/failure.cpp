/*
 * Turns a Failure into one Persian sentence for the user. persianReason() chooses the sentence by
 * the kind and fills in the host; for a TLS failure it takes the cause from certificateFault().
 * Neither function keeps state, so the same Failure gives the same text.
 */
#include "failure.h"

#include "persiantext.h"

namespace darvel::http {

namespace {

// The first error in the list that has a sentence here wins, so the order of the list matters:
// untrusted followed by expired is reported as untrusted. The text has no full stop, because the
// caller's sentence adds it.
QString certificateFault(const QList<QSslError>& errors)
{
    for (const QSslError& e : errors) {
        switch (e.error()) {
        case QSslError::CertificateExpired:
            return QStringLiteral("گواهی امنیتی سرور منقضی شده است");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("تاریخ آغاز اعتبار گواهی امنیتی سرور هنوز نرسیده است");
        case QSslError::HostNameMismatch:
            return QStringLiteral("گواهی امنیتی سرور برای نام دیگری صادر شده است");
        case QSslError::CertificateRevoked:
            return QStringLiteral("گواهی امنیتی سرور باطل شده است");
        // These six all mean that no chain to a trusted authority could be built, hence one
        // sentence for them.
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return QStringLiteral("گواهی امنیتی سرور را مرجع معتبری امضا نکرده است");
        default:
            break;
        }
    }
    // An empty list means that no certificate error was recorded, so the failure is put down to
    // the encryption itself.
    return errors.isEmpty() ? QStringLiteral("سرور و برنامه بر سر رمزگذاری اتصال به توافق نرسیدند")
                            : QStringLiteral("گواهی امنیتی سرور پذیرفته نشد");
}

} // namespace

QString persianReason(const Failure& f)
{
    const QString host = base::isolate(f.host);
    switch (f.kind) {
    case Failure::Kind::None:
        return QString();
    case Failure::Kind::HostNotFound:
        return QStringLiteral("نام سرور «%1» پیدا نشد؛ نشانی و اتصال به اینترنت را بررسی کنید.").arg(host);
    case Failure::Kind::Refused:
        return QStringLiteral("سرور «%1» اتصال را نپذیرفت.").arg(host);
    case Failure::Kind::Timeout:
        // A time of 0 is shown as 1, so the message never speaks of zero seconds.
        return QStringLiteral("سرور «%1» در %2 ثانیه پاسخ کاملی نداد.")
            .arg(host, base::displayNumber(qMax(1, f.seconds)));
    case Failure::Kind::Tls:
        // Both values go into one arg() call, so a "%2" inside the host is not taken for a
        // placeholder.
        return QStringLiteral("اتصال امن به سرور «%1» برقرار نشد: %2.").arg(host, certificateFault(f.sslErrors));
    case Failure::Kind::Redirect:
        return QStringLiteral("سرور «%1» درخواست را به نشانی «%2» فرستاد که امن (\u2066https\u2069) نیست؛ "
                              "این نشانی پذیرفته نشد.")
            .arg(host, base::isolate(f.target));
    case Failure::Kind::HeadTooLong:
        return QStringLiteral("سرآغاز پاسخ سرور «%1» بیش از اندازه بلند بود؛ این پاسخ هیچ سرور وبی نیست.").arg(host);
    case Failure::Kind::TooLong:
        return QStringLiteral("پاسخ سرور «%1» بلندتر از اندازه‌ی پذیرفتنی بود.")
            .arg(host);
    case Failure::Kind::Cut:
        return QStringLiteral("پاسخ سرور «%1» نیمه‌کاره ماند.").arg(host);
    case Failure::Kind::Closed:
        return QStringLiteral("سرور «%1» پیش از هر پاسخی اتصال را بست.").arg(host);
    case Failure::Kind::Proxy:
        return QStringLiteral("پراکسی این دستگاه اتصال به سرور «%1» را برقرار نکرد.").arg(host);
    case Failure::Kind::Unsupported:
        return QStringLiteral("نشانی «%1» نشانی وب (\u2066http\u2069 یا \u2066https\u2069) نیست.").arg(host);
    // Shares the general sentence below with any value the switch does not name.
    case Failure::Kind::Other:
        break;
    }
    return QStringLiteral("اتصال به سرور «%1» برقرار نشد.").arg(host);
}

} // namespace darvel::http
