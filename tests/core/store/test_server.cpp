/*
 * Exercises the program against PostgreSQL when other workstations write at the same moment and
 * when the server stops, falls silent, is misconfigured or holds a foreign or damaged database.
 * OtherWorkstation plays the second desk on a thread of its own, while OwnServer gives a test a
 * private server that it may halt without disturbing the shared one. configureThrough leads the
 * store to a different port, such as a proxy's. The tests change the server first, then act
 * through views or windows, and check both what the user is told and what the database holds.
 * Without a shared server, init skips them all.
 */
#include "darvelapp.h"
#include "engines.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmtest.h"
#include "persiantext.h"
#include "serverconnection.h"
#include "tableview.h"
#include "tcpproxy.h"
#include "testwindow.h"
#include "ui.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

using namespace darvel;

namespace {

// Another workstation: its own connection, on a thread of its own so that it can hold a
// write open while this one waits for it.
class OtherWorkstation final : public QThread {
public:
    // The statements run in one transaction, which stays open for holdMs milliseconds before it
    // commits. The caller starts the thread, acquires written, and only then makes its own
    // competing write.
    OtherWorkstation(QString dbname, QStringList statements, int holdMs)
        : m_dbname(std::move(dbname)), m_statements(std::move(statements)), m_holdMs(holdMs)
    {
    }
    // Released once the statements have run, and also when the connection cannot be opened, so
    // that a caller waiting on it does not hang.
    QSemaphore written;
    // Filled by the thread; the tests read it after wait(), when the thread no longer touches it.
    QString error;

protected:
    void run() override
    {
        // A name of its own keeps this connection apart from those of the store and of other
        // threads. It is opened here and not in the constructor, because a Qt SQL connection may
        // be used only in the thread that created it.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName("127.0.0.1");
            db.setPort(PgServer::shared()->port());
            db.setDatabaseName(m_dbname);
            db.setUserName(PgServer::shared()->user());
            if (db.open() && db.transaction()) {
                QSqlQuery q(db);
                for (const QString& s : m_statements)
                    if (!q.exec(s))
                        error = q.lastError().text();
                // From here the rows are written but not committed, so a competing write on
                // another connection has to wait for their locks until the commit below.
                written.release();
                msleep(m_holdMs);
                db.commit();
            } else {
                error = db.lastError().text();
                written.release();
            }
            db.close();
        }
        // The connection may be removed only when no QSqlDatabase or QSqlQuery refers to it any
        // more; the inner block has destroyed both by now.
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString m_dbname;
    QStringList m_statements;
    int m_holdMs;
};

// Goes through the grid's model, so it shows what the window believes, which may lag behind the
// database until the list is read again. A list without rows gives an empty result.
QStringList gridCodes(subjects::FrmCode& w)
{
    auto* grid = w.findChild<QTableView*>("DataGrid1");
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << base::asciiDigits(grid->model()->index(r, 0).data().toString()); // shown in the reader's digits
    return out;
}

// Fills the registration panel without saving. The first name مریم later tells this desk's row
// from the one the other desk writes.
void fill(mainwindow::Frm1* w, const QString& code)
{
    w->findChild<QLineEdit*>("Text11")->setText(code);
    w->findChild<QLineEdit*>("Text6")->setText("مریم");
    w->findChild<QLineEdit*>("Text4")->setText("احمدی");
    w->findChild<QComboBox*>("Combo2")->setCurrentIndex(1);
    w->findChild<QLineEdit*>("Text5")->setText("34");
    w->findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
    w->findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
    w->findChild<QLineEdit*>("Text7")->setText("کارشناسی");
}

// darvel.ini of the folder names the database through another port (a proxy's, or one where
// nothing listens), with more settings.
void configureThrough(const DataFolderFixture& folder, const QString& dbname, int port, const QStringList& extra = {})
{
    // The colons on both sides limit the replacement to the port field of a password file line, so
    // the same digits inside another field stay as they are.
    const QByteArray port0 = ':' + QByteArray::number(PgServer::shared()->port()) + ':';
    QFile shared(PgServer::shared()->passFile());
    shared.open(QIODevice::ReadOnly);
    QFile pass(folder.file("pgpass"));
    pass.open(QIODevice::WriteOnly);
    // libpq looks a password up by host, port, database and user. With the old port in the file it
    // would find no entry for the new one.
    pass.write(shared.readAll().replace(port0, ':' + QByteArray::number(port) + ':'));
    pass.close();
    // libpq ignores a password file that others may read, so it is limited to the owner.
    pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // This writes darvel.ini with the server's real port; only afterwards can the port line be
    // exchanged, in the step below.
    PgServer::shared()->configure(folder.path(), dbname, pass.fileName(), extra);
    QFile ini(folder.file("darvel.ini"));
    ini.open(QIODevice::ReadWrite);
    const QByteArray text = ini.readAll().replace(QByteArray("port=") + QByteArray::number(PgServer::shared()->port()),
                                                  QByteArray("port=") + QByteArray::number(port));
    // The file is emptied before writing because a port with fewer digits makes the text shorter,
    // and the end of the old text would otherwise remain.
    ini.resize(0);
    ini.write(text);
}

// A PostgreSQL server of the test's own, to stop and start again, and a data folder whose
// records are on it.
struct OwnServer {
    // The order matters: the server must run and darvel.ini must name it before the folder is
    // opened. If the start fails, the folder is not opened and why keeps the first reason.
    OwnServer()
    {
        ok = PgServer::startPrivate(dir.filePath("pg"), &why);
        server = std::make_unique<PgServer>(dir.filePath("pg"));
        server->configure(folder.path(), "postgres");
        ok = ok && folder.open(&why);
    }
    // Connections are closed while the server still runs, then the server is stopped. Its files
    // are deleted after that, when the members are destroyed.
    ~OwnServer()
    {
        store::closeAll();
        server->stop();
    }
    // Declared first and so destroyed last: the directory has to outlive the server and the folder
    // declared after it.
    QTemporaryDir dir;
    // Built with false, the fixture leaves the opening to the constructor above, which has to
    // write the configuration first.
    DataFolderFixture folder{false};
    std::unique_ptr<PgServer> server;
    bool ok = false;
    QString why;
};
// A macro and not a function, because QVERIFY2 returns from the function it stands in; here that
// must be the test itself.
#define OWN_SERVER(name)                                                                                               \
    OwnServer name;                                                                                                    \
    QVERIFY2(name.ok, qPrintable(name.why))

} // namespace

// Several workstations on one server, and a server that goes away or is not ours.
class TestServer : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and data row. QSKIP at this point skips the test body, so the tests
    // below may rely on the shared server.
    void init()
    {
        if (!PgServer::shared()->available())
            QSKIP("no PostgreSQL server in this run (see tests/support/pgserver.sh)");
    }
    void cleanup()
    {
        // The handlers set in the tests write into a list local to that test. Left in place, one
        // would refer to a list that no longer exists.
        store::setServerTroubleHandler({});
        closeAllWindows();
    }

    void sameCodeFromTwoWorkstationsAtOnce()
    {
        EngineFixture f(true);
        // With code 4 stored, the panel proposes 5, the very code the other desk is about to take.
        f.folder.addSubject("4");
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        w->command("Command1")->click();
        QCOMPARE(base::asciiDigits(w->findChild<QLineEdit*>("Text11")->text()), QString("5"));
        fill(w, "5");
        // The other desk writes code 5 first and commits while this one's write waits for it.
        OtherWorkstation other(
            f.dbname, {"INSERT INTO ide (code, fname) VALUES ('5', 'دیگری')", "INSERT INTO answer (code) VALUES ('5')"},
            700);
        other.start();
        // Without this wait the click could come before the other insert, and this desk would win
        // the code.
        other.written.acquire();
        QElapsedTimer waited;
        waited.start();
        // The insert of code 5 meets the other desk's uncommitted entry in the unique index and
        // blocks. When that transaction commits, the insert fails as a duplicate, and this becomes
        // the notice checked below.
        w->findChild<QPushButton*>("Command8")->click();
        other.wait();
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        // The lower bound is well under the 700 ms hold, because part of that time passes before
        // the click is made.
        QVERIFY(waited.elapsed() >= 300); // it did meet the other write
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فردديگري با اين کد ثبت شده"});
        QCOMPARE(base::asciiDigits(w->findChild<QLineEdit*>("Text11")->text()), QString("6")); // a new proposal
        QCOMPARE(f.folder.column("SELECT fname FROM ide WHERE code = '5'"), QStringList{"دیگری"});
        // Two rows, for codes 4 and 5: the refused registration left no answer row behind. Saving
        // under 6 then makes three.
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM answer").toInt(), 2);
        // the panel kept what was typed: saving now takes the proposal
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.folder.column("SELECT fname FROM ide WHERE code = '6'"), QStringList{"مریم"});
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM answer").toInt(), 3);
    }

    void writeThatMeetsAnotherIsRunOnceMore()
    {
        // Under serializable isolation the server refuses the second of two changes to one
        // row made at the same moment; the refused change is run again and then stored.
        EngineFixture f(true);
        f.folder.addSubject("1");
        // A changed database default applies only to sessions that start later, so the store's
        // connection is closed first and opened again afterwards.
        store::closeAll();
        QVERIFY(PgServer::shared()->exec(
            "postgres",
            {QString("ALTER DATABASE %1 SET default_transaction_isolation = 'serializable'").arg(f.dbname)}));
        QString error;
        QVERIFY2(f.folder.open(&error), qPrintable(error));
        // Confirms that the new session really is serializable; under the usual level the update
        // would simply wait and succeed, and the second run would never be needed.
        QCOMPARE(f.folder.scalar("SELECT current_setting('transaction_isolation')").toString(),
                 QString("serializable"));
        // The view reads the row before the other desk changes it.
        store::TableView subject(store::Db::Main, "IDE");
        OtherWorkstation other(f.dbname, {"UPDATE ide SET kol = '5' WHERE code = '1'"}, 500);
        other.start();
        other.written.acquire();
        QVERIFY(subject.setValue("Kol", "12"));
        // The update waits up to 500 ms for the other transaction and is then refused with a
        // serialization error. Success here means that it was run again, and the stored 12
        // replaces the other desk's 5.
        QVERIFY2(subject.commit(&error), qPrintable(error));
        other.wait();
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        QCOMPARE(f.folder.scalar("SELECT kol FROM ide").toString(), QString("12"));
    }

    void deletionOnAnotherWorkstationIsSeenHere()
    {
        EngineFixture f(true);
        // All three subjects are in group A with thirteen answers, so choosing group A later hides
        // none of them by itself.
        for (const char* c : {"1", "2", "3"})
            f.folder.addSubject(c, "a", "b", "A", QStringList(13, "1"));
        subjects::FrmCode list;
        QCOMPARE(gridCodes(list), QStringList({"1", "2", "3"}));
        store::TableView onTwo(store::Db::Main, "IDE");
        // The view now stands on the row that is about to disappear.
        QVERIFY(onTwo.filterByCode("2"));
        // The deletion goes to the server without passing through the store, so nothing in this
        // program is told of it.
        QVERIFY(PgServer::shared()->exec(f.dbname,
                                         {"DELETE FROM ide WHERE code = '2'", "DELETE FROM answer WHERE code = '2'"}));
        // a change to the row the other desk removed is refused, not reported as stored
        QVERIFY(onTwo.setValue("comment", "x"));
        QString error;
        // An update that matches no row is not an SQL error, so commit must notice for itself that
        // nothing was changed.
        QVERIFY(!onTwo.commit(&error));
        QVERIFY(!error.isEmpty());
        list.findChild<QComboBox*>("Combo3")->setCurrentIndex(0); // A: the list is read again
        QCOMPARE(gridCodes(list), QStringList({"1", "3"}));
        scoring::FrmkLID scoring;
        // Scoring asks for a code. Subject 2 is gone from the server, so the window must say that
        // there is no such person instead of storing a result.
        shell::testing::queueAnswer("2");
        scoring.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فردي با اين مشخصات وجود ندارد"});
        QCOMPARE(f.folder.scalar("SELECT count(*) FROM ide").toInt(), 2);
    }

    void serverStoppedInTheMiddleOfASession()
    {
        OWN_SERVER(own);
        DataFolderFixture& folder = own.folder;
        QString error;
        QStringList troubles;
        // Collects the messages meant for the user, so the test can look at their text.
        store::setServerTroubleHandler([&](const QString& text) { troubles << text; });
        folder.addSubject("1");
        QVERIFY(own.server->halt());

        store::TableView subjects(store::Db::Main, "IDE");
        // The view is created while the server is down; a failed read must look like an empty
        // table and not end the program.
        QCOMPARE(subjects.rowCount(), 0); // nothing to read, and no crash
        QVERIFY(!troubles.isEmpty());
        QVERIFY2(troubles.first().contains(QString("127.0.0.1:%1/postgres").arg(own.server->port())),
                 qPrintable(troubles.first()));
        // Either wording is right: the first failure may be noticed as a broken connection or as a
        // refused attempt to connect again.
        QVERIFY2(troubles.first().contains("قطع شد") || troubles.first().contains("نپذیرفت"),
                 qPrintable(troubles.first()));
        subjects.addRow();
        subjects.setValue("Code", "2");
        // A write reports its failure through its return value and error text, so the caller knows
        // that the row was not stored.
        QVERIFY(!subjects.commit(&error));
        QVERIFY2(error.contains("نپذیرفت") && error.contains("Connection refused"), qPrintable(error));
        {
            // a write of two rows that cannot begin says why, too
            store::Transaction t(store::Db::Main);
            QVERIFY(!t.isActive());
            QVERIFY2(t.error().contains("نپذیرفت"), qPrintable(t.error()));
        }

        QVERIFY(own.server->resume());
        // The store does not try to connect again at once after a failure. A shorter wait could
        // fall within that pause and fail although the server is back.
        QTest::qWait(3100); // the next action after the pause between attempts
        // The view was filled while nothing could be read, so it must be read again before it
        // shows the stored subject.
        QVERIFY(subjects.refresh());
        QCOMPARE(subjects.rowCount(), 1);
        subjects.addRow();
        subjects.setValue("Code", "2");
        QVERIFY2(subjects.commit(&error), qPrintable(error));
        // Code 2 is there once, from the second attempt; the failed one left nothing behind.
        QCOMPARE(folder.column("SELECT code FROM ide ORDER BY rowid"), QStringList({"1", "2"}));
    }

    // A server that stops answering while its connection stays open (a proxy that froze)
    // holds no action longer than the bound of darvel.ini: then a Persian message, the
    // statement given up, and the window usable; once the server answers again, so does Darvel.
    void silentServerHoldsNoActionLongerThanItsBound()
    {
        const QString db = PgServer::shared()->createDatabase();
        // The proxy stands between store and server, so traffic can be frozen while the TCP
        // connection stays open, which halting the server would not do.
        TcpProxy proxy(quint16(PgServer::shared()->port()));
        DataFolderFixture folder(false);
        configureThrough(folder, db, proxy.port(), {"reply_timeout=2", "connect_timeout=2"});
        QString error;
        QVERIFY2(folder.open(&error), qPrintable(error));
        folder.addSubject("1");
        app::installHooks();
        // Comes after the folder is open and subject 1 is stored, so it is a working connection
        // that falls silent.
        proxy.pause();

        QElapsedTimer t;
        t.start();
        {
            subjects::FrmCode list; // opening the subject list reads it
            // With both bounds at 2 seconds, one unanswered statement and one attempt to connect
            // take about 4. The limit of 9 leaves room for a slow machine but not for a series of
            // full waits.
            QVERIFY2(t.elapsed() < 9000, qPrintable(QString::number(t.elapsed())));
            QCOMPARE(gridCodes(list), QStringList());
        }
        const QStringList told = shell::testing::shownTexts("message");
        // One message for the whole action; the user is not shown another for each failed read.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("در ۲ ثانیه پاسخ نداد") && told.first().contains(db), qPrintable(told.first()));
        QCOMPARE(shell::testing::shown().first().title, QString("خطا"));

        // a write in the meantime is refused within the bound too, and said to be unsaved
        t.restart();
        store::TableView subject(store::Db::Main, "IDE");
        subject.addRow();
        subject.setValue("Code", "2");
        QVERIFY(!subject.commit(&error));
        QVERIFY2(t.elapsed() < 9000, qPrintable(QString::number(t.elapsed())));
        // Either text is correct, depending on whether the write was given up while waiting for a
        // reply or while connecting again.
        QVERIFY2(error.contains("پاسخ نداد") || error.contains("وصل نشد"), qPrintable(error));

        proxy.resume();
        QTest::qWait(3100); // the next action after the pause between attempts
        shell::testing::clear();
        // A new window has to read the list afresh, so it shows that the connection works again
        // and no leftover message appears.
        subjects::FrmCode list;
        QCOMPARE(gridCodes(list), QStringList{"1"});
        QVERIFY(shell::testing::shownTexts("message").isEmpty());
        QVERIFY(subject.refresh());
        subject.addRow();
        subject.setValue("Code", "2");
        QVERIFY2(subject.commit(&error), qPrintable(error));
        // Asked of the shared server itself and not through the store, which shows that the row
        // really arrived behind the proxy.
        QCOMPARE(PgServer::shared()->column(db, "SELECT code FROM ide ORDER BY rowid"), QStringList({"1", "2"}));
    }

    // After the server restarted, the first action runs on a fresh connection and tells the
    // user nothing (a failure of that kind is said as a lost connection: test_failure).
    void restartedServerIsReconnectedBeforeTheAction()
    {
        OWN_SERVER(own);
        DataFolderFixture& folder = own.folder;
        QString error;
        QStringList troubles;
        store::setServerTroubleHandler([&](const QString& text) { troubles << text; });
        folder.addSubject("1");
        QVERIFY(own.server->halt());
        QVERIFY(own.server->resume());
        // The store's old connection was broken by the restart, but nothing has used it since. The
        // loss has to be found before the view's first statement is sent, or that statement would
        // fail.
        QTest::qWait(2100); // the connection has been idle
        store::TableView subjects(store::Db::Main, "IDE");
        QVERIFY(!subjects.failed());
        QCOMPARE(subjects.rowCount(), 1);
        subjects.addRow();
        subjects.setValue("Code", "2");
        QVERIFY2(subjects.commit(&error), qPrintable(error));
        // Comparing with an empty list, instead of testing for emptiness, prints any message that
        // did appear.
        QCOMPARE(troubles, QStringList());
    }

    // With the server down, the test window says once that the answer is not saved yet and
    // stays on its item; the end is announced only when every answer is stored.
    void testWindowWithTheServerDownKeepsItsItem()
    {
        OWN_SERVER(own);
        DataFolderFixture& folder = own.folder;
        QString error;
        folder.addSubject("7");
        inTestWindow("7", [&](questionnaire::FrmTest* w) {
            click(w, "Command1");
            // The first option is stored as 3 and the second as 2, which explains the "32"
            // expected at the end.
            pick(w, 1);
            click(w, "CmdNext");
            QCOMPARE(itemNumber(w), base::displayDigits("2"));
            QVERIFY(own.server->halt());
            shell::testing::clear();
            pick(w, 2);
            click(w, "CmdNext");
            // The item number does not advance, so the unsaved answer stays in front of the user.
            QCOMPARE(itemNumber(w), base::displayDigits("2"));
            QCOMPARE(shell::testing::shown().size(), 1);
            const shell::testing::Shown box = shell::testing::shown().first();
            QCOMPARE(box.title, QString("خطا"));
            QVERIFY2(box.text.startsWith("پاسخ این سؤال هنوز ذخیره نشده است") && box.text.contains("postgres"),
                     qPrintable(box.text));
            // straight to the end: nothing stored, no end
            shell::testing::clear();
            // There are 13 items, so 14 asks for the end of the test.
            w->findChild<QLineEdit*>("Text6")->setText("14");
            QVERIFY(!shell::testing::shownTexts("notice").contains("پايان"));
            QVERIFY(own.server->resume());
            QTest::qWait(3100);
            shell::testing::clear();
            w->findChild<QLineEdit*>("Text6")->setText("14");
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"پايان"});
            // The answer to item 2 was chosen while the server was down, and reaching the end
            // later stores it. If either column were NULL, the joined text would be NULL too and
            // the comparison would fail.
            QCOMPARE(folder.scalar("SELECT \"1\" || \"2\" FROM answer").toString(), QString("32"));
        });
    }

    // A live connection and one whose server went away, as libpq tells them apart.
    void connectionLostWithItsServerIsSeenAsLost()
    {
        OWN_SERVER(own);
        // false fetches the connection as it is, without opening it, so the test sees its true
        // state.
        const QSqlDatabase db = QSqlDatabase::database(store::connectionName(store::Db::Main), false);
        QVERIFY(store::serverConnectionAlive(db));
        QVERIFY(own.server->halt());
        QSqlQuery q(db);
        // libpq notices a closed connection when it uses it, so a statement is sent, and fails,
        // before the state is asked for again.
        QVERIFY(!q.exec("SELECT 1"));
        QVERIFY(!store::serverConnectionAlive(db));
    }

    void unreachableServerIsNamedWithItsReason_data()
    {
        // The first column picks the setup in the test body, the second is the Persian reason the
        // error must contain.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << "refused"
                                 << "سرور اتصال را نپذیرفت";
        QTest::newRow("wrong password") << "password"
                                        << "نام کاربری یا گذرواژه پذیرفته نشد";
        QTest::newRow("silent server") << "silent"
                                       << "سرور در چند ثانیه پاسخ نداد";
        QTest::newRow("TLS required") << "tls"
                                      << "اتصال امن (TLS) برقرار نشد";
        QTest::newRow("no such database") << "database"
                                          << "روی سرور نیست";
    }
    void unreachableServerIsNamedWithItsReason()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        DataFolderFixture folder(false);
        PgServer* server = PgServer::shared();
        // Declared outside the branches so that it is still listening when the store connects
        // further down.
        QTcpServer silent;
        QTemporaryDir dir;
        int port = server->port();
        QString passFile;
        // Kept short for the silent case, which can end only by this timeout.
        QStringList extra{"connect_timeout=2"};
        QString dbname = "postgres";
        if (how == "refused") {
            // The system picks a free port, and closing the probe leaves it without a listener, so
            // the connection is refused at once.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
            probe.close();
        } else if (how == "password") {
            passFile = dir.filePath("pgpass");
            QFile f(passFile);
            f.open(QIODevice::WriteOnly);
            // The line matches host, port and user with a wrong password, so libpq does send it
            // and the server turns it down.
            f.write(QString("127.0.0.1:%1:*:%2:wrong\n").arg(port).arg(server->user()).toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        } else if (how == "silent") {
            // The system completes the TCP connection, but nobody reads from it or replies, so the
            // client waits for a greeting that does not come.
            silent.listen(QHostAddress::LocalHost);
            port = silent.serverPort();
        } else if (how == "tls") {
            // With require, libpq gives up when the server offers no TLS and does not fall back to
            // a plain connection.
            extra << "sslmode=require";
        } else if (how == "database") {
            dbname = "no_such_clinic";
        }
        server->configure(folder.path(), dbname, passFile, extra);
        // The settings name the real port until this step. In the cases that keep it, the
        // replacement changes nothing.
        QFile ini(folder.file("darvel.ini"));
        ini.open(QIODevice::ReadWrite);
        QByteArray text = ini.readAll().replace(QByteArray("port=") + QByteArray::number(server->port()),
                                                QByteArray("port=") + QByteArray::number(port));
        ini.resize(0);
        ini.write(text);
        ini.close();
        QElapsedTimer t;
        t.start();
        QString error;
        QVERIFY(!store::openDatabase(store::Db::Main, folder.path(), &error));
        QVERIFY2(t.elapsed() < 15000, "connecting held the window far longer than a few seconds");
        // The address in the message must show the port and database actually tried, so that a
        // wrong setting can be recognised.
        QVERIFY2(error.contains(QString("127.0.0.1:%1/%2").arg(port).arg(dbname)), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!store::isOpen(store::Db::Main));
        // A store configured for the server must not fall back to a local file, or records would
        // be split between two places unnoticed.
        QVERIFY(!QFile::exists(folder.file("DBDarvel/DBDarvel.mdb"))); // no file made in its place
    }

    void databaseThatIsNotOursIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("reason");
        // No mark table at all, only foreign tables with data.
        QTest::newRow("another program's tables")
            << QStringList{"CREATE TABLE invoices (id int)", "INSERT INTO invoices VALUES (1)"} << "از آن دارول نیست";
        // The mark table has the right name but carries another program's mark, so its mere
        // presence must not be enough.
        QTest::newRow("another mark") << QStringList{"CREATE TABLE darvel_store (part text, mark text, version int)",
                                                     "INSERT INTO darvel_store VALUES ('main', 'Other', 1)"}
                                      << "از آن دارول نیست";
        // The mark is right, but version 99 is beyond what this program knows, so it is refused
        // with a different reason.
        QTest::newRow("newer Darvel") << QStringList{"CREATE TABLE darvel_store (part text primary key, mark text, "
                                                     "version int)",
                                                     "INSERT INTO darvel_store VALUES ('main', 'Darvel', 99)"}
                                      << "نسخه‌ی تازه‌تری";
    }
    void databaseThatIsNotOursIsRefusedAndLeftAlone()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, reason);
        DataFolderFixture folder(false);
        const QString db = PgServer::shared()->createDatabase();
        QVERIFY(PgServer::shared()->exec(db, setup));
        // The names are gathered before the attempt and compared after it: a refusal that had
        // already created some tables would show up as a longer list.
        const QString tablesBefore = PgServer::shared()
                                         ->column(db, "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                                      "information_schema.tables WHERE table_schema = 'public'")
                                         .join(',');
        PgServer::shared()->configure(folder.path(), db);
        QString error;
        QVERIFY(!store::openDatabase(store::Db::Main, folder.path(), &error));
        QVERIFY2(error.contains(reason) && error.contains(db), qPrintable(error));
        QCOMPARE(PgServer::shared()
                     ->column(db, "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                  "information_schema.tables WHERE table_schema = 'public'")
                     .join(','),
                 tablesBefore);
    }

    // Every table, column and key of the schema must be on the server, as in a file.
    void databaseLackingAPartOfTheSchemaIsRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("named");
        // The cases are built from the schema itself, so a table or unique index added there is
        // tested without a change here.
        for (store::Db db : {store::Db::Main, store::Db::Logo})
            for (const store::schema::Table& t : store::schema::tables(db)) {
                const QString name = t.name.toLower();
                // The statements use the server's lower-case names, while the expected message
                // uses the schema's spelling.
                QTest::newRow(qPrintable(t.name + " table"))
                    << t.name << QString("DROP TABLE %1").arg(name) << QString("جدول %1 نیست").arg(t.name);
                // The last column is dropped, and only where another remains, so the table itself
                // still exists and the message has to name the column. CASCADE also removes what
                // depends on it.
                if (t.columns.size() > 1)
                    QTest::newRow(qPrintable(t.name + " column"))
                        << t.name
                        << QString("ALTER TABLE %1 DROP COLUMN \"%2\" CASCADE")
                               .arg(name, t.columns.last().name.toLower())
                        << QString("ستون %1 نیست").arg(t.columns.last().name);
                // Only unique indexes get a case, as they keep duplicates out; the others merely
                // speed up reading.
                for (const store::schema::Index& i : t.indexes)
                    if (i.unique)
                        QTest::newRow(qPrintable(t.name + " key"))
                            << t.name << QString("DROP INDEX %1").arg(i.name.toLower())
                            << QString("کلید %1 نیست").arg(i.name);
            }
    }
    void databaseLackingAPartOfTheSchemaIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QFETCH(QString, named);
        EngineFixture f(true);
        // The schema is examined on opening, so the store is closed before the damage and opened
        // again after it.
        store::closeAll();
        QVERIFY(PgServer::shared()->exec(f.dbname, {statement}));
        QString error;
        // The row names only the table. A lookup in the main schema that finds nothing means that
        // the table belongs to the logo store.
        const store::Db db = store::schema::table(store::Db::Main, table) ? store::Db::Main : store::Db::Logo;
        QVERIFY(!store::openDatabase(db, f.folder.path(), &error));
        QVERIFY2(error.contains(named) && error.contains(table) && error.contains(f.dbname), qPrintable(error));
    }

    void passwordInDarvelIniIsRefused()
    {
        DataFolderFixture folder(false);
        PgServer::shared()->configure(folder.path(), "postgres", {}, {"password=secret"});
        QString error;
        QVERIFY(!store::openDatabase(store::Db::Main, folder.path(), &error));
        // The refusal also has to tell the user where the password belongs: in libpq's password
        // file.
        QVERIFY2(error.contains(".pgpass"), qPrintable(error));
    }

    void twoWorkstationsStartingOnANewDatabaseAtOnce()
    {
        // The second waits for the first's schema and then uses it: one set of rows.
        const QString db = PgServer::shared()->createDatabase();
        // The other desk creates nothing; it only holds the advisory lock that guards the setup of
        // the schema. The lock belongs to its transaction and is released with the commit after
        // half a second.
        OtherWorkstation first(db, {"SELECT pg_advisory_xact_lock(4452564)"}, 500);
        first.start();
        first.written.acquire();
        DataFolderFixture folder(false);
        PgServer::shared()->configure(folder.path(), db);
        QString error;
        QVERIFY2(store::openDatabase(store::Db::Main, folder.path(), &error, itembank::qusRows()), qPrintable(error));
        first.wait();
        store::closeAll();
        // Opening a second time, now on a finished database, must not add the starting rows again:
        // there are still 13 items, one theme and one mark.
        QVERIFY2(store::openDatabase(store::Db::Main, folder.path(), &error, itembank::qusRows()), qPrintable(error));
        QCOMPARE(folder.scalar("SELECT count(*) FROM qus").toInt(), 13);
        QCOMPARE(folder.scalar("SELECT count(*) FROM theme").toInt(), 1);
        QCOMPARE(folder.scalar("SELECT count(*) FROM darvel_store WHERE part = 'main'").toInt(), 1);
        // every schema step ran on the server too, the name indexes among them
        QVERIFY(folder.scalar("SELECT version FROM darvel_store WHERE part = 'main'").toInt() >= 2);
        // to_regclass gives NULL for an unknown name instead of an error, so a missing index shows
        // up as false.
        QVERIFY(folder.scalar("SELECT to_regclass('ide_group') IS NOT NULL").toBool());
        // an index ends with the key, as SQLite's do; a unique one stays on its own columns
        QCOMPARE(folder.column("SELECT indexdef FROM pg_indexes WHERE indexname IN ('ide_lname', 'ide_code') "
                               "ORDER BY indexname"),
                 QStringList({"CREATE UNIQUE INDEX ide_code ON public.ide USING btree (code)",
                              "CREATE INDEX ide_lname ON public.ide USING btree (lname, rowid)"}));
    }
};

// The tests open real windows, so an application object with widget support is created.
QTEST_MAIN(TestServer)
#include "test_server.moc"
