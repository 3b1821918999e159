#pragma once

#include "serversettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

namespace darvel::store {

// What the user reads when the server cannot be reached: the server's name and, in
// Persian, why (refused, no answer in time, name or password not accepted, TLS), with the
// server's own words after it.
QString serverTrouble(const ServerSettings& server, const QString& driverText);

// Whether a server connection is still there as far as the client library knows
// (it learns of a lost server at the first statement that fails).
bool serverConnectionAlive(const QSqlDatabase& db);
// The socket of an open server connection, or -1.
qintptr serverSocket(const QSqlDatabase& db);

// A write that failed only because it met another workstation's write at the same
// moment, and succeeds when run again.
bool isSerializationFailure(const QSqlError& error);
// A second row with a key that must be unique.
bool isUniqueViolation(const QSqlError& error);

// The program shows the trouble to the user; the store itself shows nothing. Every failure
// of a read that a window cannot tell from "no rows" comes this way (a write's failure goes
// back to its caller, which says what was not saved).
using TroubleHandler = std::function<void(const QString& message)>;
void setServerTroubleHandler(TroubleHandler handler);
void reportServerTrouble(const QString& message);

} // namespace darvel::store
