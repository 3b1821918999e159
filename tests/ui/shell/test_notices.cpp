/*
 * Checks the timing of notices, message boxes that close by themselves after a delay. showNotice()
 * blocks in its own event loop, so each test arms a timer beforehand, and the timer's code runs
 * while the box is open. Elapsed time then tells whether the box closed by its delay or by a
 * click.
 */
#include "fixture.h"
#include "ui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace darvel;

namespace {
// Gives the first visible message box, of any caption when the title is empty, or null.
QMessageBox* openBox(const QString& title = QString())
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            if (title.isEmpty() || box->windowTitle() == title)
                return box;
    return nullptr;
}
} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    // Factor 1.0 makes the delays real milliseconds, which the elapsed-time checks rely on.
    void init()
    {
        shell::testing::setNoticeDelayFactor(1.0);
        shell::testing::setRecording(true);
        shell::testing::clear();
    }

    void closesByItselfAfterItsDelay()
    {
        QWidget owner;
        QElapsedTimer clock;
        QString seen;
        QTimer::singleShot(100, [&] {
            if (QMessageBox* b = openBox())
                seen = b->windowTitle() + '|' + b->text() + '|' + QString::number(b->icon());
        });
        clock.start();
        shell::showNotice(&owner, QStringLiteral("کد آزمودني را وارد کنيد"), 600);
        const qint64 took = clock.elapsed();
        QCOMPARE(seen, QStringLiteral("پيام|کد آزمودني را وارد کنيد|0"));
        // The lower bound leaves 50 ms for timer inaccuracy; the upper one is wide for slow
        // machines.
        QVERIFY(took >= 550 && took < 3000);
    }

    void earlyOkClosesAtOnceAndTheLateTimerIsHarmless()
    {
        QWidget owner;
        QElapsedTimer clock;
        QTimer::singleShot(50, [] { openBox()->button(QMessageBox::Ok)->click(); });
        clock.start();
        shell::showNotice(&owner, QStringLiteral("پايان"), 1000);
        QVERIFY(clock.elapsed() < 900);
        // Another box with the same caption opened before the first timer would have fired
        // stays open past that moment: the timer closes only the box it was armed for.
        bool stillOpen = false;
        // Armed at about 50 ms, so it fires near 1350 ms, well after the first notice's 1000 ms
        // would have run out.
        QTimer::singleShot(1300, [&] {
            stillOpen = openBox() != nullptr;
            if (auto* b = openBox())
                b->button(QMessageBox::Ok)->click();
        });
        QMessageBox other(QMessageBox::NoIcon, QStringLiteral("پيام"), QStringLiteral("x"), QMessageBox::Ok);
        other.exec();
        QVERIFY(stillOpen);
    }

    void twoInARowFromOneWindow()
    {
        QWidget owner;
        QTimer::singleShot(50, [] { openBox()->button(QMessageBox::Ok)->click(); });
        shell::showNotice(&owner, QStringLiteral("اول"), 1000);
        QElapsedTimer clock;
        clock.start();
        shell::showNotice(&owner, QStringLiteral("دوم"), 1000);
        // Also allows 50 ms of timer inaccuracy.
        QVERIFY2(clock.elapsed() >= 950, "the second notice keeps its own full delay");
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList({"اول", "دوم"}));
    }

    void boxWithAnotherCaptionStays()
    {
        QWidget owner;
        bool otherOpen = false;
        // Fires once the notice's loop runs. The notice's 500 ms pass while the second box is
        // open; at 1200 ms that box must still be there. Its exec() runs inside the notice's loop,
        // so showNotice() cannot return before otherOpen is set.
        QTimer::singleShot(0, [&] {
            // While a notice is open, a box of another caption opens above it.
            QTimer::singleShot(1200, [&] {
                otherOpen = openBox(QStringLiteral("Error")) != nullptr;
                openBox(QStringLiteral("Error"))->button(QMessageBox::Ok)->click();
            });
            QMessageBox err(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("e"), QMessageBox::Ok);
            err.exec();
        });
        shell::showNotice(&owner, QStringLiteral("پيام کوتاه"), 500);
        QVERIFY(otherOpen);
    }
};

QTEST_MAIN(TestNotices)
#include "test_notices.moc"
