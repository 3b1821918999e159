#pragma once

#include "database.h"
#include "fixture.h"
#include "itembank.h"
#include "pgserver.h"

#include <QTest>

#include <memory>

// The rows that run a case on each engine: the data folder's own files, and a fresh
// database of its own on the test run's PostgreSQL server.
inline void engineRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgresql") << true;
}

// A data folder whose records are on the engine of the row; opened like the program does.
struct EngineFixture {
    explicit EngineFixture(bool onServer) : folder(false), server(onServer)
    {
        if (server) {
            dbname = PgServer::shared()->createDatabase();
            PgServer::shared()->configure(folder.path(), dbname);
        }
        QString error;
        for (darvel::store::Db db : {darvel::store::Db::Main, darvel::store::Db::Flags, darvel::store::Db::Logo})
            if (!darvel::store::openDatabase(db, folder.path(), &error, darvel::itembank::qusRows()))
                qFatal("engine fixture: %s", qPrintable(error));
    }
    DataFolderFixture folder;
    bool server;
    QString dbname;
};

#define ENGINE_FIXTURE(name)                                                                                           \
    QFETCH(bool, server);                                                                                              \
    if (server && !PgServer::shared()->available())                                                                    \
        QSKIP("no PostgreSQL server in this run (see tests/support/pgserver.sh)");                                     \
    EngineFixture name(server)
