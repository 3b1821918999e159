#pragma once

#include <QSqlDatabase>
#include <QString>

namespace darvel::store {

// No action waits for a server that has gone silent longer than a bounded time. A server can
// stop answering while its connection stays open (a switch, a proxy or a machine that froze):
// the client library then waits in its read for ever, and neither keepalives nor the TCP
// timeout see it, because the path still acknowledges every packet. The watch looks from a
// thread of its own at the thread that owns the connections (the window thread: it beats while
// its event loop runs) and at each connection's socket: when the owner has not come back for
// the connection's bound and nothing has arrived on the socket for as long, the owner is
// waiting for a silent server. The watch then shuts the socket, so that the waiting statement
// fails at once (the server drops the half-done statement when it sees the socket close) and
// the next action connects again. A long statement whose answer keeps arriving is not cut.
namespace serverwatch {

// Watches the open server connection; `seconds` is its bound. Called in the thread that owns
// the connection, whose event loop then beats.
void watch(const QSqlDatabase& connection, int seconds);
// Stops watching it; called before the connection is closed, so that its socket is never
// touched once it may belong to something else.
void forget(const QString& connectionName);
// Whether the watch gave up a wait on this connection since it was last watched.
bool gaveUp(const QString& connectionName);

// While one lives, the bound is ten times longer: for work that moves a whole clinic's
// records in single statements (copies, backups, restores, schema steps).
class LongWork final {
public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;
};

// The platform's part: how long ago the socket last received data (milliseconds; -1 when the
// platform cannot tell), and ending the connection under a waiting reader.
qint64 silentFor(qintptr socket);
void cut(qintptr socket);

} // namespace serverwatch
} // namespace darvel::store
