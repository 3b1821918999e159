/*
 * Runs the built program as a separate process on a folder the fixture has filled, and judges it
 * by exit code and by the files it leaves. One subject is scored through the real window first, so
 * there is a record to export. The password is then set, tried and removed before the failing
 * command lines are checked.
 */
#include "clinicpassword.h"
#include "fixture.h"
#include "frmklid.h"
#include "readback.h"
#include "ui.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace darvel;

// darvel --export: every subject to a file, with no window, beside a running Darvel.
class TestExportCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }
    void cleanup() { closeAllWindows(); }

    void commandLineExportShowsNoWindow()
    {
        DataFolderFixture f;
        f.addSubject("1", "مینا", "کاظمی", "A", QStringList(13, "2"));
        {
            scoring::FrmkLID w;
            // The answer is queued before the click because the box it is for opens during the
            // click.
            shell::testing::queueAnswer("1");
            w.findChild<QPushButton*>("Command1")->click();
        }
        // The program keeps its database open meanwhile, as a running Darvel does.
        int code = -1;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With neither a Qt platform nor an X display named, the export has to work without a
        // screen.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(f.path());
        p.start(DARVEL_PROGRAM, {"--export", "all.sav", "--history"});
        QVERIFY(p.waitForFinished(30000));
        code = p.exitCode();
        QCOMPARE(code, 0);
        const QStringList lines =
            QString::fromUtf8(runProgram("readstat", {f.file("all.sav"), "-"})).split('\n', Qt::SkipEmptyParts);
        // One line of headings and one for the single scoring.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains("\"Moment\""));

        // With a clinic password set, only the password opens the records here too.
        QVERIFY(password::setPassword("رمز۱۲۳", nullptr));
        for (const char* given : {"wrong", "رمز۱۲۳"}) {
            // Removed before each try, so a file found afterwards was written by this run.
            QFile::remove(f.file("locked.csv"));
            QProcess locked;
            locked.setProcessEnvironment(env);
            locked.setWorkingDirectory(f.path());
            locked.start(DARVEL_PROGRAM, {"--export", "locked.csv"});
            locked.write(QByteArray(given) + "\n");
            // Ends the input after the one line, so the program cannot wait for more.
            locked.closeWriteChannel();
            QVERIFY(locked.waitForFinished(30000));
            const bool right = QByteArray(given) != "wrong";
            QCOMPARE(locked.exitCode(), right ? 0 : 1);
            QCOMPARE(QFile::exists(f.file("locked.csv")), right);
        }
        // Without this, the exit code 1 below could come from the password instead of the folder.
        QVERIFY(password::removePassword(nullptr));

        runProgram(DARVEL_PROGRAM, {"--export", "/no/such/folder/x.csv"}, &code, f.path());
        QCOMPARE(code, 1);
        runProgram(DARVEL_PROGRAM, {"--export"}, &code, f.path());
        // A malformed command line gives 2, apart from the 1 of an export that failed; runProgram
        // would give -1 for a crash.
        QCOMPARE(code, 2);
        runProgram(DARVEL_PROGRAM, {"--history"}, &code, f.path());
        QCOMPARE(code, 2);
        QVERIFY(runProgram(DARVEL_PROGRAM, {"--help"}).contains("--export FILE"));
    }
};

QTEST_MAIN(TestExportCommand)
#include "test_exportcommand.moc"
