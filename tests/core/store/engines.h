#pragma once

#include "darvelapp.h"
#include "database.h"
#include "fixture.h"
#include "frm1.h"
#include "frmtest.h"
#include "itembank.h"
#include "pgserver.h"
#include "ui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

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

// Opens the test window for a code through the main window and runs the script in it.
template <typename F> inline void inTestWindow(const QString& code, F script)
{
    darvel::app::installHooks();
    auto* main = darvel::mainwindow::showMainWindow();
    darvel::shell::testing::queueAnswer(code);
    QTimer::singleShot(0, [script] {
        darvel::questionnaire::FrmTest* w = darvel::questionnaire::FrmTest::instance();
        QVERIFY(w && w->isVisible());
        script(w);
        if (w->isVisible())
            w->reject();
    });
    main->command("Command2")->click();
    delete main;
}

inline void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(name)->click();
}

inline void pick(QWidget* w, int position)
{
    w->findChild<QRadioButton*>(QString("Option%1").arg(position))->click();
}

inline QString itemNumber(QWidget* w)
{
    return w->findChild<QLineEdit*>("Text6")->text();
}
