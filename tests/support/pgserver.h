#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A PostgreSQL server on 127.0.0.1 for tests, started by tests/support/pgserver.sh: the one
// the test run shares (DARVEL_TEST_PG), or a private one a test starts and stops itself.
class PgServer {
public:
    // The server the test run started; not available when the test runs on its own.
    static PgServer* shared();
    // Starts a private server in the folder (for a test that stops and restarts it).
    static bool startPrivate(const QString& dir, QString* error);
    explicit PgServer(const QString& dir);

    bool available() const { return m_port > 0; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString passFile() const;

    // A new, empty database of its own for one case.
    QString createDatabase();
    // darvel.ini in the data folder pointing at the database; PGPASSFILE points at the
    // server's password file unless another is given.
    void configure(const QString& dataDir, const QString& dbname, const QString& passFile = {},
                   const QStringList& extraLines = {}) const;
    // Statements on a database under a connection of their own, as the administrator.
    bool exec(const QString& dbname, const QStringList& statements, QString* error = nullptr) const;
    QStringList column(const QString& dbname, const QString& sql) const;

    bool halt();
    bool resume();
    bool stop();

private:
    QSqlDatabase adminConnection(const QString& name, const QString& dbname) const;
    bool script(const QString& mode) const;
    QString m_dir;
    int m_port = 0;
    QString m_user;
};
