/*
 * Runs single SQL statements for the tests and keeps a temporary data folder with its databases.
 * scalar, exec and column all go through run, which binds the values to the question marks in
 * order. A failed statement ends no test by itself: it gives an invalid value, false or an empty
 * list.
 */
#include "coredata.h"

#include <QSqlQuery>

using namespace darvel;

namespace {
// The query comes back standing before its first row, so a caller must call next() before reading.
QSqlQuery run(const QString& sql, const QVariantList& values, store::Db db, bool* ok)
{
    QSqlQuery q(store::database(db));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    *ok = q.exec();
    return q;
}
} // namespace

QVariant CoreData::scalar(const QString& sql, const QVariantList& values, store::Db db)
{
    bool ok = false;
    QSqlQuery q = run(sql, values, db, &ok);
    // An invalid value means that the statement failed or found no row.
    return ok && q.next() ? q.value(0) : QVariant();
}

bool CoreData::exec(const QString& sql, const QVariantList& values, store::Db db)
{
    bool ok = false;
    run(sql, values, db, &ok);
    return ok;
}

QStringList CoreData::column(const QString& sql, const QVariantList& values, store::Db db)
{
    bool ok = false;
    QSqlQuery q = run(sql, values, db, &ok);
    QStringList out;
    while (ok && q.next())
        out << q.value(0).toString();
    return out;
}

void CoreData::addSubject(const QString& code, const QString& first, const QString& last, const QString& group,
                          const QStringList& answers, bool withAnswerRow)
{
    // "group" is an SQL keyword and must be quoted.
    exec(QStringLiteral("INSERT INTO IDE (Code, FName, LName, Sen, Jens, Taahol, Tahsil, Date, Time, \"group\", Kol, "
                        "comment) VALUES (?, ?, ?, '30', 'زن', 'مجرد', 'لیسانس', '1405/09/27', '10:00', ?, '', '')"),
         {code, first, last, group});
    if (!withAnswerRow)
        return;
    QStringList cols{QStringLiteral("Code")}, marks{QStringLiteral("?")};
    QVariantList values{code};
    // Answers past the 13th are ignored. {"0", ""} fills columns "1" and "2" with 0 and null;
    // columns not given are left out of the statement.
    for (int i = 0; i < answers.size() && i < 13; ++i) {
        cols << QStringLiteral("\"%1\"").arg(i + 1);
        marks << QStringLiteral("?");
        values << (answers.at(i).isEmpty() ? QVariant() : QVariant(answers.at(i)));
    }
    exec(QStringLiteral("INSERT INTO Answer (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")), values);
}

CoreDataFolder::CoreDataFolder(bool openDatabases)
{
    if (openDatabases) {
        QString error;
        // A constructor cannot return a failure, so the test program stops here.
        if (!open(&error))
            qFatal("data folder: %s", qPrintable(error));
    }
}

CoreDataFolder::~CoreDataFolder()
{
    // Runs before m_dir is destroyed, so the files are closed when the folder is deleted.
    store::closeAll();
}

bool CoreDataFolder::open(QString* error)
{
    // Stops at the first failure; databases opened before it stay open until closeAll.
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        if (!store::openDatabase(db, m_dir.path(), error))
            return false;
    return true;
}
