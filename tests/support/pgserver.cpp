/*
 * Drives a PostgreSQL server through a shell script and SQL connections. The server's folder is
 * the link between the two: the port, user and password are read from files in it, and the script
 * is given the same folder to halt, resume or stop the server. Tests create a database, then write
 * a configuration that points the program at it.
 */
#include "pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

QString readLine(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

QString scriptPath()
{
    return QStringLiteral(DARVEL_SOURCE_DIR "/tests/support/pgserver.sh");
}

} // namespace

PgServer* PgServer::shared()
{
    // The variable is read once, at the first call; unset, it gives an empty folder and a server
    // that is not available.
    static PgServer server(qEnvironmentVariable("DARVEL_TEST_PG"));
    return &server;
}

PgServer::PgServer(const QString& dir) : m_dir(dir)
{
    if (dir.isEmpty())
        return;
    // A missing or unreadable port file gives 0, which available() reports as no server. The files
    // are read only here, so a private server must be started before its object is made.
    m_port = readLine(QDir(dir).filePath("port")).toInt();
    m_user = readLine(QDir(dir).filePath("user"));
}

bool PgServer::startPrivate(const QString& dir, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {scriptPath(), QStringLiteral("start"), dir});
    // The exit code counts only once the script has ended normally within two minutes.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAllStandardError());
    return ok;
}

QString PgServer::passFile() const
{
    return QDir(m_dir).filePath(QStringLiteral("pgpass"));
}

bool PgServer::script(const QString& mode) const
{
    QProcess p;
    p.start(QStringLiteral("bash"), {scriptPath(), mode, m_dir});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgServer::halt()
{
    return script(QStringLiteral("halt"));
}

bool PgServer::resume()
{
    return script(QStringLiteral("resume"));
}

bool PgServer::stop()
{
    const bool ok = script(QStringLiteral("stop"));
    // Cleared even when the script fails, so available() is false from here on; halt and resume
    // leave the port as it is.
    m_port = 0;
    return ok;
}

// A connection of the server's administrator to one of its databases, not yet open.
QSqlDatabase PgServer::adminConnection(const QString& name, const QString& dbname) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(m_port);
    db.setDatabaseName(dbname);
    db.setUserName(m_user);
    db.setPassword(readLine(QDir(m_dir).filePath("password")));
    return db;
}

bool PgServer::exec(const QString& dbname, const QStringList& statements, QString* error) const
{
    // A fresh name for each call, since addDatabase replaces a connection that has the same name.
    const QString conn = QStringLiteral("pgadmin-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    bool ok = true;
    {
        // The inner block destroys the query and the connection object before removeDatabase,
        // which needs the connection to be out of use.
        QSqlDatabase db = adminConnection(conn, dbname);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& s : statements) {
            // Stops at the first failure. There is no surrounding transaction, which CREATE
            // DATABASE would refuse, so earlier statements stay applied.
            if (!ok)
                break;
            ok = q.exec(s);
        }
        // If opening failed, no query ran and the reason is with the connection.
        if (!ok && error)
            *error = db.isOpen() ? q.lastError().text() : db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// Gives the first column of each row as text. A failure to connect or to run the query gives an
// empty list, just as no rows do.
QStringList PgServer::column(const QString& dbname, const QString& sql) const
{
    const QString conn = QStringLiteral("pgadmin-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QStringList out;
    {
        QSqlDatabase db = adminConnection(conn, dbname);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return out;
}

QString PgServer::createDatabase()
{
    // The letter in front and the Id128 form without hyphens or braces make a name that needs no
    // quoting in SQL: "t_" and 20 hex digits.
    const QString name = QStringLiteral("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(20));
    QString error;
    if (!exec(QStringLiteral("postgres"),
              {QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name)}, &error))
        qFatal("pgserver: %s", qPrintable(error));
    return name;
}

void PgServer::configure(const QString& dataDir, const QString& dbname, const QString& passFile,
                         const QStringList& extraLines) const
{
    QFile ini(QDir(dataDir).filePath(QStringLiteral("darvel.ini")));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QStringList lines{QStringLiteral("[database]"),
                      QStringLiteral("driver=postgresql"),
                      QStringLiteral("host=127.0.0.1"),
                      QStringLiteral("port=%1").arg(m_port),
                      QStringLiteral("dbname=%1").arg(dbname),
                      QStringLiteral("user=%1").arg(m_user),
                      QStringLiteral("sslmode=disable")};
    // Extra lines come last, so they belong to [database] unless they open another section.
    lines << extraLines;
    ini.write(lines.join('\n').toUtf8() + '\n');
    ini.close();
    // Set for this whole process, and inherited by programs it starts afterwards.
    qputenv("PGPASSFILE", (passFile.isEmpty() ? this->passFile() : passFile).toLocal8Bit());
}
