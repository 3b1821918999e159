#pragma once

#include <QSqlError>
#include <QString>

namespace darvel::store {

// Why a statement or a connection failed, from the engine's code and words.
enum class Failure {
    Lost,        // the connection went away (server restarted, network cut)
    NoAnswer,    // the server stopped answering and the wait was given up
    Refused,     // nothing listens at the server's address and port
    NoRoute,     // the server's machine cannot be reached on the network
    UnknownHost, // the server's name is not known
    NotAllowed,  // the server does not let this machine in (pg_hba.conf)
    Credentials, // user name or password not accepted
    Tls,         // the secure connection could not be made
    NoDatabase,  // the server has no database of that name
    DiskFull,    // no room left on the disk (here or on the server)
    ReadOnly,    // the database may not be written
    Busy,        // another program holds the database
    Damaged,     // the database file is damaged
    Incomplete,  // a table or column the program needs is missing
    Conflict,    // met another workstation's write at the same moment
    Taken,       // a second row with a key that must be unique
    Other
};

// Whether the connection is being made (a TLS word then means TLS) or a statement ran on
// one that was open (the driver's "SSL SYSCALL error: EOF" then means the connection was lost).
enum class When { Connecting, Working };

Failure classify(const QSqlError& error, When when = When::Working);
Failure classify(const QString& driverText, When when = When::Working);

// The Persian sentence for a failure; host names the server where it helps, seconds is the
// wait that was given up.
QString failureSentence(Failure failure, const QString& host = QString(), const QString& dbname = QString(),
                        int seconds = 0);

// A Persian sentence followed by the engine's own words as the detail (isolated, so that an
// English text inside a right-to-left box keeps its order); nothing is added when there are none.
QString withDetail(const QString& sentence, const QString& detail);

} // namespace darvel::store
