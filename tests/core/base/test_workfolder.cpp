#include "workfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

using namespace darvel;

// The folders an export or a report builds its pieces in: private, gone when done, and what a
// killed run left is removed by the next one, but never a folder a running program holds.
class TestWorkFolder : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_temp; // the system's temporary folder, for this test

    static void age(const QString& path, int seconds)
    {
        const time_t then = time(nullptr) - seconds;
        utimbuf times{then, then};
        QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
    }
    QStringList inTemp() const { return QDir(m_temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(m_temp.path())); }
    void init()
    {
        for (const QString& name : inTemp())
            QDir(m_temp.filePath(name)).removeRecursively();
    }

    void aFolderIsPrivateAndGoesWithItsPieces()
    {
        QString path;
        {
            base::WorkFolder work;
            QVERIFY2(work.isValid(), qPrintable(work.errorString()));
            path = work.path();
            QVERIFY(path.startsWith(m_temp.path()));
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
            QFile piece(work.filePath("export.xlsx"));
            QVERIFY(piece.open(QIODevice::WriteOnly));
            piece.write("records");
            // held by this run: a sweep leaves it
            base::removeLeftoverWorkFolders();
            QVERIFY(QFileInfo::exists(work.filePath("export.xlsx")));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // A folder whose owner is gone (killed: its lock went with it) is removed; one another
    // running program holds stays.
    void leftoversOfKilledRunsGoAndHeldFoldersStay()
    {
        // a run killed with its folder made: the lock file is left, nobody holds it
        QDir(m_temp.path()).mkdir("darvel-work-killed");
        QFile left(m_temp.filePath("darvel-work-killed/owner.lock"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("4242\nDarvel\nhost\n");
        left.close();
        QFile(m_temp.filePath("darvel-work-killed/part-0.pdf")).open(QIODevice::WriteOnly);
        // another program running now holds its folder
        QProcess holder;
        holder.setProgram(QCoreApplication::applicationFilePath());
        holder.setArguments({"--hold"});
        holder.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        holder.start();
        QVERIFY(holder.waitForReadyRead(20000));
        const QString held = QString::fromUtf8(holder.readLine()).trimmed();
        QVERIFY2(QFileInfo(held).isDir(), qPrintable(held));

        QCOMPARE(base::removeLeftoverWorkFolders(), 1);
        QVERIFY(!QFileInfo::exists(m_temp.filePath("darvel-work-killed")));
        QVERIFY(QFileInfo::exists(held));
        holder.kill(); // killed: its lock goes with it, its folder stays behind ...
        holder.waitForFinished();
        QVERIFY(QFileInfo::exists(held));
        QCOMPARE(base::removeLeftoverWorkFolders(), 1); // ... until the next sweep
        QVERIFY(!QFileInfo::exists(held));
    }

    // Earlier versions left an export's whole workbook, or the preview's table, in a folder named
    // after the program; such a folder goes once a minute old, any other stays.
    void earlierVersionsLeftoversGo()
    {
        auto make = [this](const QString& folder, const QStringList& files, int ageSeconds) {
            QDir(m_temp.path()).mkdir(folder);
            for (const QString& f : files)
                QFile(m_temp.filePath(folder + "/" + f)).open(QIODevice::WriteOnly);
            age(m_temp.filePath(folder), ageSeconds);
        };
        make("Darvel-a1B2c3", {"export.xlsx"}, 3600);
        make("Darvel-d4E5f6", {"table.pdf"}, 3600);
        make("Darvel-g7H8i9", {"export.xlsx"}, 5);                 // a moment ago
        make("Darvel-j1K2l3", {"export.xlsx", "notes.txt"}, 3600); // not only ours
        make("Darvel-settings", {"export.xlsx"}, 3600);            // not a name we gave
        QCOMPARE(base::removeLeftoverWorkFolders(), 2);
        QCOMPARE(inTemp(), QStringList({"Darvel-g7H8i9", "Darvel-j1K2l3", "Darvel-settings"}));
    }
};

int main(int argc, char* argv[])
{
    // The holder of the test above: makes a folder, says where, and waits to be killed.
    if (argc == 2 && QByteArray(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        base::WorkFolder work;
        std::printf("%s\n", qPrintable(work.path()));
        std::fflush(stdout);
        QTest::qSleep(60000);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestWorkFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_workfolder.moc"
