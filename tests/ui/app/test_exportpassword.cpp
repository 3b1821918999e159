// The password that `darvel --export` reads from standard input, as a script gives it.
#include "clinicpassword.h"
#include "fixture.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace darvel;

namespace {
const QString clinicPassword = QStringLiteral("رمز۱۲۳");

struct Outcome {
    int code = -1;
    QString errors;
};

// One export, with the line given on standard input; the program's own clock, not the test's.
Outcome exportWith(const QString& dir, const QByteArray& line)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(DARVEL_PROGRAM, {"--export", "all.csv"});
    p.write(line);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class TestExportPassword : public QObject {
    Q_OBJECT
private slots:
    // The whole line is the answer: the right password followed by anything is a wrong one,
    // and counts towards the wait like any other.
    void aLineThatOnlyBeginsWithThePasswordIsRefusedAndCounted_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray right = clinicPassword.toUtf8();
        QTest::newRow("NUL, then more") << right + QByteArray("\0tail\n", 6);
        QTest::newRow("NUL at the end") << right + QByteArray("\0\n", 2);
        QTest::newRow("stray CR") << right + "\r\n";
    }
    void aLineThatOnlyBeginsWithThePasswordIsRefusedAndCounted()
    {
        QFETCH(QByteArray, line);
        DataFolderFixture f;
        f.addSubject("1");
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        store::closeAll();
        const QString written = f.file("all.csv");
        QCOMPARE(exportWith(f.path(), clinicPassword.toUtf8() + "\n").code, 0);
        QVERIFY(QFile::remove(written));
        for (int i = 0; i < password::triesBeforeWait; ++i) {
            const Outcome refused = exportWith(f.path(), line);
            QCOMPARE(refused.code, 1);
            QVERIFY2(refused.errors.contains(QStringLiteral("درست نیست")), qPrintable(refused.errors));
            QVERIFY(!QFile::exists(written));
        }
        // Three of them were three wrong answers: now even the right one waits.
        const Outcome waiting = exportWith(f.path(), clinicPassword.toUtf8() + "\n");
        QCOMPARE(waiting.code, 1);
        QVERIFY2(waiting.errors.contains(QStringLiteral("ثانیه")), qPrintable(waiting.errors));
        QVERIFY(!QFile::exists(written));
    }
};

QTEST_MAIN(TestExportPassword)
#include "test_exportpassword.moc"
