/*
 * Builds the address of the version file, fetches its text through the caller's WebFetch and
 * compares it with the running version. A failed fetch ends as empty text, while the whole answer
 * stays available beside it.
 */
#include "versioncheck.h"

#include "textnumber.h"

namespace darvel::versioncheck {

QString versionFileAddress(const QString& host)
{
    QString base = host;
    // Exactly one slash must separate host and path, so a host ending in "//" loses both before
    // "/Soft" is added.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Soft/Darvel/LastVersion.txt");
}

bool isNewer(const QString& fetchedText, const QString& ownVersion)
{
    return base::leadingNumber(fetchedText) > base::leadingNumber(ownVersion);
}

QString plainHttpWarning()
{
    return QStringLiteral(
        "نشانی به‌روزرسانی در darvel.ini با \u2066http://\u2069 آغاز می‌شود، پس پاسخ آن رمزگذاری "
        "نشده است و در میان راه می‌توان آن را تغییر داد. نشانی را با \u2066https://\u2069 بنویسید. "
        "برنامه‌ی به‌روزرسانی فقط فایلی را اجرا می‌کند که امضای سازنده را داشته باشد.");
}

QString publishedText(const http::WebFetch::Answer& answer)
{
    if (!answer.error.isEmpty() || answer.status < 200 || answer.status > 299)
        return QString();
    return QString::fromUtf8(answer.body);
}

Published fetchPublished(http::WebFetch& fetch, const QString& host, int deadlineMs)
{
    Published p;
    p.answer = fetch.get(QUrl(versionFileAddress(host)), versionFileLimit, deadlineMs);
    p.text = publishedText(p.answer);
    return p;
}

} // namespace darvel::versioncheck
