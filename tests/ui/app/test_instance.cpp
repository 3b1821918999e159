#include "singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace darvel::app;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondOnTheSameFolderAsksTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first;
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QString error;
        QCOMPARE(first.acquire(dir.path(), &error), SingleInstance::Outcome::First);
        QVERIFY(QFile::exists(dir.filePath(SingleInstance::lockFileName())));

        // The second runs on the same thread here, so the first reads the request only
        // once the second has given up waiting for the answer.
        SingleInstance second;
        QCOMPARE(second.acquire(dir.path(), &error), SingleInstance::Outcome::AlreadyRunning);
        QVERIFY(asked.wait(2000));
        QCOMPARE(asked.count(), 1);
    }

    // The socket is its owner's alone, replaces one a crashed start left, and goes with the instance.
    void socketIsTheOwnersAloneAndGoesWithTheInstance()
    {
        QTemporaryDir dir;
        const QString path = SingleInstance::socketPath(dir.path());
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        {
            SingleInstance first;
            QSignalSpy asked(&first, &SingleInstance::activationRequested);
            QString error;
            QCOMPARE(first.acquire(dir.path(), &error), SingleInstance::Outcome::First);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QVERIFY(S_ISSOCK(st.st_mode));
            QCOMPARE(int(st.st_mode & 077), 0);
            SingleInstance second;
            QCOMPARE(second.acquire(dir.path(), &error), SingleInstance::Outcome::AlreadyRunning);
            QVERIFY(asked.wait(2000));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // A first that has stopped answering (its queue of connections full) does not hold a second
    // start for ever: it gives up after its two seconds.
    void secondGivesUpOnAFirstThatStoppedAnswering()
    {
        QTemporaryDir dir;
        SingleInstance first;
        QString error;
        QCOMPARE(first.acquire(dir.path(), &error), SingleInstance::Outcome::First);
        // The first never reaches its event loop here, so nothing is accepted: fill the queue.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath(dir.path()));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QList<int> waiting;
        for (int i = 0; i < 64; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            waiting << fd;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                break;
        }
        QVERIFY(waiting.size() < 64);
        QElapsedTimer clock;
        clock.start();
        SingleInstance second;
        QCOMPARE(second.acquire(dir.path(), &error), SingleInstance::Outcome::AlreadyRunning);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        for (const int fd : std::as_const(waiting))
            ::close(fd);
    }

    void otherFoldersDoNotMeet()
    {
        QTemporaryDir a, b;
        SingleInstance first, second;
        QString error;
        QCOMPARE(first.acquire(a.path(), &error), SingleInstance::Outcome::First);
        QCOMPARE(second.acquire(b.path(), &error), SingleInstance::Outcome::First);
        QVERIFY(SingleInstance::serverName(a.path()) != SingleInstance::serverName(b.path()));
        QCOMPARE(SingleInstance::serverName(a.path()), SingleInstance::serverName(a.path() + "/."));
    }

    void aLockThatCannotBeMadeFailsWithAMessage()
    {
        QTemporaryDir root;
        const QString missing = root.filePath("no/such/folder");
        SingleInstance instance;
        QString error;
        QCOMPARE(instance.acquire(missing, &error), SingleInstance::Outcome::Failed);
        QVERIFY2(error.contains(missing) && error.contains("DARVEL_DATA"), qPrintable(error));
        QVERIFY(!QFileInfo::exists(root.filePath("no")));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_instance.moc"
