#include "folderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using darvel::base::FolderLock;

namespace {

// The child: takes the lock and is killed right after the step it is given ("hold": keeps
// the lock until its input closes).
int runChild(const QString& file, const QString& step)
{
    FolderLock::setAfterStepForTesting([step](FolderLock::Step s) {
        static const char* const names[] = {"opened", "locked", "emptied", "written"};
        if (step == QLatin1String(names[int(s)]))
            ::raise(SIGKILL);
    });
    FolderLock lock(file);
    if (lock.acquire() != FolderLock::Outcome::Acquired)
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Starts this program again as a child that takes the lock.
void startChild(QProcess& child, const QString& file, const QString& step)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DARVEL_TEST_LOCK_FILE", file);
    env.insert("DARVEL_TEST_LOCK_STEP", step);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
}

} // namespace

// A lock file that a crash left, in whatever state, never refuses a later start; a running
// holder always does.
class TestFolderLock : public QObject {
    Q_OBJECT
private slots:
    void aLockLeftByAKillAtAnyStepIsTakenOver_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("file created, nothing else") << "opened";
        QTest::newRow("locked, still empty") << "locked";
        QTest::newRow("an earlier holder's words cut") << "emptied";
        QTest::newRow("whole") << "written";
    }
    void aLockLeftByAKillAtAnyStepIsTakenOver()
    {
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString file = dir.filePath("darvel.lock");
        // An earlier holder's words, so that the cut between emptying and writing shows.
        write(file, "99999999\nDarvel\nsomewhere\n");
        QProcess child;
        startChild(child, file, step);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(file));

        FolderLock next(file);
        QCOMPARE(next.acquire(), FolderLock::Outcome::Acquired);
        QCOMPARE(next.holderProcessId(), QCoreApplication::applicationPid());
    }

    // What an older start that took its lock by the file's presence leaves: an empty lock
    // (killed between making and writing it), a stale one of a process that is gone, and the
    // empty second lock it cleared a stale one under.
    void filesAnOlderStartLeftDoNotRefuse_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<bool>("rmlock");
        QTest::newRow("empty lock") << QByteArray() << false;
        QTest::newRow("empty lock and its clearing lock") << QByteArray() << true;
        QTest::newRow("unreadable words") << QByteArray("\xff\xfe garbage\0\n", 13) << false;
        QTest::newRow("a process that is gone, and the clearing lock")
            << QByteArray("99999999\nDarvel\n") + QSysInfo::machineHostName().toUtf8() + "\n"
            << true;
    }
    void filesAnOlderStartLeftDoNotRefuse()
    {
        QFETCH(QByteArray, lock);
        QFETCH(bool, rmlock);
        QTemporaryDir dir;
        const QString file = dir.filePath("darvel.lock");
        write(file, lock);
        if (rmlock)
            write(file + ".rmlock", {});
        FolderLock taken(file);
        QCOMPARE(taken.acquire(), FolderLock::Outcome::Acquired);
        QVERIFY(!QFileInfo::exists(file + ".rmlock"));
        QVERIFY(read(file).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    }

    void aRunningHolderKeepsTheFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("darvel.lock");
        QProcess child;
        startChild(child, file, "hold");
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("held\n"));

        FolderLock second(file);
        QCOMPARE(second.acquire(), FolderLock::Outcome::Held);
        QCOMPARE(second.holderProcessId(), child.processId());
        // Qt's own lock file, as an older Darvel takes it, meets the same lock.
        QLockFile older(file);
        QVERIFY(!older.tryLock(0));

        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(second.acquire(), FolderLock::Outcome::Acquired);
    }

    void anOlderStartsLockIsRespected()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("darvel.lock");
        QLockFile older(file);
        QVERIFY(older.tryLock(0));
        FolderLock lock(file);
        QCOMPARE(lock.acquire(), FolderLock::Outcome::Held);
        older.unlock();
        QCOMPARE(lock.acquire(), FolderLock::Outcome::Acquired);
    }

    void theLockFileIsPrivateAndGoesWithItsHolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("darvel.lock");
        const mode_t mask = ::umask(022);
        {
            FolderLock lock(file);
            QCOMPARE(lock.acquire(), FolderLock::Outcome::Acquired);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
        ::umask(mask);
        QVERIFY(!QFileInfo::exists(file));
    }

    void aFolderThatCannotHoldALockFails()
    {
        QTemporaryDir dir;
        FolderLock lock(dir.filePath("no/such/folder/darvel.lock"));
        QCOMPARE(lock.acquire(), FolderLock::Outcome::Failed);
        QVERIFY(!lock.errorString().isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("no")));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("DARVEL_TEST_LOCK_FILE"))
        return runChild(qEnvironmentVariable("DARVEL_TEST_LOCK_FILE"), qEnvironmentVariable("DARVEL_TEST_LOCK_STEP"));
    TestFolderLock test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_folderlock.moc"
