/*
 * Keeps one logo in the database table test. saveLogo() looks for the row, then updates or inserts
 * it, all in one transaction. Both functions pick the lowest rowid, so storedLogo() reads the row
 * that saveLogo() writes.
 */
#include "logostorage.h"

#include "database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace darvel::logo {

bool saveLogo(const QByteArray& bytes, QString* error)
{
    QSqlDatabase db = store::database(store::Db::Logo);
    store::Transaction t(store::Db::Logo);
    QSqlQuery q(db);
    auto fail = [&] {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (!t.isActive()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // The server's database is made whole when it is opened; only a file can lose its table.
    if (!store::isOnServer(store::Db::Logo)
        && !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS test (Establishment_Logo BLOB)")))
        return fail();
    // An existing row is updated rather than replaced, so its other columns, if it has any, keep
    // their values.
    if (!q.exec(QStringLiteral("SELECT rowid FROM test ORDER BY rowid LIMIT 1")))
        return fail();
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // The id is read first, since finish() gives up the result; the query is then free for the
        // next statement.
        q.finish();
        if (!q.prepare(QStringLiteral("UPDATE test SET Establishment_Logo = ? WHERE rowid = ?")))
            return fail();
        q.addBindValue(bytes);
        q.addBindValue(id);
    } else {
        q.finish();
        if (!q.prepare(QStringLiteral("INSERT INTO test (Establishment_Logo) VALUES (?)")))
            return fail();
        q.addBindValue(bytes);
    }
    if (!q.exec())
        return fail();
    return t.commit(error);
}

QByteArray storedLogo()
{
    QSqlQuery q(store::database(store::Db::Logo));
    // A failed query and an empty table both end in an empty array.
    if (q.exec(QStringLiteral("SELECT Establishment_Logo FROM test ORDER BY rowid LIMIT 1")) && q.next())
        return q.value(0).toByteArray();
    return QByteArray();
}

} // namespace darvel::logo
