#include "darvelapp.h"
#include "database.h"
#include "datacopy.h"
#include "fixture.h"
#include "recovery.h"
#include "ui.h"

#include <QFile>
#include <QTest>

using namespace darvel;

namespace {

QString firstName()
{
    return DataFolderFixture::scalar("SELECT FName FROM IDE").toString();
}

} // namespace

// A restore cut off between any two of its steps leaves a whole database, the old or the
// new one, and the next start opens it; a start never takes a cut-off restore for a first start.
class TestInterruptedRestore : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        datacopy::testing::reset();
        closeAllWindows();
    }

    void crashAfterEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("found");
        QTest::newRow("copy written") << int(datacopy::testing::Step::CopyWritten) << "old";
        QTest::newRow("kept copy made") << int(datacopy::testing::Step::KeptCopyMade) << "old";
        QTest::newRow("renamed") << int(datacopy::testing::Step::Renamed) << "new";
        QTest::newRow("folder flushed") << int(datacopy::testing::Step::FolderFlushed) << "new";
    }
    void crashAfterEachStep()
    {
        QFETCH(int, step);
        QFETCH(QString, found);
        DataFolderFixture f;
        f.addSubject("1", "new");
        const QString database = f.file("DBDarvel/DBDarvel.mdb");
        QVERIFY(QFile::copy(database, f.file("b.mdbB")));
        f.exec("UPDATE IDE SET FName = 'old'");
        store::closeAll();

        datacopy::testing::setStopAfter([step](datacopy::testing::Step s) { return int(s) == step; });
        QString error;
        QVERIFY(!datacopy::replaceDataFile(f.file("b.mdbB"), database, store::keptCopyPath(f.path()), {}, &error));
        datacopy::testing::reset();

        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(firstName(), found);
        QVERIFY(shell::testing::shown().isEmpty()); // nothing to tell: the database was never missing
        QVERIFY(store::checkDatabaseFile(store::Db::Main, database, &error));
    }

    // An older Darvel moved the database aside first; a crash in that gap left none.
    void missingDatabaseBesideItsKeptCopyIsPutBack()
    {
        DataFolderFixture f;
        f.addSubject("1", "kept");
        store::closeAll();
        const QString database = f.file("DBDarvel/DBDarvel.mdb");
        QVERIFY(QFile::rename(database, store::keptCopyPath(f.path())));

        QString error;
        QVERIFY2(app::startDarvel(&error), qPrintable(error));
        QCOMPARE(firstName(), QString("kept"));
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 1);
        const auto shown = shell::testing::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains("بازیابی"), qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, shell::Icon::Warning);
        QVERIFY(QFile::exists(store::keptCopyPath(f.path())));
    }
};

QTEST_MAIN(TestInterruptedRestore)
#include "test_interruptedrestore.moc"
