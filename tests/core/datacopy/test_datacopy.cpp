/*
 * Checks plain file copying: a source goes to a target in steps of 4048 bytes with a callback for
 * each step, and a failed copy must leave the existing files as they were. The file tests build
 * their data in a fresh QTemporaryDir, call copyDataFile or replaceDataFile, then read the files
 * back and list the folder to catch strays. A test with a _data partner runs once for each row the
 * partner adds. The last test covers the text of the default backup name and touches no files.
 */
#include "datacopy.h"
#include "solar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace darvel;

namespace {

// The i / 4048 term shifts each copy step by one, so a chunk written twice or in the wrong place
// shows in a comparison. Byte 4048 is (125488 + 1) & 0xff = 49, while byte 0 is 0. Without the
// term, chunk 16 would equal chunk 0.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4048) & 0xff);
    return bytes;
}

// Returns void because QVERIFY and QCOMPARE leave the function with a bare return. The file is
// flushed and closed when f goes out of scope, so callers can read it at once.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// The "<missing>" marker keeps a file that cannot be opened apart from one that is empty.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are included so that a temporary file with a leading dot is seen too.
// Folders are left out, and names come sorted, which the expected lists rely on.
QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestDataCopy : public QObject {
    Q_OBJECT
private slots:
    // An oldSize of -1 means that no target exists beforehand. The expected chunks are the size
    // divided by 4048, rounded up: 4049 gives 2 and 100000 gives 25. A block of 1052480 bytes is
    // exactly 260 steps, so the last row expects 780 + 2 = 782.
    void copiesInChunks_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("oldSize");
        QTest::addColumn<int>("chunks");
        QTest::newRow("0 bytes") << qint64(0) << qint64(-1) << 0;
        QTest::newRow("1 byte") << qint64(1) << qint64(-1) << 1;
        QTest::newRow("one whole chunk") << qint64(4048) << qint64(-1) << 1;
        QTest::newRow("4048 and 1") << qint64(4049) << qint64(-1) << 2;
        QTest::newRow("over a longer file") << qint64(5000) << qint64(100000) << 2;
        QTest::newRow("over a shorter file") << qint64(100000) << qint64(10) << 25;
        // the file is read and written in blocks of about a megabyte; the steps stay 4048 bytes
        QTest::newRow("across blocks") << qint64(3 * 1052480 + 4049) << qint64(-1) << 3 * 260 + 2;
    }
    void copiesInChunks()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, oldSize);
        QFETCH(int, chunks);
        QTemporaryDir dir;
        const QString source = dir.filePath("db.mdb");
        const QString target = dir.filePath("copy.mdbB");
        write(source, pattern(size));
        if (oldSize >= 0)
            write(target, QByteArray(oldSize, 'x'));
        int calls = 0;
        QString error;
        QVERIFY2(datacopy::copyDataFile(
                     source, target, [&] { ++calls; }, &error),
                 qPrintable(error));
        QCOMPARE(calls, chunks);
        // Comparing the whole content also catches a tail left from a longer old target, as when
        // 5000 bytes replace 100000.
        QCOMPARE(read(target), pattern(size));
        QCOMPARE(entries(dir), (QStringList{"copy.mdbB", "db.mdb"})); // no temporary file left
    }

    void failuresLeaveTheDestinationAsItWas_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        // clang-format off
        QTest::newRow("missing source") << "missing.mdb" << "old.mdbB";
        QTest::newRow("source is a folder") << "folder" << "old.mdbB";
        QTest::newRow("folder that does not exist") << "db.mdb" << "nowhere/x.mdbB";
        QTest::newRow("destination is a folder") << "db.mdb" << "folder";
        QTest::newRow("parent is a file") << "db.mdb" << "db.mdb/x.mdbB";
        // clang-format on
    }
    // Each row breaks either the source or the destination, and both existing files must survive
    // it byte for byte. The folder made here does not appear in the final list, since entries()
    // returns files only.
    void failuresLeaveTheDestinationAsItWas()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QTemporaryDir dir;
        write(dir.filePath("db.mdb"), pattern(9000));
        write(dir.filePath("old.mdbB"), "earlier backup");
        QDir(dir.path()).mkdir("folder");
        QString error;
        QVERIFY(!datacopy::copyDataFile(dir.filePath(source), dir.filePath(destination), {}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(read(dir.filePath("old.mdbB")), QByteArray("earlier backup"));
        QCOMPARE(read(dir.filePath("db.mdb")), pattern(9000));
        QCOMPARE(entries(dir), (QStringList{"db.mdb", "old.mdbB"}));
    }

    // On Linux, /dev/full opens normally but fails writes with "no space left", so the error comes
    // from writing and not from opening.
    void fullDiskIsAFailure()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        write(dir.filePath("db.mdb"), pattern(20000));
        QString error;
        QVERIFY(!datacopy::copyDataFile(dir.filePath("db.mdb"), "/dev/full", {}, &error));
        QVERIFY(!error.isEmpty());
        // The device must still be a device: a copy that renamed a finished file over its
        // destination would have left a regular file here.
        QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
        QCOMPARE(read(dir.filePath("db.mdb")), pattern(20000));
    }

    void readOnlyFolderIsAFailure()
    {
        QTemporaryDir dir;
        write(dir.filePath("db.mdb"), pattern(100));
        QDir(dir.path()).mkdir("locked");
        // Without the write bit the folder can be entered and listed, but no file can be created
        // in it.
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Permission bits do not hold root back, so a trial file finds out whether the folder
        // really refuses writes before the test relies on it.
        QFile probe(dir.filePath("locked/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only folders (root)");
        }
        QString error;
        QVERIFY(!datacopy::copyDataFile(dir.filePath("db.mdb"), dir.filePath("locked/x.mdbB"), {}, &error));
        QVERIFY(!error.isEmpty());
        // Removing files needs write permission on their folder, so it is given back before
        // QTemporaryDir clears the tree.
        QFile::setPermissions(dir.filePath("locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void replacingKeepsTheCurrentFile()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath("DBDarvel.mdb");
        const QString kept = db + ".before-restore";
        write(db, "current database");
        write(kept, "an earlier kept copy");
        write(dir.filePath("backup.mdbB"), pattern(10000));
        int calls = 0;
        QString error;
        QVERIFY2(datacopy::replaceDataFile(
                     dir.filePath("backup.mdbB"), db, kept, [&] { ++calls; }, &error),
                 qPrintable(error));
        // The 10000 bytes of the backup take 3 steps. Keeping the current database adds no call,
        // so the callback follows the restored data alone.
        QCOMPARE(calls, 3);
        QCOMPARE(read(db), pattern(10000));
        QCOMPARE(read(kept), QByteArray("current database"));
        QCOMPARE(entries(dir).size(), 3);

        // A missing source changes nothing.
        QVERIFY(!datacopy::replaceDataFile(dir.filePath("gone.mdbB"), db, kept, {}, &error));
        // The kept copy must still hold the older database: had it been renewed before the missing
        // source was noticed, it would now hold the pattern.
        QCOMPARE(read(db), pattern(10000));
        QCOMPARE(read(kept), QByteArray("current database"));
        QCOMPARE(entries(dir).size(), 3);
    }

    void defaultName()
    {
        const QString date = calendar::SolarDate(QDate(2018, 3, 21), 4);
        QCOMPARE(date, QString("1397.1.1"));
        // The hour has no leading zero, the minutes have two digits, and a dot stands between
        // them.
        QCOMPARE(datacopy::clockText(QTime(13, 7)), QString("13.07"));
        QCOMPARE(datacopy::clockText(QTime(9, 5)), QString("9.05"));
        QCOMPARE(datacopy::clockText(QTime(0, 0)), QString("0.00"));
        // The same character, ')', stands on both sides of the time, and no space separates the
        // date from the word before it. Right-to-left display can hide this, so compare characters
        // and not the look of the line.
        QCOMPARE(datacopy::defaultBackupName(date, datacopy::clockText(QTime(13, 7))),
                 QString("در تاريخ1397.1.1 ساعت)13.07).mdbB"));
        QCOMPARE(datacopy::defaultBackupName(calendar::SolarDate(QDate(2017, 4, 5), 4), "9.05"),
                 QString("در تاريخ1396.1.16 ساعت)9.05).mdbB"));
    }
};

QTEST_MAIN(TestDataCopy)
#include "test_datacopy.moc"
