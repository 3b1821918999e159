#include "serverconnection.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

namespace darvel::store {

namespace {

TroubleHandler& handler()
{
    static TroubleHandler h;
    return h;
}

// libpq is taken from Qt's PostgreSQL driver, which has loaded it whenever a connection is a
// PGconn*; linking it into the program would load it, and the Kerberos, LDAP and TLS libraries
// it needs, at every start, even for a clinic that keeps its records in its own files.
using StatusFunction = ConnStatusType (*)(const PGconn*);

StatusFunction connectionStatus()
{
    static const StatusFunction status = [] {
        QLibrary pq(QStringLiteral("pq"), 5);
        return reinterpret_cast<StatusFunction>(pq.resolve("PQstatus"));
    }();
    return status;
}

} // namespace

QString serverTrouble(const ServerSettings& server, const QString& driverText)
{
    const QString t = driverText.toLower();
    QString reason;
    if (t.contains(QLatin1String("connection refused")))
        reason = QStringLiteral(
            "سرور اتصال را نپذیرفت (برنامه‌ی سرور روشن نیست یا نشانی و درگاه درست نیست).");
    else if (t.contains(QLatin1String("timeout")) || t.contains(QLatin1String("timed out")))
        reason = QStringLiteral("سرور در چند ثانیه پاسخ نداد.");
    else if (t.contains(QLatin1String("password")) || t.contains(QLatin1String("authentication"))
             || t.contains(QLatin1String("role")))
        reason = QStringLiteral(
            "نام کاربری یا گذرواژه پذیرفته نشد (پرونده‌ی ‎.pgpass را ببینید).");
    else if (t.contains(QLatin1String("ssl")) || t.contains(QLatin1String("certificate"))
             || t.contains(QLatin1String("tls")))
        reason = QStringLiteral("اتصال امن (TLS) برقرار نشد.");
    else if (t.contains(QLatin1String("translate host name")) || t.contains(QLatin1String("name or service")))
        reason = QStringLiteral("نام سرور «%1» شناخته نشد.").arg(server.host);
    else if (t.contains(QLatin1String("does not exist")))
        reason = QStringLiteral("پایگاه داده‌ی «%1» روی سرور نیست.").arg(server.dbname);
    else if (t.contains(QLatin1String("closed the connection")) || t.contains(QLatin1String("terminat"))
             || t.contains(QLatin1String("no connection")) || t.contains(QLatin1String("server closed")))
        reason = QStringLiteral("ارتباط با سرور قطع شد.");
    else if (!driverText.trimmed().isEmpty())
        reason = driverText.trimmed();
    else
        reason = QStringLiteral("ارتباط با سرور برقرار نیست.");
    return QStringLiteral("به سرور پایگاه داده‌ی «%1» وصل نشد: %2")
        .arg(server.name(), reason);
}

bool serverConnectionAlive(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant h = db.driver()->handle();
    // Qt names the handle's type after libpq's struct ("pg_conn*"), not its typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return true;
    PGconn* conn = *static_cast<PGconn* const*>(h.data());
    const StatusFunction status = connectionStatus();
    return conn && (!status || status(conn) == CONNECTION_OK);
}

bool isSerializationFailure(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("40001") || code == QLatin1String("40P01");
}

bool isUniqueViolation(const QSqlError& error)
{
    if (error.nativeErrorCode() == QLatin1String("23505"))
        return true;
    // SQLite's extended code for a UNIQUE constraint is 2067; its plain code is 19.
    return error.text().contains(QLatin1String("UNIQUE constraint failed"));
}

void setServerTroubleHandler(TroubleHandler h)
{
    handler() = std::move(h);
}

void reportServerTrouble(const QString& message)
{
    if (handler())
        handler()(message);
}

} // namespace darvel::store
