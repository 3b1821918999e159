#pragma once

#include <QString>

namespace darvel::store {

// Where the clinic's records live, from the [database] group of darvel.ini in the data
// folder. Without it (or with driver=sqlite) the records stay in the data folder's own
// files. The password is never read from darvel.ini: libpq takes it from its password
// file (~/.pgpass, or the file PGPASSFILE names).
struct ServerSettings {
    bool enabled = false; // driver=postgresql
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString dbname = QStringLiteral("darvel");
    QString user;
    QString sslmode = QStringLiteral("prefer");
    int connectTimeout = 5; // seconds; the window never waits longer than this for a server
    // seconds a request may wait for the first byte of its answer (reply_timeout), after which
    // the wait is given up and the user told: a server that stopped answering never holds the
    // window longer than this
    int replyTimeout = 15;

    // False, with the reason in Persian, when the group asks for something unknown.
    static bool load(const QString& dataDir, ServerSettings* settings, QString* error);
    // The server as the user knows it, e.g. "db.clinic:5432/darvel".
    QString name() const;
    // libpq's connection options (the part Qt does not set itself).
    QString connectOptions() const;
};

} // namespace darvel::store
