#include "serverconnection.h"

#include "failure.h"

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
using SocketFunction = int (*)(const PGconn*);

QFunctionPointer libpq(const char* name)
{
    QLibrary pq(QStringLiteral("pq"), 5);
    return pq.resolve(name);
}

StatusFunction connectionStatus()
{
    static const auto status = reinterpret_cast<StatusFunction>(libpq("PQstatus"));
    return status;
}

PGconn* handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt names the handle's type after libpq's struct ("pg_conn*"), not its typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.data());
}

} // namespace

QString serverTrouble(const ServerSettings& server, const QString& driverText)
{
    const Failure failure = classify(driverText, When::Connecting);
    const QString reason = failure == Failure::Other && driverText.trimmed().isEmpty()
                               ? QStringLiteral("ارتباط با سرور برقرار نیست.")
                               : failureSentence(failure, server.host, server.dbname);
    return withDetail(
        QStringLiteral("به سرور پایگاه داده‌ی «%1» وصل نشد: %2").arg(server.name(), reason),
        driverText);
}

bool serverConnectionAlive(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return false;
    PGconn* conn = handleOf(db);
    if (!conn)
        return true;
    const StatusFunction status = connectionStatus();
    return !status || status(conn) == CONNECTION_OK;
}

qintptr serverSocket(const QSqlDatabase& db)
{
    static const auto socket = reinterpret_cast<SocketFunction>(libpq("PQsocket"));
    PGconn* conn = handleOf(db);
    return conn && socket ? qintptr(socket(conn)) : -1;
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
