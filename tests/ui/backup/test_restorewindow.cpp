#include "backupwindowhelpers.h"
#include "clinicpassword.h"
#include "fixture.h"
#include "frmbackup.h"
#include "frmlock.h"
#include "singleinstance.h"
#include "ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace darvel;
using backup::Frmbackup;
using namespace backuptest;

namespace {

// A database of some tens of megabytes, whose whole-file check takes a while.
void fillDatabase(DataFolderFixture& f)
{
    f.addSubject("1", "مریم");
    QVERIFY(f.exec("CREATE TABLE Filler (Text TEXT)"));
    QVERIFY(f.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) "
                   "INSERT INTO Filler SELECT printf('%0300d', i) FROM n"));
    QVERIFY(f.exec("CREATE INDEX Filler_Text ON Filler (Text)"));
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The restore runs beside the window: the window goes on painting and shows what is being
// done, and nothing the user or the program does meanwhile reaches the database.
class TestRestoreWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAllWindows(); }

    void theWindowPaintsAndShowsTheStepsWhileNothingElseStarts()
    {
        DataFolderFixture f;
        fillDatabase(f);
        QVERIFY(QFile::copy(databaseFile(f), f.file("b.mdbB")));
        f.exec("DELETE FROM IDE");
        // The clinic's password: the lock screen comes up during the restore, as the idle
        // lock brings it.
        QVERIFY(password::setPassword(QStringLiteral("رمز درمانگاه"), nullptr));

        auto* w = openWindow();
        auto* bar = w->findChild<QProgressBar*>("restoreProgress");
        auto* step = w->findChild<QLabel*>("restoreStep");
        QVERIFY(bar && step && !bar->isVisible() && !step->isVisible());
        PaintCounter painted(bar);
        box(w, "Text2")->setText(f.file("b.mdbB"));
        int ticks = 0, busyTicks = 0, shownTicks = 0, checkingTicks = 0, commandsOff = 0;
        QSet<QString> steps;
        QTimer probe;
        connect(&probe, &QTimer::timeout, w, [&] {
            ++ticks;
            if (!w->isCopying())
                return;
            ++busyTicks;
            shownTicks += bar->isVisible() && step->isVisible();
            steps << step->text();
            checkingTicks += step->text().startsWith("بررسی");
            bool allOff = true;
            for (const char* name : {"VisualButtonEx2", "VisualButtonEx3", "b1", "b2", "Command1"})
                allOff = allOff && !w->findChild<QPushButton*>(name)->isEnabled();
            commandsOff += allOff;
            // What the user or the program may do meanwhile: none of it starts anything.
            click(w, "VisualButtonEx3");
            click(w, "VisualButtonEx2");
            w->close();
            QTest::keyClick(w, Qt::Key_Escape);
            app::bringWindowToFront();
            if (busyTicks == 2)
                privacy::FrmLock::lockNow();
        });
        probe.start(5);
        shell::testing::queueAnswer(true);
        click(w, "VisualButtonEx3");
        probe.stop();

        QCOMPARE(shell::testing::shownTexts(),
                 (QStringList{"آيا ميخواهيد اطلاعات را بازيابي کنيد؟", "بازيابي اطلاعات انجام شد"}));
        QCOMPARE(shell::testing::endProgramCalls(), 1);
        QCOMPARE(f.scalar("SELECT FName FROM IDE").toString(), QString("مریم"));
        QVERIFY2(busyTicks >= 3 && shownTicks == busyTicks && commandsOff == busyTicks,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(busyTicks).arg(shownTicks).arg(commandsOff)));
        // The window's events ran while the whole file was checked, and the bar was painted.
        QVERIFY2(checkingTicks >= 1, qPrintable(QStringList(steps.values()).join(" / ")));
        QVERIFY(painted.paints >= 2);
        QVERIFY(privacy::FrmLock::isLocked());
        QVERIFY(!bar->isVisible() && w->findChild<QPushButton*>("VisualButtonEx3")->isEnabled());
    }
};

QTEST_MAIN(TestRestoreWindow)
#include "test_restorewindow.moc"
