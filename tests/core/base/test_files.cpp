// What the platform does differently with record files: replacing, flushing, linking, private
// files. The same cases run on Linux and, built for Windows, under Wine.
#include "files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace darvel::base;

namespace {
// Comparing the written count with the full size catches a short write. A failed check leaves only
// this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison
// shows which of the two happened.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void replacingTakesTheNewContentInOneStep_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QString("plain");
        QTest::newRow("Persian letters and spaces")
            << QString("پرونده‌های درمانگاه/پوشه با فاصله");
    }
    // Runs once for each folder name in the table above, so the same replacement is tried on a
    // plain path and on one with Persian letters and spaces.
    void replacingTakesTheNewContentInOneStep()
    {
        QFETCH(QString, folder);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(folder));
        const QString dir = QDir(root.path()).filePath(folder);
        // Source and target lie in the same folder, so the replacement never has to cross from one
        // file system to another.
        const QString from = dir + "/DBDarvel.mdb.darvel-copy", to = dir + "/DBDarvel.mdb";
        write(to, "old");
        write(from, "new");
        QString error;
        QVERIFY2(replaceFile(from, to, &error), qPrintable(error));
        QCOMPARE(read(to), QByteArray("new"));
        // The source name must be gone: the file is moved over the target, not copied onto it.
        QVERIFY(!QFileInfo::exists(from));
        // Onto a name that does not exist yet, too.
        write(from, "newer");
        QVERIFY(replaceFile(from, dir + "/other.mdb", &error));
        QCOMPARE(read(dir + "/other.mdb"), QByteArray("newer"));
    }

    // The old records must survive a failed replacement, so the target may not be removed before
    // the source is known to be usable.
    void aMissingSourceIsAnErrorThatLeavesTheTarget()
    {
        QTemporaryDir root;
        const QString to = root.filePath("DBDarvel.mdb");
        write(to, "old");
        QString error;
        QVERIFY(!replaceFile(root.filePath("missing"), to, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(read(to), QByteArray("old"));
    }

    void aFileHeldByAnotherProgramIsNamedInTheError()
    {
        QTemporaryDir root;
        const QString from = root.filePath("setup-Darvel.exe.download"), to = root.filePath("setup-Darvel.exe");
        write(to, "running");
        write(from, "downloaded");
        // The open handle stands in for another program that is using the target, such as a setup
        // program still running.
        QFile held(to);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QString error;
        QElapsedTimer clock;
        clock.start();
        const bool replaced = replaceFile(from, to, &error);
#ifdef Q_OS_WIN
        // Windows keeps an open file's name: tried again for a while, then the user is told which.
        QVERIFY(!replaced);
        // At least 1.5 seconds must pass before the refusal, which shows that the replacement was
        // tried again and did not give up on the first attempt.
        QVERIFY(clock.elapsed() >= 1500);
        QCOMPARE(error, heldFileMessage(to));
        QVERIFY(error.contains(QDir::toNativeSeparators(to)));
        // The download must outlast the refusal, because the second attempt below uses the same
        // source once the handle is closed.
        QCOMPARE(read(from), QByteArray("downloaded"));
        held.close();
        QCOMPARE(read(to), QByteArray("running"));
        QVERIFY2(replaceFile(from, to, &error), qPrintable(error));
#else
        // Linux replaces the name; the holder keeps reading the old file.
        QVERIFY2(replaced, qPrintable(error));
        // The handle was opened before the replacement, so it still reads "running" although the
        // name now leads to the new bytes.
        QCOMPARE(held.readAll(), QByteArray("running"));
#endif
        // Both branches end in the same state: on Windows after the handle is closed, on Linux at
        // once.
        QCOMPARE(read(to), QByteArray("downloaded"));
    }

    void aWrittenFileIsPushedToTheDisk()
    {
        QTemporaryDir root;
        // Naming a file in a folder that does not exist yet is harmless; the folder has to be
        // there only when the file is opened.
        QFile f(root.filePath("Back/copy.mdbB"));
        QVERIFY(QDir(root.path()).mkpath("Back"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
        // flush hands Qt's own buffer to the system first; bytes still in that buffer would be out
        // of reach of a sync made on the file handle.
        QVERIFY(f.flush());
        QVERIFY(syncFile(f));
        syncFolder(root.filePath("Back"));
    }

    void aLinkIsASecondNameOfTheSameBytes()
    {
        QTemporaryDir root;
        const QString file = root.filePath("DBDarvel.mdb"), link = root.filePath("DBDarvel.mdb.before-restore");
        write(file, "records");
        QVERIFY(linkFile(file, link));
        QCOMPARE(read(link), QByteArray("records"));
        QVERIFY(!linkFile(file, link)); // the name is taken
    }

    // Creation must fail when the name is taken. Otherwise a file made earlier, perhaps with wider
    // permissions, would pass for a new private one.
    void aPrivateFileIsNewAndTheOwnersAlone()
    {
        QTemporaryDir root;
        const QString path = root.filePath("darvel.ini");
        QString error;
        QVERIFY2(createOwnerOnlyFile(path, &error), qPrintable(error));
        QCOMPARE(QFileInfo(path).size(), 0);
#ifdef Q_OS_UNIX
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask 0777 drops the file type bits that st_mode also carries; 0600 leaves reading
        // and writing to the owner and nothing to group or others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
#endif
        QVERIFY(!createOwnerOnlyFile(path, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
