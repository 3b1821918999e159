/*
 * Runs the update window against small local servers and checks what it shows, which program it
 * starts and whether it ends the application. A test writes the server's address to darvel.ini in
 * the fixture's folder, opens FrmUpdate and clicks Command1. The click returns only when the check
 * is over, so results are read on the next line, and anything to be seen during the check has to
 * come from a timer set beforehand. The shell::testing hooks record messages and calls to end the
 * program, and stand in for starting the updater.
 */
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "frmupdate.h"
#include "rawserver.h"
#include "tlsserver.h"
#include "ui.h"
#include "versioncheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTest>

using namespace darvel;

namespace {

// Replaces the whole ini file, and must run before the check is started. The file is closed when
// the function returns, so the text is on disk by then. A failing QVERIFY here marks the test as
// failed but leaves only this helper.
void pointAt(const DataFolderFixture& f, const QString& host)
{
    QFile ini(f.file("darvel.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[update]\nhost=" + host.toLatin1() + "\n");
}

// One text serves both for being up to date and for having no connection. Its trailing space
// belongs to it. Where a reason is added behind it, the tests compare with startsWith.
const QString latest =
    QStringLiteral("شما آخرين ورژن نرم افزار را داريد و يا اينکه ارتباط شما با اينترنت برقرار نمي باشد ");

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setApplicationDisplayName("Darvel"); }
    // Runs after every data row, also a failed one, so that no window stays open into the next.
    void cleanup() { closeAllWindows(); }

    void windowAndTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("skin");
        // clang-format off
        QTest::newRow("7 is Comander here") << "7" << "Comander.skn";
        QTest::newRow("6") << "6" << "Mac.skn";
        // Skins are numbered 1 to 11, so 12 gives none and the plain look is expected.
        QTest::newRow("none") << "12" << "";
        // clang-format on
    }
    void windowAndTheme()
    {
        QFETCH(QString, theme);
        QFETCH(QString, skin);
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = ?", {theme});
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        // Set before the click further down, which does not return while the update window is
        // open. The checks thus run inside that click, and the Escape at their end closes the
        // window and lets the click return.
        QTimer::singleShot(0, main, [&] {
            auto* w = main->findChild<update::FrmUpdate*>();
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), QString("Darvel 2.3"));
            QCOMPARE(w->findChild<QLabel*>("Label1")->text(), QString("Darvel 2.3"));
            QCOMPARE(w->findChild<QPushButton*>("Command1")->text(), QString("بررسي آپديت جديد"));
            QCOMPARE(w->size(), QSize(shell::twips(5025), shell::twips(3120)));
            QCOMPARE(w->property("skin").toString(), skin);
            // A pixel near the corner stands for the background. With no skin it must be plain
            // white.
            const QColor corner = w->grab().toImage().pixelColor(2, 2);
            if (skin == "Comander.skn")
                QVERIFY(corner.lightness() < 40); // the skin's dark background is painted
            if (skin.isEmpty())
                QCOMPARE(corner, QColor(Qt::white));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        main->command("Command17")->click();
        // Closing the update window must leave the main window open and the program running.
        QVERIFY(main->isVisible());
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void versionFile_data()
    {
        // The answers are whole HTTP responses, status line included, so that a row can send
        // interim responses or chunks. The running version is 2.3, and newer means a number above
        // that.
        QTest::addColumn<QByteArray>("answer"); // "<none>": no server listening
        QTest::addColumn<bool>("newer");
        QTest::newRow("2.4 and a line break") << RawServer::ok("2.4\r\n") << true;
        QTest::newRow("2.3") << RawServer::ok("2.3") << false;
        // Versions are read as decimal numbers, not part by part: 2.10 is 2.1, which is less than
        // 2.3.
        QTest::newRow("2.10 reads as 2.1") << RawServer::ok("2.10") << false;
        QTest::newRow("blanks before 2.4") << RawServer::ok("  \n2.4") << true;
        QTest::newRow("empty") << RawServer::ok("") << false;
        QTest::newRow("HTML error page") << RawServer::ok("<html><body>404</body></html>", "404 Not Found") << false;
        // An error status is no version, whatever number its body starts with.
        QTest::newRow("404 page not found") << RawServer::ok("404 page not found", "404 Not Found") << false;
        QTest::newRow("500 Internal Server Error")
            << RawServer::ok("500 Internal Server Error", "500 Internal Server Error") << false;
        // A 1xx response only precedes the real one. Taking it for the answer would lose the 2.4
        // that follows, here and in the next row.
        QTest::newRow("103 Early Hints, then 2.4")
            << "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + RawServer::ok("2.4\n") << true;
        QTest::newRow("unsolicited 100 Continue, then 2.4")
            << "HTTP/1.1 100 Continue\r\n\r\n" + RawServer::ok("2.4\n") << true;
        // The line of 4 bytes and 4996 blanks make 5,000 bytes; the length must not keep the
        // number from being read.
        QTest::newRow("5,000-byte version file") << RawServer::ok("2.4\n" + QByteArray(4996, ' ')) << true;
        // The 3 is the length of the chunk and the 0 ends the body. Neither may be taken for part
        // of the version.
        QTest::newRow("chunked 2.4") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n2.4\r\n0\r\n\r\n")
                                     << true;
        QTest::newRow("no connection") << QByteArray("<none>") << false;
    }
    void versionFile()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, newer);
        DataFolderFixture f;
        RawServer server;
        server.set("/Soft/Darvel/LastVersion.txt", answer);
        pointAt(f, answer == "<none>" ? QStringLiteral("http://127.0.0.1:1") : server.host());
        QStringList started;
        // Returning true tells the window that the updater has started. The list keeps the path
        // for the checks below.
        shell::testing::setProgramStarter([&](const QString& program, const QString&) {
            started << program;
            return true;
        });
        update::FrmUpdate w;
        w.show();
        w.findChild<QPushButton*>("Command1")->click();
        if (newer) {
            QCOMPARE(started.size(), 1);
            QCOMPARE(QFileInfo(started.first()).fileName(), QString("Darvelshupdate"));
            QCOMPARE(QFileInfo(started.first()).absolutePath(), QCoreApplication::applicationDirPath());
            // Once the updater is started the program must end, and exactly once. The only message
            // is the warning about plain http, with no word of being up to date.
            QCOMPARE(shell::testing::endProgramCalls(), 1);
            QCOMPARE(shell::testing::shownTexts(), QStringList{versioncheck::plainHttpWarning()});
        } else {
            QVERIFY(started.isEmpty());
            // The order counts: the warning comes first, the result after it.
            QCOMPARE(shell::testing::shownTexts(), (QStringList{versioncheck::plainHttpWarning(), latest}));
            QCOMPARE(shell::testing::shown().last().title, QString("Darvel"));
            QCOMPARE(shell::testing::shown().last().icon, shell::Icon::Information);
            QCOMPARE(w.windowTitle(), QString("2.3"));
            QVERIFY(w.findChild<QPushButton*>("Command1")->isEnabled());
            QCOMPARE(shell::testing::endProgramCalls(), 0);
        }
        // value(0) gives an empty array when no request came, so a missing request fails the check
        // instead of reading past the list.
        if (answer != "<none>")
            QVERIFY(server.requests.value(0).startsWith("GET /Soft/Darvel/LastVersion.txt HTTP/1.1\r\n"));
    }

    void checkingShowsThatItWaits()
    {
        DataFolderFixture f;
        RawServer server;
        // The answer goes out 8 bytes at a time, one piece every 100 ms. The status line alone
        // takes more than two pieces, so the check is still running when the timer looks after 150
        // ms.
        server.set("/Soft/Darvel/LastVersion.txt", RawServer::Answer{RawServer::ok("2.3"), true, 8, 100});
        pointAt(f, server.host());
        update::FrmUpdate w;
        w.show();
        QString caption;
        // Starts as true, and the caption as empty, so the test also fails if the timer never
        // fires during the check.
        bool enabled = true;
        // The values are only noted here and compared after the click, where a failure ends the
        // test itself and not just the lambda.
        QTimer::singleShot(150, &w, [&] {
            caption = w.windowTitle();
            enabled = w.findChild<QPushButton*>("Command1")->isEnabled();
            QTest::keyClick(&w, Qt::Key_Escape); // ignored while checking
        });
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(caption, QString("Please wait..."));
        QVERIFY(!enabled);
        // Still visible after the Escape sent during the check, so that key did not close it.
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QString("2.3"));
    }

    void updaterThatCannotBeStarted()
    {
        DataFolderFixture f;
        RawServer server;
        server.set("/Soft/Darvel/LastVersion.txt", RawServer::ok("9.9"));
        pointAt(f, server.host());
        shell::testing::setProgramStarter([](const QString&, const QString&) { return false; });
        update::FrmUpdate w;
        w.show();
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        // The two messages are the plain http warning and one about the failed start. The latter
        // must differ from the usual text, since a newer version was in fact found.
        QCOMPARE(shell::testing::shownTexts("message").size(), 2);
        QVERIFY(shell::testing::shownTexts("message").last() != latest);
        QVERIFY(w.findChild<QPushButton*>("Command1")->isEnabled());
    }

    // A server that sends one byte a second keeps the window waiting no longer than the
    // deadline, and the check ends in the usual message.
    void slowAnswerEndsByTheDeadline()
    {
        // The test runs with a shorter deadline, so the real one is pinned here.
        QCOMPARE(update::FrmUpdate::deadlineMs, 20000);
        DataFolderFixture f;
        RawServer server;
        // The body alone is 103 bytes and would take over 100 seconds. Bytes keep arriving all the
        // while, so a limit on silence would not end the check; only one on the total time does.
        server.set("/Soft/Darvel/LastVersion.txt",
                   RawServer::Answer{RawServer::ok(QByteArray(100, ' ') + "2.4"), true, 1, 1000});
        pointAt(f, server.host());
        update::FrmUpdate::setDeadlineForTesting(2500);
        update::FrmUpdate w;
        w.show();
        QElapsedTimer clock;
        clock.start();
        w.findChild<QPushButton*>("Command1")->click();
        // Put back right after the click, before any check can leave the function and pass the
        // short deadline on to later tests.
        update::FrmUpdate::setDeadlineForTesting(update::FrmUpdate::deadlineMs);
        // The 2.5 seconds of the deadline plus 2 for slow machines, still far below the real 20.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(shell::testing::shownTexts().last(), latest);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QCOMPARE(w.windowTitle(), QString("2.3"));
        QVERIFY(w.findChild<QPushButton*>("Command1")->isEnabled());
    }

    // "2" of an announced "2.4\n" is not a version: a cut answer reads as nothing.
    void cutAnswerIsNoVersion()
    {
        DataFolderFixture f;
        RawServer server;
        // The header announces four bytes but the body has one, so the answer is incomplete.
        server.set("/Soft/Darvel/LastVersion.txt", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n2"));
        pointAt(f, server.host());
        update::FrmUpdate w;
        w.show();
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts().last(), latest);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("target"); // where the 301 leads
        QTest::addColumn<bool>("followed");
        // A redirect may lead from http to https, but not to another plain http address.
        QTest::newRow("to https") << "https" << true;
        QTest::newRow("to plain http") << "http" << false;
    }
    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        // Comes before the servers are set up, since TlsServer needs a working TLS backend.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        DataFolderFixture f;
        TlsServer tls(RawServer::ok("2.4\n"));
        // Makes the test server's certificate acceptable, so that the https row gets as far as the
        // request. The test of a TLS failure leaves this out.
        TrustTestCertificate trust;
        RawServer moved, other;
        // This server also offers 2.4, so following the redirect to it would start the updater and
        // be noticed.
        other.set("/Soft/Darvel/LastVersion.txt", RawServer::ok("2.4"));
        const QString location = (target == "https" ? tls.host() : other.host()) + "/Soft/Darvel/LastVersion.txt";
        moved.set("/Soft/Darvel/LastVersion.txt", "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location.toLatin1()
                                                      + "\r\nContent-Length: 0\r\n\r\n");
        pointAt(f, moved.host());
        QStringList started;
        shell::testing::setProgramStarter([&](const QString& program, const QString&) {
            started << program;
            return true;
        });
        update::FrmUpdate w;
        w.show();
        w.findChild<QPushButton*>("Command1")->click();
        if (followed) {
            QCOMPARE(started.size(), 1);
            QCOMPARE(shell::testing::endProgramCalls(), 1);
            QVERIFY(tls.requests.startsWith("GET /Soft/Darvel/LastVersion.txt HTTP/1.1\r\n"));
        } else {
            QVERIFY(started.isEmpty());
            // The refused address must not even be contacted; ignoring its answer would not be
            // enough.
            QVERIFY(other.requests.isEmpty());
            const QString text = shell::testing::shownTexts().last();
            // The usual text comes first, followed by more that mentions https.
            QVERIFY2(text.startsWith(latest) && text.contains("https"), qPrintable(text));
        }
    }

    // An untrusted certificate is named in the message, not taken for a missing connection.
    void tlsFailureIsNamed()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        DataFolderFixture f;
        TlsServer tls(RawServer::ok("2.4\n"));
        pointAt(f, tls.host());
        update::FrmUpdate w;
        w.show();
        w.findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::shownTexts().size(), 1); // no http warning for https
        const QString text = shell::testing::shownTexts().last();
        QVERIFY2(text.startsWith(latest) && text.contains("اتصال امن")
                     && text.contains("گواهی امنیتی سرور را مرجع معتبری امضا نکرده است"),
                 qPrintable(text));
        // Persian throughout: Latin letters only inside the isolated server name.
        static const QRegularExpression isolated("\u2066[^\u2069]*\u2069");
        // The text between the isolating marks U+2066 and U+2069 is cut out before looking for
        // Latin letters. It is cut from a copy, because remove changes the string it is called on.
        QVERIFY2(!QString(text).remove(isolated).contains(QRegularExpression("[A-Za-z]")), qPrintable(text));
        // The handshake fails before any HTTP is sent, so the server sees no request.
        QVERIFY(tls.requests.isEmpty());
    }

    void comparison()
    {
        QVERIFY(versioncheck::isNewer("2.4", "2.3"));
        QVERIFY(!versioncheck::isNewer("2.3", "2.3"));
        // The same decimal reading as above. Blanks before a number are skipped, but a letter
        // before it, as in v2.4, leaves no version at all.
        QVERIFY(!versioncheck::isNewer("2.10", "2.3"));
        QVERIFY(versioncheck::isNewer("\t 3", "2.3"));
        QVERIFY(!versioncheck::isNewer("v2.4", "2.3"));
        // An address that already ends in a slash gets no second one.
        QCOMPARE(versioncheck::versionFileAddress("https://h/"), QString("https://h/Soft/Darvel/LastVersion.txt"));
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_updatecheck.moc"
