/*
 * Tests how the data folder is chosen, created and kept private, on real folders under a temporary
 * root. The choice falls on the command line first, then the environment, then a working folder
 * that holds the database file, and last on the standard folder. The mode tests run
 * prepareDataFolder() and openDatabase(), go on to backup copies and read the permission bits back
 * from the file system. What is newly made must be private, while a folder or copy that was there
 * before keeps its mode. Umask and database connections belong to the whole process, so the tests
 * put back the one and close the other.
 */
#include "database.h"
#include "datacopy.h"
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace darvel;
using namespace darvel::store;

// Lets the enum serve as a data column, whose values travel as QVariant. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(DataFolderSource)

namespace {

// Returns the permission bits together with setuid, setgid and sticky. A path that can't be read
// gives -1, which equals no real mode, so a missing file fails the comparison.
int mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Sets the umask for one test and restores it afterwards.
class Umask {
public:
    // umask() sets the new mask and returns the previous one, so a single call both changes and
    // saves it.
    explicit Umask(mode_t m) : m_old(::umask(m)) {}
    // Runs also when a failed check returns from the test early, so later tests don't inherit the
    // mask.
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void folderIsChosenInOrder_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("workingHasDatabase");
        QTest::addColumn<QString>("expected"); // relative to the fixture's root
        QTest::addColumn<DataFolderSource>("source");
        using S = DataFolderSource;
        QTest::newRow("neither") << QString() << QString() << false << "home/.local/share/Darvel" << S::Standard;
        QTest::newRow("working folder with a database") << QString() << QString() << true << "work" << S::WorkingFolder;
        // The temporary root isn't known while the rows are built, so ROOT holds its place until
        // the test puts the real path in.
        QTest::newRow("variable set") << QString() << "ROOT/clinic" << false << "clinic" << S::Environment;
        QTest::newRow("variable wins over the working folder")
            << QString() << "ROOT/clinic" << true << "clinic" << S::Environment;
        // No folder "sub" is made, so the path has to be resolved as text: work/sub/../data
        // becomes work/data.
        QTest::newRow("relative variable counts from the working folder")
            << QString() << "sub/../data" << true << "work/data" << S::Environment;
        QTest::newRow("--data wins over the variable") << "ROOT/other"
                                                       << "ROOT/clinic" << true << "other" << S::CommandLine;
        QTest::newRow("relative --data") << "mine" << QString() << false << "work/mine" << S::CommandLine;
    }
    void folderIsChosenInOrder()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(bool, workingHasDatabase);
        QFETCH(QString, expected);
        QFETCH(DataFolderSource, source);
        QTemporaryDir root;
        const QString work = root.filePath("work");
        // The subfolder exists in every row, so its presence alone must not select the working
        // folder; the database file inside decides.
        QVERIFY(QDir().mkpath(work + "/DBDarvel"));
        if (workingHasDatabase) {
            QFile db(work + "/DBDarvel/DBDarvel.mdb");
            // Opening for writing creates an empty file, which is enough because the choice goes
            // by the file's presence and not its content.
            QVERIFY(db.open(QIODevice::WriteOnly));
        }
        commandLine.replace("ROOT", root.path());
        environment.replace("ROOT", root.path());
        const DataFolderChoice choice =
            chooseDataFolder(commandLine, environment, work, root.filePath("home/.local/share/Darvel"));
        QCOMPARE(choice.path, QDir::cleanPath(root.filePath(expected)));
        QCOMPARE(choice.source, source);
    }

    void aDatabaseFolderWithoutTheDatabaseIsNotTaken()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("work/DBDarvel/DBDarvel.mdb"))); // a folder, not the file
        const DataFolderChoice choice = chooseDataFolder({}, {}, root.filePath("work"), root.filePath("std"));
        QCOMPARE(choice.source, DataFolderSource::Standard);
    }

    void standardFolderIsPerUserDarvel()
    {
        // Unless set, the application name falls back to that of the executable, here the test's
        // own, so both names are fixed before the folder is asked for.
        QCoreApplication::setApplicationName("Darvel");
        QCoreApplication::setOrganizationName(QString());
        QVERIFY2(standardDataFolder().endsWith("/Darvel"), qPrintable(standardDataFolder()));
    }

    void filesAndFoldersArePrivate_data()
    {
        QTest::addColumn<int>("umask");
        // 022 would leave new files readable to others, 077 already makes them private and 0 holds
        // nothing back. The same modes are expected under all three, so they can't depend on the
        // user's mask.
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 000") << 0;
    }
    void filesAndFoldersArePrivate()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no mode bits: the data folder is private as the user's own folder");
#endif
        // The fetched variable hides the function umask() in this scope; the Umask class, defined
        // outside it, still reaches the function.
        QFETCH(int, umask);
        QTemporaryDir root;
        // Needs a name: an unnamed object would be destroyed at once and restore the old mask
        // before any file is made.
        const Umask scoped(mode_t(umask & 0777));
        const QString dir = root.filePath("home/.local/share/Darvel");
        QString error;
        // Nothing under root exists yet, so this call makes all four levels from home to Darvel,
        // and the parents are checked below as well.
        QVERIFY2(prepareDataFolder(dir, &error), qPrintable(error));
        for (Db db : {Db::Main, Db::Flags, Db::Logo})
            QVERIFY2(openDatabase(db, dir, &error), qPrintable(error));
        QVERIFY(makePrivateFolder(dir + "/Back"));
        for (const char* folder : {"home", "home/.local", "home/.local/share", "home/.local/share/Darvel",
                                   "home/.local/share/Darvel/DBDarvel", "home/.local/share/Darvel/Back"})
            QCOMPARE(mode(root.filePath(folder)), 0700);
        for (const char* file : {"DBDarvel/DBDarvel.mdb", "DABSH.skn", "sample.mdb"})
            QCOMPARE(mode(QDir(dir).filePath(file)), 0600);

        // The journal exists while a write is under way.
        {
            // SQLite creates the journal at the first write and not when the transaction begins,
            // hence the INSERT before the mode is read. The block also lets go of the query and
            // the connection handle before closeAll() runs.
            QSqlDatabase sql = database(Db::Main);
            QVERIFY(sql.transaction());
            QSqlQuery q(sql);
            QVERIFY(q.exec("INSERT INTO IDE (Code) VALUES ('1')"));
            QCOMPARE(mode(dir + "/DBDarvel/DBDarvel.mdb-journal"), 0600);
            QVERIFY(sql.rollback());
        }
        closeAll();

        const QString backup = dir + "/Back/copy.mdbB";
        QVERIFY2(datacopy::copyDataFile(dir + "/DBDarvel/DBDarvel.mdb", backup, {}, &error), qPrintable(error));
        QCOMPARE(mode(backup), 0600);
        const QString restored = root.filePath("restored.mdb");
        // No restored.mdb exists beforehand, so the mode checked next is that of a new file and
        // not one kept from a file in place.
        QVERIFY2(datacopy::replaceDataFile(backup, restored, restored + ".before", {}, &error), qPrintable(error));
        QCOMPARE(mode(restored), 0600);
    }

    void existingModesAreLeftAsTheUserSetThem()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no mode bits: the data folder is private as the user's own folder");
#endif
        QTemporaryDir root;
        const QString dir = root.filePath("shared");
        QVERIFY(QDir().mkdir(dir));
        // Qt's flags use one hex digit each for owner, user, group and others, so 0x7750
        // corresponds to the octal 0750 compared below.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7750))); // rwxr-x---
        QString error;
        QVERIFY(prepareDataFolder(dir, &error));
        QVERIFY(openDatabase(Db::Main, dir, &error));
        closeAll();
        QCOMPARE(mode(dir), 0750);
        // The subfolder is new, so it is private even though the folder around it is open to the
        // group.
        QCOMPARE(mode(dir + "/DBDarvel"), 0700);

        // A backup written over an existing copy keeps that copy's mode.
        const QString backup = root.filePath("old.mdbB");
        {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // chmod() sets the bits whatever the umask is. 0640 differs from the 0600 of a new copy,
        // so the check can tell a kept mode from a fresh one.
        QVERIFY(::chmod(QFile::encodeName(backup).constData(), 0640) == 0);
        QVERIFY(datacopy::copyDataFile(dir + "/DBDarvel/DBDarvel.mdb", backup, {}, &error));
        QCOMPARE(mode(backup), 0640);
    }

    void aFolderThatCannotBeMadeIsNamedAndNothingIsCreated()
    {
        QTemporaryDir root;
        {
            // A plain file in place of a parent folder stops the creation for every user, root
            // included, which removing write permission would not.
            QFile blocker(root.filePath("file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString dir = root.filePath("file/Darvel");
        QString error;
        QVERIFY(!prepareDataFolder(dir, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(dir)) && error.contains("DARVEL_DATA"), qPrintable(error));
        // Hidden entries are listed too, so a leftover dot file would show up beside the blocker.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"file"});
        QVERIFY(!dataFolderWritable(dir, &error));
        QVERIFY(error.contains("DARVEL_DATA"));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "test_datafolder.moc"
