/*
 * Checks password-protected backups: what encryptDataFile writes must come back unchanged through
 * decryptDataFile, and anything altered, cut or foreign must be refused with the right
 * DecryptFailure. The tests encrypt a file in a temporary folder, change the sealed bytes at known
 * offsets or make the disk seem full, then look at the result, the message and what is left at the
 * destination. The fault hooks and the folder flush observer are global to the process, so a test
 * that installs one clears it again before the next test runs.
 */
#include "encryptedbackup.h"
#include "safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>

#include <sys/stat.h>

using namespace darvel;
using datacopy::DecryptFailure;

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Draws from the global generator, so the content differs from run to run and no check may depend
// on particular bytes.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Holds Persian letters, a space and a character outside the 16-bit range, so a lossy text
// conversion on the way to the key would matter.
const QString password = QStringLiteral("رمز پشتیبان 🔐");
// Passed wherever the cost itself is not under test; leaving it out selects the moderate cost.
// Decryption takes no cost argument, because the values are stored in the backup's header.
const datacopy::KeyCost quick = datacopy::KeyCost::interactive();

} // namespace

class TestEncryptedBackup : public QObject {
    Q_OBJECT
private slots:
    // The sizes sit on the edges of the chunking: no data at all, a final chunk that is exactly
    // full, and a final chunk of one byte. A single space counts as a password, and the 500-letter
    // one takes 1000 bytes in UTF-8.
    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty database") << 0 << password;
        QTest::newRow("one byte") << 1 << QStringLiteral(" ");
        QTest::newRow("exactly one chunk") << int(datacopy::encrypted::chunkSize) << QStringLiteral("abc");
        QTest::newRow("one chunk and a byte") << int(datacopy::encrypted::chunkSize) + 1 << password;
        QTest::newRow("several chunks") << 300'000 << QString(500, QChar(0x06A9));
    }
    void roundTrip()
    {
        QFETCH(int, size);
        // This local hides the file-level password, so the test uses the one from its row.
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QByteArray plain = randomBytes(size);
        write(dir.filePath("db"), plain);
        QString error;
        QVERIFY2(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("b.mdbB"), password, {}, &error, quick),
                 qPrintable(error));
        const QByteArray sealed = read(dir.filePath("b.mdbB"));
        // Eight bytes of format name are followed by the version, 1, at offset 8. The "version"
        // row of the damage test changes that same byte.
        QVERIFY(sealed.startsWith("DARVELEB\x01"));
        QVERIFY(datacopy::isEncryptedBackup(dir.filePath("b.mdbB")));
        // The plain file must not be taken for a backup, even in the row where it is empty and has
        // no header to look at.
        QVERIFY(!datacopy::isEncryptedBackup(dir.filePath("db")));
        QVERIFY(datacopy::decryptDataFile(dir.filePath("b.mdbB"), dir.filePath("back"), password, {}, &error));
        QCOMPARE(read(dir.filePath("back")), plain);
    }

    void theStandardCostIsRecordedAndRead()
    {
        QTemporaryDir dir;
        write(dir.filePath("db"), "SQLite format 3\0 and the records of a clinic");
        // No cost is given here, so the default applies, and the null error pointer shows that
        // callers may ignore the message.
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("b"), password, {}, nullptr));
        const QByteArray sealed = read(dir.filePath("b"));
        // The cost lies in the header as two little-endian 32-bit numbers: operations at offset
        // 12, memory in KiB at offset 16. Moving either field breaks the reading of existing
        // backups and shifts the offsets in the damage rows.
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 12), datacopy::KeyCost::moderate().operations);
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 16), datacopy::KeyCost::moderate().memoryKiB);
        QVERIFY(!sealed.contains("SQLite format 3"));
        QVERIFY(!sealed.contains("records of a clinic"));
        QVERIFY(!sealed.contains(password.toUtf8()));
        QVERIFY(datacopy::decryptDataFile(dir.filePath("b"), dir.filePath("back"), password, {}, nullptr));
        QCOMPARE(read(dir.filePath("back")), read(dir.filePath("db")));
    }

    void twoBackupsOfOneDatabaseDiffer()
    {
        // A fresh salt and stream header every time: equal files do not show as equal.
        QTemporaryDir dir;
        write(dir.filePath("db"), QByteArray(1000, 'x'));
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("1"), password, {}, nullptr, quick));
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("2"), password, {}, nullptr, quick));
        QVERIFY(read(dir.filePath("1")) != read(dir.filePath("2")));
    }

    void damagedOrForeignFilesAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("at"); // a byte offset; negative counts from the end
        QTest::addColumn<int>("failure");
        const int header = datacopy::encrypted::headerSize;
        // Each full chunk grows by 17 bytes when sealed, so the second one starts at header +
        // sealedChunk. The rows below use this to hit a chosen chunk or to cut exactly between
        // two.
        const int sealedChunk = int(datacopy::encrypted::chunkSize) + 17;
        QTest::newRow("wrong password") << "password" << 0 << int(DecryptFailure::WrongPasswordOrDamaged);
        QTest::newRow("empty password") << "empty password" << 0 << int(DecryptFailure::WrongPasswordOrDamaged);
        QTest::newRow("flipped: format name") << "flip" << 2 << int(DecryptFailure::NotEncrypted);
        QTest::newRow("other format version") << "version" << 8 << int(DecryptFailure::OtherVersion);
        // The reserved byte carries no setting, yet changing it must stop decryption: the whole
        // header is bound to the sealed data, not just the fields in use.
        QTest::newRow("flipped: reserved byte") << "flip" << 10 << int(DecryptFailure::WrongPasswordOrDamaged);
        // Offset 12 is the lowest byte of the operations count, so flipping 0x40 changes it by 64.
        // Offset 19 is the highest byte of the memory limit, where the same flip changes it by
        // 2^30 KiB, or 1 TiB. Both are reported as damage and not as a possible wrong password.
        QTest::newRow("operations limit made huge") << "flip" << 12 << int(DecryptFailure::Damaged);
        QTest::newRow("memory limit made huge") << "flip" << 19 << int(DecryptFailure::Damaged);
        QTest::newRow("flipped: salt") << "flip" << 25 << int(DecryptFailure::WrongPasswordOrDamaged);
        QTest::newRow("flipped: stream header") << "flip" << 40 << int(DecryptFailure::WrongPasswordOrDamaged);
        // A wrong password first shows when the first chunk fails to open, so damage there cannot
        // be told from it. Once that chunk has opened the password is proven, and a later failure
        // is plain damage.
        QTest::newRow("flipped: first chunk") << "flip" << header + 100 << int(DecryptFailure::WrongPasswordOrDamaged);
        QTest::newRow("flipped: second chunk") << "flip" << header + sealedChunk + 5 << int(DecryptFailure::Damaged);
        QTest::newRow("flipped: last byte") << "flip" << -1 << int(DecryptFailure::Damaged);
        QTest::newRow("cut inside the header") << "cut" << 30 << int(DecryptFailure::Truncated);
        QTest::newRow("only the header") << "cut" << header << int(DecryptFailure::Truncated);
        // What remains after this cut is a whole chunk that opens, but it is not marked as the
        // last one, so the file counts as truncated. Losing only the last byte instead spoils the
        // final chunk itself, hence Damaged in the next row.
        QTest::newRow("cut at a chunk's end") << "cut" << header + sealedChunk << int(DecryptFailure::Truncated);
        QTest::newRow("last byte missing") << "cut" << -1 << int(DecryptFailure::Damaged);
        QTest::newRow("a byte after the end") << "append" << 0 << int(DecryptFailure::Damaged);
        // A database of whole chunks ends on a full final chunk, which opens: only the check for
        // bytes after it finds the added one.
        QTest::newRow("a byte after whole chunks") << "append to whole chunks" << 0 << int(DecryptFailure::Damaged);
        QTest::newRow("a plain database") << "plain" << 0 << int(DecryptFailure::NotEncrypted);
        QTest::newRow("missing file") << "missing" << 0 << int(DecryptFailure::Unreadable);
    }
    void damagedOrForeignFilesAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, at);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const bool wholeChunks = change == "append to whole chunks";
        write(dir.filePath("db"), randomBytes(wholeChunks ? 2 * int(datacopy::encrypted::chunkSize) : 150'000));
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("b"), password, {}, nullptr, quick));
        QByteArray sealed = read(dir.filePath("b"));
        // A negative offset counts back from the end: -1 gives the last byte for a flip, and for a
        // cut it gives the length that drops just that byte.
        const int pos = at < 0 ? sealed.size() + at : at;
        // The wrong password differs from the right one only in its final symbol, an open lock for
        // a closed one. A conversion that replaced such symbols with a placeholder would make both
        // equal and let this row decrypt.
        QString tried = password;
        if (change == "password")
            tried = QStringLiteral("رمز پشتیبان 🔓");
        else if (change == "empty password")
            tried.clear();
        else if (change == "flip")
            sealed[pos] = char(sealed.at(pos) ^ 0x40);
        else if (change == "version")
            sealed[pos] = char(datacopy::encrypted::formatVersion + 1);
        else if (change == "cut")
            sealed.truncate(pos);
        else if (change == "append" || wholeChunks)
            sealed.append('\0');
        else if (change == "plain")
            sealed = read(dir.filePath("db")).prepend("SQLite format 3\0");
        // Rows that change only the password write the sealed bytes back as they were, so the
        // refusal comes from the password alone.
        if (change == "missing")
            QFile::remove(dir.filePath("b"));
        else
            write(dir.filePath("b"), sealed);

        // Earlier content at the destination lets the last check tell an untouched or removed file
        // from one that holds partly decrypted data.
        write(dir.filePath("out"), "earlier content");
        QString error;
        DecryptFailure why = DecryptFailure::None;
        QVERIFY(!datacopy::decryptDataFile(dir.filePath("b"), dir.filePath("out"), tried, {}, &error, &why));
        QCOMPARE(int(why), failure);
        QVERIFY(!error.isEmpty());
        // Nothing decrypted is left behind for anyone to take.
        QVERIFY(!QFile::exists(dir.filePath("out")) || read(dir.filePath("out")) == "earlier content");
    }

    // A backup names every subject: private whatever the umask, and in the folder for good
    // once it has its name (the folder is flushed after it is linked in).
    void backupsArePrivateAndStayAfterAPowerCut()
    {
        QTemporaryDir dir;
        write(dir.filePath("db"), randomBytes(70'000));
        const QString backup = dir.filePath("b.mdbB");
        QStringList flushed;
        // Notes for each flush whether the backup already had its final name. The lambda refers to
        // local variables, so it must be cleared before the function returns.
        base::testing::setFolderFlushObserver(
            [&](const QString& folder) { flushed << folder + (QFileInfo::exists(backup) ? " after" : " before"); });
        // With mask 022 a newly created file would normally be readable by group and others, so
        // owner-only access has to come from the code under test.
        const mode_t mask = ::umask(022);
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), backup, password, {}, nullptr, quick));
        // Exactly one flush is expected, and only after the name exists; flushing earlier would
        // not secure the new directory entry.
        QCOMPARE(flushed, QStringList{dir.path() + " after"});
#ifdef Q_OS_WIN
        // Windows keeps no mode bits: a backup is private as the user's own folder is.
        ::umask(mask);
        // This branch returns early, so it does the same clean-up as the end of the function.
        base::testing::setFolderFlushObserver({});
        return;
#endif
        // The mask drops Qt's separate owner bits (0x7000) and keeps user, group and other. Read
        // and write for the user alone is 0x0600; the replaced file further down, with group read
        // added, gives 0x0640.
        QCOMPARE(QFileInfo(backup).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The decrypted file holds the same records in the clear, so it is held to the same access
        // rule.
        QVERIFY(datacopy::decryptDataFile(backup, dir.filePath("back"), password, {}, nullptr));
        QCOMPARE(QFileInfo(dir.filePath("back")).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        // A file it replaces keeps the mode its owner gave it.
        QVERIFY(
            QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), backup, password, {}, nullptr, quick));
        QCOMPARE(QFileInfo(backup).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
        ::umask(mask);
        base::testing::setFolderFlushObserver({});
    }

    void aFullDiskSaysSo_data()
    {
        QTest::addColumn<bool>("encrypting");
        QTest::addColumn<QString>("fault");
        QTest::newRow("backup, no room") << true << "room";
        QTest::newRow("backup, full half-way") << true << "ENOSPC";
        QTest::newRow("restore, no room") << false << "room";
        QTest::newRow("restore, full half-way") << false << "ENOSPC";
    }
    void aFullDiskSaysSo()
    {
        QFETCH(bool, encrypting);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        write(dir.filePath("db"), randomBytes(300'000));
        // Made before a fault is set, so that the restore rows have a whole backup to read and
        // only the call under test meets the full disk.
        QVERIFY(datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("b"), password, {}, nullptr, quick));
        write(dir.filePath("out"), "earlier content");
        // The two faults strike at different times. With 1000 bytes reported free, 300,000 cannot
        // fit, and this is known from the free space alone; the write fault lets data through up
        // to position 100,000 and then fails with ENOSPC.
        if (fault == "room")
            datacopy::testing::setFreeSpaceProbe([](const QString&) { return qint64(1000); });
        else
            datacopy::testing::setWriteFault([](qint64 position) { return position >= 100'000 ? ENOSPC : 0; });
        QString error;
        DecryptFailure why = DecryptFailure::None;
        const bool ok =
            encrypting ? datacopy::encryptDataFile(dir.filePath("db"), dir.filePath("out"), password, {}, &error, quick)
                       : datacopy::decryptDataFile(dir.filePath("b"), dir.filePath("out"), password, {}, &error, &why);
        // Reset comes before the checks, since a failing check returns at once and would leave the
        // fault active for the following tests.
        datacopy::testing::reset();
        QVERIFY(!ok);
        // The message must say both that the disk is full and that free space is needed; the next
        // check rules out a generic "unknown error" text in either language.
        QVERIFY2(error.contains("پر است") && error.contains("جای خالی لازم است"), qPrintable(error));
        QVERIFY2(!error.contains("Unknown") && !error.contains("ناشناخته"), qPrintable(error));
        // The word for "only" is required just in this case, where the amount of free space was
        // measured.
        if (fault == "room")
            QVERIFY2(error.contains("فقط"), qPrintable(error));
        // encryptDataFile has no parameter for a failure kind, so why is meaningful for decryption
        // alone.
        if (!encrypting)
            QCOMPARE(why, DecryptFailure::WriteFailed);
        // An earlier backup stays as it was; a decryption that stopped leaves nothing decrypted.
        QVERIFY(read(dir.filePath("out")) == "earlier content" || (!encrypting && !QFile::exists(dir.filePath("out"))));
    }

    void aFailedEncryptionLeavesTheDestination()
    {
        QTemporaryDir dir;
        write(dir.filePath("old.mdbB"), "an older backup");
        QString error;
        QVERIFY(
            !datacopy::encryptDataFile(dir.filePath("absent"), dir.filePath("old.mdbB"), password, {}, &error, quick));
        // Source and destination are the same file here, so a plain copy or an early truncation
        // would both touch the older backup. The comparison below covers this call and the one
        // with the absent source.
        QVERIFY(!datacopy::encryptDataFile(dir.filePath("old.mdbB"), dir.filePath("old.mdbB"), QString(), {}, &error,
                                           quick)); // no password: refused, not written plain
        QCOMPARE(read(dir.filePath("old.mdbB")), QByteArray("an older backup"));
    }
};

// Starts the tests with a QCoreApplication only, so no display is needed. The class is declared in
// a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestEncryptedBackup)
#include "test_encryptedbackup.moc"
