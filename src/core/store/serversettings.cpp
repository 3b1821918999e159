/*
 * Turns the [database] group of darvel.ini into checked settings, and those settings into a
 * display name and a libpq option string. load() works on a local copy and hands it over only
 * after the last check, so a refused file leaves the caller's settings as they were. The checks
 * run with driver=sqlite too: a bad port or sslmode is refused even when no server is used.
 */
#include "serversettings.h"

#include "inifile.h"

#include <QSettings>
#include <QStringList>

namespace darvel::store {

bool ServerSettings::load(const QString& dataDir, ServerSettings* settings, QString* error)
{
    QSettings ini(IniSettings::fileName(dataDir), QSettings::IniFormat);
    ServerSettings s;
    ini.beginGroup(QStringLiteral("database"));
    const QString driver = ini.value(QStringLiteral("driver"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    if (driver == QLatin1String("postgresql") || driver == QLatin1String("postgres")) {
        s.enabled = true;
    } else if (driver != QLatin1String("sqlite")) {
        *error =
            QStringLiteral("در darvel.ini نوع پایگاه داده «%1» شناخته نیست؛ sqlite یا postgresql بنویسید.").arg(driver);
        return false;
    }
    // A missing key keeps the struct's default; a key that is present but empty replaces it with
    // empty text.
    s.host = ini.value(QStringLiteral("host"), s.host).toString().trimmed();
    s.dbname = ini.value(QStringLiteral("dbname"), s.dbname).toString().trimmed();
    s.user = ini.value(QStringLiteral("user")).toString().trimmed();
    bool ok = true;
    const QString port = ini.value(QStringLiteral("port")).toString().trimmed();
    // An empty port keeps 5432. Text that is not a whole number, 0 and 70000 are all refused.
    if (!port.isEmpty()) {
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535) {
            *error = QStringLiteral("در darvel.ini درگاه سرور «%1» درست نیست.").arg(port);
            return false;
        }
    }
    s.sslmode = ini.value(QStringLiteral("sslmode"), s.sslmode).toString().trimmed();
    static const QStringList modes{"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    // The comparison is case-sensitive, so "Require" is refused, while the driver name is lowered
    // first.
    if (!modes.contains(s.sslmode)) {
        *error = QStringLiteral("در darvel.ini مقدار sslmode «%1» شناخته نیست.").arg(s.sslmode);
        return false;
    }
    const QString timeout = ini.value(QStringLiteral("connect_timeout")).toString().trimmed();
    if (!timeout.isEmpty()) {
        const int t = timeout.toInt(&ok);
        // An unusable connect_timeout is passed over, not refused: 60 leaves the default of 5 in
        // force.
        if (ok && t >= 1 && t <= 30)
            s.connectTimeout = t;
    }
    const QString reply = ini.value(QStringLiteral("reply_timeout")).toString().trimmed();
    if (!reply.isEmpty()) {
        const int t = reply.toInt(&ok);
        if (!ok || t < 1 || t > 3600) {
            *error =
                QStringLiteral(
                    "در darvel.ini مقدار reply_timeout «%1» درست نیست؛ شمار ثانیه‌ها را از ۱ تا ۳۶۰۰ بنویسید.")
                    .arg(reply);
            return false;
        }
        s.replyTimeout = t;
    }
    // The key's mere presence is refused, even with an empty value.
    if (ini.contains(QStringLiteral("password"))) {
        *error = QStringLiteral(
            "گذرواژه‌ی سرور در darvel.ini نوشته نمی‌شود؛ آن را از darvel.ini بردارید و در پرونده‌ی ‎.pgpass بنویسید.");
        return false;
    }
    *settings = s;
    return true;
}

QString ServerSettings::name() const
{
    // Isolated left to right, so that a Persian sentence around it does not reorder its parts.
    return QStringLiteral("\u2066%1:%2/%3\u2069").arg(host).arg(port).arg(dbname);
}

// The last option is in milliseconds and is twice the connect timeout: the default of 5 seconds
// gives 5 * 2000 = 10000.
QString ServerSettings::connectOptions() const
{
    // A server that stops answering is noticed within seconds, not after the system's
    // TCP timeout of many minutes.
    return QStringLiteral("connect_timeout=%1;sslmode=%2;application_name=Darvel;keepalives=1;keepalives_idle=5;"
                          "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=%3")
        .arg(connectTimeout)
        .arg(sslmode)
        .arg(connectTimeout * 2000);
}

} // namespace darvel::store
