/*
 * Checks how database errors are sorted into kinds of failure and told to the user. A table pairs
 * an engine's text and code, and the moment of the error, with the expected kind; one test builds
 * an SQL error from each row, classifies it and then puts the kind into a sentence followed by the
 * engine's words. A second test covers the message for a server that cannot be reached, with and
 * without a reason from the driver. No database is opened.
 */
#include "failure.h"
#include "serverconnection.h"
#include "serversettings.h"

#include <QTest>

using namespace darvel::store;

// Lets a Failure travel in a QVariant, which the data table uses for its cells. It has to stand
// outside any namespace and before the type's first use in addColumn.
Q_DECLARE_METATYPE(darvel::store::Failure)

// What the user reads for each way a statement or a connection fails, from the engine's own
// words (as libpq, the server and SQLite give them) or its code.
class TestFailure : public QObject {
    Q_OBJECT
private slots:
    // The texts overlap on purpose, so the order in which classify looks for words matters. "does
    // not exist" alone has three meanings here: a role gives Credentials, a database NoDatabase,
    // and a relation Incomplete.
    void eachFailureIsToldForWhatItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // Tells whether the error came while connecting or during a statement on an open
        // connection.
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<Failure>("expected");
        // Errors met while connecting often carry no code, so in the rows with an empty code the
        // words alone must decide.
        QTest::newRow("refused") << "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n\tIs "
                                    "the server running on that host and accepting TCP/IP connections?"
                                 << "" << true << Failure::Refused;
        QTest::newRow("no route") << "connection to server at \"10.0.0.9\", port 5432 failed: No route to host"
                                  << "" << true << Failure::NoRoute;
        QTest::newRow("unknown name") << "could not translate host name \"db.clinic\" to address: Name or service not "
                                         "known"
                                      << "" << true << Failure::UnknownHost;
        // Both "user" and "SSL" occur in this text, yet the server's access rules are the cause; a
        // search for either word that came too early would answer Credentials or Tls.
        QTest::newRow("pg_hba, which names the user and SSL")
            << "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
               "\"127.0.0.1\", user \"darvel\", database \"darvel\", SSL off"
            << "" << true << Failure::NotAllowed;
        // The same refusal with its SQLSTATE and a shorter text.
        QTest::newRow("pg_hba by its code") << "FATAL: no pg_hba.conf entry"
                                            << "28000" << true << Failure::NotAllowed;
        QTest::newRow("password") << "FATAL:  password authentication failed for user \"darvel\""
                                  << "28P01" << true << Failure::Credentials;
        QTest::newRow("no role") << "FATAL:  role \"nurse\" does not exist"
                                 << "" << true << Failure::Credentials;
        QTest::newRow("no database") << "FATAL:  database \"clinic\" does not exist"
                                     << "" << true << Failure::NoDatabase;
        // This is the case where SSL really is the cause, as opposed to the two rows after it.
        QTest::newRow("TLS required, server without") << "server does not support SSL, but SSL was required"
                                                      << "" << true << Failure::Tls;
        // "SSL" is only the layer that noticed the broken connection. The kind must be Lost and
        // not Tls, both during work and while connecting.
        QTest::newRow("lost after a restart, TLS") << "SSL SYSCALL error: EOF detected"
                                                   << "" << false << Failure::Lost;
        QTest::newRow("lost while connecting, TLS") << "SSL SYSCALL error: EOF detected"
                                                    << "" << true << Failure::Lost;
        QTest::newRow("lost, plain") << "server closed the connection unexpectedly\n\tThis probably means the server "
                                        "terminated abnormally"
                                     << "" << false << Failure::Lost;
        QTest::newRow("restart") << "FATAL:  terminating connection due to administrator command"
                                 << "57P01" << false << Failure::Lost;
        QTest::newRow("connect timeout") << "timeout expired"
                                         << "" << true << Failure::NoAnswer;
        // The server's disk and the workstation's file share one kind, although PostgreSQL reports
        // 53100 and SQLite 13.
        QTest::newRow("server disk full") << "could not extend file \"base/16384/16385\": No space left on device"
                                          << "53100" << false << Failure::DiskFull;
        // The SQLite texts end with words added by Qt's driver, so a comparison with the engine's
        // whole message would not match.
        QTest::newRow("file disk full") << "database or disk is full Unable to fetch row"
                                        << "13" << false << Failure::DiskFull;
        QTest::newRow("read-only file") << "attempt to write a readonly database Unable to fetch row"
                                        << "8" << false << Failure::ReadOnly;
        QTest::newRow("locked file") << "database is locked Unable to fetch row"
                                     << "5" << false << Failure::Busy;
        QTest::newRow("damaged file") << "database disk image is malformed"
                                      << "11" << false << Failure::Damaged;
        // Code 1 is SQLite's general error and says little by itself; it is "no such table" that
        // makes this Incomplete.
        QTest::newRow("missing table") << "no such table: History Unable to execute statement"
                                       << "1" << false << Failure::Incomplete;
        QTest::newRow("missing table on the server") << "ERROR:  relation \"history\" does not exist"
                                                     << "42P01" << false << Failure::Incomplete;
        // 2067 is SQLite's extended code for a unique constraint, not the basic constraint code
        // 19.
        QTest::newRow("taken code") << "UNIQUE constraint failed: IDE.Code"
                                    << "2067" << false << Failure::Taken;
        QTest::newRow("two workstations") << "could not serialize access"
                                          << "40001" << false << Failure::Conflict;
        // An error that fits no kind must end in Other and still be told with the engine's words.
        QTest::newRow("anything else") << "syntax error at or near \"x\""
                                       << "42601" << false << Failure::Other;
    }
    void eachFailureIsToldForWhatItIs()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(bool, connecting);
        QFETCH(Failure, expected);
        // The engine's words go in as the database text and the driver text stays empty, so
        // classify cannot lean on the driver's part.
        const QSqlError error(QString(), text, QSqlError::StatementError, code);
        QCOMPARE(classify(error, connecting ? When::Connecting : When::Working), expected);
        // every failure is a Persian sentence, with the engine's words after it
        const QString told = withDetail(failureSentence(expected, "db.clinic", "clinic", 15), text);
        // Persian is written in Arabic script, so the first character shows that the message opens
        // with the sentence and not with English engine text.
        QVERIFY2(told.at(0).script() == QChar::Script_Arabic, qPrintable(told));
        // simplified() turns line breaks and tabs into single blanks. The "refused" text, with its
        // line break and tab before "Is the server", must therefore appear in the message as one
        // running line.
        QVERIFY2(told.contains(QString(text).simplified()), qPrintable(told));
    }

    void serverThatCannotBeReachedIsNamedWithItsReasonAndItsWords()
    {
        // Only the host is set, so the port 5432 and the database darvel expected below come from
        // the defaults of ServerSettings.
        ServerSettings server;
        server.host = "db.clinic";
        const QString told =
            serverTrouble(server, "connection to server at \"10.0.0.9\", port 5432 failed: No route to "
                                  "host");
        // The message names the server as configured, then the reason in Persian, then the
        // driver's own words.
        QVERIFY2(told.contains("db.clinic:5432/darvel") && told.contains("در شبکه در دسترس نیست")
                     && told.contains("No route to host"),
                 qPrintable(told));
        // no words from the driver: the sentence alone, never an empty reason
        const QString bare = serverTrouble(server, QString());
        QVERIFY2(bare.contains("ارتباط با سرور برقرار نیست") && !bare.contains("جزئیات"), qPrintable(bare));
    }
};

// No window is shown here, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TestFailure)
#include "test_failure.moc"
